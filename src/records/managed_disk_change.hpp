#pragma once
// The disk effect of one managed command, kept with its undo entry and while its database step runs, so
// that the effect can be taken back. In memory only: never written to a file.

#include <array>
#include <cstdint>
#include <filesystem>
#include <variant>
#include <vector>

namespace vantarel::records {

using Sha256Digest = std::array<std::uint8_t, 32>;

struct ManagedDiskChange;

// A new empty folder made by the command.
struct CreatedFolderChange {
    std::filesystem::path path;
    friend bool operator==(const CreatedFolderChange&, const CreatedFolderChange&) = default;
};

// A new file made by the command, with the SHA-256 of the content it was created with.
struct CreatedFileChange {
    std::filesystem::path path;
    Sha256Digest digest{};
    friend bool operator==(const CreatedFileChange&, const CreatedFileChange&) = default;
};

// An entry the command moved or renamed: where it is now and where it was.
struct RenameChange {
    std::filesystem::path current_path;
    std::filesystem::path previous_path;
    friend bool operator==(const RenameChange&, const RenameChange&) = default;
};

// A tree the command created by copying, zipping or extracting, with its tree fingerprint.
struct CopiedTreeChange {
    std::filesystem::path path;
    Sha256Digest fingerprint{};
    friend bool operator==(const CopiedTreeChange&, const CopiedTreeChange&) = default;
};

// An entry the command moved into the trash: where it was, where it lies in the trash, and the tree
// fingerprint it had there, so that undo brings back only that very entry.
struct TrashedChange {
    std::filesystem::path source_path;
    std::filesystem::path trashed_path;
    Sha256Digest fingerprint{};
    friend bool operator==(const TrashedChange&, const TrashedChange&) = default;
};

// Several changes of one command, in the order it made them.
struct BatchChange {
    std::vector<ManagedDiskChange> changes;
    friend bool operator==(const BatchChange&, const BatchChange&) = default;
};

struct ManagedDiskChange {
    std::variant<CreatedFolderChange, CreatedFileChange, RenameChange, CopiedTreeChange, TrashedChange, BatchChange>
        change;
    friend bool operator==(const ManagedDiskChange&, const ManagedDiskChange&) = default;
};

}  // namespace vantarel::records
