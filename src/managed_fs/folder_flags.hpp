#pragma once
// How the managed disk steps open a folder below the root: for reading its entries, never through a link.

#include <fcntl.h>

namespace vantarel::managed_fs {

inline constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

}  // namespace vantarel::managed_fs
