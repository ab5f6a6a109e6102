#pragma once
// The answers the web view's media schemes share (`vantarel-source` for lent local files,
// `vantarel-media` for the files of an internet session): the request's path and headers, the one byte
// range a request may ask for, the status and refusal answers, and the streaming of a checked file.
// Every answer forbids caching and allows only the app's own origin to read it.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/file_handle.hpp"
#include "platform/scheme_messages.hpp"

namespace vantarel::platform {

// The most one GET answer carries; a media element asks for the rest range by range.
inline constexpr std::uint64_t kMaxMediaResponseBytes = 16'777'216;

std::optional<std::string_view> first_header(const SchemeRequest& request, std::string_view name);
// The path of the address: after the authority, without query or fragment; "/" when empty.
std::string_view scheme_path(std::string_view uri);
// The app's origin when the request may read the answer (no Origin, or that origin); none otherwise.
std::optional<std::string> allowed_media_origin(const SchemeRequest& request, std::string_view app_origin);

// The byte range one request asks for, from the first Range header value (none: the whole file). A GET
// range is cut to the largest answer, which makes it partial.
struct ByteRange {
    std::uint64_t start = 0;
    std::uint64_t end = 0;  // inclusive
    bool partial = false;
};
// None: the request answers 416.
std::optional<ByteRange> resolve_byte_range(std::uint64_t size, std::optional<std::string_view> range_header,
                                            bool is_get);

// A refused request: the status with the fixed error headers and no body.
SchemeResponse media_status_response(int status, const std::optional<std::string>& origin);

// A checked file as a GET or HEAD answer with the request's range: 416 for an unusable range, 404 when
// the file cannot be opened, 500 when it is not a regular file long enough for the range. A GET answer
// streams the range from the open file (SchemeResponse::file); HEAD never opens the file. `policy` is
// the content security policy.
SchemeResponse serve_media_file(const SchemeRequest& request, const std::filesystem::path& path,
                                std::string_view mime_type, std::uint64_t size,
                                const std::optional<std::string>& origin, std::string_view policy);

// The same answer from a file the caller opened and checked already (closed when the answer is done).
SchemeResponse serve_open_media_file(const SchemeRequest& request, FileHandle file, std::string_view mime_type,
                                     std::uint64_t size, const std::optional<std::string>& origin,
                                     std::string_view policy);

}  // namespace vantarel::platform
