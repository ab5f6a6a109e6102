#pragma once
// The record of what one managed command changed on disk (records/managed_disk_change.hpp), under the
// names storage uses: kept in memory with its undo entry and while its database step runs, so that the
// change can be taken back (managed_reverts.hpp). A revert passes its paths through the path gate again.

#include "records/managed_disk_change.hpp"

namespace vantarel::storage {

// A SHA-256 value: a file's content digest or a tree fingerprint (managed_fingerprints.hpp).
using ManagedDigest = records::Sha256Digest;
using records::BatchChange;
using records::CopiedTreeChange;
using records::CreatedFileChange;
using records::CreatedFolderChange;
using records::ManagedDiskChange;
using records::RenameChange;
using records::TrashedChange;

}  // namespace vantarel::storage
