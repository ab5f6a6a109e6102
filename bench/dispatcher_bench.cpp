// Round trips of a cheap read, `get_undo_status`, through the loopback host and the real dispatcher (HTTP
// request, admission, the gate and the match, a task on the pool, the answer back over the same keep-alive
// connection) on a started local database, against nginx answering `return 200` with the same body and
// headers to the same requests from the same client. 1 and 64 callers, each on a connection of its own, in
// interleaved rounds: ours, then each nginx, for each count.
//
//   vantarel_bench_dispatcher_bench [rounds (5)] [seconds per measurement (2)]
//
// nginx runs twice: with one worker (`nginx-1`, a single-worker anchor) and with one worker per processor
// this process may use (`nginx-per-cpu`, the anchor of as many processors as ours may use). The program
// prints every round, then the medians over the rounds: calls/s, p50 and p99 latency, the ratios of ours
// to each nginx measured in the same round, and the server's processor time per round trip (ours: the
// process's time less the callers' threads'; nginx: its processes'). At the end, what the server's threads
// spend while no call comes.

#include <algorithm>
#include <atomic>
#include <barrier>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <sstream>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include <dirent.h>
#include <sys/resource.h>
#include <unistd.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include "commands/command_table.hpp"
#include "dispatch/dispatcher.hpp"
#include "internet/remote_world.hpp"
#include "platform/processors.hpp"
#include "shell/http/http_shell.hpp"
#include "support/captured_output.hpp"
#include "support/loopback_anchor.hpp"
#include "support/program_states.hpp"
#include "support/storage_bench_support.hpp"
#include "use_cases/storage_startup.hpp"

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace bhttp = boost::beast::http;
using namespace vantarel;
using Clock = std::chrono::steady_clock;

// A cheap read of the local state: what the interface asks after every change.
constexpr const char* kCommand = "get_undo_status";
constexpr const char* kArguments = "{}";
constexpr int kCallerCounts[] = {1, 64};

class IdleRemoteWorld final : public dispatch::RemoteWorldService {
public:
    std::uint64_t loads_in_progress() const override { return 0; }
    dispatch::InternetSessionSlot session_slot() const override { return dispatch::InternetSessionSlot::Empty; }
};

// Where one server answers the calls, and the body every answer must have.
struct Endpoint {
    std::uint16_t port = 0;
    std::string token;
    std::string answer;
};

// The loopback host with the real dispatcher behind it, wired as the program wires them.
struct OurHost {
    explicit OurHost(const std::filesystem::path& dir) {
        auto started = use_cases::run_storage_startup(bench::workspace_layout_in(dir / "ours"), false);
        if (!started) bench::stop_with("start-up failed: " + started.error().log_text());
        testing::register_program_states(states, std::make_shared<storage::LocalState>(std::move(*started)));
        states.remote_world = std::make_shared<IdleRemoteWorld>();
        shell::HttpShellOptions options;
        options.address_output = &address;
        options.stop = stop.get_token();
        auto host = shell::make_http_shell(std::move(options));
        shell::ShellApplication app;
        app.setup = [this](dispatch::Host& h, platform::Dialogs&) {
            dispatcher = std::make_unique<dispatch::Dispatcher>(states, h, pool, &commands::find_command);
        };
        app.invoke = [this](dispatch::Invocation invocation) { dispatcher->handle(std::move(invocation)); };
        app.invoke_unless_main_thread = [this](dispatch::Invocation& invocation, bool main_thread_idle) {
            return dispatcher->handle_unless_main_thread(invocation, main_thread_idle);
        };
        app.answer_at_once = [this](dispatch::Invocation& invocation) {
            return dispatcher->answer_at_once(invocation);
        };
        runner =
            std::thread([host = std::move(host), app = std::move(app)]() mutable { (void)host->run(std::move(app)); });
        if (!address.wait_line(std::chrono::seconds(30))) bench::stop_with("the loopback host printed no address line");
        const std::string line = address.text();
        const std::size_t colon = line.find(':', line.find("127.0.0.1"));
        endpoint.port = static_cast<std::uint16_t>(std::stoi(line.substr(colon + 1)));
        endpoint.token = line.substr(line.find("token=") + 6, 64);
    }
    ~OurHost() {
        stop.request_stop();
        runner.join();
        pool.join();
    }

    dispatch::StateRegistry states;
    // As many task threads as the program starts: one per processor the process may run on.
    dispatch::TaskPool pool{std::max(2u, platform::usable_processor_count())};
    std::unique_ptr<dispatch::Dispatcher> dispatcher;
    std::stop_source stop;
    testing::CapturedOutput address;
    std::thread runner;
    Endpoint endpoint;
};

// nginx answering every request with `answer` and the same two headers as ours, keeping each
// connection for the whole run.
std::unique_ptr<bench::NginxAnchor> start_nginx(const std::filesystem::path& dir, const char* name, int workers,
                                                const std::string& answer) {
    if (answer.find_first_of("'\\") != std::string::npos) bench::stop_with("an answer nginx cannot quote: " + answer);
    const std::string http = "  keepalive_requests 1000000000;\n  keepalive_timeout 300s;\n";
    const std::string server =
        "    location / {\n      default_type \"application/json; charset=utf-8\";\n"
        "      add_header Cache-Control no-store;\n      return 200 '" +
        answer + "';\n    }\n";
    return std::make_unique<bench::NginxAnchor>(dir, name, workers, http, server);
}

