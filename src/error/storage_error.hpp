#pragma once
// Structured causes of failures inside long storage operations (package export and import, the
// recovery of interrupted imports, box moves and appearance changes): which step failed, on what kind
// of path, the classified operating-system or SQLite error, whether repeating may help, and the
// correlation id the user message shows after "Reference:".

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "error/io_error.hpp"
#include "error/sql_failure.hpp"

namespace vantarel {

// A new correlation id: the text of a time-ordered (version 7) UUID.
std::string new_correlation_id();

// "There is not enough free disk space to finish this operation.": the headline of a full disk.
std::string_view storage_full_headline();

// The user message of a failed storage step: the headline that fits the failure (its operating-system
// number first, then its category, operation and phase), then "Step: {phase}. {detail}. Reference: …".
std::string storage_failure_message(std::optional<std::int32_t> raw_os_error, IoKind io_kind,
                                    std::string_view operation, std::string_view phase, std::string_view detail,
                                    std::string_view reference);
// Whether repeating a failed storage step may help: a passing lock or interruption, never a full disk.
bool storage_failure_retryable(IoKind kind, std::optional<std::int32_t> raw_os_error);

// Operations and phases are static texts from the callers' fixed vocabularies. A record built with an
// empty correlation id makes one of its own.
struct StorageIoError {
    std::string_view operation;  // "export" or "import"
    std::string_view phase;
    std::string_view path_role;
    std::string safe_path;  // display-safe last component; the full path is never kept
    IoKind io_kind;
    std::optional<std::int32_t> raw_os_error;
    bool retryable;
    std::string correlation_id;
    std::optional<std::string> object_id;
    std::string_view cleanup_result;  // "not_required", "succeeded" or "failed"
    IoError source;

    static StorageIoError from_os_error(std::string_view operation, std::string_view phase, std::string_view path_role,
                                        const std::filesystem::path& path, IoError error, std::string correlation_id);
    // As from_os_error, with a correlation id of its own.
    static StorageIoError for_path(std::string_view operation, std::string_view phase, std::string_view path_role,
                                   const std::filesystem::path& path, IoError error);

    std::string user_message() const;
    // Every form user_message() can take, with `{step}`, `{detail}` and `{reference}` in place of the
    // parts that vary.
    static std::vector<std::string> message_templates();
    std::string log_text() const;
    std::string debug() const;
};

struct StorageDatabaseError {
    std::string_view operation;  // "3d_object_mutation" or "import"
    std::string_view phase;
    std::optional<std::string> sqlite_code;
    std::string raw_sqlite_error;  // at most 300 characters, control characters blanked
    bool retryable;
    std::string correlation_id;
    SqlFailure source;

    static StorageDatabaseError from_sql_error(std::string_view operation, std::string_view phase, SqlFailure failure,
                                               std::string correlation_id);

    std::string log_text() const;
    std::string debug() const;
};

// The last component of a path in a form safe to show: replacement characters for ill-formed bytes and
// control characters, at most 120 characters, and "<selected location>" when there is no usable name.
std::string safe_path_component(const std::filesystem::path& path);

}  // namespace vantarel
