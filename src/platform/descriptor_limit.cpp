/*
 * Lifts the soft RLIMIT_NOFILE to the hard value, which needs no privilege, and skips the call
 * when nothing would change.
 */
#include "platform/descriptor_limit.hpp"

#include <sys/resource.h>

namespace vantarel::platform {

void raise_descriptor_limit() {
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= limit.rlim_max) return;
    limit.rlim_cur = limit.rlim_max;
    (void)::setrlimit(RLIMIT_NOFILE, &limit);
}

}  // namespace vantarel::platform
