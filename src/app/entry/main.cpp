// The `vantarel` program.
//
//   vantarel           the desktop window where a display exists, otherwise as --serve; the desktop host
//                      is a module among the program's companion files (shell/desktop_module.hpp),
//                      loaded only here
//   vantarel --serve   the loopback host; prints the one line with its address and token
//   vantarel --serve --test-hooks
//                      (test builds only) the loopback host with scripted dialogs (`/test/dialogs`)
//                      and injected drops (`POST /test/drops`), both behind the run's token; when
//                      VANTAREL_TEST_HTTPS_CA_FILE and VANTAREL_TEST_HTTPS_PORT are set, every HTTPS
//                      name resolves to the test server on 127.0.0.2 at that port, trusted through
//                      that certificate file alone; when VANTAREL_TEST_WORLD_BACKUP_PERIOD_MS is set
//                      (1 to 300000), the world backup loop runs at that period instead of every 300 s
//   vantarel --test-hooks
//                      (test builds only) the desktop window where a display exists, with the same HTTPS
//                      and backup hooks; when VANTAREL_TEST_PAGE_PROBE names a socket path, a test
//                      reads the window's page through it (shell/gtk/page_probe.hpp); the window's
//                      dialogs stay native. Without a display, as --serve --test-hooks
//   vantarel --command-table, vantarel --messages
//                      prints the command table or the message texts as JSON and exits, starting nothing
//
// The shell calls the set-up step once its main window (or listener) exists; every command then goes
// through the one dispatcher until the process ends.

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "app/background/clock.hpp"
#include "app/background_services.hpp"
#include "app/large_stack_thread.hpp"
#include "app/self_description.hpp"
#include "app/setup_step.hpp"
#include "app/startup_wiring.hpp"
#include "commands/command_table.hpp"
#include "commands/session/closing/window_closing_commands.hpp"
#include "diagnostics/service.hpp"
#include "dispatch/blocking_pool.hpp"
#include "dispatch/dispatcher.hpp"
#include "dispatch/drop_broker.hpp"
#include "dispatch/task_pool.hpp"
#include "error/fatal.hpp"
#include "internet/https_client.hpp"
#include "platform/descriptor_limit.hpp"
#include "platform/known_folders_linux.hpp"
#include "platform/opener.hpp"
#include "platform/processors.hpp"
#include "platform/restart.hpp"
#include "shell/assets.hpp"
#include "shell/desktop_module.hpp"
#include "shell/http/http_shell.hpp"
#include "util/app_version.hpp"

