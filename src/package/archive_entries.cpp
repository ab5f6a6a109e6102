#include <array>
#include <memory>

#include "package/package_resources.hpp"
#include "rules/image_header.hpp"
#include "storage/zip/zip_entry_view.hpp"
#include "util/hex.hpp"
#include "util/sha.hpp"

namespace vantarel::package {

Result<std::string> hash_archive_entry(zip_t* archive, zip_uint64_t index, std::uint64_t size, EntryCopy* copy) {
    storage::ZipFile file(zip_fopen_index(archive, index, 0));
    if (!file) return fail(ErrorKind::CorruptData);
    util::Sha256Hasher hasher;
    std::vector<char> buffer(65536);
    std::uint64_t remaining = size;
    while (remaining > 0) {
        const std::uint64_t want = std::min<std::uint64_t>(buffer.size(), remaining);
        const zip_int64_t n = zip_fread(file.get(), buffer.data(), want);
        if (n <= 0) return fail(ErrorKind::CorruptData);
        const std::string_view block(buffer.data(), static_cast<std::size_t>(n));
        hasher.update(block);
        if (copy) VANTAREL_TRY(copy->write(block));
        remaining -= static_cast<std::uint64_t>(n);
    }
    // The checksum is compared when the entry's end is reached, so the end must be read.
    char extra = 0;
    if (zip_fread(file.get(), &extra, 1) != 0) return fail(ErrorKind::CorruptData);
    const auto digest = hasher.finish();
    return util::hex_lower(util::ByteView(digest.data(), digest.size()));
}

bool is_companion_file(std::string_view name) {
    return name == "world.schema.json" || name == "AI_WORLD_BUILD_GUIDE.md" || name == "validate_world_package.py";
}

PosterImageCheck check_poster_image(const std::string& bytes, const records::world::PosterAssetBlueprint& asset) {
    auto image = rules::sniff_image_header(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
    if (!image) return PosterImageCheck::NotAnImage;
    if (image->mime_type != asset.mime_type || image->width != asset.width_pixels ||
        image->height != asset.height_pixels)
        return PosterImageCheck::Disagrees;
    return PosterImageCheck::Matches;
}

}  // namespace vantarel::package
