// The built program's choice of host: the loopback host never loads the desktop libraries; without
// `--serve` the window opens from the desktop module where a display exists, and the program serves on
// the loopback host where none does or where the module cannot be loaded. The window's web process
// starts with the JavaScript heap sizing the desktop host gives it.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "support/cannot_run.hpp"
#include "support/desktop_program.hpp"
#include "support/temp_dir.hpp"
#include "support/text_patterns.hpp"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr std::string_view kServingLine = R"(^Vantarel is serving on http://127\.0\.0\.1:\d+/\?token=[0-9a-f]{64}$)";

// One run of the program on private data and Documents folders; ended by SIGTERM when it goes.
class ProgramRun {
public:
    // `environment`: variables to set (a value) or to remove (none) in the child.
    ProgramRun(const fs::path& program, const fs::path& home, std::vector<std::string> args,
               const std::map<std::string, std::optional<std::string>>& environment) {
        int out[2];
        int err[2];
        if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(out[1], STDOUT_FILENO);
            ::dup2(err[1], STDERR_FILENO);
            ::setenv("VANTAREL_DATA_DIR", (home / "data").c_str(), 1);
            ::setenv("VANTAREL_DOCUMENTS_DIR", (home / "docs").c_str(), 1);
            for (const auto& [name, value] : environment) {
                if (value)
                    ::setenv(name.c_str(), value->c_str(), 1);
                else
                    ::unsetenv(name.c_str());
            }
            std::vector<char*> argv{const_cast<char*>(program.c_str())};
            for (std::string& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            ::execv(program.c_str(), argv.data());
            ::_exit(127);
        }
        ::close(out[1]);
        ::close(err[1]);
        out_ = out[0];
        err_ = err[0];
    }
    ProgramRun(const ProgramRun&) = delete;
    ProgramRun& operator=(const ProgramRun&) = delete;
    ~ProgramRun() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            int status = 0;
            ::waitpid(pid_, &status, 0);
        }
        if (out_ >= 0) ::close(out_);
        if (err_ >= 0) ::close(err_);
    }

    pid_t pid() const { return pid_; }

    // The first line of the standard output; none when the program wrote none within the limit.
    std::optional<std::string> first_line(std::chrono::seconds limit = std::chrono::seconds(60)) {
        std::string line;
        const auto deadline = Clock::now() + limit;
        while (Clock::now() < deadline) {
            pollfd ready{out_, POLLIN, 0};
            if (::poll(&ready, 1, 100) <= 0) continue;
            char c = 0;
            if (::read(out_, &c, 1) != 1) return std::nullopt;
            if (c == '\n') return line;
            line.push_back(c);
        }
        return std::nullopt;
    }

    // What the program wrote to its error output so far.
    std::string error_output() {
        std::string text;
        char buffer[4096];
        for (;;) {
            pollfd ready{err_, POLLIN, 0};
            if (::poll(&ready, 1, 0) <= 0) break;
            const ssize_t n = ::read(err_, buffer, sizeof buffer);
            if (n <= 0) break;
            text.append(buffer, static_cast<std::size_t>(n));
        }
        return text;
    }

    // The shared objects the process maps now.
    std::string mapped_objects() const {
        std::ifstream maps("/proc/" + std::to_string(pid_) + "/maps");
        std::stringstream text;
        text << maps.rdbuf();
        return text.str();
    }

private:
    pid_t pid_ = -1;
    int out_ = -1;
    int err_ = -1;
};

// A file of /proc, read with plain reads: a process that ends meanwhile leaves less or nothing, never an
// exception of the stream library.
std::string proc_file(const fs::path& path) {
    std::string text;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return text;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
    ::close(fd);
    return text;
}

