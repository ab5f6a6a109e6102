// Streaming one 200 MiB file through the loopback host's `vantarel-source` scheme as a media element
// fetches it (consecutive 16 MiB range requests on one kept-alive connection), against nginx serving the
// same file with sendfile from a configuration of our own on another loopback port. Each server is
// fetched by this program's own client and by curl, in interleaved rounds; the program prints the median
// wall time of each, the server CPU of each (user + system, while curl fetches), and the ratios: ours
// against nginx, and this client against curl (the client is honest when it keeps up with curl).

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sched.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <future>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "native/local_media.hpp"
#include "shell/http/http_shell.hpp"
#include "support/captured_output.hpp"
#include "support/loopback_anchor.hpp"
#include "support/storage_bench_support.hpp"

namespace {

using namespace vantarel;
using bench::connect_loopback;
using bench::run_program;
using Clock = std::chrono::steady_clock;

constexpr std::uint64_t kFileBytes = 200ull * 1024 * 1024;
constexpr std::uint64_t kPiece = native::kMaxMediaResponseBytes;
constexpr int kRounds = 9;
// The loopback's receiving side runs as soft interrupts on the sending CPU, charged to whichever task is
// on it. While curl fetches, the server and curl get CPUs of their own, so that work lands on the server
// in both cases rather than on whoever shared the CPU.
constexpr int kServerCpu = 2;
constexpr int kCurlCpu = 5;

// Where one server answers: its port, the path of the file and the Host header it expects.
struct Endpoint {
    std::uint16_t port = 0;
    std::string target;
    std::string host;
};

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "media_stream_bench: %s\n", what.c_str());
    std::exit(1);
}

// The file's consecutive ranges of 16 MiB, closed so that every server answers the same bytes.
std::vector<std::pair<std::uint64_t, std::uint64_t>> ranges() {
    std::vector<std::pair<std::uint64_t, std::uint64_t>> out;
    for (std::uint64_t start = 0; start < kFileBytes; start += kPiece)
        out.emplace_back(start, std::min(start + kPiece, kFileBytes) - 1);
    return out;
}

// This program's client: one connection, each answer read into one reused 1 MiB buffer and dropped, as
// curl does. Answers the bytes of all bodies; fails on any status but 206.
using Ranges = std::vector<std::pair<std::uint64_t, std::uint64_t>>;

std::uint64_t fetch_with_client(const Endpoint& endpoint, const Ranges& wanted = ranges()) {
    const int fd = connect_loopback(endpoint.port);
    if (fd < 0) fail("cannot connect");
    static std::vector<char> buffer(1 << 20);
    std::uint64_t received = 0;
    for (const auto& [start, end] : wanted) {
        const std::string request = "GET " + endpoint.target + " HTTP/1.1\r\nHost: " + endpoint.host +
                                    "\r\nRange: bytes=" + std::to_string(start) + "-" + std::to_string(end) +
                                    "\r\n\r\n";
        if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size()))
            fail("send failed");
        std::string head;
        std::uint64_t body = 0;
        // The head, and whatever of the body came with it.
        for (;;) {
            const ssize_t got = ::recv(fd, buffer.data(), buffer.size(), 0);
            if (got <= 0) fail("the answer ended in its head");
            head.append(buffer.data(), static_cast<std::size_t>(got));
            const std::size_t blank = head.find("\r\n\r\n");
            if (blank == std::string::npos) continue;
            body = head.size() - blank - 4;
            head.resize(blank + 2);
            break;
        }
        if (!head.starts_with("HTTP/1.1 206")) fail("the server did not answer 206: " + head.substr(0, 40));
        std::string lower = head;
        std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
        const std::size_t field = lower.find("\r\ncontent-length:");
        if (field == std::string::npos) fail("an answer without Content-Length");
        const std::uint64_t length = std::stoull(lower.substr(field + 17));
        if (length != end - start + 1) fail("an answer of the wrong length");
        while (body < length) {
            const ssize_t got = ::recv(fd, buffer.data(), std::min<std::uint64_t>(buffer.size(), length - body), 0);
            if (got <= 0) fail("the answer ended early");
            body += static_cast<std::uint64_t>(got);
        }
        received += body;
    }
    ::close(fd);
    return received;
}

