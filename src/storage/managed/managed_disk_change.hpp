#pragma once
// The record of what one managed command changed on disk, kept in memory with its undo entry and while
// its database step runs, so that the change can be taken back (managed_reverts.hpp). Paths are the
// command's own; a revert passes them through the path gate again. Never written to a file.

#include <array>
#include <cstdint>
#include <filesystem>
#include <variant>
#include <vector>

namespace vantarel::storage {

// A SHA-256 value: a file's content digest or a tree fingerprint (managed_fingerprints.hpp).
using ManagedDigest = std::array<std::uint8_t, 32>;

struct ManagedDiskChange;

// A new empty folder the command made.
struct CreatedFolderChange {
    std::filesystem::path path;
};
// A new file the command made, with the SHA-256 of the content it was made with.
struct CreatedFileChange {
    std::filesystem::path path;
    ManagedDigest digest{};
};
// An entry the command moved or renamed: where it is now and where it was.
struct RenameChange {
    std::filesystem::path current_path;
    std::filesystem::path previous_path;
};
// A tree the command made by copying, zipping or extracting, with its tree fingerprint.
struct CopiedTreeChange {
    std::filesystem::path path;
    ManagedDigest fingerprint{};
};
// Several changes of one command, in the order it made them.
struct BatchChange {
    std::vector<ManagedDiskChange> changes;
};

struct ManagedDiskChange {
    std::variant<CreatedFolderChange, CreatedFileChange, RenameChange, CopiedTreeChange, BatchChange> kind;
};

}  // namespace vantarel::storage
