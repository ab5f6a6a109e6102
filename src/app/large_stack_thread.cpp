/*
 * Runs a callable on a pthread with a chosen stack size and joins it. The caller blocks until
 * then, so the callable is passed by address, not copied.
 */
#include "app/large_stack_thread.hpp"

#include <pthread.h>

#include <cstring>
#include <string>

#include "error/fatal.hpp"

namespace vantarel::app {
namespace {

void* run_work(void* argument) {
    (*static_cast<const std::function<void()>*>(argument))();
    return nullptr;
}

}  // namespace

void run_on_large_stack(const std::function<void()>& work) {
    pthread_attr_t attributes;
    // pthread calls return their error code; the first failure stays in `status` and skips the
    // later steps.
    int status = pthread_attr_init(&attributes);
    if (status == 0) status = pthread_attr_setstacksize(&attributes, kConfigurationStackBytes);
    pthread_t thread{};
    if (status == 0) status = pthread_create(&thread, &attributes, run_work, const_cast<std::function<void()>*>(&work));
    pthread_attr_destroy(&attributes);
    if (status != 0) fatal("unable to create thread with 8MiB stack: " + std::string(std::strerror(status)));
    pthread_join(thread, nullptr);
}

}  // namespace vantarel::app
