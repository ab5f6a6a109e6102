#pragma once
// The source content an export carries below "content/": each included source walked once, every file
// read in full to fix its length and SHA-256, every name checked against the package path rules and
// against the names already taken (as a case-insensitive file system would compare them), within the
// export's budgets. Nothing is written. Blocking file work on the calling thread.

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "error/io_error.hpp"
#include "error/result.hpp"
#include "records/enums.hpp"

namespace vantarel::package {

inline constexpr std::uint64_t kMaxExportContentEntries = 20'000;
inline constexpr std::uint64_t kMaxExportFileBytes = 134'217'728;
inline constexpr std::uint64_t kMaxExportContentBytes = 536'870'912;

// One source whose content goes into the package.
struct IncludedSourceContent {
    std::string source_key;
    std::string archive_folder;  // "content/" + key + "/" + display name
    std::filesystem::path native_path;
    records::SourceKind kind = records::SourceKind::Directory;
    bool is_workspace_root = false;  // the source is the managed root itself
    // A workspace root's top-level entries that travel under boxes of their own in the same package.
    std::vector<std::string> names_left_out;
};

// The file or folder as it was walked, so that a copy can tell it is still that very item.
struct WalkedIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    friend bool operator==(const WalkedIdentity&, const WalkedIdentity&) = default;
};

struct IncludedSourceEntry {
    std::filesystem::path native_path;
    std::string archive_path;           // a folder's ends in "/"
    std::optional<std::string> sha256;  // files only
    std::uint64_t size_bytes = 0;       // 0 for a folder
    bool is_directory = false;
    WalkedIdentity identity;
};

// Counters shared by every source of one export (saturating), and the collision keys of the names taken.
struct IncludedContentBudget {
    std::uint64_t file_count = 0;
    std::uint64_t directory_count = 0;
    std::uint64_t total_bytes = 0;
    std::set<std::string> taken_names;
};

// The failure of an entry below an included folder whose attributes cannot be read: StorageIo, operation
// "export", step "inspect_source_entry", path role "included source entry", with the entry's path.
CoreError package_source_entry_error(const std::filesystem::path& entry, IoError error);

// Appends the source's entries: a file source as one file entry at its archive folder, a folder source
// depth first, names in byte order; a folder source that is a workspace root (the managed root, or one
// holding the reserved metadata folder) without the workspace's own entries; the managed root also
// without the folders imports published into and the `names_left_out`.
Result<void> collect_included_source(const IncludedSourceContent& source, std::vector<IncludedSourceEntry>& entries,
                                     IncludedContentBudget& budget);

// One file at `archive_path`, read once in full (opened without following a link); it must still be the
// item the caller examined. Appends its entry and counts it.
Result<void> add_included_source_file(const std::filesystem::path& location, std::string_view archive_path,
                                      const WalkedIdentity& walked, std::vector<IncludedSourceEntry>& entries,
                                      IncludedContentBudget& budget);

}  // namespace vantarel::package
