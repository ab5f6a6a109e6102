/*
 * Describes what hangs on a wall as plain values linked by text keys. A poster names its segment
 * and side and may carry a presentation; the presentation may in turn name an artwork declaration
 * instead of holding image data. Mounted sources in source.hpp reuse the same presentation record,
 * so a change to its members alters the JSON of both. The structs only store and compare;
 * poster.cpp supplies their readers and writers.
 */
#pragma once
// Wall posters, the presentation they share with sources mounted on walls, and the artwork declarations
// that presentations name by key.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "json/codec.hpp"
#include "records/package/deep_link.hpp"
#include "records/world/enums.hpp"

namespace vantarel::records::world {

struct PosterPresentationBlueprint {
    std::optional<std::string> body;
    std::optional<std::string> badge;
    WallPosterStyle style = WallPosterStyle::Classic;
    WallPosterFrame frame = WallPosterFrame::None;
    WallPosterImageFit image_fit = WallPosterImageFit::Cover;
    WallPosterTextAlign text_align = WallPosterTextAlign::Left;
    // This and the vertical centre must be finite by the time of export: the writers would give
    // NaN or infinity a form that the readers refuse.
    double height_meters = 0.0;
    double vertical_center_meters = 0.0;
    std::string background_color;
    std::string text_color;
    std::string accent_color;
    // Matches the `key` of a PosterAssetBlueprint, so several presentations can share one
    // declaration.
    std::optional<std::string> asset_key;
    std::optional<std::string> image_alt;

    friend bool operator==(const PosterPresentationBlueprint&, const PosterPresentationBlueprint&) = default;
};

// Every member is always written; the four optional texts as null when absent.
VANTAREL_JSON_RECORD(PosterPresentationBlueprint, field("body", &Self::body), field("badge", &Self::badge),
                     field("style", &Self::style), field("frame", &Self::frame), field("imageFit", &Self::image_fit),
                     field("textAlign", &Self::text_align), field("heightMeters", &Self::height_meters),
                     field("verticalCenterMeters", &Self::vertical_center_meters),
                     field("backgroundColor", &Self::background_color), field("textColor", &Self::text_color),
                     field("accentColor", &Self::accent_color), field("assetKey", &Self::asset_key),
                     field("imageAlt", &Self::image_alt));

struct PosterBlueprint {
    std::string key;
    std::string segment_key;
    DoorSide side = DoorSide::Negative;
    WallPosterKind kind = WallPosterKind::Website;
    std::string title;
    std::optional<std::string> website_url;
    std::optional<std::string> internet_target_url;
    // This member and `world_target` come before `requires_user_relink` in the declaration, which
    // makes that flag element 10 of the positional form: both places count there, although the
    // object form leaves them out when absent.
    std::optional<std::string> world_uri;
    std::optional<package::WorldDeepLinkBlueprint> world_target;
    bool requires_user_relink = false;
    // Absent and empty are different values: absent leaves the member out, an empty list is
    // written as [], and the two compare unequal.
    std::optional<std::vector<std::string>> covered_segment_keys;
    std::optional<PosterPresentationBlueprint> presentation;

    friend bool operator==(const PosterBlueprint&, const PosterBlueprint&) = default;
};

// The positional form may stop after `requiresUserRelink`; `websiteUrl` and `internetTargetUrl` are
// always written (null when absent), the later optional members only when present.
VANTAREL_JSON_RECORD(PosterBlueprint, field("key", &Self::key), field("segmentKey", &Self::segment_key),
                     field("side", &Self::side), field("kind", &Self::kind), field("title", &Self::title),
                     field("websiteUrl", &Self::website_url), field("internetTargetUrl", &Self::internet_target_url),
                     field("worldUri", &Self::world_uri).omit_when_none(),
                     field("worldTarget", &Self::world_target).omit_when_none(),
                     field("requiresUserRelink", &Self::requires_user_relink),
                     field("coveredSegmentKeys", &Self::covered_segment_keys).omit_when_none(),
                     field("presentation", &Self::presentation).omit_when_none(), min_elements(10));

struct PosterAssetBlueprint {
    std::string key;
    std::string archive_path;  // absent reads as empty; empty is left out; null is refused
    // Unlike `archive_path`, an absent address and an empty one stay distinct, because only
    // absence leaves this member out.
    std::optional<std::string> uri;
    std::string mime_type;
    std::uint64_t size_bytes = 0;
    // Compared as text, so the same digest in upper-case and in lower-case digits makes two
    // unequal records.
    std::string sha256;
    std::uint32_t width_pixels = 0;
    std::uint32_t height_pixels = 0;

    friend bool operator==(const PosterAssetBlueprint&, const PosterAssetBlueprint&) = default;
};

VANTAREL_JSON_RECORD(PosterAssetBlueprint, field("key", &Self::key),
                     field("archivePath", &Self::archive_path).omit_when_empty(),
                     field("uri", &Self::uri).omit_when_none(), field("mimeType", &Self::mime_type),
                     field("sizeBytes", &Self::size_bytes), field("sha256", &Self::sha256),
                     field("widthPixels", &Self::width_pixels), field("heightPixels", &Self::height_pixels));

}  // namespace vantarel::records::world
