#pragma once
// The small checks every portable document reader shares: identifiers in canonical UUID text and
// bounded lower-case hexadecimal.

#include <cstdint>
#include <string_view>
#include <vector>

#include "error/result.hpp"

namespace vantarel::rules {

// At most 65,536 bytes are decoded from one text.
inline constexpr std::size_t kMaxHexTextLength = 131'072;

// The text must be a UUID written exactly as 36 lower-case hyphenated characters; any version.
// InvalidWorkspaceMetadata otherwise.
Result<void> require_canonical_uuid(std::string_view text);

// Pairs of lower-case hexadecimal digits, at most kMaxHexTextLength characters; InvalidWorkspaceMetadata
// otherwise (nothing is decoded from an over-long text).
Result<std::vector<std::uint8_t>> decode_hex_bounded(std::string_view text);

}  // namespace vantarel::rules
