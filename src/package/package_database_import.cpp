/*
 * Gathers what the storage layer needs to write a loaded package to the database and then hands
 * over to it. Included sources are mapped to the paths of their extracted copies, and those paths
 * are checked against the managed root. A bad wall media extension ends the import here, while the
 * outcomes for ceiling style, floor material and content travel on inside the inputs, errors
 * included.
 */
#include "package/package_database_import.hpp"

#include <utility>

#include "managed_fs/managed_paths.hpp"
#include "package/extension_pairs.hpp"
#include "package/package_paths.hpp"
#include "storage/package_import/world_package_database.hpp"

namespace vantarel::package {

namespace fs = std::filesystem;

Result<std::map<std::string, fs::path>> map_included_source_content(const records::world::WorldBlueprint& world,
                                                                    const std::optional<fs::path>& imported_folder) {
    std::map<std::string, fs::path> content;
    // Looked up first so that a world without included sources succeeds with an empty map even
    // when no folder was given.
    bool any_included = false;
    for (const auto& source : world.sources)
        any_included = any_included || source.availability == records::world::SourceAvailability::Included;
    if (!any_included) return content;
    if (!imported_folder) return fail(ErrorKind::ManagedRootRequired);
    for (const auto& source : world.sources) {
        if (source.availability != records::world::SourceAvailability::Included) continue;
        const fs::path location = VANTAREL_TRY(normalize_archive_path(source.uri ? *source.uri : source.archive_path));
        auto part = location.begin();
        // The leading "content" is checked and then dropped, as the folder stands in its place:
        // with folder /w, "content/a/b.txt" becomes /w/a/b.txt.
        if (part == location.end() || *part != "content") return fail(ErrorKind::InvalidWorldPackage);
        fs::path copy = *imported_folder;
        for (++part; part != location.end(); ++part) copy /= *part;
        content.insert_or_assign(source.key, std::move(copy));
    }
    return content;
}

namespace {

// Each copy with the managed-path gate's answer on it, read before the import's transaction begins.
Result<std::map<std::string, storage::IncludedCopy>> check_included_copies(
    Result<std::map<std::string, fs::path>> content, const std::optional<fs::path>& managed_root) {
    if (!content) return Unexpected(std::move(content).error());
    std::map<std::string, storage::IncludedCopy> copies;
    for (auto& [key, path] : *content) {
        // The path is checked before the next line moves it away. A refusal is stored with its
        // copy instead of ending the loop, so the other copies still get their answers. Without a
        // managed root no check is made and the stored result is success.
        Result<void> inside = managed_root ? managed_fs::check_managed_path(*managed_root, path) : Result<void>();
        copies.insert_or_assign(key, storage::IncludedCopy{std::move(path), std::move(inside)});
    }
    return copies;
}

}  // namespace

Result<std::string> import_world_package_database(storage::DatabasePool& pool, const LoadedWorldPackage& package,
                                                  const DatabaseImportPlace& place, std::string_view correlation_id) {
    const auto& manifest = package.manifest;
    storage::PackageImportInputs inputs;
    inputs.videos = VANTAREL_TRY(validate_wall_media_extension(manifest));
    inputs.ceiling_style = validate_ceiling_style_extension(manifest);
    inputs.floor_material = validate_floor_material_extension(manifest);
    // A failed mapping passes through check_included_copies as its error, so it too reaches
    // storage within the inputs.
    inputs.content =
        check_included_copies(map_included_source_content(manifest.world, place.imported_folder), place.managed_root);
    inputs.managed_root = place.managed_root;
    inputs.portable_workspace_id = place.portable_workspace_id;
    return storage::import_world_package_database(pool, manifest, package.poster_asset_bytes, std::move(inputs),
                                                  correlation_id);
}

}  // namespace vantarel::package
