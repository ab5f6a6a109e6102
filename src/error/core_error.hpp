#pragma once
// CoreError: the one internal failure value. Every fallible function returns it inside a Result;
// the command boundary turns it into the user-facing CommandError with to_command_error(), which also
// writes it to the diagnostics log.

#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "error/error_kind.hpp"
#include "error/io_error.hpp"
#include "error/sql_failure.hpp"
#include "error/storage_error.hpp"
#include "records/command_error.hpp"

namespace vantarel {

// One underlying cause of an error, as the log shows it.
struct ErrorCause {
    std::string display;
    std::string debug;
};

class CoreError {
public:
    // A kind without payload. Given a payload kind, it gets an empty payload (an empty detail text or
    // an unspecified SQL-layer failure), so the value is always complete.
    CoreError(ErrorKind kind);  // NOLINT: implicit, so `return Unexpected(CoreError(ErrorKind::NotFound))` reads well
    // Only for containers that need a default value; callers name a kind.
    CoreError() : CoreError(ErrorKind::CorruptData) {}

    static CoreError database(SqlFailure failure);
    static CoreError migration(SqlFailure failure);
    static CoreError io(IoError error);
    static CoreError invalid_world_package(std::string detail);
    static CoreError world_package_too_large(std::string detail);
    static CoreError unsafe_world_package(std::string detail);
    static CoreError database_invariant(std::string detail);
    // `entry`: the link's path from the folder that holds the item, the item's own name first.
    static CoreError managed_link_inside(std::string entry);
    CoreError(StorageIoError record);        // NOLINT: a storage cause becomes an error by moving it in
    CoreError(StorageDatabaseError record);  // NOLINT

    CoreError(CoreError&&) noexcept = default;
    CoreError& operator=(CoreError&&) noexcept = default;
    CoreError(const CoreError&) = delete;
    CoreError& operator=(const CoreError&) = delete;

    ErrorKind kind() const { return kind_; }
    // The kind's name, which is also its debug form when it carries nothing.
    std::string_view name() const;

    // Payload access; null when the kind carries no such payload.
    const SqlFailure* sql_failure() const { return std::get_if<SqlFailure>(&payload_); }
    const IoError* io_error() const { return std::get_if<IoError>(&payload_); }
    // A file or folder that is not there.
    bool is_missing_file() const {
        const IoError* io = io_error();
        return io && io->kind() == IoKind::NotFound;
    }
    // How the log records this error: the kind's class in the error table, except that a file-system
    // failure of a full disk or of a path that is not there is a refusal whichever kind carries it.
    ErrorClass error_class() const;
    const std::string* detail() const { return std::get_if<std::string>(&payload_); }
    // A full disk or an exhausted quota, whichever layer met it (SQLite's own report included).
    bool is_storage_full() const;
    const StorageIoError* storage_io() const;
    const StorageDatabaseError* storage_database() const;

    // The lower-case log phrase (the display form).
    std::string log_text() const;
    // Name, plus the payload's debug form in parentheses.
    std::string debug_form() const;
    // The underlying failures, outermost first.
    std::vector<ErrorCause> causes() const;

    // Logs the error once under "core_error" (except the quiet busy kind) and builds the record the
    // interface receives. Consumes the error.
    records::CommandError to_command_error() &&;
    // The record to_command_error gives, without logging: for a caller that logs the error itself.
    records::CommandError record() const { return build_record(); }

    // The fixed record of a kind whose answer does not depend on data; what to_command_error gives
    // for it. Kinds with data-dependent answers give their table fallback.
    static records::CommandError fixed_record(ErrorKind kind);

    // Every message text an error record can carry, each once: fixed texts as written, and the texts with
    // variable parts as templates whose `{name}` places the core fills.
    static std::vector<std::string> answerable_messages();

private:
    using Payload = std::variant<std::monostate, SqlFailure, IoError, std::string, std::unique_ptr<StorageIoError>,
                                 std::unique_ptr<StorageDatabaseError>>;
    CoreError(ErrorKind kind, Payload payload) : kind_(kind), payload_(std::move(payload)) {}
    records::CommandError build_record() const;

    ErrorKind kind_;
    Payload payload_;
};

// For the commands that ask the system opener to open something: logs the opener's own failure
// under the command's context, then converts the error the command chose for it.
records::CommandError normalize_native_error(std::string_view context, std::string_view opener_failure_debug,
                                             CoreError chosen);

}  // namespace vantarel
