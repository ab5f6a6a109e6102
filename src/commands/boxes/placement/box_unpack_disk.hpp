#pragma once
// The file-system side of unpacking a folder box: listing the entries that can become boxes and, for a
// managed folder below the workspace root, moving them up next to the folder and removing the emptied
// folder, with a record of every step so that all of it can be put back while the database change has
// not committed. Every write passes the managed path gate; nothing here touches the database.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "error/result.hpp"
#include "storage/registration/source_registration.hpp"

namespace vantarel::commands::placement {

struct DirectEntry {
    std::filesystem::path path;  // canonical; the new place after a move
    storage::SourceLocator locator;
    bool is_file = false;
};

struct ListedEntries {
    std::vector<DirectEntry> entries;  // by lower-cased name, then by the exact bytes of the name
    std::uint64_t skipped = 0;         // links and transient editor files left out
};

struct UnpackMove {
    std::filesystem::path from;
    std::filesystem::path to;
};

// What a completed move-out did, in order; the caller keeps it until its database change has committed.
struct UnpackDiskPlan {
    std::filesystem::path root;
    std::filesystem::path parent;  // canonical; where every entry went
    std::filesystem::path folder;  // as given
    std::vector<UnpackMove> moves;
    bool folder_removed = false;
};

// The folder's direct folders and regular files. Links (and anything else that is no plain folder or
// file reached without a link) and transient editor files are counted and left out; an entry that cannot
// be resolved fails the whole listing.
Result<ListedEntries> list_direct_entries(const std::filesystem::path& folder);

// Removes the workspace root's own entries (".vantarel", "local-worlds", ...) and answers how many.
std::uint64_t drop_reserved_root_entries(std::vector<DirectEntry>& entries);

// No plan when the folder is the root itself. Otherwise every entry is moved into the folder's parent
// (the entries then carry their new paths and locators) and the folder is removed; on any failure all
// of it is put back first, and a failing restore's error replaces the step's own.
Result<std::optional<UnpackDiskPlan>> unpack_folder_on_disk(const std::filesystem::path& managed_root,
                                                            const std::filesystem::path& folder,
                                                            std::vector<DirectEntry>& entries);

// Re-creates the folder and moves the entries back, the last move first; stops at the first failure.
Result<void> restore_unpacked_folder(UnpackDiskPlan& plan);

// --- Interruptions -----------------------------------------------------------------------------------

// Passed between the steps of an unpack ("moved", "before_folder_removal", "before_commit"); in builds
// with VANTAREL_TEST_HOOKS a test can stop it there as a crash or a failing disk would, and a failure it
// answers ends the unpack as the step's own failure would. Nothing in other builds.
Result<void> unpack_checkpoint(std::string_view step);

// ---- for tests; defined only in builds with VANTAREL_TEST_HOOKS ----------------------------------------
using UnpackInterruption = std::function<Result<void>(std::string_view step)>;
void set_unpack_interruption(UnpackInterruption interruption);

}  // namespace vantarel::commands::placement
