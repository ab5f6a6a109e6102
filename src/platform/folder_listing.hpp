#pragma once
// One folder's entries for the page's own file chooser: read only, one level, nothing opened but the
// folder itself. The listed folder is named by its real path (links in the asked path resolved), so the
// chooser always shows where it really is; a link inside it is listed as a link with the place it leads
// to, never entered silently.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "error/result.hpp"
#include "json/codec.hpp"

namespace vantarel::platform {

// Folder and file: what the entry is, or leads to for a link. Other: FIFOs, sockets, devices, links that
// lead nowhere; listed so that the folder is shown as it is, never choosable.
enum class ListedEntryKind { Folder, File, Other };
VANTAREL_JSON_ENUM(ListedEntryKind, "folder", "file", "other");

struct ListedEntry {
    std::string name;
    ListedEntryKind kind = ListedEntryKind::Other;
    // For a link: its text as written, and the real path it leads to (none when it leads nowhere).
    std::optional<std::string> link_text;
    std::optional<std::string> link_target;
    // Folders and files whose name is exact text; a name that is not UTF-8 cannot be sent back unchanged.
    bool choosable = false;
};
VANTAREL_JSON_RECORD(ListedEntry, field("name", &Self::name), field("kind", &Self::kind),
                     field("linkText", &Self::link_text), field("linkTarget", &Self::link_target),
                     field("choosable", &Self::choosable));

struct FolderListing {
    std::string path;                   // the real path of the listed folder
    std::optional<std::string> parent;  // none at the root
    std::string home;
    std::string documents;
    // Folders first, then files and the rest, each by name; hidden entries (a name starting with ".")
    // only when asked for.
    std::vector<ListedEntry> entries;
    // Entries past the limit were left out.
    bool truncated = false;
};
VANTAREL_JSON_RECORD(FolderListing, field("path", &Self::path), field("parent", &Self::parent),
                     field("home", &Self::home), field("documents", &Self::documents), field("entries", &Self::entries),
                     field("truncated", &Self::truncated));

// At most this many entries are listed.
inline constexpr std::size_t kListedEntryLimit = 5000;

struct FolderListingPlaces {
    std::filesystem::path home;
    std::filesystem::path documents;
};

// The entries of `folder`, an absolute path. InvalidFolder for a relative path, a path that is not a
// folder or does not exist; the I/O error for a folder that cannot be read.
Result<FolderListing> list_folder(const std::filesystem::path& folder, bool show_hidden,
                                  const FolderListingPlaces& places);

// The user's home folder: $HOME, else the password database's entry.
std::filesystem::path home_folder();

}  // namespace vantarel::platform
