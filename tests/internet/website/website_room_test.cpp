/*
 * Builds rooms from hand-made pages and from media files written to a temp folder, without any
 * server, and checks both results: the view handed back and the two files written beside the
 * media. A test shapes a page with titled() and section(), adds media with medium() and passes
 * both to build(). It then looks up posters by badge in the view, or loads
 * generated-website-world.vantarel and inspects its manifest. The two results differ on purpose:
 * the view keeps full texts and points to media by address, while the package holds shortened
 * texts and the pictures themselves.
 */
#include "internet/website/website_room.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include "internet/website/generated_package.hpp"
#include "package/package_integrity.hpp"
#include "package/package_reader.hpp"
#include "support/image_bytes.hpp"
#include "support/temp_dir.hpp"
#include "util/sha.hpp"

namespace vantarel::internet::website {
namespace {

using records::InternetContentKind;
namespace images = testing::images;

constexpr std::string_view kAddress = "https://example.com/page";
constexpr std::string_view kMediaBase = "http://vantarel-media.localhost:4000/";

// The white background and #111111 text are fixed because the wall colour checked in the first
// test is mixed from them. Callers vary the accent.
ElementPalette palette(std::string accent = "#2563EB") { return {"#FFFFFF", "#111111", std::move(accent)}; }

ConvertedPage titled(std::string title) {
    ConvertedPage page;
    page.title = std::move(title);
    page.palette = palette();
    page.footer_palette = palette();
    return page;
}

// The level shows up in the poster's badge, so level 2 is found as "H2".
PageSection section(std::string title, unsigned level, std::optional<std::string> body = std::nullopt) {
    return {std::move(title), palette("#AA0000"), std::move(body), level};
}

class WebsiteRoom : public ::testing::Test {
protected:
    url::Url page_url() const { return *url::parse(kAddress); }

    // A failure is recorded here and an empty world returned, so the calling test goes on and its
    // own assertions have to stop it. Every call writes to the same folder, so a package loaded
    // after two builds is that of the second.
    WebsiteFallbackWorld build(const ConvertedPage& page, const std::vector<DownloadedPageMedium>& media = {}) {
        auto world = build_website_fallback_world(dir_.path(), kAddress, page_url(), page, media, kMediaBase);
        EXPECT_TRUE(world) << (world ? std::string() : world.error().debug_form());
        return world ? std::move(*world) : WebsiteFallbackWorld{};
    }

    // The detected kind is taken from the caller and not worked out from the bytes. That lets a
    // test present a broken file as a picture and see what the builder does with it. Every call
    // makes a new asset id, even for the same bytes.
    DownloadedPageMedium medium(std::string name, const std::string& bytes, PageMediaKind kind,
                                InternetContentKind detected, std::string media_type = "image/png") {
        const auto path = dir_ / name;
        std::ofstream(path, std::ios::binary) << bytes;
        DownloadedPageMedium m;
        m.title = "Title of " + name;
        m.asset_id = util::Uuid::new_v7().to_string();
        m.path = path;
        m.media_type = media_type;
        m.alt = "Alt of " + name;
        m.size = bytes.size();
        m.kind = kind;
        m.detected = {detected, "image/png"};
        return m;
    }