// curl over one connection: every range a URL of its own, all answers written to /dev/null; the file is
// fetched kCurlPasses times over, so that the servers' CPU time spans many of the kernel's clock ticks.
constexpr int kCurlPasses = 3;
void fetch_with_curl(const Endpoint& endpoint) {
    std::vector<std::string> arguments{"taskset", "--cpu-list", std::to_string(kCurlCpu), "curl", "--silent", "--fail"};
    const std::string url = "http://127.0.0.1:" + std::to_string(endpoint.port) + endpoint.target;
    bool first = true;
    for (int pass = 0; pass < kCurlPasses; ++pass) {
        for (const auto& [start, end] : ranges()) {
            if (!first) arguments.emplace_back("--next");
            first = false;
            arguments.insert(arguments.end(), {"--output", "/dev/null", "--header", "Host: " + endpoint.host, "--range",
                                               std::to_string(start) + "-" + std::to_string(end), url});
        }
    }
    if (!run_program(arguments)) fail("curl failed");
}

// CPU time (user + system) of a process so far, in seconds, from the kernel's clock ticks.
double process_cpu_seconds(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos) fail("cannot read the CPU time of a server");
    std::vector<std::string> fields;
    std::size_t at = close + 2;
    while (at < text.size()) {
        const std::size_t space = text.find(' ', at);
        fields.push_back(text.substr(at, space - at));
        if (space == std::string::npos) break;
        at = space + 1;
    }
    // After the name: state is field 3, utime field 14, stime field 15.
    const double ticks = std::stod(fields.at(11)) + std::stod(fields.at(12));
    return ticks / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

void set_affinity(pid_t pid, const cpu_set_t& set) {
    std::error_code ec;
    for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec))
        (void)::sched_setaffinity(std::stoi(task.path().filename().string()), sizeof set, &set);
}
void pin(pid_t pid, int cpu) {
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(cpu, &set);
    set_affinity(pid, set);
}
void unpin(pid_t pid) {
    cpu_set_t set;
    CPU_ZERO(&set);
    for (long cpu = 0; cpu < ::sysconf(_SC_NPROCESSORS_ONLN); ++cpu) CPU_SET(static_cast<int>(cpu), &set);
    set_affinity(pid, set);
}

void write_stream_file(const std::filesystem::path& file) {
    std::ofstream out(file, std::ios::binary);
    std::vector<char> block(1 << 20);
    for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i * 131);
    const char head[] =
        "\0\0\0\x18"
        "ftypisom";
    std::copy(head, head + 12, block.begin());
    for (std::uint64_t done = 0; done < kFileBytes; done += block.size()) out.write(block.data(), block.size());
}

// Our loopback host serving the file's registration, in this process.
struct OurServer {
    std::shared_ptr<native::LocalMediaRegistry> registry;
    std::unique_ptr<shell::Shell> host;
    std::stop_source stop;
    std::thread thread;
    Endpoint endpoint;

    explicit OurServer(const std::filesystem::path& file) {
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
        // The registry exists before the first request; requests only come from this program.
        thread = std::thread([this, app = std::move(app), output]() mutable { (void)host->run(std::move(app)); });
        const auto [base, origin] = future.get();
        registry = std::make_shared<native::LocalMediaRegistry>(util::LocalAccessGate::create(),
                                                                native::MediaSite{base, origin});
        if (!output->wait_line(std::chrono::seconds(30))) fail("the host printed no address line");
        const std::string line = output->text();
        const std::size_t colon = line.find(':', line.find("127.0.0.1"));
        endpoint.port = static_cast<std::uint16_t>(std::stoi(line.substr(colon + 1)));
        const std::string token = line.substr(line.find("token=") + 6, 64);
        auto registration = registry->register_source_media(file, "video/mp4");
        bench::must(registration, "register_source_media");
        endpoint.target = registration->media_url.substr(base.size() - 1) + "?token=" + token;
        endpoint.host = "vantarel-source.localhost:" + std::to_string(endpoint.port);
    }
    ~OurServer() {
        stop.request_stop();
        if (thread.joinable()) thread.join();
    }
};

