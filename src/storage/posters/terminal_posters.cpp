/*
 * Fetches a poster's kind and room through the pool, and passes the safety acknowledgement on to
 * the preference helpers. The place lookup nests its statement errors inside the pool's own
 * result, so both layers are unwrapped before a missing row becomes PosterNotFound.
 */
#include "storage/posters/posters.hpp"

#include "storage/database/database.hpp"
#include "storage/database/row_decoding.hpp"
#include "storage/preferences/preferences.hpp"

namespace vantarel::storage {

Result<TerminalPosterPlace> read_terminal_poster_place(DatabasePool& pool, std::string_view poster_id) {
    auto read = pool.run([&](Connection& c) -> SqlResult<Result<std::optional<TerminalPosterPlace>>> {
        // The inner lambda gives VANTAREL_TRY a function returning Result to leave from; the outer
        // SqlResult then reports only the pool's own failure.
        return [&]() -> Result<std::optional<TerminalPosterPlace>> {
            // Left joins keep a poster without a face at ordinal 0: its row comes back with a null
            // room_id, where inner joins would make it look missing.
            auto row = VANTAREL_TRY(prepare(c,
                                            "SELECT p.kind, seg.room_id FROM wall_posters AS p "
                                            "LEFT JOIN wall_poster_faces AS f ON f.poster_owner = 'normal' "
                                            "AND f.poster_id = p.id AND f.ordinal = 0 "
                                            "LEFT JOIN plan_segments AS seg ON seg.id = f.segment_id WHERE p.id = ?"));
            row.bind(1, poster_id);
            if (!VANTAREL_TRY(step(row))) return std::optional<TerminalPosterPlace>();
            const RowColumns cols(row);
            return std::optional<TerminalPosterPlace>(
                TerminalPosterPlace{VANTAREL_TRY(cols.text("kind")), VANTAREL_TRY(cols.optional_text("room_id"))});
        }();
    });
    if (!read) return Unexpected(CoreError::database(std::move(read).error()));
    auto place = VANTAREL_TRY(std::move(*read));
    if (!place) return Unexpected(CoreError(ErrorKind::PosterNotFound));
    return std::move(*place);
}

Result<bool> terminal_safety_acknowledged(DatabasePool& pool) {
    return run_on_pool(pool, read_terminal_safety_acknowledged);
}

Result<void> acknowledge_terminal_safety(DatabasePool& pool) {
    return run_on_pool(pool, [](Connection& c) { return write_terminal_safety_acknowledged(c, now_unix_millis()); });
}

}  // namespace vantarel::storage
