#include "storage/posters/poster_document_scroll.hpp"

#include <cmath>

#include "records/enums.hpp"
#include "storage/database/pool_work.hpp"
#include "storage/database/row_decoding.hpp"
#include "storage/database/sql_result.hpp"
#include "storage/posters/wall_media.hpp"

namespace vantarel::storage {
namespace {

struct MountedSource {
    std::string display_name;
    records::SourceKind kind = records::SourceKind::Directory;
};

Result<MountedSource> read_mounted_source(Connection& c, std::string_view poster_id) {
    auto row = VANTAREL_TRY(prepare(c,
                                    "SELECT src.display_name, src.source_kind FROM source_wall_posters AS p "
                                    "JOIN folder_sources AS src ON src.id = p.folder_source_id WHERE p.id = ?"));
    row.bind(1, poster_id);
    if (!VANTAREL_TRY(step(row))) return fail(ErrorKind::PosterNotFound);
    const RowColumns cols(row);
    MountedSource source;
    source.display_name = VANTAREL_TRY(cols.text("display_name"));
    source.kind = VANTAREL_TRY(cols.enumerated<records::SourceKind>("source_kind"));
    return source;
}

bool is_scrollable_document(const MountedSource& source) {
    const auto media = classify_wall_media_extension(source.display_name, source.kind == records::SourceKind::File);
    return media == records::SourceMediaKind::Markdown || media == records::SourceMediaKind::Pdf;
}

}  // namespace

Result<void> save_poster_document_scroll(DatabasePool& pool, std::string_view poster_id, double ratio) {
    if (!std::isfinite(ratio) || ratio < 0.0 || ratio > 1.0) return fail(ErrorKind::InvalidPoster);
    const MountedSource source =
        VANTAREL_TRY(run_on_pool(pool, [&](Connection& c) { return read_mounted_source(c, poster_id); }));
    if (!is_scrollable_document(source)) return fail(ErrorKind::UnsupportedWallMedia);
    // A separate statement: a poster taken down since the read changes no row.
    return run_on_pool(pool, [&](Connection& c) -> Result<void> {
        auto store = VANTAREL_TRY(prepare(c, "UPDATE source_wall_posters SET document_scroll_ratio = ? WHERE id = ?"));
        store.bind(1, ratio).bind(2, poster_id);
        VANTAREL_TRY(run(store));
        if (c.changes() != 1) return fail(ErrorKind::PosterNotFound);
        return {};
    });
}

}  // namespace vantarel::storage
