#include <array>
#include <memory>

#include "package/package_resources.hpp"
#include "rules/image_header.hpp"
#include "util/hex.hpp"
#include "util/sha.hpp"
#include "zip/zip_reader.hpp"

namespace vantarel::package {

Result<std::string> hash_archive_entry(zip_t* archive, zip_uint64_t index, std::uint64_t size, EntryCopy* copy) {
    util::Sha256Hasher hasher;
    // One byte past the size, so that an entry longer than it declares is caught; the end must be read, as
    // the checksum is compared there.
    VANTAREL_TRY(zip::read_zip_entry_chunks(
        archive, index, size + 1,
        [&](std::string_view chunk) -> Result<void> {
            if (chunk.size() > size) return fail(ErrorKind::CorruptData);  // longer than it declares
            size -= chunk.size();
            hasher.update(chunk);
            if (copy) VANTAREL_TRY(copy->write(chunk));
            return {};
        },
        [](CoreError) { return CoreError(ErrorKind::CorruptData); }));
    if (size != 0) return fail(ErrorKind::CorruptData);  // shorter than it declares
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
