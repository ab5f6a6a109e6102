#include "internet/website/website_room.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "internet/website/css_colours.hpp"
#include "internet/website/generated_package.hpp"
#include "internet/website/page_text.hpp"
#include "package/export/export_publication.hpp"
#include "platform/durable_files.hpp"
#include "rules/generated_records.hpp"
#include "util/unicode.hpp"
#include "util/uuid.hpp"

namespace vantarel::internet::website {
namespace {

using records::PlanSegmentDto;
using records::WallPosterDto;

constexpr std::string_view kHeaderBody =
    "Vantarel safely converted this public page into a temporary, read-only 3D room because the site does not "
    "publish an index.vantarel world.";
constexpr std::string_view kEmptySummary =
    "This temporary room reflects the public page structure that Vantarel could safely read.";
constexpr std::string_view kLinkBody = "Enter this destination as a Vantarel website world.";
constexpr std::size_t kMaxChosenSections = 12;
constexpr std::size_t kMaxChosenImages = 10;
constexpr std::size_t kMaxLinkPosters = 8;
constexpr std::size_t kMaxSummaryChars = 700;
constexpr std::size_t kMaxRoomNameChars = 120;
constexpr std::int32_t kLowestBoxRow = 8;

std::string cut(std::string_view text, std::size_t max_chars) {
    return std::string(util::truncate_scalars(text, max_chars));
}

std::vector<std::string> split_on(std::string_view text, std::string_view separator) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    for (std::size_t at; (at = text.find(separator, start)) != std::string_view::npos; start = at + separator.size())
        pieces.emplace_back(util::trim_white_space(text.substr(start, at - start)));
    pieces.emplace_back(util::trim_white_space(text.substr(start)));
    return pieces;
}

// The level-1 section that repeats the page title (or one part of it), if any.
std::optional<std::size_t> self_section(const ConvertedPage& page) {
    const std::string title = normalize_match_text(page.title);
    std::set<std::string> names{title};
    for (std::string_view sep : {" - ", " | ", " \u2014 ", " \u2013 ", " \u00B7 ", ": "})
        for (auto& piece : split_on(title, sep)) names.insert(std::move(piece));
    for (std::size_t i = 0; i < page.sections.size(); ++i)
        if (page.sections[i].heading_level == 1 && names.contains(normalize_match_text(page.sections[i].title)))
            return i;
    return std::nullopt;
}

std::int32_t half_up(std::size_t n) { return static_cast<std::int32_t>((n + 1) / 2); }

struct RoomBuilder {
    util::Uuid identity;
    std::string room_id;
    std::string session_id;
    std::string wall_color;
    std::string media_base;
    std::vector<PlanSegmentDto> segments;
    std::vector<WallPosterDto> posters;

    std::string name_id(const std::string& name) const { return util::Uuid::new_v5(identity, name).to_string(); }

    struct Poster {
        std::int32_t x, z, width;
        std::string title;
        std::optional<std::string> body, badge;
        records::WallPosterKind kind = records::WallPosterKind::Display;
        std::optional<std::string> target;
        const DownloadedPageMedium* medium = nullptr;
        const ElementPalette* palette;
        double height;
    };

