#include "storage/posters/poster_appearance.hpp"

#include <cmath>
#include <optional>
#include <string>

#include "json/describe.hpp"
#include "storage/database/revision_update.hpp"
#include "storage/database/row_decoding.hpp"
#include "storage/database/sql_result.hpp"
#include "storage/posters/poster_faces.hpp"
#include "storage/posters/poster_loaders.hpp"
#include "storage/posters/poster_presentation.hpp"
#include "storage/posters/wall_media.hpp"

namespace vantarel::storage {
namespace {

Unexpected<CoreError> fail_with(ErrorKind kind) { return Unexpected(CoreError(kind)); }

Result<PosterPresentation> validate(const records::UpdateWallPosterAppearanceInput& in) {
    PosterPresentation p = VANTAREL_TRY(validate_poster_presentation(in));
    if (in.video_settings) {
        const double volume = in.video_settings->volume;
        if (!std::isfinite(volume) || volume < 0.0 || volume > 1.0) return fail_with(ErrorKind::InvalidPoster);
    }
    return p;
}

// Binds ?1 to ?16, the columns both tables share, in the order of the two UPDATE statements below.
void bind_shared(Statement& s, const records::UpdateWallPosterAppearanceInput& in, const PosterPresentation& p,
                 std::int64_t now) {
    s.bind(1, in.anchor_segment_id).bind(2, json::wire_name(in.side)).bind(3, p.title);
    bind_poster_presentation(s, 4, in, p);
    s.bind(16, now);
}

constexpr std::string_view kSharedSet =
    "segment_id = ?1, side = ?2, {title} = ?3, body = ?4, badge = ?5, alt_text = ?6, style = ?7, frame = ?8, "
    "image_fit = ?9, text_align = ?10, height_meters = ?11, vertical_center_meters = ?12, background_color = ?13, "
    "text_color = ?14, accent_color = ?15, revision = revision + 1, updated_at = ?16";

std::string shared_set(std::string_view title_column) {
    std::string set(kSharedSet);
    set.replace(set.find("{title}"), 7, title_column);
    return set;
}

// A mounted source may carry playback settings only when its file is a video.
Result<void> check_mounted_video(Connection& c, std::string_view poster_id) {
    auto row = VANTAREL_TRY(prepare(c,
                                    "SELECT src.display_name, src.source_kind FROM source_wall_posters AS p JOIN "
                                    "folder_sources AS src ON src.id = p.folder_source_id WHERE p.id = ?"));
    row.bind(1, poster_id);
    if (!VANTAREL_TRY(step(row))) return fail_with(ErrorKind::PosterNotFound);
    const RowColumns cols(row);
    const std::string name = VANTAREL_TRY(cols.text("display_name"));
    const auto kind = VANTAREL_TRY(cols.enumerated<records::SourceKind>("source_kind"));
    if (kind != records::SourceKind::File ||
        classify_wall_media_extension(name, true) != records::SourceMediaKind::Video)
        return fail_with(ErrorKind::InvalidPoster);
    return {};
}

}  // namespace

Result<records::WallPosterDto> update_wall_poster_appearance(DatabasePool& pool,
                                                             const records::UpdateWallPosterAppearanceInput& in) {
    const PosterPresentation p = VANTAREL_TRY(validate(in));
    const std::int64_t now = now_unix_millis();
    const PosterOwner owner = VANTAREL_TRY(run_in_deferred_transaction(pool, [&](Connection& c) -> Result<PosterOwner> {
        const PosterPlace place = VANTAREL_TRY(find_poster_room_and_revision(c, in.poster_id));
        if (place.revision != in.expected_revision) return fail_with(ErrorKind::RevisionConflict);
        if (!p.alt_text && VANTAREL_TRY(poster_has_artwork(c, place.owner, in.poster_id)))
            return fail_with(ErrorKind::InvalidPoster);
        const auto faces = VANTAREL_TRY(resolve_wall_face_run(c, in.anchor_segment_id, in.side, in.span_cells,
                                                              PosterIdentity{place.owner, in.poster_id}));
        if (faces.empty() || faces.front().room_id != place.room_id) return fail_with(ErrorKind::InvalidPoster);

        if (place.owner == PosterOwner::Normal) {
            if (in.video_settings) return fail_with(ErrorKind::InvalidPoster);
            auto update = VANTAREL_TRY(
                prepare(c, "UPDATE wall_posters SET " + shared_set("title") + " WHERE id = ?17 AND revision = ?18"));
            bind_shared(update, in, p, now);
            update.bind(17, in.poster_id).bind(18, in.expected_revision);
            VANTAREL_TRY(run_at_revision(c, update));
        } else {
            if (in.video_settings) VANTAREL_TRY(check_mounted_video(c, in.poster_id));
            // Without settings the stored playback stays: each column keeps its value when its
            // parameter is NULL.
            auto update = VANTAREL_TRY(
                prepare(c, "UPDATE source_wall_posters SET " + shared_set("label_override") +
                               ", video_volume = COALESCE(?19, video_volume), video_loop = COALESCE(?20, video_loop), "
                               "video_autoplay = COALESCE(?21, video_autoplay), video_aspect_ratio = COALESCE(?22, "
                               "video_aspect_ratio) WHERE id = ?17 AND revision = ?18"));
            bind_shared(update, in, p, now);
            update.bind(17, in.poster_id).bind(18, in.expected_revision);
            if (const auto& video = in.video_settings) {
                update.bind(19, video->volume)
                    .bind(20, video->repeat ? 1 : 0)
                    .bind(21, video->autoplay ? 1 : 0)
                    .bind(22, json::wire_name(video->aspect_ratio));
            } else {
                update.bind_null(19).bind_null(20).bind_null(21).bind_null(22);
            }
            VANTAREL_TRY(run_at_revision(c, update));
        }
        VANTAREL_TRY(write_poster_faces(c, place.owner, in.poster_id, in.side, faces));
        return place.owner;
    }));
    return load_poster_row(pool, in.poster_id, owner);
}

}  // namespace vantarel::storage
