#pragma once
// The resource passes of a ZIP package, run once world.json has been read: every entry of the archive
// admitted or refused, the poster assets read and checked as images, the content measured (legacy) or
// streamed through SHA-256 against its integrity entry (version 5).

#include <zip.h>

#include <cstdint>
#include <string>

#include "error/result.hpp"
#include "package/loaded_package.hpp"
#include "package/package_reader.hpp"
#include "records/world/manifest.hpp"

namespace vantarel::package {

// Format versions 1 to 4: no integrity record; the world, its declarations and the entry table decide.
Result<LoadedWorldPackage> read_legacy_package_resources(zip_t* archive, records::world::WorldPackageManifest manifest);

// Format version 5: the archive holds exactly the integrity-bound files, each of its size and digest.
// `copies`, when given, receives every file the pass reads.
Result<LoadedWorldPackage> verify_v5_package_resources(zip_t* archive, records::world::WorldPackageManifest manifest,
                                                       EntryCopies* copies);

// The lower-case SHA-256 of exactly `size` bytes of the entry, read in 64 KiB blocks; the entry must then
// end, and its stored checksum must hold. Any shortfall or read error is CorruptData. Each block also
// goes to `copy` when one is given; its failure is answered unchanged.
Result<std::string> hash_archive_entry(zip_t* archive, zip_uint64_t index, std::uint64_t size,
                                       EntryCopy* copy = nullptr);

// The companion files a package may carry and no reader looks into.
bool is_companion_file(std::string_view name);

enum class PosterImageCheck { Matches, NotAnImage, Disagrees };
// Whether the bytes are a bounded PNG, JPEG or WebP image of the declared type and dimensions.
PosterImageCheck check_poster_image(const std::string& bytes, const records::world::PosterAssetBlueprint& asset);

}  // namespace vantarel::package
