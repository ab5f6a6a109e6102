/*
 * Changes a poster's anchor, texts, style and wall faces in one transaction, and a mounted video's
 * playback along with them. Field rules that need no database are checked before the transaction
 * begins. Inside it the poster is found first, because its owner kind decides which table is
 * updated and whether playback settings are allowed. The row and its faces are then written
 * together, and the poster is read back once the transaction has ended.
 */
#include "storage/posters/posters.hpp"

#include <cmath>
#include <optional>
#include <string>

#include "json/describe.hpp"
#include "storage/database/database.hpp"
#include "storage/database/revision_update.hpp"
#include "storage/database/row_decoding.hpp"

namespace vantarel::storage {
namespace {

// Applies the shared presentation rules, then the volume range. Whether the poster may have video
// settings at all needs the database and is decided later.
Result<PosterPresentation> validate(const records::UpdateWallPosterAppearanceInput& in) {
    PosterPresentation p = VANTAREL_TRY(validate_poster_presentation(in));
    if (in.video_settings) {
        const double volume = in.video_settings->volume;
        // NaN compares false with both bounds, so it needs the isfinite test. Both 0.0 and 1.0 are
        // accepted.
        if (!std::isfinite(volume) || volume < 0.0 || volume > 1.0) return fail(ErrorKind::InvalidPoster);
    }
    return p;
}

// A mounted source may carry playback settings only when its file is a video.
Result<void> check_mounted_video(Connection& c, std::string_view poster_id) {
    const auto source = VANTAREL_TRY(read_mounted_source_file(c, poster_id));
    if (!source) return fail(ErrorKind::PosterNotFound);
    // The kind is tested first, so a source that is not a file is refused even if its display name
    // ends like a video's.
    if (source->kind != records::SourceKind::File ||
        classify_wall_media_extension(source->display_name, true) != records::SourceMediaKind::Video)
        return fail(ErrorKind::InvalidPoster);
    return {};
}

}  // namespace

Result<records::WallPosterDto> update_wall_poster_appearance(DatabasePool& pool,
                                                             const records::UpdateWallPosterAppearanceInput& in) {
    const PosterPresentation p = VANTAREL_TRY(validate(in));
    const std::int64_t now = now_unix_millis();
    const PosterOwner owner = VANTAREL_TRY(run_in_deferred_transaction(pool, [&](Connection& c) -> Result<PosterOwner> {
        const PosterPlace place = VANTAREL_TRY(find_poster_room_and_revision(c, in.poster_id));
        // Checked before the other rules, so a caller holding old data learns of the conflict and
        // not of a rule judged against a newer poster.
        if (place.revision != in.expected_revision) return fail(ErrorKind::RevisionConflict);
        // The artwork lookup runs only when the alternative text is absent; a poster without
        // artwork may go without it.
        if (!p.alt_text && VANTAREL_TRY(poster_has_artwork(c, place.owner, in.poster_id)))
            return fail(ErrorKind::PosterArtworkNeedsAltText);
        const auto faces = VANTAREL_TRY(resolve_wall_face_run(c, in.anchor_segment_id, in.side, in.span_cells,
                                                              PosterIdentity{place.owner, in.poster_id}));
        // The emptiness test must come first, since front() on an empty run is undefined. A run
        // starting in another room is refused, so this call cannot move a poster between rooms.
        if (faces.empty() || faces.front().room_id != place.room_id) return fail(ErrorKind::InvalidPosterPlace);

        const PosterAppearanceColumns appearance{in.anchor_segment_id, json::wire_name(in.side), p.title,
                                                 poster_presentation_columns(in, p)};
        if (place.owner == PosterOwner::Normal) {
            if (in.video_settings) return fail(ErrorKind::InvalidPoster);
            VANTAREL_TRY(update_wall_poster_appearance(c, in.poster_id, appearance, now, in.expected_revision));
        } else {
            if (in.video_settings) VANTAREL_TRY(check_mounted_video(c, in.poster_id));
            VANTAREL_TRY(update_source_wall_poster_appearance(c, in.poster_id, appearance, in.video_settings, now,
                                                              in.expected_revision));
        }
        // Written in the same transaction as the row, so the anchor and the faces cannot be stored
        // one without the other.
        VANTAREL_TRY(write_poster_faces(c, place.owner, in.poster_id, in.side, faces));
        return place.owner;
    }));
    return load_poster_row(pool, in.poster_id, owner);
}

}  // namespace vantarel::storage
