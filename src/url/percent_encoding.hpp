#pragma once
// The percent-encode sets of the URL rules, and encoding one byte under a set. Each set contains every
// byte outside printable ASCII, so encoding a UTF-8 text byte by byte encodes each non-ASCII code point
// as its UTF-8 bytes.

#include <cstdint>
#include <string>

namespace vantarel::url::detail {

enum class EncodeSet : std::uint8_t {
    C0Control,  // opaque paths and opaque hosts
    Fragment,
    Query,
    SpecialQuery,  // queries of special schemes: also '\''
    Path,
    Userinfo,
};

bool in_encode_set(unsigned char byte, EncodeSet set);

// Appends `byte` to `out`, as "%XY" (upper-case hex) when it is in `set`.
void append_encoded(std::string& out, unsigned char byte, EncodeSet set);

}  // namespace vantarel::url::detail
