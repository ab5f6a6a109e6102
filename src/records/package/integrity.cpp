/*
 * Turns a list of file entries into a JSON tree and holds the readers and writers of the integrity
 * records.
 */
#include "records/package/integrity.hpp"

#include "records/package/document.hpp"

namespace vantarel::records::package {

Expected<json::Tree, std::string> integrity_files_to_json_value(std::span<const IntegrityFileBlueprint> files) {
    // An empty span gives an empty array.
    return package_json_tree(std::vector<IntegrityFileBlueprint>(files.begin(), files.end()));
}

}  // namespace vantarel::records::package

namespace vantarel::records::package {

VANTAREL_JSON_CODEC(IntegrityFileBlueprint);
VANTAREL_JSON_CODEC(PublisherSignatureBlueprint);
VANTAREL_JSON_CODEC(SnapshotIntegrityBlueprint);

}  // namespace vantarel::records::package
