/*
 * Reads and writes the package document by handing each call to a helper of the package namespace,
 * one each for parsing, indented text and canonical bytes; the member declarations in the header
 * decide names and order.
 */
#include "records/world/manifest.hpp"

#include "records/package/document.hpp"

namespace vantarel::records::world {

Expected<WorldPackageManifest, std::string> WorldPackageManifest::from_json_bytes(std::string_view bytes) {
    return package::read_package_json<WorldPackageManifest>(bytes);
}

std::string WorldPackageManifest::to_pretty_json() const { return package::package_indented_json(*this); }

Expected<std::string, std::string> WorldPackageManifest::canonical_bytes() const {
    return package::package_canonical_json(*this);
}

}  // namespace vantarel::records::world

namespace vantarel::records::world {

VANTAREL_JSON_CODEC(WorldPackageManifest);

}  // namespace vantarel::records::world
