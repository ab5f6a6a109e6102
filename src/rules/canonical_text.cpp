/*
 * Checks text from portable documents and reports each refusal as the same error kind, so a caller
 * cannot tell a bad length from a bad digit.
 */
#include "rules/canonical_text.hpp"

#include "util/hex.hpp"
#include "util/uuid.hpp"

namespace vantarel::rules {

Result<void> require_canonical_uuid(std::string_view text) {
    // The canonical text is the one form the canonical reader takes: 8-4-4-4-12 lower-case digits.
    if (!util::Uuid::parse_canonical(text)) return fail(ErrorKind::InvalidWorkspaceMetadata);
    return {};
}

Result<std::vector<std::uint8_t>> decode_hex_bounded(std::string_view text) {
    // An even length keeps text[i + 1] in range below. Empty text passes and gives no bytes;
    // "0aff" gives 0x0a and 0xff.
    if (text.size() > kMaxHexTextLength || text.size() % 2 != 0) return fail(ErrorKind::InvalidWorkspaceMetadata);
    std::vector<std::uint8_t> bytes;
    bytes.reserve(text.size() / 2);
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const auto byte = util::decode_lower_hex_pair(text[i], text[i + 1]);
        if (!byte) return fail(ErrorKind::InvalidWorkspaceMetadata);
        bytes.push_back(*byte);
    }
    return bytes;
}

}  // namespace vantarel::rules
