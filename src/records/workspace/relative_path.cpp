/*
 * Converts relative paths between lists of UTF-8 names and a portable record whose components are
 * hexadecimal UTF-16LE. Encoding and decoding apply the same count limit, length cap and
 * plain-name test, so a path that encodes also passes those tests when decoded. The first
 * component refused ends the whole conversion with its error text.
 */
#include "records/workspace/relative_path.hpp"

#include "util/hex.hpp"
#include "util/unicode.hpp"

namespace vantarel::records::workspace {

namespace {

Expected<std::string, std::string> encode_component(std::string_view name) {
    if (!util::is_valid_utf8(name)) return Unexpected(std::string("path component is not valid UTF-8"));
    if (!is_plain_component(name)) return Unexpected(std::string("path component is not a plain name"));
    // Each UTF-16 unit gives four digits: "a" is the bytes 61 00, hence "6100".
    std::string hex = util::hex_lower(util::ByteView(util::encode_utf16le(name)));
    if (hex.size() > kMaxComponentHexDigits) return Unexpected(std::string("path component too long"));
    return hex;
}

Expected<std::string, std::string> decode_component(std::string_view hex) {
    // The cap is checked before anything is decoded.
    if (hex.size() > kMaxComponentHexDigits) return Unexpected(std::string("path component too long"));
    // Six digits would be three bytes, one and a half units.
    if (hex.size() % 4 != 0) return Unexpected(std::string("path component is not whole UTF-16 code units"));
    auto bytes = util::decode_hex_lower(hex);
    if (!bytes) return Unexpected(std::string("path component is not lower-case hexadecimal"));
    auto name = util::utf16_to_utf8(util::decode_utf16le_units(util::ByteView(*bytes)));
    if (!name) return Unexpected(std::string("path component holds a lone surrogate"));
    // Tested again after decoding, since the text may not come from encode_component: "2e002e00"
    // is valid hexadecimal but decodes to "..".
    if (!is_plain_component(*name)) return Unexpected(std::string("path component is not a plain name"));
    return std::move(name).value();
}

}  // namespace

bool is_plain_component(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    // The explicit length 3 keeps the NUL in the searched set; without it the view would end
    // before that byte.
    return name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

Expected<PortableRelativePath, std::string> encode_relative_path(const std::vector<std::string>& utf8_names) {
    if (utf8_names.size() > kMaxRelativePathComponents) return Unexpected(std::string("too many path components"));
    PortableRelativePath path{std::string(kWindowsUtf16leHex), {}};
    path.components.reserve(utf8_names.size());
    for (const std::string& name : utf8_names) path.components.push_back(VANTAREL_TRY(encode_component(name)));
    return path;
}

Expected<std::vector<std::string>, std::string> decode_relative_path(const PortableRelativePath& path) {
    if (path.encoding != kWindowsUtf16leHex && path.encoding != kUnixBytesHex)
        return Unexpected(std::string("unknown path encoding"));
    if (path.components.size() > kMaxRelativePathComponents) return Unexpected(std::string("too many path components"));
    // A raw-bytes record passes only when it has no components, and then yields an empty list.
    if (path.encoding == kUnixBytesHex && !path.components.empty())
        return Unexpected(std::string("path components in raw bytes are not portable"));
    std::vector<std::string> names;
    names.reserve(path.components.size());
    for (const std::string& hex : path.components) names.push_back(VANTAREL_TRY(decode_component(hex)));
    return names;
}

}  // namespace vantarel::records::workspace

namespace vantarel::records::workspace {

VANTAREL_JSON_CODEC(PortableRelativePath);

}  // namespace vantarel::records::workspace
