#pragma once
// The next free copy name in a folder, for the tree operations (the name rules themselves are the
// path gate's `validate_managed_name`).

#include <string>
#include <string_view>

#include "error/result.hpp"

namespace vantarel::storage {

// The name a copy of `name` (a file unless `is_folder`) takes in the open folder `folder_fd`: "NewFile(n)…"
// and "NewFolder(n)" continue their numbering past every number the folder uses; any other name gets its
// base (extension and a trailing " (n)" removed), " (n)" and the extension, with the first n from 1 that
// is free. ManagedDestinationExists past 9999, InvalidManagedName for a candidate the rules refuse, Io
// when the folder cannot be read.
Result<std::string> next_numbered_name(int folder_fd, std::string_view name, bool is_folder);

}  // namespace vantarel::storage
