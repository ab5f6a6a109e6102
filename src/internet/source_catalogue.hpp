#pragma once
// The browsable content of an internet world's objects: each included source's file or folder tree,
// found below the session's package folder, becomes entries with fresh identifiers that the content
// commands list and the media scheme serves. Links, nameless and non-text names are refused; nothing
// outside the package folder is reached.

#include <atomic>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "error/result.hpp"
#include "internet/internet_sessions.hpp"
#include "records/world/manifest.hpp"

namespace vantarel::internet {

inline constexpr std::string_view kPackageFolderName = "package";

// Where a source's content lies in its package: `archivePath` before format version 4, `uri` from it.
Result<std::string> source_location_error(const records::world::SourceBlueprint& source, std::uint32_t format_version);
// The same for a poster asset.
Result<std::string> poster_asset_location_error(const records::world::PosterAssetBlueprint& asset,
                                                std::uint32_t format_version);

// A package-relative location below `package_folder`: a safe archive path (its error), and
// `outside` when the joined path would still leave the folder.
Result<std::filesystem::path> package_target(const std::filesystem::path& package_folder, std::string_view location,
                                             ErrorKind outside);

// Registers the file or folder tree at `path` for `object_key` below `parent` and answers the id of
// its root entry. Folders list their children in byte order of their names. A file `written` shows
// unchanged keeps the classification recorded when it was written; every other file is classified
// from the disk.
Result<std::string> catalogue_tree(const std::filesystem::path& path, std::string_view object_key,
                                   const std::optional<std::string>& parent, const std::atomic<bool>& cancel,
                                   SessionContentTables& tables, const WrittenFiles* written = nullptr);

// The sources of `content`'s objects, registering each included source's tree once (a source the
// source-root table already holds keeps its tree) and each object's root. An object whose source is
// missing is InvalidInternetWorldContent. What was registered before a failure stays.
Result<std::vector<records::InternetSourceDto>> catalogue_chunk_sources(
    const records::world::WorldPackageManifest& content, const std::filesystem::path& package_folder,
    SessionContentTables& tables, const std::atomic<bool>& cancel, const WrittenFiles* written = nullptr);

}  // namespace vantarel::internet
