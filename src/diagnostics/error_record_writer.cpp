#include "diagnostics/error_record_writer.hpp"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "diagnostics/service.hpp"

namespace vantarel::diagnostics {
namespace {

constexpr std::string_view kDroppedMessage =
    "Some error records were left out because they arrived faster than the log could write them.";

// How long the writer, woken by a record, gathers the records that follow before it writes: a caller
// repeating a refused call then costs the writer one wake-up and one append every few milliseconds rather
// than one of each a call. A wait for the log (a flush) or a queue half full ends it.
constexpr auto kGathering = std::chrono::milliseconds(10);

alignas(8) thread_local bool t_on_writer_thread = false;

// The records a full queue left out, by kind, in the order the kinds first came.
struct DroppedRecords {
    std::shared_ptr<DiagnosticsService> service;
    std::vector<std::pair<std::string, std::uint64_t>> kinds;
    std::uint64_t total = 0;

    void count(PendingErrorRecord& record) {
        const std::string_view kind = record.kind.empty() ? std::string_view(record.context) : record.kind;
        auto at = std::find_if(kinds.begin(), kinds.end(), [kind](const auto& k) { return k.first == kind; });
        if (at == kinds.end()) {
            kinds.emplace_back(std::string(kind), 1);
        } else {
            ++at->second;
        }
        ++total;
        service = std::move(record.service);
    }

    // "dropped_records=7 kinds=NotFound:5,EntryMissing:2"
    std::string details() const {
        std::string text = "dropped_records=" + std::to_string(total) + " kinds=";
        for (std::size_t i = 0; i < kinds.size(); ++i) {
            if (i > 0) text += ',';
            text += kinds[i].first + ':' + std::to_string(kinds[i].second);
        }
        return text;
    }
};

class ErrorRecordWriter {
public:
    void post(PendingErrorRecord record) {
        std::unique_lock lock(mutex_);
        if (queue_.size() >= kPendingErrorRecordLimit) {
            dropped_.count(record);
            return;
        }
        queue_.push_back(std::move(record));
        // Started with the first record: a process that never fails has no writer thread.
        if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
        // A writer at work or gathering takes this record with the rest; only a sleeping one is woken, or a
        // gathering one once the queue is half full.
        const bool wake = sleeping_ || (gathering_ && queue_.size() == kPendingErrorRecordLimit / 2);
        sleeping_ = false;
        lock.unlock();
        if (wake) work_.notify_one();
    }

    bool wait(std::chrono::milliseconds limit) {
        if (t_on_writer_thread) return false;
        std::unique_lock lock(mutex_);
        const auto done = [this] { return queue_.empty() && dropped_.total == 0 && !writing_; };
        ++flushing_;
        if (gathering_) work_.notify_one();
        bool written = true;
        if (limit == std::chrono::milliseconds::max()) {
            idle_.wait(lock, done);
        } else {
            written = idle_.wait_for(lock, limit, done);
        }
        --flushing_;
        return written;
    }

    ErrorRecordCounts counts() {
        std::lock_guard guard(mutex_);
        return {written_, dropped_total_ + dropped_.total};
    }

private:
    void run() {
        t_on_writer_thread = true;
        FrameNames names;
        std::vector<PendingErrorRecord> batch;
        std::unique_lock lock(mutex_);
        for (;;) {
            while (queue_.empty()) {
                sleeping_ = true;
                work_.wait(lock);
            }
            sleeping_ = false;
            gathering_ = true;
            work_.wait_for(lock, kGathering,
                           [this] { return flushing_ > 0 || queue_.size() >= kPendingErrorRecordLimit / 2; });
            gathering_ = false;
            batch.swap(queue_);
            DroppedRecords dropped = std::exchange(dropped_, DroppedRecords{});
            writing_ = true;
            lock.unlock();
            write(batch, dropped, names);
            const std::uint64_t written = batch.size();
            batch.clear();
            lock.lock();
            written_ += written;
            dropped_total_ += dropped.total;
            writing_ = false;
            if (queue_.empty() && dropped_.total == 0) idle_.notify_all();
        }
    }

    // Each run of records for one service is one write; the count of what was left out follows them, as
    // everything it counts came after them.
    static void write(const std::vector<PendingErrorRecord>& batch, const DroppedRecords& dropped, FrameNames& names) {
        std::vector<std::string> traces(batch.size());
        std::vector<RecordFields> fields;
        fields.reserve(batch.size() + 1);
        for (std::size_t i = 0; i < batch.size(); ++i) {
            const PendingErrorRecord& r = batch[i];
            RecordFields f{Level::Error, kCoreOrigin, r.context, r.message, r.details, std::nullopt};
            if (r.trace) {
                traces[i] = names.readable(*r.trace);
                f.backtrace = traces[i];
            }
            fields.push_back(f);
        }
        const std::string dropped_details = dropped.total > 0 ? dropped.details() : std::string();
        if (dropped.total > 0)
            fields.push_back(RecordFields{Level::Error, kCoreOrigin, kDroppedRecordsContext, kDroppedMessage,
                                          dropped_details, std::nullopt});
        std::size_t start = 0;
        while (start < fields.size()) {
            DiagnosticsService* service = start < batch.size() ? batch[start].service.get() : dropped.service.get();
            std::size_t end = start + 1;
            while (end < fields.size() &&
                   (end < batch.size() ? batch[end].service.get() : dropped.service.get()) == service)
                ++end;
            if (service) record_error_entries(*service, std::span(fields).subspan(start, end - start));
            start = end;
        }
    }

    std::mutex mutex_;
    std::condition_variable work_;
    std::condition_variable idle_;
    std::vector<PendingErrorRecord> queue_;
    DroppedRecords dropped_;
    std::uint64_t written_ = 0;
    std::uint64_t dropped_total_ = 0;
    bool writing_ = false;
    bool sleeping_ = false;
    bool gathering_ = false;
    int flushing_ = 0;  // threads waiting for the queue to be written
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

ErrorRecordCounts error_record_counts() { return writer().counts(); }

}  // namespace vantarel::diagnostics