// One caller: a keep-alive connection sending the same call again and again, with Beast's blocking client.
class Caller {
public:
    explicit Caller(const Endpoint& endpoint) : stream_(io_), answer_(endpoint.answer) {
        stream_.connect(asio::ip::tcp::endpoint(asio::ip::make_address_v4("127.0.0.1"), endpoint.port));
        request_ = {bhttp::verb::post, std::string("/ipc/") + kCommand, 11};
        request_.set(bhttp::field::host, "127.0.0.1:" + std::to_string(endpoint.port));
        request_.set("X-Vantarel-Token", endpoint.token);
        request_.set(bhttp::field::content_type, "application/json");
        request_.keep_alive(true);
        request_.body() = kArguments;
        request_.prepare_payload();
    }
    // The body of a 200 answer; empty for any other.
    std::string body() {
        bhttp::write(stream_, request_);
        bhttp::response<bhttp::string_body> response;
        bhttp::read(stream_, buffer_, response);
        return response.result() == bhttp::status::ok ? std::move(response.body()) : std::string();
    }
    // False unless the answer was a 200 with the body expected.
    bool call() { return body() == answer_; }

private:
    asio::io_context io_;
    beast::tcp_stream stream_;
    beast::flat_buffer buffer_;
    bhttp::request<bhttp::string_body> request_;
    std::string answer_;
};

struct Measured {
    double calls_per_second = 0;
    double p50_us = 0;
    double p99_us = 0;
    double cpu_us_per_call = 0;         // this process's processor time over the calls
    double server_cpu_us_per_call = 0;  // the server's alone
};

