/*
 * Moves a source's rows to another source id and rewrites the placements that show it. A re-key
 * takes two calls on one connection: move_rows_to_canonical_source stages the old row if needed
 * and redirects the references, then replace_rekeyed_source_row deletes the old row and inserts
 * the staged one. The second call needs the first one's answer, which tells whether a staged row
 * waits. In between, references can name a source that has no row yet, which is why foreign keys
 * must be deferred.
 */
#include "storage/sync_state/sync_state.hpp"

#include <initializer_list>

#include "storage/boxes/boxes.hpp"
#include "storage/database/database.hpp"
#include "storage/managed/managed.hpp"
#include "storage/managed_sync/managed_sync.hpp"
#include "storage/posters/posters.hpp"
#include "storage/sync_base/sync_base.hpp"
#include "storage/workspace_session/workspace_session.hpp"

namespace vantarel::storage {
namespace {

// An aggregate such as min() over no rows still gives one row, holding NULL. The null test turns
// that into none, just like a missing row.
Result<std::optional<std::string>> first_text(Connection& c, std::string_view text, std::string_view value) {
    Statement statement = VANTAREL_TRY(prepare(c, text));
    statement.bind(1, value);
    if (!VANTAREL_TRY(step(statement)) || statement.column_is_null(0)) return std::optional<std::string>();
    return std::optional<std::string>(statement.column_text(0));
}

}  // namespace

Result<void> move_source_references(Connection& c, std::string_view from, std::string_view to) {
    VANTAREL_TRY(change_boxes_source(c, from, to));
    VANTAREL_TRY(change_source_wall_posters_source(c, from, to));
    return change_managed_entries_source(c, from, to);
}

Result<bool> move_rows_to_canonical_source(Connection& c, std::string_view old_id, std::string_view canonical) {
    // Read before anything changes: the answer decides here whether to stage the old row, and
    // later whether a staged row is inserted.
    const bool canonical_existed = VANTAREL_TRY(source_row_exists(c, canonical));
    if (!canonical_existed) {
        VANTAREL_TRY(stage_source_row(c, old_id));
    }
    VANTAREL_TRY(move_source_references(c, old_id, canonical));
    // The deletion of the old row would drop these references by cascade or clear them; they move along
    // instead.
    VANTAREL_TRY(move_managed_references(c, old_id, canonical));
    VANTAREL_TRY(move_local_world_entries_to_source(c, old_id, canonical));
    return canonical_existed;
}

Result<void> replace_rekeyed_source_row(Connection& c, std::string_view old_id, std::string_view canonical,
                                        bool canonical_existed) {
    VANTAREL_TRY(move_portable_source_binding(c, old_id, canonical));
    // The old row goes before its copy comes: the locator hash is unique.
    VANTAREL_TRY(delete_source_row(c, old_id));
    // With a canonical row already there nothing was staged, so there is no copy to insert and
    // that row stands for both.
    if (canonical_existed) return {};
    return insert_staged_source_row(c, canonical);
}

Result<std::optional<std::string>> carry_source_version(Connection& c, std::string_view old_id,
                                                        std::string_view canonical) {
    // The copy comes before the read, so the payload is that of the version canonical already had,
    // else of the one just copied. A deleted version gives none.
    VANTAREL_TRY(copy_entity_version(c, "source", old_id, canonical));
    return live_entity_payload(c, "source", canonical);
}

Result<std::vector<SourcePlacement>> source_placements(Connection& c, PlacementRows rows, std::string_view source) {
    std::vector<SourcePlacement> out;
    if (rows == PlacementRows::Posters) {
        for (auto& poster : VANTAREL_TRY(list_source_poster_placements(c, source)))
            out.push_back({std::move(poster.poster_id), std::move(poster.box_id)});
        return out;
    }
    // A box is its own placement, so its id fills both fields: box b1 gives {b1, b1}, while poster
    // p1 on that box gives {p1, b1}.
    Statement select =
        VANTAREL_TRY(prepare(c, "SELECT id, id FROM boxes WHERE folder_source_id = ? ORDER BY created_at, id"));
    select.bind(1, source);
    while (VANTAREL_TRY(step(select))) out.push_back({select.column_text(0), select.column_text(1)});
    return out;
}

// Both halves of the union use ?1, so one bind serves them. With box a2 of another kind and an
// automatic poster on box b1, the answer is a2, or b1 when only automatic ones are asked for. In
// the poster half the kind tested is the poster's own, not its box's.
Result<std::optional<std::string>> smallest_source_placement(Connection& c, std::string_view source,
                                                             bool automatic_only) {
    return first_text(c,
                      automatic_only
                          ? "SELECT min(id) FROM (SELECT id FROM boxes WHERE folder_source_id = ?1 AND "
                            "portable_placement_kind = 'automatic' UNION ALL SELECT box_id FROM source_wall_posters "
                            "WHERE folder_source_id = ?1 AND portable_placement_kind = 'automatic')"
                          : "SELECT min(id) FROM (SELECT id FROM boxes WHERE folder_source_id = ?1 UNION ALL SELECT "
                            "box_id FROM source_wall_posters WHERE folder_source_id = ?1)",
                      source);
}

Result<void> rekey_box_to_automatic_placement(Connection& c, std::string_view box_id, std::string_view automatic_id) {
    VANTAREL_TRY(rekey_source_wall_poster_box(c, box_id, automatic_id));
    VANTAREL_TRY(rekey_box(c, box_id, automatic_id, "automatic"));
    // This device's references into the box follow its new id; left behind they would refuse the commit,
    // and the repair would fail at every start.
    return move_workspace_source_refs_to_box(c, box_id, automatic_id);
}

Result<void> move_poster_to_automatic_placement(Connection& c, std::string_view poster_id,
                                                std::string_view automatic_id) {
    return move_source_wall_poster_to_automatic_box(c, poster_id, automatic_id);
}

// The id is the placement's row_id, not its placement_id: for a poster the two differ, and the box
// id would not name the poster's row.
Result<void> set_placement_kind(Connection& c, PlacementRows rows, std::string_view row_id, std::string_view kind) {
    if (rows == PlacementRows::Posters) return set_source_wall_poster_placement_kind(c, row_id, kind);
    return set_box_placement_kind(c, row_id, kind);
}

}  // namespace vantarel::storage
