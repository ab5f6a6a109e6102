#pragma once
// Standard Base64 with "=" padding and no line breaks (RFC 4648 section 4): the form of data URLs and of
// content security policy digests.

#include <string>

#include "util/bytes.hpp"

namespace vantarel::util {

std::string base64(ByteView bytes);
// Appends the encoding of `bytes` to `out`, growing it once by exactly the encoded length.
void append_base64(std::string& out, ByteView bytes);

}  // namespace vantarel::util
