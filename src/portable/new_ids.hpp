#pragma once
// Fresh random identifiers for the portable documents and their temporary files.

#include <string>

#include "error/result.hpp"
#include "util/uuid.hpp"

namespace vantarel::portable {

// A new version 4 UUID in canonical text; Crypto when the system's random source fails.
inline Result<std::string> new_v4_text() {
    auto id = util::Uuid::new_v4();
    if (!id) return fail(ErrorKind::Crypto);
    return id->to_string();
}

}  // namespace vantarel::portable
