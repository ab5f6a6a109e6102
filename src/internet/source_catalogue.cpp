/*
 * Turns the objects of a world manifest into browsable entries in the session's tables. For each
 * object the source is looked up, its location is resolved below the package folder, and the tree
 * there is walked recursively, one entry per file or folder. Source roots are remembered by source
 * key, so objects that share a source share one tree, and later calls with the same tables reuse
 * it. The walk adds to the tables as it goes and does not roll back on failure or cancellation.
 */
#include "internet/source_catalogue.hpp"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "internet/media_types.hpp"
#include "package/package_paths.hpp"
#include "util/unicode.hpp"
#include "util/uuid.hpp"

namespace vantarel::internet {
namespace fs = std::filesystem;
using namespace records::world;

namespace {

constexpr std::string_view kFolderMediaType = "application/octet-stream";

// The names in a folder, in byte order; none for a folder that cannot be listed.
std::optional<std::vector<std::string>> sorted_names(const fs::path& folder) {
    DIR* listing = ::opendir(folder.c_str());
    if (listing == nullptr) return std::nullopt;
    std::vector<std::string> names;
    // readdir returns null both at the end and on an error, and only errno tells them apart, so it
    // has to be cleared first.
    errno = 0;
    while (const dirent* item = ::readdir(listing)) {
        const std::string_view name = item->d_name;
        if (name != "." && name != "..") names.emplace_back(name);
    }
    // errno is read before closedir, which may overwrite it.
    const bool failed = errno != 0;
    ::closedir(listing);
    if (failed) return std::nullopt;
    // readdir promises no order. Sorting by bytes gives a stable one, in which "Z.txt" comes
    // before "a.txt".
    std::sort(names.begin(), names.end());
    return names;
}

// Compares whole path components, so "/s/package2/a" is not inside "/s/package", as a plain text
// prefix test would claim. The folder itself does not count as inside. The folder must not end in
// a separator, because its empty last component would match no target.
bool inside(const fs::path& folder, const fs::path& target) {
    auto f = folder.begin();
    auto t = target.begin();
    for (; f != folder.end(); ++f, ++t)
        if (t == target.end() || *f != *t) return false;
    return t != target.end();
}

}  // namespace

// Version 3 reads archivePath and version 4 reads uri; the other field is ignored even when it is
// set. An empty archivePath counts as missing, whereas a uri only has to be present.
Result<std::string> source_location_error(const SourceBlueprint& source, std::uint32_t format_version) {
    if (format_version < 4) {
        if (source.archive_path.empty())
            return Unexpected(CoreError::invalid_world_package("a legacy source requires archivePath"));
        return source.archive_path;
    }
    if (!source.uri)
        return Unexpected(CoreError::invalid_world_package("an included formatVersion 4 or newer source requires uri"));
    return *source.uri;
}

Result<std::string> poster_asset_location_error(const PosterAssetBlueprint& asset, std::uint32_t format_version) {
    if (format_version < 4) {
        if (asset.archive_path.empty())
            return Unexpected(CoreError::invalid_world_package("a legacy poster asset requires archivePath"));
        return asset.archive_path;
    }
    if (!asset.uri)
        return Unexpected(CoreError::invalid_world_package("a formatVersion 4 or newer poster asset requires uri"));
    return *asset.uri;
}

// Works on the path text alone, so the target need not exist. The location's own errors come from
// the normalisation; the caller chooses only the error for a path that ends up outside.
Result<fs::path> package_target(const fs::path& package_folder, std::string_view location, ErrorKind outside) {
    const fs::path relative = VANTAREL_TRY(package::normalize_archive_path(location));
    fs::path target = (package_folder / relative).lexically_normal();
    if (!inside(package_folder.lexically_normal(), target)) return fail(outside);
    return target;
}

// Depth-first walk that calls itself for each child, passing this entry's id as the parent. The
// cancel flag is read once per entry, so a cancelled load stops at the next file or folder.
Result<std::string> catalogue_tree(const fs::path& path, std::string_view object_key,
                                   const std::optional<std::string>& parent, const std::atomic<bool>& cancel,
                                   SessionContentTables& tables, const WrittenFiles* written) {
    if (cancel.load()) return fail(ErrorKind::InternetWorldLoadCancelled);
    struct stat st {};
    // lstat reports a link as a link, which lets the next check refuse it; stat would describe the
    // link's target instead.
    if (::lstat(path.c_str(), &st) != 0) return fail(ErrorKind::InvalidWorldPackage);
    if (S_ISLNK(st.st_mode)) return fail(ErrorKind::UnsafeWorldPackage);
    if (!S_ISDIR(st.st_mode) && !S_ISREG(st.st_mode)) return fail(ErrorKind::UnsafeWorldPackage);
    const std::string name = path.filename().string();
    if (name.empty() || !util::is_valid_utf8(name)) return fail(ErrorKind::UnsafeWorldPackage);

    InternetSessionEntry entry;
    entry.id = util::Uuid::new_v7().to_string();
    entry.object_id = std::string(object_key);
    entry.name = name;
    entry.parent_id = parent;
    // The id is needed as map key, as parent of the children and as result, after entry has been
    // moved into the table.
    const std::string id = entry.id;
    if (S_ISDIR(st.st_mode)) {
        entry.mime_type = kFolderMediaType;
        tables.entries.emplace(id, std::move(entry));
        const auto names = sorted_names(path);
        if (!names) return fail(ErrorKind::InvalidWorldPackage);
        std::vector<std::string> children;
        children.reserve(names->size());
        for (const std::string& child : *names)
            children.push_back(VANTAREL_TRY(catalogue_tree(path / child, object_key, id, cancel, tables, written)));
        // The child list is stored only once every child succeeded, so a folder whose walk failed
        // has an entry but no list. An empty folder gets an empty list.
        tables.children[id] = std::move(children);
        return id;
    }
    const auto size = static_cast<std::uint64_t>(st.st_size);
    // The status passed on comes from the lstat above, as unchanged() expects. Without a record,
    // or after any change to the file, the type is determined from the path and size instead.
    const auto known = written ? written->unchanged(path, st) : std::nullopt;
    const DetectedMediaType detected = known ? *known : VANTAREL_TRY(media_type_for_extension(path, size));
    entry.mime_type = std::string(detected.media_type);
    entry.content_kind = detected.kind;
    entry.local_file = path;
    entry.size_bytes = size;
    entry.is_file = true;
    tables.entries.emplace(id, std::move(entry));
    return id;
}

Result<std::vector<records::InternetSourceDto>> catalogue_chunk_sources(const WorldPackageManifest& content,
                                                                        const fs::path& package_folder,
                                                                        SessionContentTables& tables,
                                                                        const std::atomic<bool>& cancel,
                                                                        const WrittenFiles* written) {
    const WorldBlueprint& world = content.world;
    std::vector<records::InternetSourceDto> sources;
    for (const SourceObjectBlueprint& object : world.objects) {
        const auto source = std::find_if(world.sources.begin(), world.sources.end(),
                                         [&](const SourceBlueprint& s) { return s.key == object.source_key; });
        if (source == world.sources.end()) return fail(ErrorKind::InvalidInternetWorldContent);
        // A placeholder source has no content to walk, so its object gets neither a root nor an
        // item in the result.
        if (source->availability == SourceAvailability::Placeholder) continue;
        std::string root;
        // When objects A and B use the same source, A's pass builds the tree and B takes over the
        // same root id. The entries therefore carry A's key as object_id.
        if (const auto known = tables.source_roots.find(source->key); known != tables.source_roots.end()) {
            root = known->second;
        } else {
            const std::string location = VANTAREL_TRY(source_location_error(*source, content.format_version));
            const fs::path path = VANTAREL_TRY(package_target(package_folder, location, ErrorKind::UnsafeWorldPackage));
            root = VANTAREL_TRY(catalogue_tree(path, object.key, std::nullopt, cancel, tables, written));
            // Stored only after the whole tree was registered, so a failed walk is not mistaken
            // for a finished one on the next call.
            tables.source_roots[source->key] = root;
        }
        tables.object_roots[object.key] = root;
        sources.push_back({object.key, root, source->kind});
    }
    return sources;
}

}  // namespace vantarel::internet
