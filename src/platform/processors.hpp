#pragma once
// How many processors this process may run on.

namespace vantarel::platform {

// The processors of the process's affinity mask (what `taskset`, cgroups' cpusets and containers allow),
// or the machine's count where the mask cannot be read; at least 1.
unsigned usable_processor_count();

}  // namespace vantarel::platform
