#include "storage/posters/poster_store.hpp"

#include <sys/stat.h>

#include <optional>
#include <system_error>

#include "json/describe.hpp"
#include "platform/file_identity.hpp"
#include "rules/poster_fields.hpp"
#include "storage/database/revision_update.hpp"
#include "storage/database/sql_result.hpp"
#include "storage/posters/poster_faces.hpp"
#include "storage/posters/poster_loaders.hpp"
#include "storage/posters/poster_presentation.hpp"
#include "util/uuid.hpp"

namespace vantarel::storage {
namespace {

namespace fs = std::filesystem;
using records::WallPosterKind;

Unexpected<CoreError> fail_with(ErrorKind kind) { return Unexpected(CoreError(kind)); }

// Every column the poster's row takes from the input and the target.
struct PosterValues : PosterPresentation {
    WallPosterKind kind = WallPosterKind::Display;
    std::optional<std::string> website_url;
    std::optional<std::string> internet_target_url;
    std::optional<std::string> target_platform;
    std::optional<std::string> target_native;
};

// The canonical path of a plain file, reached without a link at its end, or InvalidFile.
Result<std::string> program_path(const fs::path& chosen) {
    std::error_code error;
    const fs::path canonical = fs::canonical(chosen, error);
    if (error) return fail_with(ErrorKind::InvalidFile);
    struct stat st {};
    if (::lstat(canonical.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return fail_with(ErrorKind::InvalidFile);
    return canonical.native();
}

Result<PosterValues> validate(const PosterTarget& target, const records::UpsertWallPosterInput& in) {
    PosterValues v;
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
    if (in.kind != v.kind || typed_website != v.website_url || typed_world != v.internet_target_url)
        return fail_with(ErrorKind::InvalidPoster);
    return v;
}

// ?1 id, ?2 segment, ?3 side, ?4 kind ... ?21 accent colour, ?22 now.
void bind_values(Statement& s, std::string_view id, const records::UpsertWallPosterInput& in, const PosterValues& v,
                 std::int64_t now) {
    s.bind(1, id).bind(2, in.anchor_segment_id).bind(3, json::wire_name(in.side)).bind(4, json::wire_name(v.kind));
    s.bind(5, v.title);
    bind_optional(s, 6, v.website_url);
    bind_optional(s, 7, v.internet_target_url);
    bind_optional(s, 8, v.target_platform);
    if (v.target_native)
        s.bind_blob(9, std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(v.target_native->data()),
                                                     v.target_native->size()));
    else
        s.bind_null(9);
    bind_poster_presentation(s, 10, in, v);
    s.bind(22, now);
}

}  // namespace

Result<records::WallPosterDto> store_wall_poster(DatabasePool& pool, const PosterTarget& target,
                                                 const records::UpsertWallPosterInput& in) {
    const PosterValues values = VANTAREL_TRY(validate(target, in));
    const std::string id = VANTAREL_TRY(run_in_deferred_transaction(pool, [&](Connection& c) -> Result<std::string> {
        if (in.poster_id.has_value() != in.expected_revision.has_value()) return fail_with(ErrorKind::InvalidPoster);
        const bool update = in.poster_id.has_value();
        std::optional<std::string> current_room;
        if (update) {
            auto row = VANTAREL_TRY(prepare(c,
                                            "SELECT p.revision, seg.room_id FROM wall_posters AS p JOIN plan_segments "
                                            "AS seg ON seg.id = p.segment_id WHERE p.id = ?"));
            row.bind(1, *in.poster_id);
            if (!VANTAREL_TRY(step(row))) return fail_with(ErrorKind::PosterNotFound);
            if (row.column_int64(0) != *in.expected_revision) return fail_with(ErrorKind::RevisionConflict);
            current_room = row.column_text(1);
            if (!values.alt_text && VANTAREL_TRY(poster_has_artwork(c, PosterOwner::Normal, *in.poster_id)))
                return fail_with(ErrorKind::InvalidPoster);
        }
        std::optional<PosterIdentity> own;
        if (update) own = PosterIdentity{PosterOwner::Normal, *in.poster_id};
        const auto faces = VANTAREL_TRY(resolve_wall_face_run(c, in.anchor_segment_id, in.side, in.span_cells, own));
        if (faces.empty()) return fail_with(ErrorKind::InvalidPoster);
        const std::string& room = faces.front().room_id;
        if (update && room != *current_room) return fail_with(ErrorKind::InvalidPoster);
        if (!update && VANTAREL_TRY(count_room_posters(c, room)) > kMaxPostersPerRoom - 1)
            return fail_with(ErrorKind::InvalidPoster);

        std::string poster_id = update ? *in.poster_id : util::Uuid::new_v7().to_string();
        const std::int64_t now = now_unix_millis();
        if (update) {
            auto write = VANTAREL_TRY(prepare(
                c,
                "UPDATE wall_posters SET segment_id = ?2, side = ?3, kind = ?4, title = ?5, website_url = ?6, "
                "internet_target_url = ?7, target_platform = ?8, target_native = ?9, body = ?10, badge = ?11, "
                "alt_text = ?12, style = ?13, frame = ?14, image_fit = ?15, text_align = ?16, height_meters = ?17, "
                "vertical_center_meters = ?18, background_color = ?19, text_color = ?20, accent_color = ?21, "
                "revision = revision + 1, updated_at = ?22 WHERE id = ?1 AND revision = ?23"));
            bind_values(write, poster_id, in, values, now);
            write.bind(23, *in.expected_revision);
            VANTAREL_TRY(run_at_revision(c, write));
        } else {
            auto write = VANTAREL_TRY(prepare(
                c,
                "INSERT INTO wall_posters (id, segment_id, side, kind, title, website_url, internet_target_url, "
                "target_platform, target_native, body, badge, alt_text, style, frame, image_fit, text_align, "
                "height_meters, vertical_center_meters, background_color, text_color, accent_color, revision, "
                "created_at, updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, "
                "?16, ?17, ?18, ?19, ?20, ?21, 1, ?22, ?22)"));
            bind_values(write, poster_id, in, values, now);
            VANTAREL_TRY(run(write));
        }
        VANTAREL_TRY(write_poster_faces(c, PosterOwner::Normal, poster_id, in.side, faces));
        return poster_id;
    }));
    return load_poster_row(pool, id, PosterOwner::Normal);
}

}  // namespace vantarel::storage