    void add_fallback_poster(const Poster& p) {
        WallPosterDto poster;
        poster.covered_segment_ids = rules::website_poster_wall_segments(posters.size(), identity, room_id, wall_color,
                                                                         p.x, p.z, p.width, segments);
        poster.id = name_id("website-poster-" + std::to_string(posters.size()));
        poster.segment_id = poster.covered_segment_ids.front();
        poster.side = records::DoorSide::Positive;
        poster.kind = p.kind;
        poster.title = p.title;
        poster.body = p.body;
        poster.badge = p.badge;
        poster.internet_target_url = p.target;
        poster.background_color = p.palette->background;
        poster.text_color = p.palette->text;
        poster.accent_color = p.palette->accent;
        poster.height_meters = p.height;
        poster.vertical_center_meters = 2.7;
        poster.style = records::WallPosterStyle::Cinematic;
        poster.frame = records::WallPosterFrame::Lightbox;
        poster.image_fit = records::WallPosterImageFit::Contain;
        poster.text_align = records::WallPosterTextAlign::Center;
        poster.source_media_kind = records::SourceMediaKind::None;
        if (p.medium) {
            poster.alt_text = p.medium->alt;
            poster.asset_id = p.medium->asset_id;
            poster.media_url = media_base + session_id + "/" + p.medium->asset_id;
        }
        poster.revision = 1;
        posters.push_back(std::move(poster));
    }
};

// Two posters a row, left then right; each group starts on a fresh row.
template <class T, class F>
void place_in_rows(const std::vector<T>& items, std::int32_t& z, F&& place) {
    for (std::size_t j = 0; j < items.size(); ++j) {
        place(items[j], j % 2 == 0 ? 3 : 26, z);
        if (j % 2 == 1) z -= 5;
    }
    if (items.size() % 2 == 1) z -= 5;
}

std::string page_summary(const ConvertedPage& page, std::optional<std::size_t> self) {
    std::vector<std::string> parts;
    if (page.description) parts.push_back(*page.description);
    if (self && page.sections[*self].body) {
        const std::string body = normalize_match_text(*page.sections[*self].body);
        if (std::none_of(parts.begin(), parts.end(), [&](const auto& p) { return normalize_match_text(p) == body; }))
            parts.push_back(*page.sections[*self].body);
    }
    if (parts.empty()) return std::string(kEmptySummary);
    return join_clean_page_texts(parts, kMaxSummaryChars);
}

std::string display_file_name(const std::filesystem::path& path) {
    std::string name = path.filename().string();
    return !name.empty() && util::is_valid_utf8(name) ? name : std::string("website-asset");
}

Result<std::uint64_t> measured_size(const std::filesystem::path& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return Unexpected(CoreError(ErrorKind::InternetWorldNetwork));
    return static_cast<std::uint64_t>(st.st_size);
}

}  // namespace

std::string normalize_match_text(std::string_view text) {
    std::string out;
    bool pending_space = false;
    for (std::size_t i = 0; i < text.size();) {
        const auto step = util::decode_utf8_step(text, i);
        if (step.valid && util::is_white_space(step.scalar)) {
            pending_space = !out.empty();
        } else {
            if (pending_space) out += ' ';
            pending_space = false;
            for (std::size_t k = 0; k < step.length; ++k) {
                const char c = text[i + k];
                out += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
            }
        }
        i += step.length;
    }
    return out;
}

