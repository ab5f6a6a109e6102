// The check of a fetched chunk document against the chunk its package document announces. The input is
// the announced chunk (a spatial chunk entry of world.json), a NUL byte, and the chunk document, both
// read as the package reader reads them, for a world of 30 x 20 cells. A document that reads writes
// back to canonical bytes that read again to the same document; the check refuses only with
// invalid-internet-world-content, and answers the same for the document read again.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.hpp"
#include "internet/chunk_documents.hpp"
#include "records/package/document.hpp"
#include "records/world/chunk.hpp"
#include "records/world/manifest.hpp"

using namespace vantarel;
using namespace records::world;

namespace {

const WorldPackageManifest& manifest() {
    static const WorldPackageManifest m = [] {
        WorldPackageManifest made;
        made.format_version = 5;
        made.world.id = "world-1";
        made.world.room_id = "room-1";
        made.world.grid_width = 30;
        made.world.grid_depth = 20;
        return made;
    }();
    return m;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::size_t split = text.find('\0');
    if (split == std::string_view::npos) return 0;
    auto chunk = records::package::read_package_json<SpatialChunkBlueprint>(text.substr(0, split));
    auto document = WorldChunkDocument::from_json_bytes(text.substr(split + 1));
    if (!document) return 0;

    auto canonical = records::package::package_canonical_json(*document);
    fuzz::check(canonical.has_value(), "a chunk document that reads has no canonical form",
                canonical ? std::string_view{} : std::string_view(canonical.error()));
    auto reread = WorldChunkDocument::from_json_bytes(*canonical);
    fuzz::check(reread.has_value(), "a chunk document's canonical form is refused", *canonical);
    fuzz::check(*reread == *document, "a chunk document's canonical form reads differently", *canonical);
    if (!chunk) return 0;

    auto checked = internet::validate_world_chunk_document(manifest(), *chunk, *document);
    if (!checked)
        fuzz::check(checked.error().kind() == ErrorKind::InvalidInternetWorldContent, "an undocumented refusal",
                    checked.error().name());
    auto checked_again = internet::validate_world_chunk_document(manifest(), *chunk, *reread);
    fuzz::check(checked.has_value() == checked_again.has_value(), "the canonical form is checked differently");
    return 0;
}
