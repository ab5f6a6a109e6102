#pragma once
// Byte views shared by the hashing, hexadecimal and identifier helpers. Text and raw bytes travel in
// std::string as well as in byte vectors, so every helper takes a ByteView and `as_bytes` bridges text.

#include <cstdint>
#include <span>
#include <string_view>

namespace vantarel::util {

using ByteView = std::span<const std::uint8_t>;

inline ByteView as_bytes(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

inline std::string_view as_text(ByteView bytes) { return {reinterpret_cast<const char*>(bytes.data()), bytes.size()}; }

}  // namespace vantarel::util
