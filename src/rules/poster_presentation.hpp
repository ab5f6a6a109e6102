#pragma once
// The presentation and wall faces a poster or wall-mounted source from a package is stored and shown
// with: the package's optional members made concrete the same way wherever a package is read.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "records/world/poster.hpp"

namespace vantarel::rules {

// The package's presentation with body, badge and image text trimmed (a present text stays present),
// or the default presentation when the package gives none.
records::world::PosterPresentationBlueprint clone_blueprint_record(
    const std::optional<records::world::PosterPresentationBlueprint>& presentation);

// The covered segment keys in their order when the list is present (an empty list covers nothing),
// else the one segment the item hangs on. Views into the arguments.
std::vector<std::string_view> collect_text_slices(std::string_view segment_key,
                                                  const std::optional<std::vector<std::string>>& covered);

}  // namespace vantarel::rules
