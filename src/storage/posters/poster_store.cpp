/*
 * Creates or updates an ordinary poster from an input record and a separate target. All field
 * rules and the look at a program's file run before the transaction; inside it the revision,
 * artwork, wall faces and room limit are checked, then the row and its faces are written. An input
 * with a poster id is an update, one without is a new poster. The stored poster is read back once
 * the transaction is over.
 */
#include "storage/posters/posters.hpp"

#include <sys/stat.h>

#include <optional>
#include <system_error>

#include "json/describe.hpp"
#include "platform/file_identity.hpp"
#include "rules/poster_fields.hpp"
#include "storage/database/database.hpp"
#include "util/uuid.hpp"

namespace vantarel::storage {
namespace {

namespace fs = std::filesystem;
using records::WallPosterKind;

// Every column the poster's row takes from the input and the target.
struct PosterValues : PosterPresentation {
    // The kind follows from the target alone; the kind in the input is only compared with it.
    WallPosterKind kind = WallPosterKind::Display;
    std::optional<std::string> website_url;
    std::optional<std::string> internet_target_url;
    std::optional<std::string> target_platform;
    std::optional<std::string> target_native;
};

// The canonical path of a plain file, reached without a link at its end, or InvalidFile.
Result<std::string> program_path(const fs::path& chosen) {
    std::error_code error;
    // Resolves links and fails for a path that does not exist, so choosing a link stores the file
    // it leads to.
    const fs::path canonical = fs::canonical(chosen, error);
    if (error) return fail(ErrorKind::InvalidFile);
    struct stat st {};
    // lstat does not follow a link, so one put in place of the resolved file is refused, as are
    // folders, FIFOs and devices.
    if (::lstat(canonical.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return fail(ErrorKind::InvalidFile);
    return canonical.native();
}

Result<PosterValues> validate(const PosterTarget& target, const records::UpsertWallPosterInput& in) {
    PosterValues v;
    // Assigns only the base part; the kind and the target members keep their defaults until the
    // target is examined.
    static_cast<PosterPresentation&>(v) = VANTAREL_TRY(validate_poster_presentation(in));

    if (const auto* site = std::get_if<WebsiteTarget>(&target)) {
        v.kind = WallPosterKind::Website;
        v.website_url = VANTAREL_TRY(rules::validate_website_url(site->address));
    } else if (const auto* world = std::get_if<InternetWorldTarget>(&target)) {
        v.kind = WallPosterKind::InternetWorld;
        v.internet_target_url = VANTAREL_TRY(rules::normalize_internet_world_url(world->address));
    } else if (std::holds_alternative<TerminalTarget>(target)) {
        v.kind = WallPosterKind::Terminal;
    } else if (const auto* program = std::get_if<ProgramTarget>(&target)) {
        v.kind = WallPosterKind::Program;
        v.target_platform = std::string(platform::kLinuxPlatform);
        v.target_native = VANTAREL_TRY(program_path(program->path));
    } else {
        v.kind = WallPosterKind::Display;
    }

    std::optional<std::string> typed_website;
    if (in.website_url) typed_website = VANTAREL_TRY(rules::validate_website_url(*in.website_url));
    std::optional<std::string> typed_world;
    if (in.internet_target_url)
        typed_world = VANTAREL_TRY(rules::normalize_internet_world_url(*in.internet_target_url));
    // The input must tell the same story as the target. Both addresses have gone through the same
    // rule, so spellings it makes equal do not count as a difference. A website address typed for
    // a display poster is refused, because the display target leaves `website_url` empty.
    if (in.kind != v.kind || typed_website != v.website_url || typed_world != v.internet_target_url)
        return fail(ErrorKind::InvalidPoster);
    return v;
}

// The stored row of the poster `id` from the input and the checked values; it refers into both.
WallPosterRow poster_row(std::string_view id, const records::UpsertWallPosterInput& in, const PosterValues& v) {
    WallPosterRow row;
    row.id = id;
    row.segment_id = in.anchor_segment_id;
    row.side = json::wire_name(in.side);
    row.kind = json::wire_name(v.kind);
    row.title = v.title;
    if (v.website_url) row.website_url = *v.website_url;
    if (v.internet_target_url) row.internet_target_url = *v.internet_target_url;
    if (v.target_platform) row.target_platform = *v.target_platform;
    // The path is handed on as raw bytes, since a Linux path need not be valid text. The span
    // points into `v`, which must outlive the row.
    if (v.target_native)
        row.target_native = std::span<const std::uint8_t>(
            reinterpret_cast<const std::uint8_t*>(v.target_native->data()), v.target_native->size());
    row.presentation = poster_presentation_columns(in, v);
    return row;
}

}  // namespace

Result<records::WallPosterDto> store_wall_poster(DatabasePool& pool, const PosterTarget& target,
                                                 const records::UpsertWallPosterInput& in) {
    const PosterValues values = VANTAREL_TRY(validate(target, in));
    const std::string id = VANTAREL_TRY(run_in_deferred_transaction(pool, [&](Connection& c) -> Result<std::string> {
        // Id and expected revision come together or not at all; one without the other is neither
        // an update nor a new poster.
        if (in.poster_id.has_value() != in.expected_revision.has_value()) return fail(ErrorKind::InvalidPoster);
        const bool update = in.poster_id.has_value();
        std::optional<std::string> current_room;
        if (update) {
            const auto place = VANTAREL_TRY(read_wall_poster_place(c, *in.poster_id));
            if (!place) return fail(ErrorKind::PosterNotFound);
            if (place->revision != *in.expected_revision) return fail(ErrorKind::RevisionConflict);
            current_room = place->room_id;
            // Storing artwork demands an alternative text, so an update may not take the text away
            // while the artwork is there.
            if (!values.alt_text && VANTAREL_TRY(poster_has_artwork(c, PosterOwner::Normal, *in.poster_id)))
                return fail(ErrorKind::PosterArtworkNeedsAltText);
        }
        std::optional<PosterIdentity> own;
        // On an update the face choice is told which poster is being placed; a new poster has no
        // identity to give.
        if (update) own = PosterIdentity{PosterOwner::Normal, *in.poster_id};
        const auto faces = VANTAREL_TRY(resolve_wall_face_run(c, in.anchor_segment_id, in.side, in.span_cells, own));
        if (faces.empty()) return fail(ErrorKind::InvalidPosterPlace);
        const std::string& room = faces.front().room_id;
        // An update may move the poster to another wall of its room but not into another room.
        if (update && room != *current_room) return fail(ErrorKind::InvalidPosterPlace);
        // Only a new poster adds to the count, so a full room still accepts changes to the posters
        // it has.
        if (!update && VANTAREL_TRY(count_room_posters(c, room)) > kMaxPostersPerRoom - 1)
            return fail(ErrorKind::PosterLimitReached);

        std::string poster_id = update ? *in.poster_id : util::Uuid::new_v7().to_string();
        const std::int64_t now = now_unix_millis();
        // The row refers into `poster_id`, `in` and `values`, which all have to live until the
        // statement below has run.
        const WallPosterRow row = poster_row(poster_id, in, values);
        if (update)
            VANTAREL_TRY(update_wall_poster_row(c, row, now, *in.expected_revision));
        else
            VANTAREL_TRY(sql(insert_wall_poster_row(c, row, now)));
        // Written for new and changed posters alike, because an update can alter the anchor, the
        // side or the span.
        VANTAREL_TRY(write_poster_faces(c, PosterOwner::Normal, poster_id, in.side, faces));
        return poster_id;
    }));
    return load_poster_row(pool, id, PosterOwner::Normal);
}

}  // namespace vantarel::storage