Result<WebsiteFallbackWorld> build_website_fallback_world(const std::filesystem::path& session_folder,
                                                          std::string_view page_address, const url::Url& page_url,
                                                          const ConvertedPage& page,
                                                          const std::vector<DownloadedPageMedium>& media,
                                                          std::string_view media_base) {
    RoomBuilder room;
    room.identity = util::Uuid::new_v5(util::kUuidNamespaceUrl, page_address);
    room.room_id = room.name_id("website-fallback-room");
    room.session_id = util::Uuid::new_v7().to_string();
    room.media_base = std::string(media_base);
    const ElementPalette& colours = page.palette;
    room.wall_color = mix_hex_colors(colours.background, colours.text, 0.12);

    // What the room shows.
    const auto self = self_section(page);
    std::vector<const PageSection*> sections;
    for (std::size_t i = 0; i < page.sections.size() && sections.size() < kMaxChosenSections; ++i)
        if (i != self) sections.push_back(&page.sections[i]);
    std::vector<const DownloadedPageMedium*> images;
    for (const auto& m : media)
        if (m.kind != PageMediaKind::Icon && m.is_image() && images.size() < kMaxChosenImages) images.push_back(&m);
    std::vector<const PageLink*> links;
    for (const auto& l : page.content_links)
        if (links.size() < kMaxLinkPosters) links.push_back(&l);

    const std::int32_t k =
        half_up(sections.size()) + half_up(links.size()) + half_up(images.size()) + (page.footer_text ? 1 : 0);
    const std::int32_t v = 43 + 5 * k;
    const std::int32_t depth = v < 49 ? 48 : std::min(v, 120);

    // Navigation doors.
    for (std::size_t i = 0; i < page.navigation_links.size(); ++i) {
        const PageLink& link = page.navigation_links[i];
        PlanSegmentDto door;
        door.id = room.name_id("navigation-door-" + std::to_string(i));
        door.room_id = room.room_id;
        door.kind = records::PlanSegmentKind::Door;
        door.orientation = records::PlanSegmentOrientation::Vertical;
        door.span = 2;
        door.grid_x = i % 2 == 0 ? 1 : 34;
        door.grid_z = depth - 17 - 4 * static_cast<std::int32_t>(i / 2);
        door.color = door.negative_color = door.positive_color = link.palette.accent;
        door.label = link.label;
        door.internet_target_url = link.url;
        door.revision = 1;
        room.segments.push_back(std::move(door));
    }

    // Posters, in creation order.
    room.add_fallback_poster({14, depth - 8, 8, "WEBSITE PREVIEW", std::string(kHeaderBody), "CONVERTED PUBLIC PAGE",
                              records::WallPosterKind::Display, std::nullopt, nullptr, &colours, 4.8});
    room.add_fallback_poster({3, depth - 20, 8, page.title, page_summary(page, self), "PAGE TOP",
                              records::WallPosterKind::Display, std::nullopt, nullptr, &colours, 4.2});
    const auto icon =
        std::find_if(media.begin(), media.end(), [](const auto& m) { return m.kind == PageMediaKind::Icon; });
    if (icon != media.end())
        room.add_fallback_poster({28, depth - 20, 5, icon->title, std::nullopt, "SITE ICON",
                                  records::WallPosterKind::Display, std::nullopt, &*icon, &colours, 3.6});
    std::int32_t z = depth - 25;
    place_in_rows(sections, z, [&](const PageSection* s, std::int32_t x, std::int32_t row) {
        std::optional<std::string> badge;
        if (s->heading_level != 0) badge = "H" + std::to_string(s->heading_level);
        room.add_fallback_poster({x, row, 7, s->title, s->body, badge, records::WallPosterKind::Display, std::nullopt,
                                  nullptr, &s->palette, 3.8});
    });
    place_in_rows(images, z, [&](const DownloadedPageMedium* m, std::int32_t x, std::int32_t row) {
        room.add_fallback_poster({x, row, 7, m->title, std::nullopt, "PAGE IMAGE", records::WallPosterKind::Display,
                                  std::nullopt, m, &colours, 4.0});
    });
    place_in_rows(links, z, [&](const PageLink* l, std::int32_t x, std::int32_t row) {
        room.add_fallback_poster({x, row, 7, l->label, std::string(kLinkBody), "LINK",
                                  records::WallPosterKind::InternetWorld, l->url, nullptr, &l->palette, 3.2});
    });
    if (page.footer_text)
        room.add_fallback_poster({14, std::max(z, 5), 8, "Footer", page.footer_text, "PAGE END",
                                  records::WallPosterKind::Display, std::nullopt, nullptr, &page.footer_palette, 3.2});

    WebsiteFallbackWorld out;
    records::InternetWorldSessionDto& state = out.view;

    // The return portal, then a box for every medium that is not a picture.
    records::BoxDto portal;
    portal.id = util::Uuid::new_v7().to_string();
    portal.room_id = room.room_id;
    portal.name = "Return portal";
    portal.color = "#7C3AED";
    portal.grid_x = 32;
    portal.grid_z = depth - 4;
    portal.size = records::BoxSize::High;
    portal.source_kind = records::SourceKind::File;
    portal.status = records::SourceStatus::Available;
    portal.revision = 1;
    state.boxes.push_back(portal);
    std::map<std::pair<std::int32_t, std::int32_t>, std::int32_t> levels_taken;
    for (std::size_t i = 0; i < media.size(); ++i) {
        const DownloadedPageMedium& m = media[i];
        WebsiteAsset asset{m.asset_id,     {}, display_file_name(m.path), m.media_type, m.path, m.size, m.is_image(),
                           m.detected.kind};
        if (!m.is_image()) {
            records::BoxDto box;
            box.id = room.name_id("website-asset-object-" + std::to_string(i));
            box.room_id = room.room_id;
            box.name = m.title;
            box.color = colours.accent;
            box.grid_x = 12 + 3 * static_cast<std::int32_t>(i % 4);
            box.grid_z = std::max(depth - 24 - 5 * static_cast<std::int32_t>(i / 4), kLowestBoxRow);
            // Rows pushed up to the lowest row share its cells: each box stands on the ones before it.
            box.grid_y = levels_taken[{box.grid_x, box.grid_z}]++;
            box.size = records::BoxSize::Normal;
            box.source_kind = records::SourceKind::File;
            box.status = records::SourceStatus::Available;
            box.revision = 1;
            asset.box_id = box.id;
            state.sources.push_back({box.id, m.asset_id, records::SourceKind::File});
            out.boxes.emplace(box.id, m.asset_id);
            state.boxes.push_back(std::move(box));
        }
        out.assets.emplace(m.asset_id, std::move(asset));
    }

    records::WorldDto& world = state.room;
    world.id = room.room_id;
    world.name = cut(page.title, kMaxRoomNameChars);
    world.grid_width = kRoomWidth;
    world.grid_depth = depth;
    world.ceiling_color = mix_hex_colors(colours.background, colours.text, 0.04);
    world.floor_color = mix_hex_colors(colours.background, colours.text, 0.08);
    world.boundary_north_color = world.boundary_south_color = world.boundary_west_color = world.boundary_east_color =
        room.wall_color;
    world.ceiling_style = records::CeilingStyle::Smooth;
    world.floor_material = records::FloorMaterial::Solid;
    world.entry_z = world.player_z = depth * 0.5 - 3.5;
    world.revision = 1;

    records::PlanLightDto light{room.name_id("website-fallback-light"), room.room_id, 18, depth - 10, 1};

    state.session_id = room.session_id;
    state.world_id = room.identity.to_string();
    state.source_url = std::string(page_address);
    state.profile = std::string(kWebsiteRoomProfile);
    state.persistent = false;
    state.sandboxed = true;
    state.floor_plan.room_id = room.room_id;
    state.floor_plan.grid_width = kRoomWidth;
    state.floor_plan.grid_depth = depth;
    state.floor_plan.segments = std::move(room.segments);
    state.floor_plan.lights.push_back(std::move(light));
    state.floor_plan.wall_posters = std::move(room.posters);
    state.floor_plan.cabinets.emplace();
    state.return_portal_id = portal.id;
    state.warnings.assign(std::begin(kWebsiteRoomWarnings), std::end(kWebsiteRoomWarnings));

    // The world document, without pictures.
    const std::string canonical_page = page_url.href();
    const auto first = VANTAREL_TRY(build_generated_world_manifest(state, canonical_page));
    const std::string document = first.to_pretty_json();
    if (document.size() > kMaxGeneratedDocumentBytes)
        return Unexpected(CoreError(ErrorKind::InvalidInternetWorldContent));
    out.source_file = session_folder / kWebsiteSourceName;
    if (!platform::replace_file_durably(out.source_file, document, 0600))
        return Unexpected(CoreError(ErrorKind::InternetWorldNetwork));

    // The package, with the pictures that could be made safe.
    const auto pictures = prepare_poster_assets(state.floor_plan.wall_posters, out.assets);
    auto second = VANTAREL_TRY(build_generated_world_manifest(state, canonical_page));
    complete_with_poster_assets(second, state.floor_plan.wall_posters, pictures);
    std::vector<package::PosterAssetPayload> payloads;
    for (const auto& p : pictures) payloads.push_back(p.payload);
    auto documents = VANTAREL_TRY(package::prepare_package_documents(second, {}, payloads));
    const std::vector<package::IncludedSourceEntry> no_sources;
    const std::optional<std::string> no_guide;
    out.package_file = session_folder / kWebsiteWorldName;
    VANTAREL_TRY(package::export_world_package(
        out.package_file, {documents.world_json, documents.chunk_documents, no_sources, payloads, no_guide, false}));

    out.source_size = VANTAREL_TRY(measured_size(out.source_file));
    out.package_size = VANTAREL_TRY(measured_size(out.package_file));
    out.page_url = canonical_page;
    return out;
}

InternetWorldSession website_session(const WebsiteFallbackWorld& world) {
    InternetWorldSession session;
    session.session_id = world.view.session_id;
    session.package_role = std::string(kWebsiteFallbackRole);
    session.page_url = world.page_url;
    session.website_source_file = world.source_file;
    session.website_source_size = world.source_size;
    session.website_world_file = world.package_file;
    session.website_world_size = world.package_size;
    for (const auto& [id, asset] : world.assets) {
        InternetSessionEntry entry;
        entry.id = id;
        entry.object_id = asset.box_id;
        entry.name = asset.file_name;
        entry.mime_type = asset.media_type;
        entry.local_file = asset.path;
        entry.size_bytes = asset.size;
        entry.is_file = true;
        entry.content_kind = asset.content_kind;
        session.entries.emplace(id, std::move(entry));
    }
    for (const auto& [box_id, asset_id] : world.boxes) session.object_roots.emplace(box_id, asset_id);
    return session;
}

}  // namespace vantarel::internet::website
