/*
 * Holds the deep link's JSON readers and writers, and the entry point that reads one straight from
 * its stored text.
 */
#include "records/package/deep_link.hpp"

namespace vantarel::records::package {

Expected<WorldDeepLinkBlueprint, json::TextError> WorldDeepLinkBlueprint::from_json_text(std::string_view text) {
    return json::read_text<WorldDeepLinkBlueprint>(text);
}

}  // namespace vantarel::records::package

namespace vantarel::records::package {

VANTAREL_JSON_CODEC(WorldDeepLinkBlueprint);

}  // namespace vantarel::records::package
