#include "records/world/chunk.hpp"

#include "records/package/document.hpp"

namespace vantarel::records::world {

Expected<WorldChunkDocument, std::string> WorldChunkDocument::from_json_bytes(std::string_view bytes) {
    return package::read_package_json<WorldChunkDocument>(bytes);
}

std::string WorldChunkDocument::canonical_bytes() const {
    return package::package_canonical_json(*this).value();
}

}  // namespace vantarel::records::world
