#pragma once
// Which kinds of world content an export kept out of the package. Every flag is always written, false
// included.

#include "json/codec.hpp"

namespace vantarel::records::package {

struct PackageOmissions {
    bool world_password_excluded = false;
    bool door_lock_answers_excluded = false;
    bool native_program_targets_excluded = false;
    bool cross_world_portals_require_relink = false;

    friend bool operator==(const PackageOmissions&, const PackageOmissions&) = default;
};

VANTAREL_JSON_RECORD(PackageOmissions, field("worldPasswordExcluded", &Self::world_password_excluded),
                     field("doorLockAnswersExcluded", &Self::door_lock_answers_excluded),
                     field("nativeProgramTargetsExcluded", &Self::native_program_targets_excluded),
                     field("crossWorldPortalsRequireRelink", &Self::cross_world_portals_require_relink));

}  // namespace vantarel::records::package