double thread_cpu_seconds() {
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// User and system time of process `pid` and of its children that run (an nginx master's workers).
double processes_cpu_seconds(pid_t pid) {
    const double tick = static_cast<double>(::sysconf(_SC_CLK_TCK));
    double total = 0;
    DIR* proc = ::opendir("/proc");
    if (proc == nullptr) return 0;
    while (const dirent* entry = ::readdir(proc)) {
        const std::string name = entry->d_name;
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream in("/proc/" + name + "/stat");
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const std::size_t close = text.rfind(')');
        if (close == std::string::npos) continue;
        // After the name: state, ppid, ... utime (14th field), stime (15th).
        std::istringstream fields(text.substr(close + 2));
        std::string state;
        long ppid = 0;
        fields >> state >> ppid;
        if (std::stol(name) != pid && ppid != pid) continue;
        std::string skip;
        for (int i = 0; i < 9; ++i) fields >> skip;
        double utime = 0, stime = 0;
        fields >> utime >> stime;
        total += (utime + stime) / tick;
    }
    ::closedir(proc);
    return total;
}

// User and system time of the whole process so far.
double process_cpu_seconds() {
    rusage used{};
    ::getrusage(RUSAGE_SELF, &used);
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(used.ru_utime) + seconds(used.ru_stime);
}

double at(const std::vector<double>& sorted, double p) {
    if (sorted.empty()) return 0;
    return sorted[static_cast<std::size_t>(p * static_cast<double>(sorted.size() - 1))];
}

// `callers` callers, connected before the clock starts, calling until `seconds` have passed. `server` is
// nginx's process, or 0 for ours (in this process).
Measured measure(const Endpoint& endpoint, int callers, double seconds, pid_t server = 0) {
    std::barrier start(callers + 1);
    std::atomic<bool> failed{false};
    std::mutex mutex;
    std::vector<double> latencies_us;
    double callers_cpu = 0;
    Clock::time_point began;
    Clock::time_point deadline;
    std::vector<std::thread> threads;
    for (int i = 0; i < callers; ++i) {
        threads.emplace_back([&] {
            Caller caller(endpoint);
            std::vector<double> mine;
            mine.reserve(1 << 16);
            start.arrive_and_wait();
            const double cpu_started = thread_cpu_seconds();
            while (Clock::now() < deadline) {
                const auto sent = Clock::now();
                if (!caller.call()) {
                    failed = true;
                    break;
                }
                mine.push_back(std::chrono::duration<double, std::micro>(Clock::now() - sent).count());
            }
            const double cpu_used = thread_cpu_seconds() - cpu_started;
            std::lock_guard lock(mutex);
            latencies_us.insert(latencies_us.end(), mine.begin(), mine.end());
            callers_cpu += cpu_used;
        });
    }
    const double cpu_before = process_cpu_seconds();
    const double server_before = server ? processes_cpu_seconds(server) : 0;
    began = Clock::now();
    deadline = began + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    start.arrive_and_wait();
    for (auto& t : threads) t.join();
    const double elapsed = std::chrono::duration<double>(Clock::now() - began).count();
    const double cpu = process_cpu_seconds() - cpu_before;
    const double server_cpu = server ? processes_cpu_seconds(server) - server_before : cpu - callers_cpu;
    if (failed) bench::stop_with("a call was not answered as expected");
    std::sort(latencies_us.begin(), latencies_us.end());
    const double calls = static_cast<double>(std::max<std::size_t>(1, latencies_us.size()));
    return Measured{static_cast<double>(latencies_us.size()) / elapsed, at(latencies_us, 0.50), at(latencies_us, 0.99),
                    cpu * 1e6 / calls, server_cpu * 1e6 / calls};
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

std::string load_average() {
    std::ifstream in("/proc/loadavg");
    std::string one, five, fifteen;
    in >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

struct Server {
    const char* name;
    Endpoint endpoint;
    pid_t pid = 0;  // nginx's; 0 for ours
    // By caller count, one entry per round.
    std::vector<std::vector<Measured>> rounds{std::size(kCallerCounts)};
};

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const double seconds = argc > 2 ? std::max(0.1, std::atof(argv[2])) : 2.0;
    const std::filesystem::path dir = bench::scratch_dir("vantarel-dispatcher-bench");
    OurHost ours(dir);
    ours.endpoint.answer = Caller(ours.endpoint).body();
    if (!ours.endpoint.answer.starts_with(R"({"ok":{)")) bench::stop_with("ours answered: " + ours.endpoint.answer);
    const int processors = static_cast<int>(std::max(1u, platform::usable_processor_count()));
    auto nginx_one = start_nginx(dir, "nginx-1", 1, ours.endpoint.answer);
    auto nginx_all = start_nginx(dir, "nginx-per-cpu", processors, ours.endpoint.answer);
    const std::string& token = ours.endpoint.token;
    std::vector<Server> servers{{"ours", ours.endpoint, 0, {}},
                                {"nginx-1", {nginx_one->port, token, ours.endpoint.answer}, nginx_one->pid, {}},
                                {"nginx-per-cpu", {nginx_all->port, token, ours.endpoint.answer}, nginx_all->pid, {}}};
    for (auto& s : servers) s.rounds.resize(std::size(kCallerCounts));

    std::printf("load average at the start: %s\n", load_average().c_str());
    std::printf("task threads: %u; nginx-per-cpu: %d workers (processors this process may use)\n",
                std::max(2u, platform::usable_processor_count()), processors);
    // Warm-up: connections, pools and caches of every server.
    for (auto& s : servers) (void)measure(s.endpoint, 8, 0.3);
    std::printf("%-6s %-8s %-13s %10s %9s %9s %12s %13s\n", "round", "callers", "server", "calls/s", "p50 us", "p99 us",
                "cpu us/call", "server us/call");
    for (int round = 0; round < rounds; ++round) {
        for (std::size_t c = 0; c < std::size(kCallerCounts); ++c) {
            for (auto& s : servers) {
                const Measured m = measure(s.endpoint, kCallerCounts[c], seconds, s.pid);
                s.rounds[c].push_back(m);
                std::printf("%-6d %-8d %-13s %10.0f %9.1f %9.1f %12.1f %13.1f\n", round + 1, kCallerCounts[c], s.name,
                            m.calls_per_second, m.p50_us, m.p99_us, m.cpu_us_per_call, m.server_cpu_us_per_call);
            }
        }
    }
    std::printf("load average at the end: %s\n", load_average().c_str());
    // A runner that stays awake for the next call must give its processor back once no call comes.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const double idle_before = process_cpu_seconds();
    std::this_thread::sleep_for(std::chrono::seconds(1));
    std::printf("idle: %.2f ms of processor time in 1 s without calls\n\n",
                (process_cpu_seconds() - idle_before) * 1e3);

    std::printf("medians of %d rounds of %.1f s\n", rounds, seconds);
    std::printf("%-8s %-13s %10s %9s %9s %13s %16s %14s %16s\n", "callers", "server", "calls/s", "p50 us", "p99 us",
                "server us/call", "ours/it calls/s", "ours/it p50", "ours/it server");
    for (std::size_t c = 0; c < std::size(kCallerCounts); ++c) {
        for (const auto& s : servers) {
            std::vector<double> rate, p50, p99, cpu, rate_ratio, p50_ratio, cpu_ratio;
            for (int r = 0; r < rounds; ++r) {
                const Measured& m = s.rounds[c][static_cast<std::size_t>(r)];
                const Measured& o = servers[0].rounds[c][static_cast<std::size_t>(r)];
                rate.push_back(m.calls_per_second);
                p50.push_back(m.p50_us);
                p99.push_back(m.p99_us);
                cpu.push_back(m.server_cpu_us_per_call);
                rate_ratio.push_back(o.calls_per_second / m.calls_per_second);
                p50_ratio.push_back(o.p50_us / m.p50_us);
                cpu_ratio.push_back(o.server_cpu_us_per_call / m.server_cpu_us_per_call);
            }
            std::printf("%-8d %-13s %10.0f %9.1f %9.1f %13.1f %16.2f %14.2f %16.2f\n", kCallerCounts[c], s.name,
                        median(rate), median(p50), median(p99), median(cpu), median(rate_ratio), median(p50_ratio),
                        median(cpu_ratio));
        }
    }
    return 0;
}
