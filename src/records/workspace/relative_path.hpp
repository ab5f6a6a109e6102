#pragma once
// Portable relative paths: a location below the workspace root, the same on every device. Each
// component's name is written as its UTF-16LE bytes in lower-case hexadecimal. Carried inside source
// payloads of change envelopes and checkpoints; the names decide where files are touched, so decoding
// refuses anything that is not one plain name per component.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "json/codec.hpp"
#include "json/value.hpp"
#include "util/expected.hpp"

namespace vantarel::records::workspace {

inline constexpr std::string_view kWindowsUtf16leHex = "windows-utf16le-hex";
inline constexpr std::string_view kUnixBytesHex = "unix-bytes-hex";  // a known name, never decodable
inline constexpr std::size_t kMaxRelativePathComponents = 64;
inline constexpr std::size_t kMaxComponentHexDigits = 131072;

struct PortableRelativePath {
    std::string encoding;
    std::vector<std::string> components;

    friend bool operator==(const PortableRelativePath&, const PortableRelativePath&) = default;
};

VANTAREL_JSON_RECORD(PortableRelativePath, field("encoding", &Self::encoding), field("components", &Self::components));

// One plain name: not "", "." or "..", and no "/", "\" or NUL.
bool is_plain_component(std::string_view utf8_name);

// Encodes the names (outermost first). A name that is not valid UTF-8 or not a plain name, more than 64
// components, or a component beyond the digit cap is refused: nothing is published that peers refuse.
Expected<PortableRelativePath, std::string> encode_relative_path(const std::vector<std::string>& utf8_names);

// Decodes to UTF-8 names, outermost first. Refuses every encoding but "windows-utf16le-hex", more than 64
// components, text that is not lower-case hexadecimal of whole UTF-16 code units (at most 131,072
// digits), a lone surrogate, and a name that is not plain.
Expected<std::vector<std::string>, std::string> decode_relative_path(const PortableRelativePath& path);

}  // namespace vantarel::records::workspace
