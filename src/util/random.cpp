#include "util/random.hpp"

#include <sys/random.h>

#include <cerrno>
#include <cstring>

namespace vantarel::util {

std::string RandomError::message() const {
    return std::string("the system random generator failed: ") + std::strerror(os_error);
}

Expected<void, RandomError> random_bytes(std::span<std::uint8_t> out) {
    std::size_t filled = 0;
    while (filled < out.size()) {
        // Blocks only until the kernel pool is first initialised; reads above 256 bytes may return short.
        const ssize_t got = getrandom(out.data() + filled, out.size() - filled, 0);
        if (got < 0) {
            if (errno == EINTR) continue;
            return Unexpected(RandomError{errno});
        }
        filled += static_cast<std::size_t>(got);
    }
    return {};
}

}  // namespace vantarel::util