// The environment of the first of WebKit's web processes among the descendants of `ancestor` (a
// sandbox, where one runs, puts its own processes in between), once one has started within the limit.
std::optional<std::map<std::string, std::string>> web_process_environment(pid_t ancestor, std::chrono::seconds limit) {
    for (const auto deadline = Clock::now() + limit; Clock::now() < deadline;
         std::this_thread::sleep_for(std::chrono::milliseconds(200))) {
        std::map<pid_t, pid_t> parents;
        std::map<pid_t, std::string> names;
        for (const auto& entry : fs::directory_iterator("/proc", fs::directory_options::skip_permission_denied)) {
            const std::string name = entry.path().filename().string();
            if (name.find_first_not_of("0123456789") != std::string::npos) continue;
            const std::string stat = proc_file(entry.path() / "stat");
            const auto name_start = stat.find('(');
            const auto name_end = stat.rfind(')');
            if (name_start == std::string::npos || name_end == std::string::npos) continue;
            std::istringstream rest(stat.substr(name_end + 1));
            std::string state;
            pid_t parent = 0;
            rest >> state >> parent;
            const pid_t pid = std::stoi(name);
            parents[pid] = parent;
            names[pid] = stat.substr(name_start + 1, name_end - name_start - 1);
        }
        for (const auto& [pid, name] : names) {
            if (name.rfind("WebKitWebProces", 0) != 0) continue;
            pid_t up = pid;
            std::set<pid_t> seen;
            while (up > 1 && up != ancestor && seen.insert(up).second) up = parents.count(up) ? parents[up] : 0;
            if (up != ancestor) continue;
            std::map<std::string, std::string> environment;
            std::istringstream entries(proc_file("/proc/" + std::to_string(pid) + "/environ"));
            for (std::string entry; std::getline(entries, entry, '\0');) {
                const auto equals = entry.find('=');
                if (equals != std::string::npos) environment[entry.substr(0, equals)] = entry.substr(equals + 1);
            }
            if (!environment.empty()) return environment;
        }
    }
    return std::nullopt;
}

constexpr const char* kDesktopLibraries[] = {"libgtk-3.so", "libwebkit2gtk-4.1.so", "libjavascriptcoregtk-4.1.so",
                                             "libvantarel-desktop.so"};

