#include "storage/posters/poster_rows.hpp"

#include <algorithm>
#include <cmath>
#include <variant>

#include "storage/database/row_decoding.hpp"
#include "storage/posters/wall_media.hpp"
#include "storage/worlds/world_standard_rows.hpp"

namespace vantarel::storage {
namespace {

using records::SourceMediaKind;

CoreError corrupt() { return CoreError(ErrorKind::CorruptData); }

// A stored fraction: finite and within 0 to 1.
Result<double> read_unit_fraction(const RowColumns& c, std::string_view column) {
    const double value = VANTAREL_TRY(c.real(column));
    if (!std::isfinite(value) || value < 0.0 || value > 1.0) return Unexpected(corrupt());
    return value;
}

// A stored flag: exactly 0 or 1.
Result<bool> read_strict_flag(const RowColumns& c, std::string_view column) {
    const std::int64_t value = VANTAREL_TRY(c.int64(column));
    if (value != 0 && value != 1) return Unexpected(corrupt());
    return value == 1;
}

// The presentation columns both poster tables share, read in the same way.
Result<std::monostate> read_presentation(const RowColumns& c, records::WallPosterDto& p) {
    p.body = VANTAREL_TRY(c.optional_text("body"));
    p.badge = VANTAREL_TRY(c.optional_text("badge"));
    p.alt_text = VANTAREL_TRY(c.optional_text("alt_text"));
    p.style = VANTAREL_TRY(c.enumerated<records::WallPosterStyle>("style"));
    p.frame = VANTAREL_TRY(c.enumerated<records::WallPosterFrame>("frame"));
    p.image_fit = VANTAREL_TRY(c.enumerated<records::WallPosterImageFit>("image_fit"));
    p.text_align = VANTAREL_TRY(c.enumerated<records::WallPosterTextAlign>("text_align"));
    p.height_meters = VANTAREL_TRY(c.real("height_meters"));
    p.vertical_center_meters = VANTAREL_TRY(c.real("vertical_center_meters"));
    p.background_color = VANTAREL_TRY(c.text("background_color"));
    p.text_color = VANTAREL_TRY(c.text("text_color"));
    p.accent_color = VANTAREL_TRY(c.text("accent_color"));
    p.asset_id = VANTAREL_TRY(c.optional_text("asset_id"));
    p.revision = VANTAREL_TRY(c.int64("revision"));
    return std::monostate{};
}

}  // namespace

#define VANTAREL_COVERED_FACES(owner, poster)                                                                  \
    "(SELECT group_concat(ordered.segment_id, char(31)) FROM (SELECT faces.segment_id FROM wall_poster_faces " \
    "AS faces WHERE faces.poster_owner = '" owner "' AND faces.poster_id = " poster                            \
    " ORDER BY faces.ordinal) AS ordered) AS covered_segment_ids"
#define VANTAREL_POSTER_ASSET(owner, poster)                                             \
    "(SELECT assets.id FROM poster_assets AS assets WHERE assets.poster_owner = '" owner \
    "' AND assets.poster_id = " poster ") AS asset_id"
#define VANTAREL_PRESENTATION_COLUMNS                                                             \
    "p.body, p.badge, p.alt_text, p.style, p.frame, p.image_fit, p.text_align, p.height_meters, " \
    "p.vertical_center_meters, p.background_color, p.text_color, p.accent_color, "

const std::string_view kWallPosterSelect =
    "SELECT p.id, p.segment_id, " VANTAREL_COVERED_FACES("normal", "p.id") ", p.side, p.kind, p.title, "
    "p.website_url, p.internet_target_url, "
    VANTAREL_WORLD_URI_COLUMN("wall_poster", "p.id") ", "
    "p.target_platform, p.target_native, " VANTAREL_PRESENTATION_COLUMNS VANTAREL_POSTER_ASSET("normal", "p.id")
    ", p.revision FROM wall_posters AS p JOIN plan_segments AS seg ON seg.id = p.segment_id ";

const std::string_view kSourceWallPosterSelect =
    "SELECT p.id, p.segment_id, " VANTAREL_COVERED_FACES("source", "p.id") ", p.side, "
    "'source' AS kind, NULL AS website_url, NULL AS internet_target_url, "
    "COALESCE(p.label_override, src.display_name) AS source_name, " VANTAREL_PRESENTATION_COLUMNS
    VANTAREL_POSTER_ASSET("source", "p.id") ", p.revision, p.video_volume, p.video_loop, p.video_autoplay, "
    "p.video_aspect_ratio, p.document_scroll_ratio, src.display_name AS source_file_name, p.box_id, seg.room_id, "
    "p.color AS source_color, p.size_preset AS source_size_preset, p.last_grid_x, p.last_grid_y, p.last_grid_z, "
    "p.source_rotation_quarter_turns, p.box_revision, src.status AS source_status, src.source_kind, src.managed "
    "FROM source_wall_posters AS p JOIN plan_segments AS seg ON seg.id = p.segment_id "
    "JOIN folder_sources AS src ON src.id = p.folder_source_id ";

#undef VANTAREL_COVERED_FACES
#undef VANTAREL_POSTER_ASSET
#undef VANTAREL_PRESENTATION_COLUMNS

std::vector<std::string> split_nonempty_parts(std::string_view text, char separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= text.size()) {
        const auto end = std::min(text.find(separator, start), text.size());
        if (end > start) parts.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

Result<std::vector<std::string>> read_covered_segment_ids(const Statement& row) {
    const RowColumns c(row);
    const auto joined = VANTAREL_TRY(c.optional_text("covered_segment_ids"));
    auto parts = split_nonempty_parts(joined.value_or(std::string()), kCoveredSegmentSeparator);
    const std::string anchor = VANTAREL_TRY(c.text("segment_id"));
    if (parts.empty() || parts.size() > kMaxCoveredSegments || parts.front() != anchor) return Unexpected(corrupt());
    return parts;
}

bool is_program_linked(const Statement& row) {
    const RowColumns c(row);
    const auto platform = c.holds_value("target_platform");
    const auto native = c.holds_value("target_native");
    return platform && *platform && native && *native;
}

Result<records::WallPosterDto> decode_wall_poster_row(const Statement& row) {
    const RowColumns c(row);
    records::WallPosterDto p;
    p.id = VANTAREL_TRY(c.text("id"));
    p.segment_id = VANTAREL_TRY(c.text("segment_id"));
    p.covered_segment_ids = VANTAREL_TRY(read_covered_segment_ids(row));
    p.side = VANTAREL_TRY(c.enumerated<records::DoorSide>("side"));
    p.kind = VANTAREL_TRY(c.enumerated<records::WallPosterKind>("kind"));
    p.title = VANTAREL_TRY(c.text("title"));
    p.website_url = VANTAREL_TRY(c.optional_text("website_url"));
    p.internet_target_url = VANTAREL_TRY(c.optional_text("internet_target_url"));
    p.world_uri = column_or_default(c.optional_text("world_uri"), std::optional<std::string>());
    VANTAREL_TRY(read_presentation(c, p));
    if (p.kind == records::WallPosterKind::Program) p.program_linked = is_program_linked(row);
    return p;
}

Result<records::WallPosterDto> decode_source_poster_row(const Statement& row) {
    const RowColumns c(row);
    records::WallPosterDto p;
    p.kind = records::WallPosterKind::Source;
    p.id = VANTAREL_TRY(c.text("id"));
    p.segment_id = VANTAREL_TRY(c.text("segment_id"));
    p.covered_segment_ids = VANTAREL_TRY(read_covered_segment_ids(row));
    p.side = VANTAREL_TRY(c.enumerated<records::DoorSide>("side"));
    p.title = VANTAREL_TRY(c.text("source_name"));
    VANTAREL_TRY(read_presentation(c, p));

    records::WallPosterVideoSettings video;
    video.volume = VANTAREL_TRY(read_unit_fraction(c, "video_volume"));
    video.repeat = VANTAREL_TRY(read_strict_flag(c, "video_loop"));
    video.autoplay = VANTAREL_TRY(read_strict_flag(c, "video_autoplay"));
    video.aspect_ratio = VANTAREL_TRY(c.enumerated<records::WallPosterVideoAspectRatio>("video_aspect_ratio"));
    const double scroll_ratio = VANTAREL_TRY(read_unit_fraction(c, "document_scroll_ratio"));
    const std::string file_name = VANTAREL_TRY(c.text("source_file_name"));

    records::BoxDto box;
    box.id = VANTAREL_TRY(c.text("box_id"));
    box.room_id = VANTAREL_TRY(c.text("room_id"));
    box.name = p.title;
    box.color = VANTAREL_TRY(c.text("source_color"));
    box.size = VANTAREL_TRY(c.enumerated<records::BoxSize>("source_size_preset"));
    box.grid_x = VANTAREL_TRY(c.int32("last_grid_x"));
    box.grid_y = VANTAREL_TRY(c.int32("last_grid_y"));
    box.grid_z = VANTAREL_TRY(c.int32("last_grid_z"));
    box.rotation_quarter_turns = VANTAREL_TRY(c.int32("source_rotation_quarter_turns"));
    box.revision = VANTAREL_TRY(c.int64("box_revision"));
    box.status = VANTAREL_TRY(c.enumerated<records::SourceStatus>("source_status"));
    box.source_kind = VANTAREL_TRY(c.enumerated<records::SourceKind>("source_kind"));
    box.managed = VANTAREL_TRY(c.boolean("managed"));

    // The media follow the source's own file name, not a label the user gave the poster.
    p.source_media_kind = classify_wall_media_extension(file_name, box.source_kind == records::SourceKind::File);
    if (p.source_media_kind == SourceMediaKind::Markdown || p.source_media_kind == SourceMediaKind::Pdf)
        p.document_scroll_ratio = scroll_ratio;
    if (p.source_media_kind == SourceMediaKind::Video) p.video_settings = video;
    p.source_box = std::move(box);
    return p;
}

}  // namespace vantarel::storage
