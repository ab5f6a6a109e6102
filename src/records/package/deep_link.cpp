#include "records/package/deep_link.hpp"

namespace vantarel::records::package {

Expected<WorldDeepLinkBlueprint, json::TextError> WorldDeepLinkBlueprint::from_json_text(std::string_view text) {
    return json::read_text<WorldDeepLinkBlueprint>(text);
}

std::string WorldDeepLinkBlueprint::serialize() const { return json::to_compact(*this); }

}  // namespace vantarel::records::package

namespace vantarel::records::package {

VANTAREL_JSON_CODEC(WorldDeepLinkBlueprint);

}  // namespace vantarel::records::package