class ProgramHosts : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fs::exists(program_)) CANNOT_RUN("the program is not built: " + program_.string());
    }
    // No display of any kind: no X server named, and no Wayland socket where GTK looks by default.
    std::map<std::string, std::optional<std::string>> without_display() const {
        const fs::path runtime = home_.path() / "runtime";
        fs::create_directories(runtime);
        return {{"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}, {"XDG_RUNTIME_DIR", runtime.string()}};
    }

    // The variable `name` in the environment the window's web process started with, the program started
    // on a display of its own with `given` for it (nullopt: unset); the outer nullopt is no web process
    // within 60 s, and `missing` then says what the program printed.
    std::optional<std::optional<std::string>> web_process_setting(const std::string& name,
                                                                  const std::optional<std::string>& given,
                                                                  std::string& missing) const {
        vantarel::testing::VirtualDisplay display;
        if (!display.start(*vantarel::testing::VirtualDisplay::xvfb_binary())) {
            missing = "no virtual display";
            return std::nullopt;
        }
        const vantarel::testing::TempDir home;
        const fs::path runtime = home.path() / "runtime";
        fs::create_directories(runtime);
        fs::permissions(runtime, fs::perms::owner_all);
        ProgramRun run(program_, home.path(), {},
                       {{"DISPLAY", display.display()},
                        {"WAYLAND_DISPLAY", std::nullopt},
                        {"XDG_RUNTIME_DIR", runtime.string()},
                        {name, given}});
        const auto environment = web_process_environment(run.pid(), std::chrono::seconds(60));
        if (!environment) {
            missing = run.error_output();
            return std::nullopt;
        }
        const auto setting = environment->find(name);
        if (setting == environment->end()) return std::optional<std::string>();
        return std::optional<std::string>(setting->second);
    }

    fs::path program_ = vantarel::testing::built_program();
    vantarel::testing::TempDir home_;
};

TEST_F(ProgramHosts, TheLoopbackHostLoadsNoDesktopLibrary) {
    ProgramRun run(program_, home_.path(), {"--serve"}, {});
    const auto line = run.first_line();
    ASSERT_TRUE(line) << run.error_output();
    EXPECT_TRUE(vantarel::testing::matches_pattern(*line, kServingLine)) << *line;
    const std::string maps = run.mapped_objects();
    for (const char* library : kDesktopLibraries) EXPECT_EQ(maps.find(library), std::string::npos) << library;
}

TEST_F(ProgramHosts, WithoutADisplayTheProgramServesOnTheLoopbackHost) {
    ProgramRun run(program_, home_.path(), {}, without_display());
    const auto line = run.first_line();
    ASSERT_TRUE(line) << run.error_output();
    EXPECT_TRUE(vantarel::testing::matches_pattern(*line, kServingLine)) << *line;
    EXPECT_EQ(run.error_output(), "");
}

TEST_F(ProgramHosts, WithADisplayTheWindowOpensFromTheDesktopModule) {
    const auto xvfb = vantarel::testing::VirtualDisplay::xvfb_binary();
    if (!xvfb) CANNOT_RUN("Xvfb is not installed");
    vantarel::testing::VirtualDisplay display;
    ASSERT_TRUE(display.start(*xvfb));
    ProgramRun run(program_, home_.path(), {}, {{"DISPLAY", display.display()}, {"WAYLAND_DISPLAY", std::nullopt}});
    Display* x = XOpenDisplay(display.display().c_str());
    ASSERT_NE(x, nullptr);
    const bool appeared = vantarel::testing::find_top_level_window(x, "Vantarel", std::chrono::seconds(60)).has_value();
    XCloseDisplay(x);
    ASSERT_TRUE(appeared) << run.error_output();
    const std::string maps = run.mapped_objects();
    for (const char* library : kDesktopLibraries) EXPECT_NE(maps.find(library), std::string::npos) << library;
}

// JavaScriptCore sizes the web process's heap from the machine's memory and on a large machine lets the
// room's per-frame garbage pile up to several times the live objects; the desktop host tells it of a
// smaller machine, unless the user already chose a figure, which the web process then keeps.
TEST_F(ProgramHosts, TheWindowsWebProcessSizesItsJavaScriptHeapUnlessTheUserChoseASize) {
    if (!vantarel::testing::VirtualDisplay::xvfb_binary()) CANNOT_RUN("Xvfb is not installed");
    struct Case {
        const char* name;
        std::optional<std::string> given;
        std::string expected;
    };
    for (const Case& c :
         {Case{"none given", std::nullopt, "1073741824"}, Case{"the user's own", std::string("536870912"), "536870912"},
          Case{"the user's empty value", std::string(""), ""}}) {
        SCOPED_TRACE(c.name);
        std::string missing;
        const auto setting = web_process_setting("JSC_forceRAMSize", c.given, missing);
        ASSERT_TRUE(setting) << "no web process within 60 s: " << missing;
        ASSERT_TRUE(*setting) << "the web process started without JSC_forceRAMSize";
        EXPECT_EQ(**setting, c.expected);
    }
}

// Every GL context of a machine without a GPU render node is Mesa's software renderer, which keeps its
// shaders and working memory per context: there the desktop host gives WebKit's painting one worker thread,
// unless the user chose a count; a machine with a render node keeps WebKit's default.
TEST_F(ProgramHosts, TheWindowsWebProcessPaintsOnOneWorkerWhereTheMachineDrawsInSoftware) {
    if (!vantarel::testing::VirtualDisplay::xvfb_binary()) CANNOT_RUN("Xvfb is not installed");
    bool render_node = false;
    std::error_code error;
    for (fs::directory_iterator entry("/dev/dri", error), end; !error && entry != end; entry.increment(error))
        render_node = render_node || entry->path().filename().string().rfind("renderD", 0) == 0;
    struct Case {
        const char* name;
        std::optional<std::string> given;
        std::optional<std::string> expected;
    };
    for (const Case& c :
         {Case{"none given", std::nullopt, render_node ? std::nullopt : std::optional<std::string>("1")},
          Case{"the user's own", std::string("0"), std::string("0")}}) {
        SCOPED_TRACE(c.name);
        std::string missing;
        const auto setting = web_process_setting("WEBKIT_SKIA_GPU_PAINTING_THREADS", c.given, missing);
        ASSERT_TRUE(setting) << "no web process within 60 s: " << missing;
        EXPECT_EQ(*setting, c.expected);
    }
}

// A copy of the program without its module beside it (a hard link: the program finds the module beside
// the path it was started from) still starts, on the loopback host, and says why. The link is made in a
// folder beside the program, so it never crosses file systems.
TEST_F(ProgramHosts, WithoutItsDesktopModuleTheProgramSaysSoAndServes) {
    const vantarel::testing::TempDir beside(program_.parent_path());
    const fs::path alone = beside.path() / "alone";
    fs::create_directories(alone);
    std::error_code error;
    fs::create_hard_link(program_, alone / "vantarel", error);
    ASSERT_FALSE(error) << "no hard link of the program beside it: " << error.message();
    ProgramRun run(alone / "vantarel", home_.path(), {}, {{"DISPLAY", ":0"}});
    const auto line = run.first_line();
    ASSERT_TRUE(line) << run.error_output();
    EXPECT_TRUE(vantarel::testing::matches_pattern(*line, kServingLine)) << *line;
    const std::string said = run.error_output();
    EXPECT_NE(said.find("Vantarel could not load its desktop host " + (alone / "libvantarel-desktop.so").string()),
              std::string::npos)
        << said;
    EXPECT_NE(said.find("; serving on the loopback host instead\n"), std::string::npos) << said;
}

}  // namespace
