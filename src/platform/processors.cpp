/*
 * Asks the Linux scheduler which processors are open to the caller and which one it is on.
 */
#include "platform/processors.hpp"

#include <sched.h>

#include <thread>

namespace vantarel::platform {

unsigned usable_processor_count() {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (::sched_getaffinity(0, sizeof(allowed), &allowed) == 0) {
        const int count = CPU_COUNT(&allowed);
        if (count > 0) return static_cast<unsigned>(count);
    }
    // The library may answer 0 when the count is unknown.
    const unsigned machine = std::thread::hardware_concurrency();
    return machine > 0 ? machine : 1;
}

int current_processor() { return ::sched_getcpu(); }

}  // namespace vantarel::platform
