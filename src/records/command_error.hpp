#pragma once
// The one error record a failed command answers with: {"code":…,"message":…,"retryable":…}.

#include <string>

#include "json/describe.hpp"

namespace vantarel::records {

// Category of a user-facing failure; the wire names are the interface's switch values.
enum class ErrorCode {
    not_found,
    validation,
    conflict,
    busy,
    permission_denied,
    source_missing,
    unsupported,
    unsupported_text_document,
    text_document_too_large,
    io,
    database,
};

VANTAREL_JSON_ENUM(ErrorCode, "not_found", "validation", "conflict", "busy", "permission_denied", "source_missing",
                   "unsupported", "unsupported_text_document", "text_document_too_large", "io", "database");

struct CommandError {
    ErrorCode code = ErrorCode::io;
    std::string message;
    bool retryable = false;  // the same call may succeed later, unchanged

    friend bool operator==(const CommandError&, const CommandError&) = default;
};

VANTAREL_JSON_RECORD(CommandError, field("code", &Self::code), field("message", &Self::message),
                     field("retryable", &Self::retryable));

}  // namespace vantarel::records
