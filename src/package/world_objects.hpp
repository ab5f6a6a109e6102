#pragma once
// Objects (boxes on the floor or sources hung flat on a wall), wall posters, the wall faces they cover,
// their presentation, deep links into worlds and the placement of loose objects. Stages of the world
// validation; the indexes they share live in WorldValidationState.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "error/result.hpp"
#include "package/world_validation_state.hpp"
#include "records/package/deep_link.hpp"

namespace vantarel::package {

// "urn:uuid:" (exactly, lower case) and a UUID in any usual written form, or a public HTTPS address.
bool is_stable_world_uri(std::string_view uri);

// Every UUID of the link canonical under "<prefix>.<member>", and a safe public HTTPS canonicalUrl.
Result<void> validate_world_deep_link(const records::package::WorldDeepLinkBlueprint& link, std::string_view prefix);

// Absent, or some non-white-space character, at most `max_characters` scalars, no control character
// (a line feed only where allowed).
Result<void> validate_optional_bounded_text(const std::optional<std::string>& text, std::string_view field,
                                            std::size_t max_characters, bool line_feeds);

// 1 to 8 ordered, contiguous, collinear walls from `segment_key`, each face claimed once.
Result<void> validate_covered_wall_faces(WorldValidationState& state, const std::string& segment_key,
                                         const std::vector<std::string>& covered, records::DoorSide side,
                                         std::string_view prefix);

Result<void> validate_poster_presentation(WorldValidationState& state,
                                          const records::world::PosterPresentationBlueprint& presentation,
                                          std::string_view prefix);

Result<void> validate_world_objects(WorldValidationState& state);
Result<void> validate_wall_media_videos(WorldValidationState& state);
Result<void> validate_loose_object_placement(WorldValidationState& state);
Result<void> validate_wall_posters(WorldValidationState& state);

}  // namespace vantarel::package