    testing::TempDir dir_;
};

// The count drops on matching badges alone, because && does not reach nth-- for the others. With
// nth = 11 the twelfth match is returned. The pointer leads into the view passed in, so it must
// not be used after that world is assigned again or destroyed.
const records::WallPosterDto* poster_with_badge(const records::InternetWorldSessionDto& s, std::string_view badge,
                                                std::size_t nth = 0) {
    for (const auto& p : s.floor_plan.wall_posters)
        if (p.badge == badge && nth-- == 0) return &p;
    return nullptr;
}

// A poster holds no row of its own, just the id of the wall segment it hangs on, so the row is
// read from there. A result of -1 means no segment has that id. The poster must not be null.
std::int32_t row_of(const records::InternetWorldSessionDto& s, const records::WallPosterDto* p) {
    for (const auto& seg : s.floor_plan.segments)
        if (seg.id == p->segment_id) return seg.grid_z;
    return -1;
}

TEST_F(WebsiteRoom, APageWithOnlyATitleGivesTheSmallRoom) {
    const auto world = build(titled("Plain page"));
    const auto& s = world.view;
    EXPECT_EQ(s.room.grid_width, 36);
    EXPECT_EQ(s.room.grid_depth, 48);
    EXPECT_DOUBLE_EQ(s.room.entry_z, 20.5);
    // For each channel, 255 - 0.12 * (255 - 17) = 226.44, which rounds to 226, or E2.
    EXPECT_EQ(s.room.boundary_north_color, "#E2E2E2");  // 12 % of the way from white to #111111
    // These two posters, the header and the page top, are there for every page, so media posters
    // begin at index 2 when a page has no sections or links.
    ASSERT_EQ(s.floor_plan.wall_posters.size(), 2u);
    EXPECT_EQ(s.floor_plan.wall_posters[0].title, "WEBSITE PREVIEW");
    EXPECT_EQ(s.floor_plan.wall_posters[1].body,
              "This temporary room reflects the public page structure that Vantarel could safely read.");
    ASSERT_EQ(s.floor_plan.lights.size(), 1u);
    EXPECT_EQ(std::make_pair(s.floor_plan.lights[0].grid_x, s.floor_plan.lights[0].grid_z), std::make_pair(18, 38));
    ASSERT_EQ(s.boxes.size(), 1u);
    // The way back out of the room is a box like the others and comes first, which is why the
    // tests below count files from index 1.
    EXPECT_EQ(s.boxes[0].id, s.return_portal_id);
    EXPECT_EQ(std::make_tuple(s.boxes[0].grid_x, s.boxes[0].grid_y, s.boxes[0].grid_z), std::make_tuple(32, 0, 44));
    EXPECT_TRUE(s.sources.empty());
    EXPECT_EQ(s.profile, "website_fallback");
    EXPECT_EQ(s.warnings, std::vector<std::string>(std::begin(kWebsiteRoomWarnings), std::end(kWebsiteRoomWarnings)));
    EXPECT_EQ(s.floor_plan.segments.size(), 16u);  // two posters of 8 wall cells
    EXPECT_TRUE(std::filesystem::is_regular_file(dir_ / "generated-world.json"));
    // The sizes reported must be those of the finished files on disk, since the session passes
    // them on.
    EXPECT_EQ(world.source_size, std::filesystem::file_size(dir_ / "generated-world.json"));
    EXPECT_EQ(world.package_size, std::filesystem::file_size(dir_ / "generated-website-world.vantarel"));
}

TEST_F(WebsiteRoom, TheSamePageGivesTheSameIdsButANewSessionAndPortal) {
    ConvertedPage page = titled("Repeat");
    page.sections = {section("One", 2, "Body"), section("Two", 3)};
    page.navigation_links = {{"Home", "https://example.com/", palette()}};
    page.content_links = {{"More", "https://example.com/more", palette()}};
    page.footer_text = "Footer words";
    const auto a = build(page).view;
    const auto b = build(page).view;
    // These two ids belong to one visit. Everything compared below belongs to the page and must
    // not change when it is loaded again.
    EXPECT_NE(a.session_id, b.session_id);
    EXPECT_NE(a.return_portal_id, b.return_portal_id);
    EXPECT_EQ(a.world_id, b.world_id);
    EXPECT_EQ(a.room, b.room);
    EXPECT_EQ(a.floor_plan.segments, b.floor_plan.segments);
    EXPECT_EQ(a.floor_plan.lights, b.floor_plan.lights);
    ASSERT_EQ(a.floor_plan.wall_posters.size(), b.floor_plan.wall_posters.size());
    for (std::size_t i = 0; i < a.floor_plan.wall_posters.size(); ++i)
        EXPECT_EQ(a.floor_plan.wall_posters[i].id, b.floor_plan.wall_posters[i].id);
    // A version 5 UUID is a hash of its name, so the same address gives the same world id on every
    // run.
    EXPECT_EQ(a.world_id, util::Uuid::new_v5(util::kUuidNamespaceUrl, kAddress).to_string());
}

TEST_F(WebsiteRoom, DepthAndRowsFollowWhatThePageHolds) {
    const std::string png = images::as_string(images::png(20, 10));
    // One section and one image: depth 53, the image a row below the section.
    ConvertedPage page = titled("Rows");
    page.sections = {section("Only", 2)};
    auto world = build(page, {medium("a.png", png, PageMediaKind::Image, InternetContentKind::Image)});
    // In this room the first row is 53 - 25 = 28. The image starts a row of its own five cells
    // further back, at 23, although the section left half of its row free.
    EXPECT_EQ(world.view.room.grid_depth, 53);
    EXPECT_EQ(row_of(world.view, poster_with_badge(world.view, "H2")), 28);
    EXPECT_EQ(row_of(world.view, poster_with_badge(world.view, "PAGE IMAGE")), 23);

    // Everything at its bound and beyond: 13 sections, 10 content links, 11 images and a footer.
    ConvertedPage full = titled("Full");
    for (int i = 0; i < 13; ++i) full.sections.push_back(section("S" + std::to_string(i), 2));
    for (int i = 0; i < 10; ++i)
        full.content_links.push_back({"L" + std::to_string(i), "https://example.com/" + std::to_string(i), palette()});
    full.footer_text = "The end";
    std::vector<DownloadedPageMedium> media;
    // The widths differ from picture to picture, so no two files have the same bytes.
    for (int i = 0; i < 11; ++i)
        media.push_back(medium("i" + std::to_string(i) + ".png", images::as_string(images::png(20 + i, 10)),
                               PageMediaKind::Image, InternetContentKind::Image));
    world = build(full, media);
    const auto& s = world.view;
    EXPECT_EQ(s.room.grid_depth, 120);
    std::size_t sections = 0, links = 0, pictures = 0;
    for (const auto& p : s.floor_plan.wall_posters) {
        sections += p.badge == "H2";
        links += p.badge == "LINK";
        pictures += p.badge == "PAGE IMAGE";
    }
    EXPECT_EQ(std::make_tuple(sections, links, pictures), std::make_tuple(12u, 8u, 10u));
    // Posters hang two to a row and rows are five cells apart. The twelfth section has index 11
    // and so sits in row 11 / 2 = 5, at 120 - 25 - 5 * 5 = 70.
    EXPECT_EQ(row_of(s, poster_with_badge(s, "H2", 11)), 120 - 50);
    // Sections fill 6 rows, links 4 and images 5, which is 15 rows before the footer and puts it
    // at 120 - 25 - 75 = 20.
    EXPECT_EQ(row_of(s, poster_with_badge(s, "PAGE END")), 120 - 25 - 5 * 15);
    EXPECT_EQ(poster_with_badge(s, "LINK")->kind, records::WallPosterKind::InternetWorld);
    EXPECT_EQ(poster_with_badge(s, "LINK")->internet_target_url, "https://example.com/0");
    // A room this full leaves its entities in chunk documents; the package still reads back whole.
    auto package = package::load_and_validate_world_package(dir_ / "generated-website-world.vantarel");
    ASSERT_TRUE(package) << package.error().debug_form();
    EXPECT_EQ(package->manifest.world.segments.size(), s.floor_plan.segments.size());
    EXPECT_EQ(package->manifest.world.wall_posters.size(), s.floor_plan.wall_posters.size());
}

TEST_F(WebsiteRoom, TheSectionThatRepeatsTheTitleFeedsThePageTop) {
    const struct {
        std::string title;
        std::vector<PageSection> sections;
        std::optional<std::string> description;
        std::string summary;
        std::size_t section_posters;
    } cases[] = {
        {"Alpha \u2014 Beta",
         {section("bETA", 1, "Self body"), section("Beta", 1)},
         "Described",
         "Described Self body",
         1},
        {"Alpha \u2014 Beta",
         {section("beta", 2, "Not self")},
         std::nullopt,
         "This temporary room reflects the public page structure that Vantarel could safely read.",
         1},
        {"Home | Site", {section("home", 1, "Same  TEXT"), section("Next", 2)}, "same text", "same text", 1},
        {"Exact",
         {section(" exact ", 1)},
         std::nullopt,
         "This temporary room reflects the public page structure that Vantarel could safely read.",
         0},
    };
    for (const auto& c : cases) {
        ConvertedPage page = titled(c.title);
        page.sections = c.sections;
        page.description = c.description;
        const auto world = build(page);
        EXPECT_EQ(poster_with_badge(world.view, "PAGE TOP")->body, c.summary) << c.title;
        std::size_t section_posters = 0;
        // Badges of sections start with H followed by the level, so this counts every level. A
        // poster may have no badge at all.
        for (const auto& p : world.view.floor_plan.wall_posters)
            section_posters += p.badge && p.badge->starts_with("H");
        EXPECT_EQ(section_posters, c.section_posters) << c.title;
    }
}

TEST_F(WebsiteRoom, NavigationLinksBecomeDoorsOnBothSides) {
    ConvertedPage page = titled("Doors");
    for (int i = 0; i < 3; ++i)
        page.navigation_links.push_back(
            {"N" + std::to_string(i), "https://example.com/n" + std::to_string(i), palette("#00AA00")});
    const auto world = build(page);
    // Doors come before the poster walls in the segment list, so the first three segments are the
    // three links in page order.
    const auto& doors = world.view.floor_plan.segments;
    ASSERT_GE(doors.size(), 3u);
    // The first two doors face each other in row 31, on the sides at x = 1 and x = 34. The third
    // link starts the next pair, four cells further back.
    EXPECT_EQ(std::make_tuple(doors[0].grid_x, doors[0].grid_z, doors[0].span), std::make_tuple(1, 31, 2));
    EXPECT_EQ(std::make_tuple(doors[1].grid_x, doors[1].grid_z), std::make_tuple(34, 31));
    EXPECT_EQ(std::make_tuple(doors[2].grid_x, doors[2].grid_z), std::make_tuple(1, 27));
    EXPECT_EQ(doors[2].kind, records::PlanSegmentKind::Door);
    EXPECT_EQ(doors[2].color, "#00AA00");
    EXPECT_EQ(doors[2].internet_target_url, "https://example.com/n2");
}

TEST_F(WebsiteRoom, DownloadedFilesGetBoxesThatNeverShareALevel) {
    std::vector<DownloadedPageMedium> media;
    for (int i = 0; i < 30; ++i)
        media.push_back(medium("f" + std::to_string(i) + ".pdf", "%PDF-1.4", PageMediaKind::Document,
                               InternetContentKind::Pdf, "application/pdf"));
    const auto world = build(titled("Files"), media);
    const auto& boxes = world.view.boxes;
    ASSERT_EQ(boxes.size(), 31u);
    std::set<std::tuple<int, int, int>> places;
    // The count starts after the portal. Inserting a place that is already taken returns false, so
    // two files on the same cell and level fail here with the index of the second.
    for (std::size_t i = 1; i < boxes.size(); ++i) {
        EXPECT_GE(boxes[i].grid_z, 8);
        EXPECT_TRUE(places.emplace(boxes[i].grid_x, boxes[i].grid_y, boxes[i].grid_z).second) << i;
    }
    // Rows from D−24 = 24 back by 5: 24, 19, 14, 9, then every later row at 8, stacked.
    EXPECT_EQ(std::make_tuple(boxes[17].grid_x, boxes[17].grid_y, boxes[17].grid_z), std::make_tuple(12, 0, 8));
    EXPECT_EQ(std::make_tuple(boxes[21].grid_x, boxes[21].grid_y, boxes[21].grid_z), std::make_tuple(12, 1, 8));
    ASSERT_EQ(world.view.sources.size(), 30u);
    EXPECT_EQ(world.view.sources[3].root_entry_id, media[3].asset_id);
    // Sources follow the order of the media, while the boxes are one ahead because of the portal,
    // so source 3 belongs to box 4.
    EXPECT_EQ(world.view.sources[3].object_id, boxes[4].id);

    const auto session = website_session(world);
    EXPECT_EQ(session.package_role, "website_fallback");
    EXPECT_EQ(session.page_url, "https://example.com/page");
    ASSERT_EQ(session.entries.size(), 30u);
    const auto& entry = session.entries.at(media[3].asset_id);
    EXPECT_EQ(entry.object_id, boxes[4].id);
    // The entry takes its name from the file on disk and not from the medium's title, which would
    // be "Title of f3.pdf".
    EXPECT_EQ(entry.name, "f3.pdf");
    EXPECT_EQ(entry.content_kind, InternetContentKind::Pdf);
    EXPECT_EQ(session.object_roots.at(boxes[4].id), media[3].asset_id);
    EXPECT_EQ(session.website_world_size, world.package_size);
}

TEST_F(WebsiteRoom, ThePackageCarriesEachUsablePictureOnce) {
    const std::string first = images::as_string(images::png(20, 10));
    // The second and third pictures have the same bytes under different asset ids, so they can be
    // matched by content alone. The binary strings are given with their length because they
    // contain zero bytes, at which a plain C string would end.
    std::vector<DownloadedPageMedium> media = {
        medium("icon.png", images::as_string(images::png(16, 16)), PageMediaKind::Icon, InternetContentKind::Image),
        medium("a.png", first, PageMediaKind::Image, InternetContentKind::Image),
        medium("same.png", first, PageMediaKind::Image, InternetContentKind::Image),
        medium("sheet.pdf", "%PDF-1.4", PageMediaKind::Document, InternetContentKind::Pdf, "application/pdf"),
        medium("script.svg", "<svg xmlns='http://www.w3.org/2000/svg'><script>x()</script></svg>", PageMediaKind::Image,
               InternetContentKind::Image, "image/svg+xml"),
        // Pictures no decoder may be trusted with: each leaves its poster without a package image.
        medium("huge.png", images::as_string(images::png(65'535, 65'535, 4'096)), PageMediaKind::Image,
               InternetContentKind::Image),
        medium("truncated.gif", std::string("GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\xff\xff\x00\x00\x00", 19),
               PageMediaKind::Image, InternetContentKind::Image, "image/gif"),
        medium(
            "broken.ico",
            std::string("\x00\x00\x01\x00\x03\x00\x10\x10\x00\x00\x01\x00\x20\x00\x00\x04\x00\x00\x88\x13\x00\x00", 22),
            PageMediaKind::Image, InternetContentKind::Image, "image/x-icon"),
    };
    const auto world = build(titled("Pictures"), media);
    const auto& s = world.view;
    const auto* icon = poster_with_badge(s, "SITE ICON");
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->asset_id, media[0].asset_id);
    EXPECT_EQ(icon->media_url, std::string(kMediaBase) + s.session_id + "/" + media[0].asset_id);
    EXPECT_EQ(icon->alt_text, "Alt of icon.png");
    // The refused pictures do not turn into boxes. They keep their posters in the room and are
    // missing just from the package.
    EXPECT_EQ(s.boxes.size(), 2u);  // the portal and the PDF

    auto package = package::load_and_validate_world_package(dir_ / "generated-website-world.vantarel");
    ASSERT_TRUE(package) << package.error().debug_form();
    const auto& w = package->manifest.world;
    ASSERT_TRUE(w.poster_assets);
    // Just the icon and the first image are left: the copy adds no second asset, and the refused
    // pictures add none.
    ASSERT_EQ(w.poster_assets->size(), 2u);
    const std::string digest = util::sha256_hex(std::string_view(first));
    // Both the file name and the key come from the digest of the bytes, so the same picture gets
    // the same name and key in any package.
    EXPECT_EQ(w.poster_assets->at(1).uri, "assets/sha256-" + digest + ".png");
    EXPECT_EQ(w.poster_assets->at(1).key,
              util::Uuid::new_v5(util::kUuidNamespaceUrl, "website-poster-asset:" + digest).to_string());
    EXPECT_EQ(package->poster_asset_bytes.at(w.poster_assets->at(1).key), first);
    EXPECT_EQ(package->manifest.metadata->description, kGeneratedDescriptionWithImages);
    std::vector<std::optional<std::string>> keys;
    for (const auto& p : w.wall_posters) keys.push_back(p.presentation->asset_key);
    // Header, page top, icon, the first image; its copy, the refused drawing and the hostile pictures
    // have no picture.
    ASSERT_EQ(keys.size(), 9u);
    EXPECT_EQ(keys[2], w.poster_assets->at(0).key);
    EXPECT_EQ(keys[3], w.poster_assets->at(1).key);
    for (std::size_t i = 4; i < keys.size(); ++i) EXPECT_EQ(keys[i], std::nullopt) << i;
    EXPECT_EQ(w.wall_posters[3].presentation->image_alt, "Alt of a.png");
    // The boxes of the room, the portal among them, and the downloaded files are not carried over
    // into the package.
    EXPECT_TRUE(w.objects.empty() && w.sources.empty());
}

TEST_F(WebsiteRoom, MediaThatAreNoPicturesGetBoxesAndAnIconStillItsPoster) {
    std::vector<DownloadedPageMedium> media = {
        medium("favicon.ico", "not an icon", PageMediaKind::Icon, InternetContentKind::Download,
               "application/octet-stream"),
        medium("photo.png", "not a photo", PageMediaKind::Image, InternetContentKind::Download,
               "application/octet-stream"),
    };
    const auto world = build(titled("No pictures"), media);
    const auto& s = world.view;
    // A medium listed as an image but not recognised as one gets a box and no poster.
    EXPECT_EQ(poster_with_badge(s, "PAGE IMAGE"), nullptr);
    const auto* icon = poster_with_badge(s, "SITE ICON");
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->asset_id, media[0].asset_id);
    // The icon appears twice, as a poster and as a box, because its content is offered as a plain
    // download too. With the portal and the photo that makes three boxes.
    ASSERT_EQ(s.boxes.size(), 3u);
    EXPECT_EQ(s.boxes[1].name, "Title of favicon.ico");
    EXPECT_EQ(std::make_pair(s.boxes[2].grid_x, s.boxes[2].grid_z), std::make_pair(15, 24));
    auto package = package::load_and_validate_world_package(dir_ / "generated-website-world.vantarel");
    ASSERT_TRUE(package) << package.error().debug_form();
    // The list is written even when it has no pictures, so it can be read here without first
    // checking that it exists.
    EXPECT_TRUE(package->manifest.world.poster_assets->empty());
    for (const auto& p : package->manifest.world.wall_posters) EXPECT_FALSE(p.presentation->asset_key);
}

TEST_F(WebsiteRoom, PicturesStopAtSixtyFourMebibytesTogether) {
    // A site icon and ten page images of 7 MiB each, all different: 9 of them make 63 MiB.
    std::vector<DownloadedPageMedium> media;
    for (std::uint32_t i = 0; i < 11; ++i)
        media.push_back(medium("big" + std::to_string(i) + ".png",
                               images::as_string(images::png(100 + i, 100, 7 << 20)),
                               i == 0 ? PageMediaKind::Icon : PageMediaKind::Image, InternetContentKind::Image));
    // Pictures are taken in list order with the icon counted first. The tenth would bring the
    // total to 70 MiB, so it is left out.
    build(titled("Budget"), media);
    auto package = package::load_and_validate_world_package(dir_ / "generated-website-world.vantarel");
    ASSERT_TRUE(package) << package.error().debug_form();
    const auto& w = package->manifest.world;
    ASSERT_EQ(w.poster_assets->size(), 9u);
    // Widths start at 100 and grow by one, so 108 is the ninth file. This shows that the first
    // nine were kept, not some other nine.
    EXPECT_EQ(w.poster_assets->back().width_pixels, 108u);
    std::size_t with_picture = 0;
    // The posters without a picture are still in the package, so the limit costs pictures and not
    // posters.
    for (const auto& p : w.wall_posters) with_picture += p.presentation->asset_key.has_value();
    EXPECT_EQ(with_picture, 9u);
}

TEST_F(WebsiteRoom, EveryPictureInThePackageHasATextWithinItsBound) {
    auto plain =
        medium("plain.png", images::as_string(images::png(20, 10)), PageMediaKind::Image, InternetContentKind::Image);
    // Without an alternative text the title takes its place, so the picture is not left without a
    // description.
    plain.alt.reset();
    auto wordy =
        medium("wordy.png", images::as_string(images::png(30, 10)), PageMediaKind::Image, InternetContentKind::Image);
    wordy.alt = std::string(200, 'w');
    build(titled("Texts"), {plain, wordy});
    auto package = package::load_and_validate_world_package(dir_ / "generated-website-world.vantarel");
    ASSERT_TRUE(package) << package.error().debug_form();
    const auto& posters = package->manifest.world.wall_posters;
    ASSERT_EQ(posters.size(), 4u);
    EXPECT_EQ(posters[2].presentation->image_alt, "Title of plain.png");
    EXPECT_EQ(posters[3].presentation->image_alt, std::string(160, 'w'));
}

TEST_F(WebsiteRoom, LongPageTextsAreCutToWhatThePackageAllows) {
    // Every text is longer than the package accepts and made of one-byte letters, so the sizes
    // checked below are also numbers of characters.
    ConvertedPage page = titled(std::string(120, 't'));
    page.description = std::string(280, 'd');
    page.sections = {section(std::string(120, 's'), 2, std::string(700, 'b'))};
    page.navigation_links = {{std::string(80, 'n'), "https://example.com/n", palette()}};
    page.content_links = {{std::string(80, 'l'), "https://example.com/l", palette()}};
    page.footer_text = std::string(700, 'f');
    const auto world = build(page);
    // The room itself keeps the page's texts.
    EXPECT_EQ(world.view.room.name.size(), 120u);
    EXPECT_EQ(poster_with_badge(world.view, "H2")->body->size(), 700u);
    auto package = package::load_and_validate_world_package(dir_ / "generated-website-world.vantarel");
    ASSERT_TRUE(package) << package.error().debug_form();
    const auto& w = package->manifest.world;
    // Names and titles are cut at 80 characters, door labels at 60 and poster bodies at 480.
    // Uncut, these texts would make the package fail its own validation on loading.
    EXPECT_EQ(w.name, std::string(80, 't'));
    EXPECT_EQ(package->manifest.metadata->title, std::string(80, 't'));
    EXPECT_EQ(w.segments.at(0).label, std::string(60, 'n'));
    for (const auto& p : w.wall_posters) {
        EXPECT_LE(p.title.size(), 80u);
        EXPECT_LE(p.presentation->body.value_or("").size(), 480u);
    }
}

TEST_F(WebsiteRoom, TheWorldDocumentCarriesItsOwnDigests) {
    ConvertedPage page = titled("Digest");
    page.navigation_links = {{"Away", "https://example.org/", palette()}};
    build(page);
    std::ifstream in(dir_ / "generated-world.json", std::ios::binary);
    // The extra brackets around the first argument keep this line from being read as the
    // declaration of a function.
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto manifest = records::world::WorldPackageManifest::from_json_bytes(text);
    ASSERT_TRUE(manifest) << manifest.error();
    ASSERT_TRUE(manifest->integrity);
    // The digests are copied out before the block is removed, because the world digest is taken
    // over the document without its integrity block. Hashing with the block still in place would
    // give another value.
    const auto integrity = *manifest->integrity;
    manifest->integrity.reset();
    EXPECT_EQ(integrity.world_json_sha256, util::sha256_hex(*manifest->canonical_bytes()));
    // The hashed text is compact JSON with the keys in this order, and a single added space would
    // change the digest. The file list is empty because this page has no pictures.
    EXPECT_EQ(integrity.root_digest,
              util::sha256_hex("{\"files\":[],\"worldJsonSha256\":\"" + integrity.world_json_sha256 + "\"}"));
    EXPECT_EQ(manifest->metadata->description, kGeneratedDescription);
    EXPECT_EQ(manifest->metadata->canonical_url, "https://example.com/page");
    EXPECT_EQ(manifest->optional_features, (std::vector<std::string>{"poster-presentation", "world-portals"}));
    EXPECT_TRUE(manifest->omissions.cross_world_portals_require_relink);
    // The package writes a link as portal_uri and leaves internet_target_url unset, whereas the
    // door in the room's view carries its address in internet_target_url.
    EXPECT_EQ(manifest->world.segments.at(0).portal_uri, "https://example.org/");
    EXPECT_EQ(manifest->world.segments.at(0).internet_target_url, std::nullopt);
    EXPECT_EQ(manifest->world.revision, 1u);
    EXPECT_TRUE(manifest->world.poster_assets && manifest->world.poster_assets->empty());
}

TEST_F(WebsiteRoom, AFolderThatCannotBeWrittenFailsAsNetwork) {
    // The folder is not created first, so writing fails. The error is of the same kind as a failed
    // connection, which means a caller cannot tell a disk problem from a network problem by the
    // kind alone.
    auto world = build_website_fallback_world(dir_ / "missing", kAddress, page_url(), titled("x"), {}, kMediaBase);
    ASSERT_FALSE(world);
    EXPECT_EQ(world.error().kind(), ErrorKind::InternetWorldNetwork);
}

}  // namespace
}  // namespace vantarel::internet::website
