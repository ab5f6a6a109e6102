#pragma once
// The fixed texts mixed into the identifiers that every device of a workspace derives on its own. They
// are frozen: identifiers already stored in workspaces and databases depend on every byte, so they are
// never reworded, and each keeps the length it has.

#include <string_view>

namespace vantarel::rules {

// The portable source id and relative path key of a workspace-relative source (28 bytes).
inline constexpr std::string_view kPortableSourceLabel = "vantarel.portable-source.v1:";
// The automatic placement id of a portable source (31 bytes).
inline constexpr std::string_view kAutomaticPlacementLabel = "vantarel.automatic-placement.v1";
// The operation id of the placement intent a start-up repair gives a box without a version (30 bytes).
inline constexpr std::string_view kStartupBoxIntentLabel = "vantarel.startup-box-intent.v1";

// A device's presence as other devices name it towards the interface (22 bytes).
inline constexpr std::string_view kDeviceReferenceLabel = "vantarel.device-ref.v1";
// One device's session snapshot of one world as other devices name it (23 bytes).
inline constexpr std::string_view kSessionReferenceLabel = "vantarel.session-ref.v1";

static_assert(kPortableSourceLabel.size() == 28);
static_assert(kDeviceReferenceLabel.size() == 22);
static_assert(kSessionReferenceLabel.size() == 23);
static_assert(kAutomaticPlacementLabel.size() == 31);
static_assert(kStartupBoxIntentLabel.size() == 30);

}  // namespace vantarel::rules