// nginx with sendfile, one worker in the foreground.
struct Nginx {
    bench::NginxAnchor process;
    Endpoint endpoint;

    explicit Nginx(const std::filesystem::path& dir)
        : process(dir, "nginx", 1, "  sendfile on;\n  tcp_nopush on;\n  types { video/mp4 mp4; }\n",
                  "    root " + dir.string() + ";\n") {
        endpoint.port = process.port;
        endpoint.target = "/stream.mp4";
        endpoint.host = "127.0.0.1:" + std::to_string(endpoint.port);
    }
    pid_t pid() const { return process.pid; }
};

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// CPU times come in clock ticks (10 ms): their mean over the rounds is finer than any one of them.
// Figures are per fetch of the whole file.
double mean(const std::vector<double>& values) {
    double sum = 0;
    for (double v : values) sum += v;
    return sum / static_cast<double>(values.size());
}

template <class F>
double seconds_of(F&& f) {
    const auto start = Clock::now();
    f();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

struct Figures {
    std::vector<double> client, curl, cpu, small;
};

// What one request costs apart from its bytes: 200 one-byte ranges on one connection.
constexpr int kSmallRequests = 200;
const Ranges& small_ranges() {
    static const Ranges out(kSmallRequests, {100, 100});
    return out;
}

void measure(const Endpoint& endpoint, pid_t server, Figures& figures) {
    figures.client.push_back(seconds_of([&] {
        if (fetch_with_client(endpoint) != kFileBytes) fail("the wrong number of bytes");
    }));
    figures.small.push_back(seconds_of([&] { (void)fetch_with_client(endpoint, small_ranges()); }));
    pin(server, kServerCpu);
    const double cpu_before = process_cpu_seconds(server);
    figures.curl.push_back(seconds_of([&] { fetch_with_curl(endpoint); }) / kCurlPasses);
    figures.cpu.push_back((process_cpu_seconds(server) - cpu_before) / kCurlPasses);
    unpin(server);
}

double mbps(double seconds) { return static_cast<double>(kFileBytes) / 1e6 / seconds; }

}  // namespace

int main() {
    const std::filesystem::path dir = bench::scratch_dir("vantarel-media-bench");
    const std::filesystem::path file = dir / "stream.mp4";
    write_stream_file(file);
    OurServer ours(file);
    Nginx nginx(dir);

    // One warm-up fetch each, then interleaved rounds.
    (void)fetch_with_client(ours.endpoint);
    (void)fetch_with_client(nginx.endpoint);
    Figures our_figures, nginx_figures;
    for (int round = 0; round < kRounds; ++round) {
        measure(ours.endpoint, ::getpid(), our_figures);
        measure(nginx.endpoint, nginx.pid(), nginx_figures);
    }

    const auto print = [](const char* name, const Figures& f) {
        const double client = median(f.client), curl = median(f.curl);
        std::printf(
            "%-8s client %7.1f ms (%6.0f MB/s)  curl %7.1f ms (%6.0f MB/s)  client/curl %.2f  server CPU (mean) %6.1f ms\n",
            name, client * 1e3, mbps(client), curl * 1e3, mbps(curl), curl / client, mean(f.cpu) * 1e3);
        std::printf("%-8s one-byte range: %.1f us per request\n", name, median(f.small) * 1e6 / kSmallRequests);
    };
    std::printf("200 MiB in 13 ranges of 16 MiB, one connection; medians of %d interleaved rounds\n", kRounds);
    print("scheme", our_figures);
    print("nginx", nginx_figures);
    // Speed as the issue counts it: nginx's wall time over ours (1.0: as fast), CPU ours over nginx's.
    std::printf("scheme vs nginx: speed (client) %.2f, speed (curl) %.2f, server CPU %.2f\n",
                median(nginx_figures.client) / median(our_figures.client),
                median(nginx_figures.curl) / median(our_figures.curl), mean(our_figures.cpu) / mean(nginx_figures.cpu));
    return 0;
}
