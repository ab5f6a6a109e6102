#pragma once
// The name rules the tree operations apply to what they create: one valid new entry name, and the next
// free copy name in a folder.

#include <string>
#include <string_view>

#include "error/result.hpp"

namespace vantarel::storage {

// InvalidManagedName unless `name` is 1 to 240 bytes, one plain component without leading or trailing
// white space, not ending in "." or " ", free of control characters and of " * / : < > ? \ |, and no
// reserved device name.
Result<void> validate_managed_name(std::string_view name);

// The name a copy of `name` (a file unless `is_folder`) takes in the open folder `folder_fd`: "NewFile(n)…"
// and "NewFolder(n)" continue their numbering past every number the folder uses; any other name gets its
// base (extension and a trailing " (n)" removed), " (n)" and the extension, with the first n from 1 that
// is free. ManagedDestinationExists past 9999, InvalidManagedName for a candidate the rules refuse, Io
// when the folder cannot be read.
Result<std::string> next_numbered_name(int folder_fd, std::string_view name, bool is_folder);

}  // namespace vantarel::storage
