#pragma once
// Text the user edited in the world, written below the managed root: a save over an existing file that
// never leaves it half-written, and a recovery draft written as a new file. Both go through the path
// gate's handles and the durable write layer: the bytes are written whole and flushed under a
// temporary sibling ".vantarel-edit-XXXXXX.tmp", which then takes the target's name in one rename and
// is removed whenever that rename does not happen. Blocking.

#include <cstdint>
#include <filesystem>
#include <string_view>

#include "error/result.hpp"
#include "records/commands/workspace_session.hpp"
#include "util/sha.hpp"

namespace vantarel::managed_fs {

// The most a recovery draft may hold, in UTF-8 bytes.
using records::kMaxRecoveryDraftBytes;

// Replaces the content of the existing file `path` below the root (never the root) with `bytes`, only
// while the file still holds exactly the content whose SHA-256 is `expected`: otherwise
// TextDocumentSaveConflict and the file stays as it is. The saved file keeps the permission bits of
// the one it replaces. A folder is InvalidFile; a link, ManagedLinkBlocked (the gate); a file without
// its owner's write permission, or any file-system failure, Io, with the file unchanged.
Result<void> replace_file_contents_atomically(const std::filesystem::path& managed_root,
                                              const std::filesystem::path& path, std::string_view bytes,
                                              const util::Sha256Digest& expected);

// Writes `text` as the new file `path` (in a folder below the root, its name under the name rules) and
// answers its canonical path. More than 1 MiB or a NUL byte: InvalidTextDocumentContent, before
// anything is looked at; a taken name: ManagedDestinationExists; the gate's refusals pass through;
// file-system failures are Io. The file appears whole or not at all.
Result<std::filesystem::path> write_new_managed_text_file(const std::filesystem::path& managed_root,
                                                          const std::filesystem::path& path, std::string_view text);

}  // namespace vantarel::managed_fs
