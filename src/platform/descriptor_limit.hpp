#pragma once
// The number of files this process may hold open.

namespace vantarel::platform {

// Raises the soft limit of open descriptors to the hard one, so that a burst of local connections or
// open files meets the system's own bound rather than the conventional 1,024. Best effort: where the
// limit cannot be read or raised it stays as it is.
void raise_descriptor_limit();

}  // namespace vantarel::platform
