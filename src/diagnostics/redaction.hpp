#pragma once
// Redaction of log text for the copy of the diagnostics log that lies in the shared workspace folder:
// absolute paths, URLs beyond scheme and host, secret-looking tokens, and whole texts that mention an
// authorisation header, a bearer token or a backtrace are removed. Purely textual; never fails.

#include <string>
#include <string_view>

namespace vantarel::diagnostics {

// One field (origin, context, message or details) in its shareable form.
std::string redact_diagnostic_details(std::string_view text);

// One token without white space.
std::string redact_diagnostic_token(std::string_view token);

}  // namespace vantarel::diagnostics
