/*
 * With test hooks built in, keeps a process-wide table of armed faults and answers each guarded
 * step with an errno, or with 0 to go ahead. A ScopedFileFault adds its entry on construction and
 * takes it out on destruction, and the table's mutex covers the entries and their counters.
 * Without hooks the check is a constant 0.
 */
#include "platform/file_faults.hpp"

#if VANTAREL_TEST_HOOKS
#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>
#endif

namespace vantarel::platform {

#if VANTAREL_TEST_HOOKS

namespace {

struct ArmedFault {
    std::uint64_t id;
    FileFault fault;
    unsigned seen = 0;
    unsigned failed = 0;
};

struct FaultTable {
    std::mutex lock;
    std::vector<ArmedFault> armed;
    std::uint64_t next_id = 1;
    std::atomic<std::size_t> count{0};  // lets the steps skip the lock while nothing is armed
};

FaultTable& table() {
    static FaultTable instance;
    return instance;
}

std::string_view last_component(std::string_view path) {
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    const auto slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

bool step_matches(FileStep armed, FileStep step) {
    return armed == step ||
           (armed == FileStep::AnyChange && step != FileStep::OpenFolder && step != FileStep::ReadWatchEvents);
}

}  // namespace

int injected_file_fault(FileStep step, std::string_view path) {
    FaultTable& faults = table();
    if (faults.count.load(std::memory_order_acquire) == 0) return 0;
    std::function<void()> before;
    int error = 0;
    {
        const std::lock_guard guard(faults.lock);
        for (ArmedFault& armed : faults.armed) {
            const FileFault& fault = armed.fault;
            if (!step_matches(fault.step, step) || (!fault.name.empty() && fault.name != last_component(path)))
                continue;
            // With pass_first 2, the first two matches find `seen` at 0 and 1 and pass; the third
            // finds 2 and fails. A fault that lets the step pass does not end the search, so a
            // later entry can still answer.
            if (armed.seen++ < fault.pass_first) continue;
            if (fault.once && armed.failed > 0) continue;
            ++armed.failed;
            // Copied, since the entry can move or vanish once the lock is released.
            before = fault.before;
            error = fault.error;
            break;
        }
    }
    // Outside the lock: the test's change may itself make guarded steps.
    if (before) before();
    // An armed error of 0 only runs the test's change; the step then goes ahead.
    return error;
}

ScopedFileFault::ScopedFileFault(FileFault fault) {
    FaultTable& faults = table();
    const std::lock_guard guard(faults.lock);
    // Ids count upwards and are not handed out again, so an entry is still found after others were
    // erased and positions shifted.
    id_ = faults.next_id++;
    faults.armed.push_back(ArmedFault{id_, std::move(fault)});
    faults.count.store(faults.armed.size(), std::memory_order_release);
}

ScopedFileFault::~ScopedFileFault() {
    FaultTable& faults = table();
    const std::lock_guard guard(faults.lock);
    std::erase_if(faults.armed, [this](const ArmedFault& armed) { return armed.id == id_; });
    faults.count.store(faults.armed.size(), std::memory_order_release);
}

unsigned ScopedFileFault::failures() const {
    FaultTable& faults = table();
    const std::lock_guard guard(faults.lock);
    for (const ArmedFault& armed : faults.armed)
        if (armed.id == id_) return armed.failed;
    return 0;
}

unsigned ScopedFileFault::steps() const {
    FaultTable& faults = table();
    const std::lock_guard guard(faults.lock);
    for (const ArmedFault& armed : faults.armed)
        if (armed.id == id_) return armed.seen;
    return 0;
}

#else

int injected_file_fault(FileStep, std::string_view) { return 0; }

#endif

}  // namespace vantarel::platform
