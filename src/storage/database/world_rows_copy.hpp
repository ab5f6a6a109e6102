#pragma once
// A copy of one world's rows under a new world id from which every copied row's id is derived: within the
// main schema (a copy of a world), into the attached backup schema (a snapshot) or back out of it (a
// restore). Each table's store writes its one copy statement; the copy says where it reads and writes.
// In every copy statement ?1 is the new world id, ?2 the copied world's id and ?3 the copy's time, and
// these marks stand for what the copy decides:
//   {S}, {T}                 the schema read from and the schema written to
//   {JOIN}                   how a row hanging on a wall is joined with its wall (see `posters_first`)
//   {SOURCE(x)}              the source id that the copy of row `x` (a box or mounted source) names

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "error/result.hpp"
#include "storage/database/database.hpp"

// The id a copied row takes, as SQL over its old id `x` with the new world id as ?1 and the copied world's
// id as ?2: `<new world id>:` and the old id without the copied world's own prefix. A copy of a copy thus
// keeps one prefix, not one more per copy: the ids stay within what synchronisation can carry (a copy of
// a copy of the starter world would pass its 128 bytes), and stay distinct, since the new world id is.
#define VANTAREL_COPIED_ROW_ID(x)                                                                                      \
    "(?1 || ':' || (CASE WHEN substr(" x ", 1, length(?2) + 1) = ?2 || ':' THEN substr(" x ", length(?2) + 2) ELSE " x \
    " END))"

// The id a copied segment takes, as SQL over the segment row named `s` (?1 and ?2 as above): an
// outer-wall face becomes the new world's face of the same side and cell index, any other segment takes
// the copied row's id. Statements that copy rows hanging on segments name them by it.
#define VANTAREL_COPIED_SEGMENT_ID(s)                                                \
    "(CASE WHEN " s ".boundary_side IS NOT NULL THEN ?1 || ':boundary:' || " s       \
    ".boundary_side || ':' || "                                                      \
    "(CASE WHEN " s ".boundary_side IN ('north', 'south') THEN " s ".grid_x ELSE " s \
    ".grid_z END) "                                                                  \
    "ELSE " VANTAREL_COPIED_ROW_ID(s ".id") " END)"

namespace vantarel::storage {

struct WorldRowsCopy {
    std::string to_world;
    std::string from_world;
    std::int64_t now = 0;
    std::string_view from_schema = "main";
    std::string_view to_schema = "main";
    // The backups read posters and their faces before the walls they hang on (CROSS JOIN fixes that
    // order): a world has far fewer of them than walls. A copy within the main schema leaves the order to
    // the planner. Either way each copy inserts its rows in the order it always has.
    bool posters_first = false;
    // The copy keeps the world's password (a snapshot); otherwise it opens without one.
    bool keep_password = false;
    // A restore: a portal into a world the main schema no longer has is cleared. A portal into the copied
    // world leads into the copy in every case.
    bool clear_unknown_portals = false;
    // A table of (source_id, target_source_id) pairs: a copied box or mounted source whose source it names
    // shows the target source instead.
    std::optional<std::string_view> source_map;
};

// The statement text with the marks spelled for this copy.
std::string world_copy_text(std::string_view text, const WorldRowsCopy& copy);

// Runs a copy statement with the two world ids bound, and the time when the statement takes it.
Result<void> run_world_rows_copy(Connection& c, std::string_view text, const WorldRowsCopy& copy, bool stamped = true);

// Each table's copy of a world's rows.
using CopyWorldRows = Result<void> (*)(Connection& c, const WorldRowsCopy& copy);

// Where a removal finds one world's rows: the main schema, or an attached backup, where posters are
// found from their own table before the walls they hang on (`posters_first`, as the backups copy them).
struct WorldRowsIn {
    std::string_view schema = "main";
    bool posters_first = false;
};

}  // namespace vantarel::storage
