#pragma once
// How many processors this process may run on, and which one the calling thread is on.

namespace vantarel::platform {

// The processors of the process's affinity mask (what `taskset`, cgroups' cpusets and containers allow),
// or the machine's count where the mask cannot be read; at least 1.
unsigned usable_processor_count();

// The processor the calling thread runs on at this moment (it may be moved right after), or -1 where the
// system does not say. Cheap enough to ask in a loop.
int current_processor();

}  // namespace vantarel::platform
