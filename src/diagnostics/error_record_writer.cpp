#include "diagnostics/error_record_writer.hpp"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

#include "diagnostics/service.hpp"

namespace vantarel::diagnostics {
namespace {

constexpr std::string_view kDroppedContext = "diagnostics.dropped_records";
constexpr std::string_view kDroppedMessage =
    "Some error records were left out because they arrived faster than the log could write them.";

alignas(8) thread_local bool t_on_writer_thread = false;

class ErrorRecordWriter {
public:
    void post(PendingErrorRecord record) {
        std::lock_guard guard(mutex_);
        if (queue_.size() >= kPendingErrorRecordLimit) {
            ++dropped_;
            return;
        }
        queue_.push_back(std::move(record));
        // Started with the first record: a process that never fails has no writer thread.
        if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
        work_.notify_one();
    }

    bool wait(std::chrono::milliseconds limit) {
        if (t_on_writer_thread) return false;
        std::unique_lock lock(mutex_);
        const auto done = [this] { return queue_.empty() && !writing_; };
        if (limit == std::chrono::milliseconds::max()) {
            idle_.wait(lock, done);
            return true;
        }
        return idle_.wait_for(lock, limit, done);
    }

private:
    void run() {
        t_on_writer_thread = true;
        std::unique_lock lock(mutex_);
        for (;;) {
            work_.wait(lock, [this] { return !queue_.empty(); });
            PendingErrorRecord record = std::move(queue_.front());
            queue_.pop_front();
            const std::uint64_t dropped = std::exchange(dropped_, 0);
            writing_ = true;
            lock.unlock();
            write(record, dropped);
            lock.lock();
            writing_ = false;
            if (queue_.empty()) idle_.notify_all();
        }
    }

    static void write(const PendingErrorRecord& record, std::uint64_t dropped) {
        if (dropped > 0) {
            (void)record.service->record(Level::Error, kCoreOrigin, kDroppedContext, kDroppedMessage,
                                         "dropped_records=" + std::to_string(dropped), std::nullopt);
        }
        if (record.trace) {
            record_error_entry(*record.service, kCoreOrigin, record.context, record.message, record.details,
                               readable_backtrace(*record.trace));
        } else {
            record_error_entry(*record.service, kCoreOrigin, record.context, record.message, record.details,
                               std::nullopt);
        }
    }

    std::mutex mutex_;
    std::condition_variable work_;
    std::condition_variable idle_;
    std::deque<PendingErrorRecord> queue_;
    std::uint64_t dropped_ = 0;
    bool writing_ = false;
    std::thread thread_;
};

// Never destroyed: records may still be posted while the process's static objects are destroyed, and
// the writer thread ends with the process. The program waits for the queue before it returns.
ErrorRecordWriter& writer() {
    static ErrorRecordWriter* instance = new ErrorRecordWriter;
    return *instance;
}

}  // namespace

void post_error_record(PendingErrorRecord record) { writer().post(std::move(record)); }

bool wait_for_error_records(std::chrono::milliseconds limit) { return writer().wait(limit); }

}  // namespace vantarel::diagnostics
