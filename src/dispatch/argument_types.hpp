#pragma once
// Argument types that only commands take, with their readers.

#include <cstdint>

#include "json/codec.hpp"

namespace vantarel::dispatch {

// A terminal's column or row count: an unsigned 16-bit integer ("expected u16" when out of range).
struct TerminalExtent {
    std::uint16_t value = 0;
    friend bool operator==(const TerminalExtent&, const TerminalExtent&) = default;
};

}  // namespace vantarel::dispatch

namespace vantarel::json {

template <>
struct Codec<dispatch::TerminalExtent> {
    static Expected<dispatch::TerminalExtent, std::string> from_value(const Value& v, ReadMode) {
        const std::uint64_t u = VANTAREL_TRY(codec_detail::unsigned_in_range(v, 0xFFFF, "u16"));
        return dispatch::TerminalExtent{static_cast<std::uint16_t>(u)};
    }
    template <class W>
    static void write(W& w, const dispatch::TerminalExtent& extent) {
        w.uinteger(extent.value);
    }
};

}  // namespace vantarel::json
