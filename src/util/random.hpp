#pragma once
// Bytes from the operating system's random generator (getrandom(2)), for identifiers, nonces, salts and
// tokens. Nothing here is seeded by the process, so a fork or a restored snapshot cannot repeat values.

#include <cstdint>
#include <span>
#include <string>

#include "util/expected.hpp"

namespace vantarel::util {

struct RandomError {
    int os_error;  // errno of the failed call
    std::string message() const;
};

// Fills `out` completely or fails; a partial fill is never reported as success.
Expected<void, RandomError> random_bytes(std::span<std::uint8_t> out);

}  // namespace vantarel::util