namespace {

using namespace vantarel;

enum class HostChoice { Automatic, Loopback };

constexpr std::string_view kUsage = "usage: vantarel [--serve | --version | --command-table | --messages]\n";

// The services behind the two schemes, set once by the set-up step. A request that arrives before
// then (the loopback host serves schemes on threads of its own) is told to come back.
class SchemeServices {
public:
    void set(const app::RunningApplication& running) {
        std::lock_guard lock(mutex_);
        media_ = running.media;
        remote_world_ = running.remote_world;
    }
    shell::SchemeResponse source(const shell::SchemeRequest& request) const {
        std::shared_ptr<native::LocalMediaRegistry> media;
        {
            std::lock_guard lock(mutex_);
            media = media_;
        }
        return media ? media->serve(request) : not_ready();
    }
    shell::SchemeResponse media(const shell::SchemeRequest& request) const {
        std::shared_ptr<internet::InternetWorldService> remote;
        {
            std::lock_guard lock(mutex_);
            remote = remote_world_;
        }
        return remote ? remote->serve(request) : not_ready();
    }

private:
    static shell::SchemeResponse not_ready() {
        shell::SchemeResponse response;
        response.status = 503;
        response.headers = {{"Retry-After", "1"}, {"Cache-Control", "no-store"}};
        return response;
    }
    mutable std::mutex mutex_;
    std::shared_ptr<native::LocalMediaRegistry> media_;
    std::shared_ptr<internet::InternetWorldService> remote_world_;
};

// The HTTPS client: names are looked up on the blocking pool.
std::shared_ptr<internet::HttpsClient> make_https_client(std::shared_ptr<dispatch::BlockingPool> blocking,
                                                         [[maybe_unused]] bool test_hooks) {
    internet::HttpsClientOptions options;
    options.resolver = [blocking](std::string_view host, std::uint16_t port) {
        return blocking->run([name = std::string(host), port] { return internet::resolve_with_system(name, port); },
                             ErrorKind::InternetWorldNetwork);
    };
#if VANTAREL_TEST_HOOKS
    const char* ca_file = std::getenv("VANTAREL_TEST_HTTPS_CA_FILE");
    const char* port_text = std::getenv("VANTAREL_TEST_HTTPS_PORT");
    std::uint16_t port = 0;
    if (test_hooks && ca_file && port_text &&
        std::from_chars(port_text, port_text + std::char_traits<char>::length(port_text), port).ec == std::errc{}) {
        const auto server = internet::IpAddress::v4(127, 0, 0, 2);
        options.resolver = [server](std::string_view, std::uint16_t) {
            return Result<std::vector<internet::IpAddress>>(std::vector<internet::IpAddress>{server});
        };
        options.admitted_address = server;
        options.ca_file = ca_file;
        options.default_port_target = port;
    }
#endif
    return std::make_shared<internet::HttpsClient>(std::move(options));
}

// The background work; a test run may shorten the world backup period.
app::background::BackgroundServices background_services([[maybe_unused]] bool test_hooks) {
    app::background::BackgroundServices services = app::startup_background_services();
#if VANTAREL_TEST_HOOKS
    const char* text = std::getenv("VANTAREL_TEST_WORLD_BACKUP_PERIOD_MS");
    std::uint32_t ms = 0;
    if (test_hooks && text &&
        std::from_chars(text, text + std::char_traits<char>::length(text), ms).ec == std::errc{} && ms >= 1 &&
        ms <= 300'000)
        services.backup.period_override = std::chrono::milliseconds(ms);
#endif
    return services;
}

// The desktop host where a display can be opened; none otherwise, and none when its module cannot be
// loaded (the desktop libraries missing, say): the program then serves on the loopback host, as it does
// without a display, and says why.
std::unique_ptr<shell::Shell> desktop_host_where_display(bool test_hooks) {
    auto desktop = shell::load_desktop_module();
    if (!desktop) {
        std::cerr << desktop.error() << "; serving on the loopback host instead\n";
        return nullptr;
    }
    if (!(*desktop)->display_available()) return nullptr;
    return std::unique_ptr<shell::Shell>((*desktop)->make_shell(shell::DesktopShellSettings{test_hooks}));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && argv[1] == app::kCommandTableSwitch) {
        std::cout << app::command_table_json() << std::flush;
        return 0;
    }
    if (argc == 2 && argv[1] == app::kMessagesSwitch) {
        std::cout << app::messages_json() << std::flush;
        return 0;
    }
    if (argc == 2 && std::string_view(argv[1]) == "--version") {
        std::cout << "vantarel " << util::app_version() << '\n' << std::flush;
        return 0;
    }
    HostChoice choice = HostChoice::Automatic;
    bool test_hooks = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--serve") {
            choice = HostChoice::Loopback;
#if VANTAREL_TEST_HOOKS
        } else if (argument == "--test-hooks") {
            test_hooks = true;
#endif
        } else {
            std::cerr << "vantarel: unknown argument '" << argument << "'\n" << kUsage;
            return 2;
        }
    }
    if (choice == HostChoice::Automatic) shell::prepare_desktop_environment();  // before any thread
    // Destroyed last of main's objects: the error records still on their way to the log, those logged
    // while the running state stops among them, are written before the process ends.
    struct ErrorRecordsWrittenOnReturn {
        ~ErrorRecordsWrittenOnReturn() { (void)diagnostics::flush_error_records(std::chrono::seconds(2)); }
    } error_records_written;
    platform::raise_descriptor_limit();
    auto folders = std::make_shared<platform::LinuxKnownFolders>();
    auto clock = app::background::SteadyClock::create();
    dispatch::StateRegistry registry;
    // As many workers as the processors this process may run on (a container or `taskset` allows fewer
    // than the machine has), and at least two.
    const unsigned workers = std::max(2u, platform::usable_processor_count());
    registry.blocking = std::make_shared<dispatch::BlockingPool>(workers);
    dispatch::TaskPool tasks(workers);
    std::unique_ptr<dispatch::Dispatcher> dispatcher;
    std::optional<app::RunningApplication> running;
    SchemeServices schemes;
    std::unique_ptr<shell::Shell> shell_host;

    shell::ShellApplication application;
    application.schemes.emplace_back("vantarel-source",
                                     [&schemes](const shell::SchemeRequest& r) { return schemes.source(r); });
    application.schemes.emplace_back("vantarel-media",
                                     [&schemes](const shell::SchemeRequest& r) { return schemes.media(r); });
    application.setup = [&](dispatch::Host& host, platform::Dialogs& dialogs) {
        // The host outlives everything the set-up starts: it lives until the process ends.
        std::shared_ptr<dispatch::Host> host_handle(&host, [](dispatch::Host*) {});
        // The shell's dialogs, the system opener, the known folders and the restart, for the workspace
        // folder and web-link commands; the shell keeps its dialogs for the life of the process.
        registry.app = std::make_shared<dispatch::ApplicationServices>(dispatch::ApplicationServices{
            std::shared_ptr<platform::Dialogs>(&dialogs, [](platform::Dialogs*) {}),
            std::make_shared<platform::XdgOpener>(), folders, [] { return platform::restart_application(); }});
        // The one HTTPS client, through which video posters fetch their still image.
        registry.https = make_https_client(registry.blocking, test_hooks);
        app::SetupSteps steps = app::default_setup_steps(folders);
        steps.wire = [&](app::StartupInputs inputs) {
            running = app::wire_startup(
                app::WiringTargets{registry, host_handle, clock, background_services(test_hooks)}, std::move(inputs));
            schemes.set(*running);
        };
        // Files dropped onto the window wait in the broker until the interface registers them.
        steps.install_native_drop_bridge = [&]() -> Expected<void, std::string> {
            return shell_host->install_native_drop_bridge(
                shell::NativeDropHandlers{[&registry](std::vector<std::filesystem::path> paths, double x, double y) {
                                              if (registry.broker)
                                                  (void)registry.broker->deliver(std::move(paths), x, y);
                                          },
                                          [&registry] {
                                              if (registry.broker) registry.broker->mark_unavailable();
                                          }});
        };
        app::run_setup_or_end(steps, dialogs);
        dispatcher = std::make_unique<dispatch::Dispatcher>(registry, host, tasks, &commands::find_command);
    };
    application.invoke = [&dispatcher](dispatch::Invocation invocation) { dispatcher->handle(std::move(invocation)); };
    application.invoke_unless_main_thread = [&dispatcher](dispatch::Invocation& invocation, bool main_thread_idle) {
        return dispatcher->handle_unless_main_thread(invocation, main_thread_idle);
    };
    application.answer_at_once = [&dispatcher](dispatch::Invocation& invocation) {
        return dispatcher->answer_at_once(invocation);
    };

    // The configuration (asset table and content policy) is ready before the shell starts.
    app::run_on_large_stack([&application] {
        application.assets = shell::embedded_assets();
        application.content_security_policy = shell::content_security_policy();
    });

    if (choice == HostChoice::Automatic) shell_host = desktop_host_where_display(test_hooks);
    if (!shell_host) {
        shell::HttpShellOptions options;
        if (test_hooks) {
            options.dialog_script = std::make_shared<platform::ScriptedDialogs>();
            // Delivered on the dispatcher thread, where a desktop drop's delivery would run.
            options.drop_injector = [&registry](std::vector<std::filesystem::path> paths, double x, double y) {
                if (registry.broker) (void)registry.broker->deliver(std::move(paths), x, y);
            };
            options.close_request_injection = true;
        }
        shell_host = shell::make_http_shell(std::move(options));
    }
    auto status = shell_host->run(std::move(application));
    if (!status) fatal("Vantarel could not be started: " + status.error());
    // The window's closing steps and the background tasks end, and let go of the state, before it is
    // destroyed.
    commands::await_window_closing_steps();
    clock->stop();
    return *status;
}
