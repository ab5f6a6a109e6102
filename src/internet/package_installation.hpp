#pragma once
// A world package downloaded for an internet session is installed into the session folder: its
// browsable content ("content/" and "assets/posters/") is unpacked below "package", the package file
// goes, the sources and poster artwork are catalogued for the media scheme, the online rules give the
// session record and the chunks around the arrival point its first view. Blocking file work.

#include <atomic>
#include <filesystem>
#include <string>
#include <unordered_map>

#include "error/result.hpp"
#include "internet/internet_sessions.hpp"
#include "records/world/chunk.hpp"

namespace vantarel::internet {

struct InstalledInternetWorld {
    std::string session_id;
    // The whole world's record with every chunk's bounds; the view of the first chunks.
    records::InternetWorldSessionDto session_record;
    records::InternetWorldSessionDto initial_view;
    // Entries, children and object roots; the source-root table is left empty.
    SessionContentTables tables;
    std::unordered_map<std::string, records::world::SpatialChunkBlueprint> chunks;
    PosterAssetTable poster_assets;
};

// Installs `package_file` (inside `session_folder`). The failures are the reader's, InternetWorldNetwork
// for folders and files that cannot be made, InvalidWorldPackage and UnsafeWorldPackage for entries that
// are unreadable, oversized, repeated or unsafe, InternetWorldCleanup when the package cannot be deleted
// and InternetWorldLoadCancelled once `cancel` is raised. Nothing is undone: the caller drops the folder.
Result<InstalledInternetWorld> install_internet_package(const std::filesystem::path& session_folder,
                                                        const std::filesystem::path& package_file,
                                                        std::string source_url, const std::atomic<bool>& cancel,
                                                        const InternetWorldService& service);

}  // namespace vantarel::internet
