// Terminal sessions against the bare pseudo terminal, in the same process:
//   output   a shell's output stream through the session (8 KiB reads, each a serialised "output"
//            message) vs plain 8 KiB reads of the same stream; goal: at least half the raw rate
//   echo     one typed byte until its echo arrives as "output" vs the same round trip on a bare pty;
//            goal: p50 at most 3× the raw p50

#include <benchmark/benchmark.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "native/terminals/terminal_sessions.hpp"
#include "platform/pty.hpp"

namespace {

using namespace vantarel;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kStreamBytes = 32 * 1024 * 1024;
// Zero bytes hold no newline, so a terminal that expands "\n" to "\r\n" adds nothing and the
// stream stays at 33,554,432 bytes.
const std::string kStreamCommand = "head -c " + std::to_string(kStreamBytes) + " /dev/zero";

// Counts what reaches a channel and wakes a waiter on each message.
struct Sink {
    // Guards `messages` and `exited`, which the channel's caller writes and the benchmark reads.
    std::mutex mutex;
    std::condition_variable changed;
    std::size_t messages = 0;
    bool exited = false;
    // The callable holds a pointer to this Sink, not a copy, so it can be called only while the
    // Sink lives.
    native::TerminalChannel channel() {
        return [this](std::string message) {
            std::lock_guard lock(mutex);
            ++messages;
            // Compared byte for byte: a change in how this message is serialised has to be made
            // here too, or BM_SessionOutput waits without end.
            if (message == R"({"kind":"exited"})") exited = true;
            changed.notify_all();
            return true;
        };
    }
};

// Each iteration starts a session of its own. The clock runs from before the program starts until
// the "exited" message, so process start-up counts here as it does in BM_RawPtyOutput; creating
// and destroying the session object does not.
void BM_SessionOutput(benchmark::State& state) {
    for (auto _ : state) {
        native::TerminalSettings settings;
        settings.programs = {{"/bin/sh", {"-c", kStreamCommand}}};
        auto sessions = native::TerminalSessions::create(settings);
        Sink sink;
        const auto started = Clock::now();
        auto opened = sessions->start_session("poster", "world", 0, 0, sink.channel());
        if (!opened) {
            state.SkipWithError("no session");
            return;
        }
        std::unique_lock lock(sink.mutex);
        // The predicate is checked before sleeping, so an exit reported before this line is
        // reached is not missed.
        sink.changed.wait(lock, [&] { return sink.exited; });
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - started).count());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kStreamBytes));
}
BENCHMARK(BM_SessionOutput)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// The anchor for BM_SessionOutput: the same command, read straight from the pty's master side by
// this thread.
void BM_RawPtyOutput(benchmark::State& state) {
    std::vector<std::uint8_t> buffer(8192);
    for (auto _ : state) {
        const auto started = Clock::now();
        auto child = platform::start_in_pty("/bin/sh", {"-c", kStreamCommand}, {30, 100}, "");
        if (!child) {
            state.SkipWithError("no pty");
            return;
        }
        // Reads until the stream ends. On Linux the master reports EIO, not 0, once the child's
        // side is closed, so a negative result is the usual end here; only EINTR is retried, as
        // stopping there would cut the stream short.
        for (;;) {
            const ssize_t n = ::read(child->master.get(), buffer.data(), buffer.size());
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            // Copies each chunk into a vector of its own, so the raw side also pays for one
            // allocation and copy per read.
            benchmark::DoNotOptimize(std::vector<std::uint8_t>(buffer.begin(), buffer.begin() + n));
        }
        platform::reap_child(child->pid);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - started).count());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kStreamBytes));
}
BENCHMARK(BM_RawPtyOutput)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// Takes its samples by value, so sorting leaves the caller's order alone. For an even count it
// picks the upper middle: of 2,000 samples, index 1000. No samples give 0.
double median_us(std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    return samples.empty() ? 0 : samples[samples.size() / 2];
}

// One session serves all iterations, so starting it is not part of any sample.
void BM_SessionEcho(benchmark::State& state) {
    native::TerminalSettings settings;
    settings.programs = {{"/bin/cat", {}}};
    auto sessions = native::TerminalSessions::create(settings);
    Sink sink;
    auto opened = sessions->start_session("poster", "world", 0, 0, sink.channel());
    if (!opened) {
        state.SkipWithError("no session");
        return;
    }
    const std::uint8_t key = 'x';
    std::vector<double> samples;
    for (auto _ : state) {
        std::unique_lock lock(sink.mutex);
        // Counted before the byte is written: if 5 messages have arrived, the wait below ends at
        // the 6th, even when the echo comes before the wait begins.
        const std::size_t before = sink.messages;
        // The channel needs this mutex to deliver, so holding it across the write would hold up
        // the very echo being timed.
        lock.unlock();
        const auto started = Clock::now();
        (void)sessions->write_input(*opened->session_id, std::span<const std::uint8_t>(&key, 1));
        lock.lock();
        sink.changed.wait(lock, [&] { return sink.messages > before; });
        const double us = std::chrono::duration<double, std::micro>(Clock::now() - started).count();
        samples.push_back(us);
        // The library expects seconds: a sample of 50 µs is passed as 0.00005.
        state.SetIterationTime(us / 1e6);
    }
    // The reported time is a mean, which a few slow round trips can pull up; the goal is set on
    // the median, so that is reported as a counter.
    state.counters["p50_us"] = median_us(samples);
}
BENCHMARK(BM_SessionEcho)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(2000);

// The anchor for BM_SessionEcho: one write and one blocking read on the master, with no other
// thread to wake.
void BM_RawPtyEcho(benchmark::State& state) {
    auto child = platform::start_in_pty("/bin/cat", {}, {30, 100}, "");
    if (!child) {
        state.SkipWithError("no pty");
        return;
    }
    std::uint8_t key = 'x';
    std::vector<std::uint8_t> buffer(8192);
    std::vector<double> samples;
    for (auto _ : state) {
        const auto started = Clock::now();
        (void)!::write(child->master.get(), &key, 1);
        (void)!::read(child->master.get(), buffer.data(), buffer.size());
        const double us = std::chrono::duration<double, std::micro>(Clock::now() - started).count();
        samples.push_back(us);
        state.SetIterationTime(us / 1e6);
    }
    state.counters["p50_us"] = median_us(samples);
    // cat runs until its input ends, so it is killed first; reaping then collects a process that
    // is ending.
    platform::kill_process_session(child->pid);
    platform::reap_child(child->pid);
}
// The same fixed count as BM_SessionEcho, so both medians rest on equally many samples.
BENCHMARK(BM_RawPtyEcho)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(2000);

}  // namespace

BENCHMARK_MAIN();
