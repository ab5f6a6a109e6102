// Streaming one 200 MiB file through the loopback host's `vantarel-source` scheme, the way a media element
// fetches it (consecutive range requests of at most 16 MiB on one kept-alive connection), against reading
// the same file directly in the same 16 MiB pieces. Prints MB/s of both and their ratio.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <cstdio>
#include <fstream>
#include <future>
#include <mutex>
#include <ostream>
#include <stop_token>
#include <streambuf>
#include <condition_variable>
#include <string>
#include <thread>
#include <vector>

#include "native/local_media.hpp"
#include "shell/http/http_shell.hpp"
#include "support/captured_output.hpp"
#include "support/storage_bench_support.hpp"

namespace {

using namespace vantarel;
namespace beast = boost::beast;
namespace bhttp = beast::http;
using tcp = boost::asio::ip::tcp;

constexpr std::uint64_t kFileBytes = 200ull * 1024 * 1024;
constexpr std::uint64_t kPiece = native::kMaxMediaResponseBytes;


// The file, the host serving it and the address of its registration, made once.
struct StreamFixture {
    std::filesystem::path file;
    std::shared_ptr<native::LocalMediaRegistry> registry;
    std::unique_ptr<shell::Shell> host;
    std::stop_source stop;
    std::thread thread;
    std::uint16_t port = 0;
    std::string token;
    std::string target;

    StreamFixture() {
        file = bench::scratch_dir("vantarel-media-bench") / "stream.mp4";
        {
            std::ofstream out(file, std::ios::binary);
            std::vector<char> block(1 << 20);
            for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i * 131);
            const char head[] = "\0\0\0\x18" "ftypisom";
            std::copy(head, head + 12, block.begin());
            for (std::uint64_t done = 0; done < kFileBytes; done += block.size()) out.write(block.data(), block.size());
        }
        std::promise<std::pair<std::string, std::string>> sites;
        shell::ShellApplication app;
        app.schemes = {{"vantarel-source", [this](const shell::SchemeRequest& r) { return registry->serve(r); }}};
        app.setup = [&sites](dispatch::Host& host, platform::Dialogs&) {
            sites.set_value({host.scheme_base("vantarel-source"), host.page_origin()});
        };
        app.invoke = [](dispatch::Invocation) {};
        auto output = std::make_shared<testing::CapturedOutput>();
        shell::HttpShellOptions options;
        options.address_output = output.get();
        options.stop = stop.get_token();
        host = shell::make_http_shell(std::move(options));
        auto future = sites.get_future();
        // The registry must exist before the first request; requests only come from this program.
        thread = std::thread([this, app = std::move(app), output]() mutable { (void)host->run(std::move(app)); });
        const auto [base, origin] = future.get();
        registry = std::make_shared<native::LocalMediaRegistry>(util::LocalAccessGate::create(),
                                                                native::MediaSite{base, origin});
        if (!output->wait_line(std::chrono::seconds(30))) bench::must(false, "the host printed no address line");
        const std::string line = output->text();
        const std::size_t colon = line.find(':', line.find("127.0.0.1"));
        port = static_cast<std::uint16_t>(std::stoi(line.substr(colon + 1)));
        token = line.substr(line.find("token=") + 6, 64);
        auto registration = registry->register_source_media(file, "video/mp4");
        bench::must(registration, "register_source_media");
        target = registration->media_url.substr(base.size() - 1) + "?token=" + token;
    }
    ~StreamFixture() {
        stop.request_stop();
        if (thread.joinable()) thread.join();
    }
};

StreamFixture& fixture() {
    static StreamFixture f;
    return f;
}

double g_scheme_mbps = 0;
double g_direct_mbps = 0;

void BM_ThroughScheme(benchmark::State& state) {
    StreamFixture& f = fixture();
    boost::asio::io_context io;
    beast::tcp_stream stream(io);
    stream.connect(tcp::endpoint(boost::asio::ip::make_address_v4("127.0.0.1"), f.port));
    const std::string host = "vantarel-source.localhost:" + std::to_string(f.port);
    for (auto _ : state) {
        std::uint64_t received = 0;
        for (std::uint64_t start = 0; start < kFileBytes; start += kPiece) {
            bhttp::request<bhttp::empty_body> request{bhttp::verb::get, f.target, 11};
            request.set(bhttp::field::host, host);
            request.set(bhttp::field::range, "bytes=" + std::to_string(start) + "-");
            request.keep_alive(true);
            bhttp::write(stream, request);
            beast::flat_buffer buffer;
            bhttp::response_parser<bhttp::vector_body<std::uint8_t>> parser;
            parser.body_limit(boost::none);
            bhttp::read(stream, buffer, parser);
            if (parser.get().result_int() != 206) state.SkipWithError("the scheme did not answer 206");
            received += parser.get().body().size();
            benchmark::DoNotOptimize(parser.get().body().data());
        }
        if (received != kFileBytes) state.SkipWithError("the scheme answered the wrong number of bytes");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFileBytes));
}

void BM_DirectRead(benchmark::State& state) {
    StreamFixture& f = fixture();
    std::vector<std::uint8_t> piece(kPiece);
    for (auto _ : state) {
        const int fd = ::open(f.file.c_str(), O_RDONLY | O_CLOEXEC);
        std::uint64_t received = 0;
        for (std::uint64_t start = 0; start < kFileBytes; start += kPiece) {
            const ssize_t got = ::pread(fd, piece.data(), piece.size(), static_cast<off_t>(start));
            if (got <= 0) state.SkipWithError("read failed");
            received += static_cast<std::uint64_t>(got);
            benchmark::DoNotOptimize(piece.data());
        }
        ::close(fd);
        if (received != kFileBytes) state.SkipWithError("short read");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFileBytes));
}

// Wall time: the scheme's work happens on the host's threads.
BENCHMARK(BM_ThroughScheme)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_DirectRead)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// Keeps the figures of each run for the summary line.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            const double seconds = run.real_accumulated_time;
            const double mb = static_cast<double>(run.iterations) * static_cast<double>(kFileBytes) / 1e6;
            if (seconds <= 0) continue;
            if (run.benchmark_name().starts_with("BM_ThroughScheme")) g_scheme_mbps = mb / seconds;
            if (run.benchmark_name().starts_with("BM_DirectRead")) g_direct_mbps = mb / seconds;
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    if (g_scheme_mbps > 0 && g_direct_mbps > 0) {
        std::printf("through the scheme: %.1f MB/s, direct read: %.1f MB/s, scheme/direct: %.3f\n", g_scheme_mbps,
                    g_direct_mbps, g_scheme_mbps / g_direct_mbps);
    }
    benchmark::Shutdown();
    return 0;
}
