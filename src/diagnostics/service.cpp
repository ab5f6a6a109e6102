#include "diagnostics/service.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <deque>
#include <limits>
#include <vector>

#include "diagnostics/backtrace.hpp"
#include "diagnostics/error_record_writer.hpp"
#include "diagnostics/redaction.hpp"
#include "error/error_log.hpp"
#include "json/writer.hpp"
#include "util/app_version.hpp"
#include "util/time.hpp"
#include "util/unicode.hpp"

namespace vantarel::diagnostics {
namespace {

// Set while this thread holds a service's write lock, so a failure raised inside a record does not
// wait for a lock its own thread holds.
// Aligned: mold 1.10 can place a program's only thread-local byte outside its read-only-after-relocation
// segment, and the loader then refuses the program.
alignas(8) thread_local bool t_holding_write_lock = false;

struct HoldingFlag {
    HoldingFlag() { t_holding_write_lock = true; }
    ~HoldingFlag() { t_holding_write_lock = false; }
    HoldingFlag(const HoldingFlag&) = delete;
    HoldingFlag& operator=(const HoldingFlag&) = delete;
};

constexpr std::string_view kTruncatedMarker = "...[truncated]";

SinkPaths sink_in(const std::filesystem::path& folder) {
    return SinkPaths{folder, folder / kCurrentFileName, folder / kPreviousFileName};
}

bool is_plain_component(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

std::string_view level_text(Level level) { return level == Level::Info ? "INFO" : "ERROR"; }

// Creates the folder and its missing parents. New folders of the local log get mode 0700: they hold
// unredacted paths and messages.
Expected<void, IoError> create_folders(const std::filesystem::path& folder, mode_t mode) {
    std::filesystem::path partial;
    for (const auto& part : folder) {
        partial /= part;
        if (part == "/" || part.empty()) continue;
        if (::mkdir(partial.c_str(), mode) == 0) continue;
        const int e = errno;
        if (e != EEXIST) return Unexpected(IoError::from_errno(e));
        struct stat st {};
        if (::stat(partial.c_str(), &st) != 0) return Unexpected(IoError::last_os_error());
        if (!S_ISDIR(st.st_mode)) return Unexpected(IoError::from_errno(ENOTDIR));
    }
    return {};
}

std::uint64_t file_size_or_zero(const std::filesystem::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return 0;
    return static_cast<std::uint64_t>(st.st_size);
}

// Where the file's whole lines end: a line cut short (a process killed while it wrote one) is left out,
// so that the next record does not go on at its end and neither reads. Where the file cannot be read
// back, its size.
off_t whole_lines_end(int fd, off_t size) {
    char last = 0;
    if (size == 0 || ::pread(fd, &last, 1, size - 1) != 1 || last == '\n') return size;
    char piece[4096];
    for (off_t end = size; end > 0;) {
        const off_t start = end > static_cast<off_t>(sizeof piece) ? end - static_cast<off_t>(sizeof piece) : 0;
        if (::pread(fd, piece, static_cast<std::size_t>(end - start), start) != end - start) return size;
        for (off_t at = end - start; at-- > 0;)
            if (piece[at] == '\n') return start + at + 1;
        end = start;
    }
    return 0;
}

// Rotates before a line would take the current file past the limit: the previous file is replaced by
// the current one. A missing file at either step is no failure.
Expected<void, IoError> rotate_if_needed(const SinkPaths& sink, std::uint64_t line_size, std::uint64_t limit) {
    const std::uint64_t size = file_size_or_zero(sink.current);
    const std::uint64_t total = size > std::numeric_limits<std::uint64_t>::max() - line_size
                                    ? std::numeric_limits<std::uint64_t>::max()
                                    : size + line_size;
    if (total <= limit) return {};
    // The file kept as the previous one keeps only whole lines too.
    if (const int fd = ::open(sink.current.c_str(), O_RDWR | O_CLOEXEC); fd >= 0) {
        if (const off_t whole = whole_lines_end(fd, static_cast<off_t>(size)); whole < static_cast<off_t>(size))
            (void)::ftruncate(fd, whole);
        ::close(fd);
    }
    if (::unlink(sink.previous.c_str()) != 0 && errno != ENOENT) return Unexpected(IoError::last_os_error());
    if (::rename(sink.current.c_str(), sink.previous.c_str()) != 0 && errno != ENOENT)
        return Unexpected(IoError::last_os_error());
    return {};
}

Expected<void, IoError> append_line(const std::filesystem::path& path, std::string_view line) {
    const int fd = ::open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return Unexpected(IoError::last_os_error());
    // A line that cannot be written whole (a full disk) is taken back, so that the next record does not
    // go on at the end of half of this one and neither reads.
    struct stat before {};
    if (::fstat(fd, &before) != 0) {
        const IoError error = IoError::last_os_error();
        ::close(fd);
        return Unexpected(error);
    }
    if (const off_t whole = whole_lines_end(fd, before.st_size); whole < before.st_size && ::ftruncate(fd, whole) == 0)
        before.st_size = whole;
    std::size_t done = 0;
    while (done < line.size()) {
        const ssize_t n = ::write(fd, line.data() + done, line.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            const IoError error = n < 0 ? IoError::last_os_error() : IoError::custom(IoKind::WriteZero, {});
            if (done > 0) (void)::ftruncate(fd, before.st_size);
            ::close(fd);
            return Unexpected(error);
        }
        done += static_cast<std::size_t>(n);
    }
    if (::close(fd) != 0 && errno != EINTR) return Unexpected(IoError::last_os_error());
    return {};
}

// Rotates if needed and appends lines to a sink, as many at a time as fit before the limit (at least one:
// a line past the limit on its own goes into a fresh file). Its folder is made once, on the first line, and
// again only when an append finds it gone (removed while the program runs); never while `required`, the
// folder it lies in (a workspace folder deleted, or on a drive that went away), is not there.
Expected<void, IoError> append_to_sink(const SinkPaths& sink, bool& folder_ready, mode_t folder_mode,
                                       std::span<const std::string> lines, std::uint64_t limit,
                                       const std::filesystem::path& required = {}) {
    Expected<void, IoError> last;
    std::string chunk;
    for (std::size_t next = 0; next < lines.size();) {
        for (int attempt = 0;; ++attempt) {
            if (!folder_ready) {
                struct stat st {};
                if (!required.empty() && (::stat(required.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)))
                    return Unexpected(IoError::from_errno(ENOENT));
                if (auto made = create_folders(sink.folder, folder_mode); !made) return made;
                folder_ready = true;
            }
            if (auto rotated = rotate_if_needed(sink, lines[next].size(), limit); !rotated) return rotated;
            const std::uint64_t size = file_size_or_zero(sink.current);
            const std::uint64_t room = size < limit ? limit - size : 0;
            std::size_t end = next;
            chunk.clear();
            while (end < lines.size() && (end == next || chunk.size() + lines[end].size() <= room))
                chunk += lines[end++];
            last = append_line(sink.current, chunk);
            if (last || attempt > 0 || last.error().kind() != IoKind::NotFound) {
                next = end;
                break;
            }
            folder_ready = false;
        }
    }
    return last;
}

// Log texts are JSON strings: ill-formed bytes become U+FFFD so every line stays valid JSON.
void text_member(json::CompactWriter& w, std::string_view key, std::string_view value) {
    w.key(key);
    if (util::is_valid_utf8(value))
        w.string(value);
    else
        w.string(util::utf8_lossy(value));
}

std::string local_line(const std::string& timestamp, Level level, std::string_view origin, std::string_view context,
                       std::string_view message, std::optional<std::string_view> details,
                       std::optional<std::string_view> backtrace) {
    json::CompactWriter w;
    w.begin_object();
    text_member(w, "timestamp_utc", timestamp);
    text_member(w, "level", level_text(level));
    text_member(w, "origin", origin);
    text_member(w, "context", context);
    text_member(w, "message", message);
    if (details) text_member(w, "details", *details);
    if (backtrace) text_member(w, "backtrace", *backtrace);
    w.end_object();
    std::string line = w.take();
    line.push_back('\n');
    return line;
}

// The process-wide service: written once during set-up, read without a lock afterwards.
std::atomic<std::shared_ptr<DiagnosticsService>*> g_process{nullptr};

class DiagnosticsErrorLog final : public ErrorLog {
public:
    void error_event(std::string_view context, const CoreError& error) override { record_error_event(context, error); }
    void error_message(std::string_view context, std::string_view message, std::string_view details) override {
        record_error_message(context, message, details);
    }
};

}  // namespace

SinkPaths local_sink(const std::filesystem::path& local_data_dir) { return sink_in(local_data_dir / "diagnostics"); }

std::optional<SinkPaths> portable_sink(const PortableLocation& location) {
    if (!is_plain_component(location.device_id)) return std::nullopt;
    return sink_in(location.metadata_folder / "device-state" / location.device_id / "diagnostics");
}

DiagnosticsService::DiagnosticsService(const std::filesystem::path& local_data_dir,
                                       std::optional<PortableLocation> portable)
    : local_(local_sink(local_data_dir)) {
    if (portable) {
        portable_ = portable_sink(*portable);
        portable_workspace_ = portable->metadata_folder.parent_path();
        if (portable_) device_id_ = std::move(portable->device_id);
    }
}

Expected<void, IoError> DiagnosticsService::record(Level level, std::string_view origin, std::string_view context,
                                                   std::string_view message, std::optional<std::string_view> details,
                                                   std::optional<std::string_view> backtrace) {
    const RecordFields fields{level, origin, context, message, details, backtrace};
    return record_all(std::span(&fields, 1));
}

Expected<void, IoError> DiagnosticsService::record_all(std::span<const RecordFields> records) {
    std::unique_lock guard(lock_);
    HoldingFlag holding;
    return write_locked(records);
}

bool DiagnosticsService::record_if_lock_free(std::string_view origin, std::string_view context,
                                             std::string_view message, std::string_view details,
                                             std::string_view backtrace) {
    if (t_holding_write_lock) return false;
    std::unique_lock guard(lock_, std::chrono::seconds(2));
    if (!guard.owns_lock()) return false;
    HoldingFlag holding;
    const std::string cut_origin = truncate_for_log(origin, kOriginLimit);
    const std::string cut_context = truncate_for_log(context, kContextLimit);
    const std::string cut_message = truncate_for_log(message, kMessageLimit);
    const std::string cut_details = truncate_for_log(details, kDetailsLimit);
    const std::string cut_backtrace = truncate_for_log(backtrace, kBacktraceLimit);
    const RecordFields fields{Level::Error, cut_origin, cut_context, cut_message, cut_details, cut_backtrace};
    return write_locked(std::span(&fields, 1)).has_value();
}

#if VANTAREL_TEST_HOOKS
void DiagnosticsService::set_local_size_limit(std::uint64_t limit) {
    std::lock_guard guard(lock_);
    local_size_limit_ = limit;
}
#endif

Expected<void, IoError> DiagnosticsService::write_locked(std::span<const RecordFields> records) {
    if (records.empty()) return {};
    const std::string timestamp = util::format_rfc3339_millis(util::utc_now_millis());
    std::vector<std::string> lines;
    lines.reserve(records.size());
    for (const RecordFields& r : records)
        lines.push_back(local_line(timestamp, r.level, r.origin, r.context, r.message, r.details, r.backtrace));
    if (auto appended = append_to_sink(local_, local_folder_ready_, 0700, lines, local_size_limit_); !appended)
        return appended;
    if (portable_) {
        lines.clear();
        for (const RecordFields& r : records) lines.push_back(portable_line(timestamp, r));
        (void)append_to_sink(*portable_, portable_folder_ready_, 0777, lines, kPortableSizeLimit, portable_workspace_);
    }
    return {};
}

std::string DiagnosticsService::portable_line(const std::string& timestamp, const RecordFields& r) const {
    json::CompactWriter w;
    w.begin_object();
    text_member(w, "timestampUtc", timestamp);
    text_member(w, "appVersion", util::app_version());
    text_member(w, "level", level_text(r.level));
    text_member(w, "origin", redact_diagnostic_details(r.origin));
    text_member(w, "context", redact_diagnostic_details(r.context));
    text_member(w, "message", redact_diagnostic_details(r.message));
    if (r.details) text_member(w, "safeDetails", redact_diagnostic_details(*r.details));
    text_member(w, "deviceId", device_id_);
    w.end_object();
    std::string line = w.take();
    line.push_back('\n');
    return line;
}

std::string truncate_for_log(std::string_view text, std::size_t limit) {
    const std::string_view head = util::truncate_scalars(text, limit);
    if (head.size() == text.size()) return std::string(text);
    std::string out(head);
    out += kTruncatedMarker;
    return out;
}

void record_error_entries(DiagnosticsService& service, std::span<const RecordFields> records) {
    // Texts within their limits are written as they are; only longer ones are copied, cut.
    std::deque<std::string> cuts;
    auto cut = [&cuts](std::string_view text, std::size_t limit) -> std::string_view {
        if (text.size() <= limit) return text;  // a scalar is at least one byte
        return cuts.emplace_back(truncate_for_log(text, limit));
    };
    std::vector<RecordFields> fields;
    fields.reserve(records.size());
    for (const RecordFields& r : records) {
        RecordFields f{Level::Error,
                       cut(r.origin, kOriginLimit),
                       cut(r.context, kContextLimit),
                       cut(r.message, kMessageLimit),
                       std::nullopt,
                       std::nullopt};
        if (r.details) f.details = cut(*r.details, kDetailsLimit);
        if (r.backtrace) f.backtrace = cut(*r.backtrace, kBacktraceLimit);
        fields.push_back(f);
    }
    (void)service.record_all(fields);
}

void record_error_entry(DiagnosticsService& service, std::string_view origin, std::string_view context,
                        std::string_view message, std::optional<std::string_view> details,
                        std::optional<std::string_view> backtrace) {
    const RecordFields fields{Level::Error, origin, context, message, details, backtrace};
    record_error_entries(service, std::span(&fields, 1));
}

void set_process_diagnostics(std::shared_ptr<DiagnosticsService> service) {
    if (!service) return;
    auto* cell = new std::shared_ptr<DiagnosticsService>(std::move(service));
    std::shared_ptr<DiagnosticsService>* expected = nullptr;
    if (!g_process.compare_exchange_strong(expected, cell)) {
        delete cell;
        return;
    }
    // Never destroyed, as the writer is: a thread the exit has not stopped (a step of the window's
    // closing, a connection's last answer) may still log while the static objects go.
    static DiagnosticsErrorLog* const error_log = new DiagnosticsErrorLog;
    install_error_log(error_log);
}

std::shared_ptr<DiagnosticsService> process_diagnostics() {
    auto* cell = g_process.load(std::memory_order_acquire);
    return cell ? *cell : nullptr;
}

void record_info_event(std::string_view context, std::string_view message, std::optional<std::string_view> details) {
    if (auto service = process_diagnostics())
        (void)service->record(Level::Info, kCoreOrigin, context, message, details, std::nullopt);
}

std::string error_event_details(const CoreError& error) {
    std::string details = "debug=" + error.debug_form();
    std::size_t number = 1;
    for (const ErrorCause& cause : error.causes()) {
        const std::string n = std::to_string(number++);
        details += "\nsource[" + n + "]=" + cause.display;
        details += "\nsource_debug[" + n + "]=" + cause.debug;
    }
    return details;
}

std::string refusal_details(const CoreError& error) {
    std::string details = "kind=";
    details += error.name();
    const std::string_view command = current_command();
    if (!command.empty()) {
        details += " command=";
        details += command;
    }
    // A payload (the file-system failure of a missing path, say) says which refusal this was.
    if (std::string debug = error.debug_form(); debug.size() > error.name().size()) {
        details += " debug=";
        details += truncate_for_log(debug, kRefusalDebugLimit);
    }
    return details;
}

void record_error_event(std::string_view context, const CoreError& error) {
    auto service = process_diagnostics();
    if (!service) return;
    if (error.error_class() == ErrorClass::Refusal) {
        post_error_record(PendingErrorRecord{std::move(service), std::string(context), error.log_text(),
                                             refusal_details(error), std::nullopt, error.name()});
        return;
    }
    post_error_record(PendingErrorRecord{std::move(service), std::string(context), error.log_text(),
                                         error_event_details(error), capture_raw_backtrace(), error.name()});
}

void record_error_message(std::string_view context, std::string_view message, std::string_view source_text,
                          Trace trace) {
    auto service = process_diagnostics();
    if (!service) return;
    std::optional<RawBacktrace> stack;
    if (trace == Trace::Captured) stack = capture_raw_backtrace();
    post_error_record(PendingErrorRecord{std::move(service),
                                         std::string(context),
                                         std::string(message),
                                         std::string(source_text),
                                         std::move(stack),
                                         {}});
}

bool flush_error_records(std::chrono::milliseconds limit) { return wait_for_error_records(limit); }

void record_session_start(DiagnosticsService& service) {
    (void)service.record(Level::Info, kCoreOrigin, "application_start", "Vantarel diagnostic session started.",
                         "app_version=" + std::string(util::app_version()), std::nullopt);
}

}  // namespace vantarel::diagnostics
