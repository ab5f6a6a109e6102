/*
 * Looks up which source a mounted poster shows, under the name the user sees, in one query on a
 * pooled connection.
 */
#include "storage/posters/posters.hpp"

#include "storage/database/database.hpp"

namespace vantarel::storage {

Result<SourcePosterSource> load_source_poster_source(DatabasePool& pool, std::string_view poster_id) {
    return run_on_pool(pool, [&](Connection& c) -> Result<SourcePosterSource> {
        // An inner join: a poster whose source row is missing also ends as PosterNotFound. Only a
        // NULL label falls back to the display name; an empty label is kept.
        auto statement = VANTAREL_TRY(
            prepare(c,
                    "SELECT posters.folder_source_id, COALESCE(posters.label_override, sources.display_name) AS "
                    "source_name, sources.source_kind FROM source_wall_posters posters JOIN folder_sources sources ON "
                    "sources.id = posters.folder_source_id WHERE posters.id = ?"));
        statement.bind(1, poster_id);
        if (!VANTAREL_TRY(step(statement))) return fail(ErrorKind::PosterNotFound);
        // The positions follow the SELECT order: id, name, kind.
        return SourcePosterSource{statement.column_text(0), statement.column_text(1), statement.column_text(2)};
    });
}

}  // namespace vantarel::storage
