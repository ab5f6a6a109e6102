// Round trips of a trivial task command through the loopback host and the real dispatcher: HTTP request,
// admission, the dispatcher thread, the gate and the match, a task on the pool, the answer back over the
// same keep-alive connection. 1 and 64 callers, each on a connection of its own.
//
//   vantarel_bench_dispatcher_bench [google benchmark flags]
//
// The Google Benchmark table gives calls/s (items_per_second); after it the program prints the p50 and
// p99 latency of each caller count over all calls of its last run.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <map>
#include <mutex>
#include <ostream>
#include <streambuf>
#include <thread>
#include <vector>

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include "commands/command_table.hpp"
#include "dispatch/dispatcher.hpp"
#include "shell/http/http_shell.hpp"

#include "support/captured_output.hpp"

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace bhttp = boost::beast::http;
using namespace vantarel;

// A task command that needs nothing but the internet-world service, which never has a load to cancel.
constexpr const char* kCommand = "cancel_internet_world_load";
constexpr const char* kArguments = R"({"requestId":"bench"})";

class IdleRemoteWorld final : public dispatch::RemoteWorldService {
public:
    std::uint64_t loads_in_progress() const override { return 0; }
    dispatch::InternetSessionSlot session_slot() const override { return dispatch::InternetSessionSlot::Empty; }
};

// The host with the real dispatcher behind it, for the whole program.
struct Served {
    Served() {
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
        runner =
            std::thread([host = std::move(host), app = std::move(app)]() mutable { (void)host->run(std::move(app)); });
        const std::string prefix = "http://127.0.0.1:";
        const std::string middle = "/?token=";
        for (int i = 0; i < 1000 && port == 0; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            std::string text = address.text();
            std::size_t at = text.find(prefix);
            std::size_t token_at = text.find(middle);
            if (at == std::string::npos || token_at == std::string::npos || text.size() < token_at + middle.size() + 64)
                continue;
            port =
                static_cast<std::uint16_t>(std::stoi(text.substr(at + prefix.size(), token_at - at - prefix.size())));
            token = text.substr(token_at + middle.size(), 64);
        }
    }
    ~Served() {
        stop.request_stop();
        runner.join();
        pool.join();
    }

    dispatch::StateRegistry states;
    dispatch::TaskPool pool{4};
    std::unique_ptr<dispatch::Dispatcher> dispatcher;
    std::stop_source stop;
    testing::CapturedOutput address;
    std::thread runner;
    std::uint16_t port = 0;
    std::string token;
};

Served& served() {
    static Served instance;
    return instance;
}

// One caller: a keep-alive connection sending the same call again and again.
class Caller {
public:
    Caller(std::uint16_t port, const std::string& token) : stream_(io_) {
        stream_.connect(asio::ip::tcp::endpoint(asio::ip::make_address_v4("127.0.0.1"), port));
        request_ = {bhttp::verb::post, std::string("/ipc/") + kCommand, 11};
        request_.set(bhttp::field::host, "127.0.0.1:" + std::to_string(port));
        request_.set("X-Vantarel-Token", token);
        request_.set(bhttp::field::content_type, "application/json");
        request_.keep_alive(true);
        request_.body() = kArguments;
        request_.prepare_payload();
    }
    // False when the answer was not a 200.
    bool call() {
        bhttp::write(stream_, request_);
        bhttp::response<bhttp::string_body> response;
        bhttp::read(stream_, buffer_, response);
        return response.result() == bhttp::status::ok;
    }

private:
    asio::io_context io_;
    beast::tcp_stream stream_;
    beast::flat_buffer buffer_;
    bhttp::request<bhttp::string_body> request_;
};

std::mutex g_latency_mutex;
std::map<int, std::vector<double>> g_latencies_us;  // by caller count: the last run's calls

void BM_DispatcherRoundTrip(benchmark::State& state) {
    Served& s = served();
    if (s.port == 0) {
        state.SkipWithError("the loopback host did not start");
        return;
    }
    if (state.thread_index() == 0) {
        std::lock_guard lock(g_latency_mutex);
        g_latencies_us[state.threads()].clear();
    }
    Caller caller(s.port, s.token);
    std::vector<double> mine;
    mine.reserve(1 << 16);
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        if (!caller.call()) {
            state.SkipWithError("a call was not answered with 200");
            break;
        }
        mine.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    }
    state.SetItemsProcessed(state.iterations());
    std::lock_guard lock(g_latency_mutex);
    auto& all = g_latencies_us[state.threads()];
    all.insert(all.end(), mine.begin(), mine.end());
}
BENCHMARK(BM_DispatcherRoundTrip)->Threads(1)->Threads(64)->UseRealTime();

double percentile(std::vector<double>& sorted, double p) {
    if (sorted.empty()) return 0;
    auto index = static_cast<std::size_t>(p * static_cast<double>(sorted.size() - 1));
    return sorted[index];
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    std::printf("\n%-8s %10s %10s %10s\n", "callers", "calls", "p50 us", "p99 us");
    for (auto& [callers, samples] : g_latencies_us) {
        std::sort(samples.begin(), samples.end());
        std::printf("%-8d %10zu %10.1f %10.1f\n", callers, samples.size(), percentile(samples, 0.50),
                    percentile(samples, 0.99));
    }
    benchmark::Shutdown();
    return 0;
}
