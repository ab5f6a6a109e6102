/*
 * Carries a poster in both directions as plain data with a JSON mapping: one input describes a
 * poster in full, one changes the placement and look of an existing poster, and the reported
 * record gives the resulting state. The inputs place a poster by anchor segment, side and a span
 * in cells, while the record lists the covered segments by id. The revision in the record is the
 * counterpart of the expected revision in the inputs. Nothing here validates, so a
 * default-constructed value is only a starting point and not necessarily an acceptable poster.
 */
#pragma once
// Wall posters: the two poster command inputs and the poster record the core reports.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "json/codec.hpp"
#include "records/commands/box_records.hpp"
#include "records/enums.hpp"

namespace vantarel::records {

// The whole description of an ordinary poster from the poster studio. Types only: the poster commands
// check ranges, and that poster id and revision come together.
struct UpsertWallPosterInput {
    // Two separate optionals can hold an id without a revision, so the type itself does not keep
    // the pair together.
    std::optional<std::string> poster_id;
    std::optional<std::int64_t> expected_revision;
    std::string anchor_segment_id;
    DoorSide side = DoorSide::Negative;
    // Counted in cells from the anchor segment; the zero default is merely an initial value.
    std::int32_t span_cells = 0;
    WallPosterKind kind = WallPosterKind::Display;
    std::string title;
    std::optional<std::string> website_url;
    std::optional<std::string> internet_target_url;
    std::optional<std::string> body;
    std::optional<std::string> badge;
    std::optional<std::string> alt_text;
    WallPosterStyle style = WallPosterStyle::Classic;
    WallPosterFrame frame = WallPosterFrame::Slim;
    WallPosterImageFit image_fit = WallPosterImageFit::Cover;
    WallPosterTextAlign text_align = WallPosterTextAlign::Center;
    double height_meters = 0;
    double vertical_center_meters = 0;
    std::string background_color;
    std::string text_color;
    std::string accent_color;
    friend bool operator==(const UpsertWallPosterInput&, const UpsertWallPosterInput&) = default;
};
// The quoted keys are the JSON contract: renaming a C++ member is harmless to callers, renaming
// its key is not. A new member needs an entry here as well, or it has no key to travel under.
VANTAREL_JSON_RECORD(UpsertWallPosterInput, field("posterId", &Self::poster_id),
                     field("expectedRevision", &Self::expected_revision),
                     field("anchorSegmentId", &Self::anchor_segment_id), field("side", &Self::side),
                     field("spanCells", &Self::span_cells), field("kind", &Self::kind), field("title", &Self::title),
                     field("websiteUrl", &Self::website_url), field("internetTargetUrl", &Self::internet_target_url),
                     field("body", &Self::body), field("badge", &Self::badge), field("altText", &Self::alt_text),
                     field("style", &Self::style), field("frame", &Self::frame), field("imageFit", &Self::image_fit),
                     field("textAlign", &Self::text_align), field("heightMeters", &Self::height_meters),
                     field("verticalCenterMeters", &Self::vertical_center_meters),
                     field("backgroundColor", &Self::background_color), field("textColor", &Self::text_color),
                     field("accentColor", &Self::accent_color));

// Re-anchors an existing poster and replaces its presentation; its kind and target stay.
struct UpdateWallPosterAppearanceInput {
    // Plain string and integer here, not optionals as in the upsert input: this input has no form
    // that means a new poster.
    std::string poster_id;
    std::int64_t expected_revision = 0;
    // Anchor, side and span together form the new placement, so a caller that changes only the
    // look still sends the current three.
    std::string anchor_segment_id;
    DoorSide side = DoorSide::Negative;
    std::int32_t span_cells = 0;
    std::string title;
    // An empty optional means no text. There is no third state for "unchanged", so keeping the old
    // body, badge or alternative text means sending it again.
    std::optional<std::string> body;
    std::optional<std::string> badge;
    std::optional<std::string> alt_text;
    WallPosterStyle style = WallPosterStyle::Classic;
    WallPosterFrame frame = WallPosterFrame::Slim;
    WallPosterImageFit image_fit = WallPosterImageFit::Cover;
    WallPosterTextAlign text_align = WallPosterTextAlign::Center;
    double height_meters = 0;
    double vertical_center_meters = 0;
    std::string background_color;
    std::string text_color;
    std::string accent_color;
    // The upsert input has no such member, so of the two inputs only this one can carry video
    // settings.
    std::optional<WallPosterVideoSettings> video_settings;
    friend bool operator==(const UpdateWallPosterAppearanceInput&, const UpdateWallPosterAppearanceInput&) = default;
};
VANTAREL_JSON_RECORD(UpdateWallPosterAppearanceInput, field("posterId", &Self::poster_id),
                     field("expectedRevision", &Self::expected_revision),
                     field("anchorSegmentId", &Self::anchor_segment_id), field("side", &Self::side),
                     field("spanCells", &Self::span_cells), field("title", &Self::title), field("body", &Self::body),
                     field("badge", &Self::badge), field("altText", &Self::alt_text), field("style", &Self::style),
                     field("frame", &Self::frame), field("imageFit", &Self::image_fit),
                     field("textAlign", &Self::text_align), field("heightMeters", &Self::height_meters),
                     field("verticalCenterMeters", &Self::vertical_center_meters),
                     field("backgroundColor", &Self::background_color), field("textColor", &Self::text_color),
                     field("accentColor", &Self::accent_color), field("videoSettings", &Self::video_settings));

// None is an ordinary value, so the record needs no optional for the media kind and writes "none"
// when there is no source medium.
enum class SourceMediaKind { None, Image, Svg, Markdown, Pdf, Video };
// The strings follow the order of the enumerators, Image with "image" and Video with "video". A
// new kind has to be inserted at the same position in both lists.
VANTAREL_JSON_ENUM(SourceMediaKind, "none", "image", "svg", "markdown", "pdf", "video");

// A poster as the core reports it. Which optional members a poster of each kind carries is up to the
// producer; here only null (written) and absent (left out) are told apart.
struct WallPosterDto {
    std::string id;
    std::string segment_id;
    // Holds ids, not a count: a poster over three segments has three entries here, where an input
    // would state its width as span_cells.
    std::vector<std::string> covered_segment_ids;
    DoorSide side = DoorSide::Negative;
    WallPosterKind kind = WallPosterKind::Display;
    std::string title;
    std::optional<std::string> website_url;
    std::optional<std::string> internet_target_url;
    std::optional<std::string> world_uri;  // left out when none
    // Three states: true, false, and none for a poster to which the question does not apply. Test
    // for a value first, since a plain boolean test of the optional is also true when it holds
    // false.
    std::optional<bool> program_linked;    // program posters only; left out otherwise
    std::optional<std::string> body;
    std::optional<std::string> badge;
    std::optional<std::string> alt_text;
    WallPosterStyle style = WallPosterStyle::Classic;
    WallPosterFrame frame = WallPosterFrame::Slim;
    WallPosterImageFit image_fit = WallPosterImageFit::Cover;
    WallPosterTextAlign text_align = WallPosterTextAlign::Center;
    double height_meters = 0;
    double vertical_center_meters = 0;
    std::string background_color;
    std::string text_color;
    std::string accent_color;
    std::optional<std::string> asset_id;
    std::optional<std::string> media_url;
    SourceMediaKind source_media_kind = SourceMediaKind::None;
    // Zero is a real ratio and is written; only an empty optional drops the key.
    std::optional<double> document_scroll_ratio;  // left out when none
    // Written as null when none, unlike the scroll ratio above and the source box below.
    std::optional<WallPosterVideoSettings> video_settings;
    // Held by value, so BoxDto must be a complete type here, and a forward declaration could not
    // replace the include of box_records.hpp.
    std::optional<BoxDto> source_box;  // left out when none
    std::int64_t revision = 0;
    // Compares every member, revision included: two posters that look the same at revisions 4 and
    // 5 are unequal. Heights compare exactly, without tolerance, and the order of covered segments
    // counts.
    friend bool operator==(const WallPosterDto&, const WallPosterDto&) = default;
};
// Four keys disappear when empty: worldUri, programLinked, documentScrollRatio and sourceBox. The
// other optionals stay as null, so a poster without body and world URI has "body": null and no
// "worldUri" key. Adding or removing omit_when_none changes what readers of the JSON see.
VANTAREL_JSON_RECORD(WallPosterDto, field("id", &Self::id), field("segmentId", &Self::segment_id),
                     field("coveredSegmentIds", &Self::covered_segment_ids), field("side", &Self::side),
                     field("kind", &Self::kind), field("title", &Self::title), field("websiteUrl", &Self::website_url),
                     field("internetTargetUrl", &Self::internet_target_url),
                     field("worldUri", &Self::world_uri).omit_when_none(),
                     field("programLinked", &Self::program_linked).omit_when_none(), field("body", &Self::body),
                     field("badge", &Self::badge), field("altText", &Self::alt_text), field("style", &Self::style),
                     field("frame", &Self::frame), field("imageFit", &Self::image_fit),
                     field("textAlign", &Self::text_align), field("heightMeters", &Self::height_meters),
                     field("verticalCenterMeters", &Self::vertical_center_meters),
                     field("backgroundColor", &Self::background_color), field("textColor", &Self::text_color),
                     field("accentColor", &Self::accent_color), field("assetId", &Self::asset_id),
                     field("mediaUrl", &Self::media_url), field("sourceMediaKind", &Self::source_media_kind),
                     field("documentScrollRatio", &Self::document_scroll_ratio).omit_when_none(),
                     field("videoSettings", &Self::video_settings),
                     field("sourceBox", &Self::source_box).omit_when_none(), field("revision", &Self::revision));

}  // namespace vantarel::records
