/*
 * Builds the records for failed storage steps and database writes, and renders them for the user,
 * the log and debugging. The factories do the classification up front: they reduce a path to its
 * last component, decide whether a retry makes sense and make sure there is a reference. The
 * rendering methods then only read those stored fields. User messages join one of a fixed set of
 * headlines to a shared tail, and the same two pieces supply the list of templates.
 */
#include "error/storage_error.hpp"

#include <array>

#include "error/message_template.hpp"
#include "error/safe_text.hpp"
#include "util/unicode.hpp"
#include "util/uuid.hpp"

namespace vantarel {
namespace {

constexpr std::string_view kSelectedLocation = "<selected location>";
constexpr std::size_t kSafePathLimit = 120;
constexpr std::size_t kRawSqliteErrorLimit = 300;

bool retryable_io(IoKind kind, std::optional<std::int32_t> raw) {
    // These three kinds are transient even without an errno. Access and busy failures qualify only
    // by number, so a PermissionDenied failure made without one is not retryable.
    if (kind == IoKind::WouldBlock || kind == IoKind::TimedOut || kind == IoKind::Interrupted) return true;
    // A denied access or a busy file may be another program's passing lock; a full disk stays full.
    return raw && (is_access_denied_errno(*raw) || is_busy_errno(*raw));
}

std::string optional_number(std::optional<std::int32_t> value) {
    return value ? "Some(" + std::to_string(*value) + ")" : std::string("None");
}

std::string optional_quoted(const std::optional<std::string>& value) {
    return value ? "Some(" + safe_text::quoted(*value) + ")" : std::string("None");
}

const char* boolean(bool b) { return b ? "true" : "false"; }

// The user message of a failed storage step: the headline that fits the failure, then the step, the
// classified error and the reference.
constexpr std::array<std::string_view, 7> kStorageIoHeadlines = {
    "The system denied this write after Vantarel retried a possible temporary lock. Check folder access, "
    "cloud availability, antivirus, and other programs using this location.",
    "The file or folder is in use. Close the other program and try again.",
    "There is not enough free disk space to finish this operation.",
    "Vantarel does not have permission to read or write the selected location.",
    "The selected package is not locally available. Download the cloud item and try again.",
    "The operation stopped safely, but temporary data could not be cleaned up.",
    "Vantarel could not complete this storage operation.",
};
constexpr std::string_view kStorageIoMessageTail = " Step: {step}. {detail}. Reference: {reference}.";

// A record always carries a reference the user can quote, also where its caller had none to give.
std::string reference_or_new(std::string correlation_id) {
    // Only an empty reference is replaced; one given by the caller is kept, so several records can
    // share it.
    return correlation_id.empty() ? new_correlation_id() : std::move(correlation_id);
}

}  // namespace

std::string new_correlation_id() { return util::Uuid::new_v7().to_string(); }

std::string storage_failure_message(std::optional<std::int32_t> raw_os_error, IoKind io_kind,
                                    std::string_view operation, std::string_view phase, std::string_view detail,
                                    std::string_view reference) {
    // When a number exists it alone decides, and the kind is consulted only without one. Quota
    // failures count as a full disk on both paths.
    const bool full = raw_os_error ? is_storage_full_errno(*raw_os_error)
                                   : io_kind == IoKind::StorageFull || io_kind == IoKind::QuotaExceeded;
    // The indexes here and in storage_full_headline() are tied to the order of the headline array,
    // so reordering it means changing them too. The last entry is the general fallback.
    std::string_view headline = kStorageIoHeadlines[6];
    // The first match wins, so the order ranks the causes. EACCES gets the headline about a
    // temporary lock, while PermissionDenied without a number reaches the plain permission one.
    // The cleanup phase is tested last, so a cleanup step that fails on a full disk still reports
    // the lack of space.
    if (raw_os_error && is_access_denied_errno(*raw_os_error)) {
        headline = kStorageIoHeadlines[0];
    } else if (raw_os_error && is_busy_errno(*raw_os_error)) {
        headline = kStorageIoHeadlines[1];
    } else if (full) {
        headline = kStorageIoHeadlines[2];
    } else if (io_kind == IoKind::PermissionDenied) {
        headline = kStorageIoHeadlines[3];
    } else if (io_kind == IoKind::NotFound && operation == "import") {
        headline = kStorageIoHeadlines[4];
    } else if (phase == "cleanup") {
        headline = kStorageIoHeadlines[5];
    }
    // Only the tail is filled in; the headline is joined on unchanged. Number 28 (ENOSPC) in phase
    // write, with the detail text from user_message(), gives the disk space headline followed by
    // "Step: write. OS error: 28." and the reference.
    return std::string(headline) +
           fill_message(kStorageIoMessageTail, {{"step", phase}, {"detail", detail}, {"reference", reference}});
}

bool storage_failure_retryable(IoKind kind, std::optional<std::int32_t> raw_os_error) {
    return retryable_io(kind, raw_os_error);
}

std::string_view storage_full_headline() { return kStorageIoHeadlines[2]; }

std::string safe_path_component(const std::filesystem::path& path) {
    // The last non-empty part between separators; "." and ".." and a bare root name nothing.
    const std::string& native = path.native();
    // Trailing separators are skipped first. For "/data/pkg/" the end moves to 9, the separator
    // before it is at 5, and the part from 6 is "pkg". For "/" the end reaches 0, the part is
    // empty and the placeholder is returned.
    std::size_t end = native.size();
    while (end > 0 && native[end - 1] == '/') --end;
    std::size_t begin = native.rfind('/', end == 0 ? 0 : end - 1);
    begin = (begin == std::string::npos || end == 0) ? 0 : begin + 1;
    const std::string_view last = std::string_view(native).substr(begin, end - begin);
    // Only the last component is ever shown, so the parent folders stay out of messages and logs.
    if (last.empty() || last == "." || last == "..") return std::string(kSelectedLocation);

    const std::string text = util::utf8_lossy(last);
    // The cut is a view into the text above, which therefore has to stay a named variable. Cutting
    // by scalars rather than bytes avoids splitting a multi-byte character.
    const std::string_view cut = util::truncate_scalars(text, kSafePathLimit);
    std::string shown = util::replace_control_characters(cut, "\xEF\xBF\xBD");
    // A name made only of white space would be invisible in a message, so it is treated like a
    // missing one.
    if (util::trim_white_space(shown).empty()) return std::string(kSelectedLocation);
    return shown;
}

StorageIoError StorageIoError::from_os_error(std::string_view operation, std::string_view phase,
                                             std::string_view path_role, const std::filesystem::path& path,
                                             IoError error, std::string correlation_id) {
    // The number and kind are copied out before the error itself is moved into the record as its
    // last member.
    const auto raw = error.raw_os_error();
    const IoKind kind = error.kind();
    return StorageIoError{operation,
                          phase,
                          path_role,
                          safe_path_component(path),
                          kind,
                          raw,
                          retryable_io(kind, raw),
                          reference_or_new(std::move(correlation_id)),
                          std::nullopt,
                          "not_required",
                          std::move(error)};
}

StorageIoError StorageIoError::for_path(std::string_view operation, std::string_view phase, std::string_view path_role,
                                        const std::filesystem::path& path, IoError error) {
    // Each call creates a fresh reference; use from_os_error() when the failure must share one
    // with other records.
    return from_os_error(operation, phase, path_role, path, std::move(error), new_correlation_id());
}

std::string StorageIoError::user_message() const {
    const std::string detail =
        raw_os_error ? "OS error: " + std::to_string(*raw_os_error) : "I/O kind: " + std::string(io_kind_name(io_kind));
    return storage_failure_message(raw_os_error, io_kind, operation, phase, detail, correlation_id);
}

std::vector<std::string> StorageIoError::message_templates() {
    std::vector<std::string> out;
    // These are the unfilled forms of what storage_failure_message() returns, built from the same
    // headlines and tail. A new headline is therefore listed here without further changes.
    for (std::string_view headline : kStorageIoHeadlines)
        out.push_back(std::string(headline) + std::string(kStorageIoMessageTail));
    return out;
}

std::string StorageIoError::log_text() const {
    std::string text = "storage ";
    text += operation;
    text += " failed during ";
    text += phase;
    text += " for ";
    text += path_role;
    text += " ";
    text += safe_path;
    text += "; kind=";
    // The log uses the description, such as "permission denied", while debug() and the user
    // message use the name, such as PermissionDenied.
    text += io_kind_description(io_kind);
    text += "; raw_os_error=" + optional_number(raw_os_error);
    text += "; retryable=";
    text += boolean(retryable);
    text += "; correlation_id=" + correlation_id;
    text += "; cleanup=";
    text += cleanup_result;
    return text;
}

std::string StorageIoError::debug() const {
    std::string text = "StorageIoError { operation: " + safe_text::quoted(operation);
    text += ", phase: " + safe_text::quoted(phase);
    text += ", path_role: " + safe_text::quoted(path_role);
    text += ", safe_path: " + safe_text::quoted(safe_path);
    text += ", io_kind: " + std::string(io_kind_name(io_kind));
    text += ", raw_os_error: " + optional_number(raw_os_error);
    text += ", retryable: ";
    text += boolean(retryable);
    text += ", correlation_id: " + safe_text::quoted(correlation_id);
    text += ", object_id: " + optional_quoted(object_id);
    text += ", cleanup_result: " + safe_text::quoted(cleanup_result);
    text += ", source: " + source.debug();
    text += " }";
    return text;
}

StorageDatabaseError StorageDatabaseError::from_sql_error(std::string_view operation, std::string_view phase,
                                                          SqlFailure failure, std::string correlation_id) {
    // Only engine errors supply a code. A pool time-out or a layer failure has none and is
    // therefore recorded as not retryable.
    std::optional<std::string> code = failure.is_engine_error() ? failure.result_code() : std::nullopt;
    const std::string message = util::utf8_lossy(failure.message());
    // The engine's text is limited to 300 scalars and its control characters become spaces, so
    // log_text() can append it without quoting. The full failure is still kept as the source.
    std::string raw = util::replace_control_characters(util::truncate_scalars(message, kRawSqliteErrorLimit), " ");
    const bool retryable = is_retryable_sqlite_code(code);
    return StorageDatabaseError{operation,         phase,     std::move(code),
                                std::move(raw),    retryable, reference_or_new(std::move(correlation_id)),
                                std::move(failure)};
}

std::string StorageDatabaseError::log_text() const {
    std::string text = "database write ";
    text += operation;
    text += " failed during ";
    text += phase;
    // A missing code is logged as None and a present one in quotes, as in Some("517"), so the two
    // cannot be confused.
    text += "; sqlite_code=" + optional_quoted(sqlite_code);
    text += "; raw_sqlite_error=" + raw_sqlite_error;
    text += "; retryable=";
    text += boolean(retryable);
    text += "; correlation_id=" + correlation_id;
    return text;
}

std::string StorageDatabaseError::debug() const {
    std::string text = "StorageDatabaseError { operation: " + safe_text::quoted(operation);
    text += ", phase: " + safe_text::quoted(phase);
    text += ", sqlite_code: " + optional_quoted(sqlite_code);
    text += ", raw_sqlite_error: " + safe_text::quoted(raw_sqlite_error);
    text += ", retryable: ";
    text += boolean(retryable);
    text += ", correlation_id: " + safe_text::quoted(correlation_id);
    // The source is rendered with its own message, so the text appears here without the cut and
    // replacements applied to raw_sqlite_error.
    text += ", source: " + source.debug();
    text += " }";
    return text;
}

}  // namespace vantarel
