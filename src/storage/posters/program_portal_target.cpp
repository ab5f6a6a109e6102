/*
 * Resolves a poster id to the program it opens and the room it hangs in. The query runs inside the
 * database's run call and hands back plain columns; the checks and the decoding of the locator
 * follow once that call has returned. The order of the checks decides which error a caller sees:
 * no row, then wrong kind, then missing target.
 */
#include "storage/posters/posters.hpp"

#include <optional>
#include <vector>

#include "storage/boxes/boxes.hpp"
#include "storage/database/database.hpp"
#include "storage/database/row_decoding.hpp"

namespace vantarel::storage {
namespace {

struct StoredProgramPoster {
    std::string kind;
    std::optional<std::string> target_platform;
    std::optional<std::vector<std::uint8_t>> target_native;
    std::string room_id;
};

// The join on ordinal 0 picks a single face, so a poster spread over several segments still gives
// one row, with the room of its first face. A poster without that face, or whose face has no
// segment, gives no row and reads as absent.
Result<std::optional<StoredProgramPoster>> read_poster(Connection& c, std::string_view poster_id) {
    auto row = VANTAREL_TRY(prepare(c,
                                    "SELECT p.kind, p.target_platform, p.target_native, s.room_id "
                                    "FROM wall_posters p "
                                    "JOIN wall_poster_faces f ON f.poster_owner = 'normal' AND f.poster_id = p.id "
                                    "AND f.ordinal = 0 "
                                    "JOIN plan_segments s ON s.id = f.segment_id "
                                    "WHERE p.id = ?"));
    row.bind(1, poster_id);
    if (!VANTAREL_TRY(step(row))) return std::optional<StoredProgramPoster>{};
    const RowColumns cols(row);
    StoredProgramPoster poster;
    poster.kind = VANTAREL_TRY(cols.text("kind"));
    poster.target_platform = VANTAREL_TRY(cols.optional_text("target_platform"));
    // Read by position: target_native has to stay the third column of the SELECT.
    if (!row.column_is_null(2)) poster.target_native = row.column_blob(2);
    poster.room_id = VANTAREL_TRY(cols.text("room_id"));
    return std::optional<StoredProgramPoster>(std::move(poster));
}

}  // namespace

Result<ProgramPortalPoster> load_program_portal_poster(const LocalState& state, std::string_view poster_id) {
    auto read = state.database->run([&](Connection& c) -> SqlResult<Result<std::optional<StoredProgramPoster>>> {
        return read_poster(c, poster_id);
    });
    // Two layers of failure are unwrapped in turn: the outer one is the database call itself, the
    // inner one comes from read_poster.
    if (!read) return Unexpected(CoreError::database(std::move(read).error()));
    const std::optional<StoredProgramPoster> poster = VANTAREL_TRY(std::move(*read));
    if (!poster) return fail(ErrorKind::PosterNotFound);
    if (poster->kind != "program") return fail(ErrorKind::InvalidPoster);
    if (!poster->target_platform || !poster->target_native) return fail(ErrorKind::CorruptData);
    const std::string native(poster->target_native->begin(), poster->target_native->end());
    auto program = VANTAREL_TRY(decode_native_locator(*poster->target_platform, native));
    return ProgramPortalPoster{std::move(program), poster->room_id};
}

}  // namespace vantarel::storage
