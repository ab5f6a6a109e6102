/*
 * Opens a package ZIP, applies the size limits and hands its contents to the resource reader for
 * its format version. The checks go from cheap to costly: file size, then entry count and declared
 * sizes, then world.json, and only then the resources. The manifest is parsed here but its world
 * rules are not applied. A second descriptor for the same file travels with the result, so the
 * archive stays reachable after the ZIP handle is gone.
 */
#include <unistd.h>
#include <zip.h>

#include <cerrno>
#include <memory>

#include "package/package_errors.hpp"
#include "package/package_reader.hpp"
#include "package/package_resources.hpp"
#include "package/selected_package_file.hpp"
#include "zip/zip_reader.hpp"

namespace vantarel::package {
namespace {

std::string bytes_limit(std::uint64_t limit) { return std::to_string(limit) + " bytes"; }

Unexpected<CoreError> world_json_too_large() {
    return world_package_too_large_detail("world.json is larger than " + bytes_limit(kMaxWorldJsonBytes));
}

// Entry count and declared sizes, from the central directory only: nothing is inflated before world.json.
Result<void> check_archive_totals(zip_t* archive) {
    // The count is signed and negative on failure, so it must be tested before the cast; a
    // negative value cast to unsigned would look like a huge archive.
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    if (count < 0) return invalid_world_package_detail("the selected file is not a readable ZIP archive");
    if (static_cast<std::uint64_t>(count) > kMaxPackageZipEntries)
        return world_package_too_large_detail("the ZIP contains more than " + std::to_string(kMaxPackageZipEntries) +
                                              " entries");
    std::uint64_t total = 0;
    for (zip_uint64_t i = 0; i < static_cast<zip_uint64_t>(count); ++i) {
        const auto view = zip::read_zip_entry_view(archive, i, zip::ZipNameEncoding::Strict);
        if (!view) return invalid_world_package_detail("ZIP entry " + std::to_string(i) + " is unreadable");
        // Directories add nothing to the byte total, though they have already counted towards the
        // entry limit.
        if (view->is_directory) continue;
        // Subtracting first avoids wrapping. With a total of 10 and a declared size of UINT64_MAX
        // - 5, the test is 10 > 5 and refuses; the plain sum would wrap to 4 and pass the limit
        // below.
        if (total > UINT64_MAX - view->declared_size)
            return world_package_too_large_detail("the expanded ZIP byte total overflows");
        total += view->declared_size;
        if (total > kMaxPackageExpandedBytes)
            return world_package_too_large_detail("the ZIP expands beyond " + bytes_limit(kMaxPackageExpandedBytes));
    }
    return {};
}

Result<records::world::WorldPackageManifest> read_world_json(zip_t* archive) {
    // The raw flag compares the name bytes as stored, and without further flags case and folder
    // both matter: "World.json" or "sub/world.json" does not count as the manifest.
    const zip_int64_t index = zip_name_locate(archive, "world.json", ZIP_FL_ENC_RAW);
    if (index < 0) return invalid_world_package_detail("the required world.json file is missing");
    const auto entry = static_cast<zip_uint64_t>(index);
    const auto view = zip::read_zip_entry_view(archive, entry, zip::ZipNameEncoding::Strict);
    if (!view) return invalid_world_package_detail("the required world.json file is missing");
    if (view->is_directory || view->is_link()) return invalid_world_package_detail("world.json must be a regular file");
    // The declared size is only what the archive claims. It saves reading an entry that admits to
    // being too large, while the bounded read and the check on the actual length cover one that
    // does not.
    if (view->declared_size > kMaxWorldJsonBytes) return world_json_too_large();
    auto bytes = zip::read_zip_entry_bounded(archive, entry, kMaxWorldJsonBytes);
    if (!bytes) return invalid_world_package_detail("world.json could not be read from the ZIP");
    if (bytes->size() > kMaxWorldJsonBytes) return world_json_too_large();
    auto manifest = records::world::WorldPackageManifest::from_json_bytes(*bytes);
    if (!manifest)
        return invalid_world_package_detail("world.json is not valid for the manifest schema: " + manifest.error());
    return std::move(*manifest);
}

}  // namespace

Result<LoadedWorldPackage> read_world_package_source(const std::filesystem::path& path, EntryCopies* copies) {
    // This first size comes from the path, before anything is opened. The file there can change in
    // between, so the limit is applied again to the size that comes with the opened file.
    const std::uint64_t size = VANTAREL_TRY(selected_package_size(path));
    if (size > kMaxPackageZipBytes)
        return world_package_too_large_detail("the ZIP file is larger than " + bytes_limit(kMaxPackageZipBytes));
    SelectedPackageFile selected = VANTAREL_TRY(open_selected_package(path));
    if (selected.size > kMaxPackageZipBytes)
        return world_package_too_large_detail("the ZIP file is larger than " + bytes_limit(kMaxPackageZipBytes));
    // The ZIP library would take an empty file for a new, empty archive.
    if (selected.size == 0) return invalid_world_package_detail("the selected file is not a readable ZIP archive");
    // Opened without the consistency check, so that two entries of one name reach the collision rule.
    auto kept = std::make_shared<const platform::FileHandle>(::dup(selected.file.get()));
    // The duplicate is taken before the ZIP library gets selected.file, so it has its own
    // lifetime. Both descriptors still share one file offset. errno is passed on here, before
    // another call can overwrite it.
    if (!kept->valid()) return Unexpected(selected_package_io_error("open_selected_package", path, errno));
    const zip::ZipArchive archive = zip::open_zip_descriptor(selected.file);
    if (!archive) return invalid_world_package_detail("the selected file is not a readable ZIP archive");
    VANTAREL_TRY(check_archive_totals(archive.get()));
    auto manifest = VANTAREL_TRY(read_world_json(archive.get()));
    // Versions below 5 go through the legacy reader. The copies argument reaches only the version
    // 5 path, so it has no effect on older packages.
    LoadedWorldPackage loaded = VANTAREL_TRY(
        manifest.format_version < 5 ? read_legacy_package_resources(archive.get(), std::move(manifest))
                                    : verify_v5_package_resources(archive.get(), std::move(manifest), copies));
    loaded.archive_file = std::move(kept);
    return loaded;
}

}  // namespace vantarel::package
