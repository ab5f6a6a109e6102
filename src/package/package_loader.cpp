/*
 * Routes a chosen package by its first bytes and reads the standalone kind itself, while an
 * archive goes on to read_world_package_source. A standalone document is read within the size
 * limit, parsed, and then split by format version: up to 4 it is validated and upgraded in place,
 * above that its integrity record is verified before the rest. In both branches a document that
 * needs other files is refused, since none can come with it. The result is filled in only after
 * the last check.
 */
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>

#include "package/conformance_levels.hpp"
#include "package/legacy_upgrade.hpp"
#include "package/package_errors.hpp"
#include "package/package_integrity.hpp"
#include "package/package_reader.hpp"
#include "package/selected_package_file.hpp"
#include "package/world_validation.hpp"

namespace vantarel::package {
namespace {

using records::world::SourceAvailability;
using records::world::WorldPackageManifest;

bool is_probe_white_space(char c) { return c == 0x09 || c == 0x0A || c == 0x0C || c == 0x0D || c == 0x20; }

// At most cap + 1 bytes, so a file that grew since its size was taken is caught without holding more.
Result<std::string> read_standalone_bytes(const std::filesystem::path& path, int fd, std::uint64_t expected) {
    std::string bytes;
    // The stated size is only a hint for the first allocation and is capped; the loop below relies
    // on what read returns.
    bytes.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(expected, kMaxWorldJsonBytes)));
    std::array<char, 65536> buffer{};
    while (bytes.size() <= kMaxWorldJsonBytes) {
        // The loop condition keeps the request at one byte or more, so a result of 0 means the end
        // of the file. With exactly kMaxWorldJsonBytes held, one more byte is asked for, which
        // tells a full document from one that is too long.
        const ssize_t n =
            ::read(fd, buffer.data(), std::min<std::size_t>(buffer.size(), kMaxWorldJsonBytes + 1 - bytes.size()));
        if (n < 0) {
            if (errno == EINTR) continue;
            return Unexpected(selected_package_io_error("read_standalone_manifest", path, errno));
        }
        if (n == 0) break;
        bytes.append(buffer.data(), static_cast<std::size_t>(n));
    }
    return bytes;
}

Unexpected<CoreError> standalone_too_large() {
    return world_package_too_large_detail("standalone world.json is larger than " + std::to_string(kMaxWorldJsonBytes) +
                                          " bytes");
}

bool has_poster_assets(const WorldPackageManifest& m) {
    return m.world.poster_assets && !m.world.poster_assets->empty();
}

Result<LoadedWorldPackage> load_standalone_document(const std::filesystem::path& path) {
    SelectedPackageFile selected = VANTAREL_TRY(open_selected_package(path));
    if (selected.size > kMaxWorldJsonBytes) return standalone_too_large();
    const std::string bytes = VANTAREL_TRY(read_standalone_bytes(path, selected.file.get(), selected.size));
    if (bytes.size() > kMaxWorldJsonBytes) return standalone_too_large();
    auto parsed = WorldPackageManifest::from_json_bytes(bytes);
    if (!parsed)
        return invalid_world_package_detail("standalone world.json is not valid for the manifest schema: " +
                                            parsed.error());
    WorldPackageManifest manifest = std::move(*parsed);
    const auto& sources = manifest.world.sources;
    if (manifest.format_version <= 4) {
        VANTAREL_TRY(validate_world_blueprint(manifest));
        // all_of is true for an empty list, so a world without sources passes.
        const bool placeholders_only = std::all_of(sources.begin(), sources.end(), [](const auto& s) {
            return s.availability == SourceAvailability::Placeholder;
        });
        if (!placeholders_only || has_poster_assets(manifest))
            return invalid_world_package_detail(
                "standalone world.json references assets or content; use a .vantarel "
                "ZIP containing those declared resources");
        // The upgrade comes last, so the checks above judge the document in the form in which it
        // was written.
        VANTAREL_TRY(upgrade_legacy_world_package(manifest));
    } else {
        const auto declared_files = VANTAREL_TRY(verify_world_package_integrity(manifest));
        VANTAREL_TRY(validate_world_identity_v5(manifest));
        const bool included = std::any_of(sources.begin(), sources.end(),
                                          [](const auto& s) { return s.availability == SourceAvailability::Included; });
        const bool external_chunks =
            manifest.world.spatial_chunks &&
            std::any_of(manifest.world.spatial_chunks->begin(), manifest.world.spatial_chunks->end(),
                        [](const auto& c) { return c.uri.has_value(); });
        // A non-empty integrity list is refused even if no source, chunk or poster asks for its
        // files, because a lone document has nothing to match the entries against.
        if (included || external_chunks || has_poster_assets(manifest) || !declared_files.empty())
            return invalid_world_package_detail(
                "standalone world.json references chunks, assets, or content; use a "
                ".vantarel ZIP containing those declared resources");
        VANTAREL_TRY(validate_world_blueprint(manifest));
    }
    LoadedWorldPackage loaded;
    loaded.manifest = std::move(manifest);
    loaded.standalone = true;
    return loaded;
}

}  // namespace

Result<bool> open_selected_package_file(const std::filesystem::path& path) {
    SelectedPackageFile selected = VANTAREL_TRY(open_selected_package(path));
    std::array<char, 64> prefix{};
    ssize_t n = 0;
    do {
        n = ::read(selected.file.get(), prefix.data(), prefix.size());
    } while (n < 0 && errno == EINTR);
    if (n < 0) return Unexpected(selected_package_io_error("read_package_prefix", path, errno));
    const auto end = prefix.begin() + n;
    // An empty file, or one whose probed bytes are all white space, leaves first at end and
    // answers false, so it is treated as an archive.
    const auto first = std::find_if_not(prefix.begin(), end, is_probe_white_space);
    return first != end && *first == '{';
}

Result<LoadedWorldPackage> load_and_validate_world_package(const std::filesystem::path& path) {
    // Called for its failure alone; the size is not used. The standalone reader opens the path
    // again, so it starts at byte 0 and not behind the probed prefix.
    VANTAREL_TRY(selected_package_size(path));
    const bool standalone = VANTAREL_TRY(open_selected_package_file(path));
    if (!standalone) return read_world_package_source(path);
    return load_standalone_document(path);
}

}  // namespace vantarel::package
