/*
 * Stores a document's scroll position in two separate pool runs: the first reads the mounted
 * source so that its kind can be checked, the second writes the ratio.
 */
#include "storage/posters/posters.hpp"

#include <cmath>

#include "records/enums.hpp"
#include "storage/database/database.hpp"

namespace vantarel::storage {
namespace {

// The extension in the display name decides, not the file's contents.
bool is_scrollable_document(const MountedSourceFile& source) {
    const auto media = classify_wall_media_extension(source.display_name, source.kind == records::SourceKind::File);
    return media == records::SourceMediaKind::Markdown || media == records::SourceMediaKind::Pdf;
}

}  // namespace

Result<void> save_poster_document_scroll(DatabasePool& pool, std::string_view poster_id, double ratio) {
    // The finite test must stay beside the range tests: NaN compares false with both bounds and
    // would pass them.
    if (!std::isfinite(ratio) || ratio < 0.0 || ratio > 1.0) return fail(ErrorKind::InvalidPoster);
    const auto source =
        VANTAREL_TRY(run_on_pool(pool, [&](Connection& c) { return read_mounted_source_file(c, poster_id); }));
    if (!source) return fail(ErrorKind::PosterNotFound);
    if (!is_scrollable_document(*source)) return fail(ErrorKind::UnsupportedWallMedia);
    // A separate statement: a poster taken down since the read changes no row.
    return run_on_pool(pool, [&](Connection& c) { return save_source_wall_poster_scroll(c, poster_id, ratio); });
}

}  // namespace vantarel::storage
