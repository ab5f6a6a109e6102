#include "storage/posters/terminal_posters.hpp"

#include "storage/database/row_decoding.hpp"
#include "storage/database/sql_result.hpp"
#include "storage/database/validation.hpp"

namespace vantarel::storage {

Result<TerminalPosterPlace> read_terminal_poster_place(DatabasePool& pool, std::string_view poster_id) {
    auto read = pool.run([&](Connection& c) -> SqlResult<Result<std::optional<TerminalPosterPlace>>> {
        return [&]() -> Result<std::optional<TerminalPosterPlace>> {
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
    auto read = pool.run([](Connection& c) -> SqlResult<Result<bool>> {
        return [&]() -> Result<bool> {
            auto row =
                VANTAREL_TRY(prepare(c, "SELECT terminal_safety_acknowledged FROM app_preferences WHERE id = 1"));
            if (!VANTAREL_TRY(step(row))) return Unexpected(CoreError(ErrorKind::CorruptData));
            return VANTAREL_TRY(RowColumns(row).int64("terminal_safety_acknowledged")) == 1;
        }();
    });
    if (!read) return Unexpected(CoreError::database(std::move(read).error()));
    return std::move(*read);
}

Result<void> acknowledge_terminal_safety(DatabasePool& pool) {
    auto updated = pool.run([](Connection& c) -> SqlResult<void> {
        auto statement =
            c.prepare("UPDATE app_preferences SET terminal_safety_acknowledged = 1, updated_at = ? WHERE id = 1");
        if (!statement) return Unexpected(std::move(statement).error());
        statement->bind(1, now_unix_millis());
        return statement->run();
    });
    if (!updated) return Unexpected(CoreError::database(std::move(updated).error()));
    return {};
}

}  // namespace vantarel::storage
