#pragma once
// What the workspace document targets share: the bounded typed read of a file, the kinds it may refuse
// with, and the round trip of what it accepted (written in the file form, read again, the same
// canonical bytes).

#include <cstddef>
#include <string>
#include <string_view>

#include "fuzz_check.hpp"
#include "fuzz_files.hpp"
#include "portable/workspace_documents.hpp"
#include "records/workspace/document.hpp"

namespace vantarel::fuzz {

// A regular file within the cap is only ever refused as malformed or past the JSON limits.
inline bool workspace_refusal(ErrorKind kind) {
    return kind == ErrorKind::InvalidWorkspaceMetadata || kind == ErrorKind::PortableWorkspaceLimitExceeded;
}

template <json::Codable T>
void check_written_back(const T& record, std::size_t cap, std::string_view what) {
    namespace ws = records::workspace;
    auto text = ws::to_indented_finite(record);
    check(text.has_value(), "an accepted document cannot be written", what);
    auto canonical = ws::canonical_bytes(record);
    check(canonical.has_value(), "an accepted document has no canonical form", what);
    const auto path = write_temporary_file("written-back.json", *text);
    auto reread = portable::read_workspace_document<T>(path, text->size() > cap ? text->size() : cap);
    check(reread.has_value(), "a document written back is refused", what);
    auto recanonical = ws::canonical_bytes(*reread);
    check(recanonical.has_value() && *recanonical == *canonical, "a document written back reads differently", what);
}

// Reads `bytes` as a T the way the workspace does, checks the refusal or the round trip, and hands the
// accepted record back for the record's own checks.
template <json::Codable T>
std::optional<T> read_document(std::string_view bytes, std::size_t cap, std::string_view what) {
    const auto path = write_temporary_file("document.json", bytes);
    auto read = portable::read_workspace_document<T>(path, cap);
    if (!read) {
        check(workspace_refusal(read.error().kind()), "an undocumented refusal", read.error().name());
        return std::nullopt;
    }
    check_written_back(*read, cap, what);
    return std::move(read).value();
}

}  // namespace vantarel::fuzz
