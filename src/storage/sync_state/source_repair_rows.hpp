#pragma once
// The rows the portable source repair rewrites: a source re-keyed onto the id every device derives for
// it, and its placements given their portable kinds. Each call runs inside the caller's apply
// transaction (foreign keys deferred, outbox recording suppressed); Database for a failing statement.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "error/result.hpp"
#include "storage/database/database.hpp"
#include "util/sha.hpp"

namespace vantarel::storage {

// Every box, source poster and managed-sync entry of source `from` shows source `to` instead.
Result<void> move_source_references(Connection& c, std::string_view from, std::string_view to);

// First step of a re-key: every row of this device that shows `old_id` (boxes, source posters, managed
// entries, local-world entries, the managed root's references; a reference `canonical` already has
// stays) names `canonical`. When no row `canonical` exists yet, the old row is staged to come back under
// the new id. Answers whether `canonical` existed.
Result<bool> move_rows_to_canonical_source(Connection& c, std::string_view old_id, std::string_view canonical);

// Last step: this device's binding follows (one `canonical` has stays), the old row goes, and the staged
// row comes back as `canonical` when none existed.
Result<void> replace_rekeyed_source_row(Connection& c, std::string_view old_id, std::string_view canonical,
                                        bool canonical_existed);

// The stored version of source `old_id` is copied to `canonical` when it has none; answers the live
// payload `canonical`'s version holds afterwards, if any.
Result<std::optional<std::string>> carry_source_version(Connection& c, std::string_view old_id,
                                                        std::string_view canonical);

// A box or a source poster of a source, with the box id that is its placement.
struct SourcePlacement {
    std::string row_id;
    std::string placement_id;
};
enum class PlacementRows { Boxes, Posters };

// In creation order, then by id.
Result<std::vector<SourcePlacement>> source_placements(Connection& c, PlacementRows rows, std::string_view source);

// The smallest placement id among the source's boxes and poster boxes (of kind 'automatic' only, when
// asked).
Result<std::optional<std::string>> smallest_source_placement(Connection& c, std::string_view source,
                                                             bool automatic_only);

// The box takes the automatic id; its posters and this device's references into it follow.
Result<void> rekey_box_to_automatic_placement(Connection& c, std::string_view box_id, std::string_view automatic_id);

// The source poster hangs from the automatic placement's box.
Result<void> move_poster_to_automatic_placement(Connection& c, std::string_view poster_id,
                                                std::string_view automatic_id);

Result<void> set_placement_kind(Connection& c, PlacementRows rows, std::string_view row_id, std::string_view kind);

}  // namespace vantarel::storage
