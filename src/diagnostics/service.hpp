#pragma once
// The diagnostics log: one JSON line per record, appended to a file in the local data directory (full
// detail) and to a redacted, portable copy in the device's folder of the active workspace. Each write
// (one record, or the records the error writer has gathered) opens, appends and closes; nothing is held
// open between writes.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "error/core_error.hpp"
#include "error/io_error.hpp"
#include "util/expected.hpp"

namespace vantarel::diagnostics {

enum class Level { Info, Error };

inline constexpr std::string_view kCoreOrigin = "core";
inline constexpr std::string_view kFailureOrigin = "fatal";
inline constexpr std::string_view kFailureContext = "unrecoverable_failure";
inline constexpr std::string_view kFailureWithoutText = "The unrecoverable failure carried no message.";

inline constexpr std::uint64_t kLocalSizeLimit = 5 * 1024 * 1024;
inline constexpr std::uint64_t kPortableSizeLimit = 1024 * 1024;

inline constexpr std::string_view kCurrentFileName = "vantarel-errors.jsonl";
inline constexpr std::string_view kPreviousFileName = "vantarel-errors.previous.jsonl";

// Limits of record_error_entry, in Unicode scalar values.
inline constexpr std::size_t kOriginLimit = 160;
inline constexpr std::size_t kContextLimit = 160;
inline constexpr std::size_t kMessageLimit = 8192;
inline constexpr std::size_t kDetailsLimit = 32768;
inline constexpr std::size_t kBacktraceLimit = 65536;

// The workspace side of the log: the workspace's reserved metadata folder and this device's identifier.
struct PortableLocation {
    std::filesystem::path metadata_folder;
    std::string device_id;
};

struct SinkPaths {
    std::filesystem::path folder;
    std::filesystem::path current;
    std::filesystem::path previous;
};

// Where the log of a local data directory is written.
SinkPaths local_sink(const std::filesystem::path& local_data_dir);
// Where the portable copy goes; empty when the device identifier is not one plain name component,
// which would place the copy outside the device's folder.
std::optional<SinkPaths> portable_sink(const PortableLocation& location);

// One record's fields, for writing several at once.
struct RecordFields {
    Level level = Level::Error;
    std::string_view origin;
    std::string_view context;
    std::string_view message;
    std::optional<std::string_view> details;
    std::optional<std::string_view> backtrace;
};

class DiagnosticsService {
public:
    // Computes the paths (local_sink, portable_sink); touches no file.
    DiagnosticsService(const std::filesystem::path& local_data_dir, std::optional<PortableLocation> portable);

    // Writes one record to both sinks; the result is that of the local sink. Texts are written whole.
    Expected<void, IoError> record(Level level, std::string_view origin, std::string_view context,
                                   std::string_view message, std::optional<std::string_view> details,
                                   std::optional<std::string_view> backtrace);

    // Writes the records in order, each file opened once for as many as fit before it rotates; texts are
    // written whole. The result is that of the local sink's last append.
    Expected<void, IoError> record_all(std::span<const RecordFields> records);

    // As record(), but gives up (returning false) when the write lock is not free within the wait or
    // is held by this thread: for the failure recorder, which may run in any state.
    bool record_if_lock_free(std::string_view origin, std::string_view context, std::string_view message,
                             std::string_view details, std::string_view backtrace);

    // For tests (defined only in builds with VANTAREL_TEST_HOOKS): the local file's size limit, so that a
    // test can keep every record of a flood in one file.
    void set_local_size_limit(std::uint64_t limit);

private:
    Expected<void, IoError> write_locked(std::span<const RecordFields> records);
    std::string portable_line(const std::string& timestamp, const RecordFields& record) const;

    SinkPaths local_;
    std::optional<SinkPaths> portable_;
    // Whether each sink's folder was made (or found) by this service: made once, and again only when a
    // write finds it gone.
    bool local_folder_ready_ = false;
    bool portable_folder_ready_ = false;
    // The workspace folder the portable copy lies in: the copy is written only while it is there.
    std::filesystem::path portable_workspace_;
    std::string device_id_;
    std::uint64_t local_size_limit_ = kLocalSizeLimit;
    std::timed_mutex lock_;
};

// Cuts a text longer than `limit` scalar values to its first `limit` followed by "...[truncated]".
std::string truncate_for_log(std::string_view text, std::size_t limit);

// ERROR records with every text cut to its limit, written at once; a failure to write is dropped.
void record_error_entries(DiagnosticsService& service, std::span<const RecordFields> records);

// ERROR record with every text cut to its limit; a failure to write is dropped.
void record_error_entry(DiagnosticsService& service, std::string_view origin, std::string_view context,
                        std::string_view message, std::optional<std::string_view> details,
                        std::optional<std::string_view> backtrace);

// The process-wide log. Set once by the set-up step (a second call keeps the first service); it also
// becomes the log that CoreError conversions write to. Until it is set the functions below do nothing.
void set_process_diagnostics(std::shared_ptr<DiagnosticsService> service);
std::shared_ptr<DiagnosticsService> process_diagnostics();

void record_info_event(std::string_view context, std::string_view message,
                       std::optional<std::string_view> details = std::nullopt);

// Whether an error record carries a backtrace of the calling thread. Expected refusals carry none: they
// are part of normal use, and a trace there only buries the records of real faults.
enum class Trace { Captured, Omitted };

// The longest debug form a refusal's record quotes.
inline constexpr std::size_t kRefusalDebugLimit = 120;

// ERROR record of an error. A fault (CoreError::error_class) gets its log text, then "debug=" with its
// debug form and each cause's texts, and a backtrace of the calling thread. A refusal gets one short
// record: its log text, and "kind=<name> command=<the calling thread's command>" (the command left out
// outside one), then " debug=" with its debug form when it carries a payload. Error records are written
// by the log's own thread: the calling thread only takes the stack's return addresses, the writer
// resolves them to names and writes, so a refused command costs little more than an accepted one.
void record_error_event(std::string_view context, const CoreError& error);
void record_error_message(std::string_view context, std::string_view message, std::string_view source_text,
                          Trace trace = Trace::Captured);
// Waits until every error record posted before the call is written, at most `limit`; false when the
// limit passed first (or when called from the log's own thread, which cannot wait for itself).
bool flush_error_records(std::chrono::milliseconds limit = std::chrono::milliseconds::max());

// The first record of every run, written right after the failure recorder is installed.
void record_session_start(DiagnosticsService& service);

// The details texts record_error_event writes for a fault and for a refusal.
std::string error_event_details(const CoreError& error);
std::string refusal_details(const CoreError& error);

}  // namespace vantarel::diagnostics
