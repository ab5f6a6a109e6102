// The online rules a published world is shown under, through `load_internet_world` of a world document:
// warnings, door locks dropped, portals into the publisher's own worlds cut, the return portal on the
// free cell nearest the entry, containers that must fit, and poster artwork that must be what it claims.

#include "internet_world_load_support.hpp"
#include "support/image_bytes.hpp"

namespace vantarel::testing {
namespace {

using namespace records::world;
namespace archives = package::testing::archives;

constexpr const char* kDoorKey = "a1b2c3d4-0000-4000-8000-000000000001";
constexpr const char* kWallKey = "a1b2c3d4-0000-4000-8000-000000000002";
constexpr const char* kPosterKey = "a1b2c3d4-0000-4000-8000-000000000003";

// Each test changes a valid package, publishes it and loads it through the command, so a refusal
// comes from the change made and not from a broken package.
class InternetOnlineRules : public InternetLoadTest {
protected:
    // The one-box world of the package fixtures with `change` applied, its chunk rebuilt and sealed,
    // published as a world document; the view of its load, or the load's error message.
    Expected<json::Document, std::string> open(const std::function<void(WorldPackageManifest&)>& change,
                                               std::map<std::string, std::string> files = {}) {
        // The order matters: the change comes first, then the chunks are rebuilt from the changed
        // world, and the seal goes last over the final manifest. A chunk or seal made earlier
        // would describe the world before the change.
        auto parts = archives::v5_package();
        WorldPackageManifest& m = parts.manifest;
        change(m);
        auto chunks = package::build_spatial_chunks(*m.world.id, package::SpatialEntities::of(m.world));
        // A world that cannot be chunked is a mistake in the test itself, so it throws instead of
        // returning an error that a test might take for the load's refusal.
        if (!chunks) throw std::runtime_error("chunks");
        m.world.spatial_chunks = std::move(*chunks);
        // Entries appended by `change` land at the end of the list, so it is put back in URI order
        // before sealing.
        std::sort(m.integrity->files.begin(), m.integrity->files.end(),
                  [](const auto& a, const auto& b) { return a.uri < b.uri; });
        package::testing::seal(m);
        // `emplace` leaves an existing key alone, so a test can supply its own bytes under the
        // content URI.
        files.emplace(archives::kContentUri, archives::kContent);
        // Each publication gets a new folder, `/r1/`, `/r2/` and so on, so several loads in one
        // test never share an address.
        const std::string folder = "/r" + std::to_string(++published) + "/";
        publish(folder, m, files);
        auto reply = call("load_internet_world", load_args(site(folder + "world.json")));
        auto document = parsed(reply.json);
        // A resolved reply yields the view and a rejected one its `message` text, which lets tests
        // compare the exact wording.
        if (reply.resolved) return document;
        return Unexpected(text_of(document.root(), "message"));
    }
    // Builds a segment one cell long with all three colours equal, leaving the other fields at
    // their defaults.
    static SegmentBlueprint segment(std::string key, std::int32_t x, std::int32_t z, records::PlanSegmentKind kind) {
        SegmentBlueprint s;
        s.key = std::move(key);
        s.grid_x = x;
        s.grid_z = z;
        s.kind = kind;
        s.span = 1;
        s.color = s.negative_color = s.positive_color = "#C0C0C0";
        return s;
    }
    static std::vector<std::string> texts(const json::Value& list) {
        std::vector<std::string> out;
        for (const json::Value& item : list.as_array()) out.emplace_back(item.as_string());
        return out;
    }
    // The pointer leads into `view`, so the document must outlive it. Null means no box has that
    // id.
    static const json::Value* box(const json::Document& view, const std::string& id) {
        for (const json::Value& b : view.root().find("boxes")->as_array())
            if (text_of(b, "id") == id) return &b;
        return nullptr;
    }
    int published = 0;
};

// Two locks and two active posters produce one warning each, so warnings are given per kind and
// not per item. The list is compared whole, which also fixes the order: locks, portals, posters.
TEST_F(InternetOnlineRules, LocksLocalPortalsAndActivePostersAreWarnedAboutOnceEachInOrder) {
    const auto view = open([](WorldPackageManifest& m) {
        auto door = segment(kDoorKey, 10, 0, records::PlanSegmentKind::Door);
        door.portal_target = records::package::WorldDeepLinkBlueprint{};
        // The target is a world id with no internet address, which makes this a portal into the
        // publisher's own worlds.
        door.portal_target->world_id = package::testing::kRoomId;
        m.world.segments = {door, segment(kWallKey, 12, 0, records::PlanSegmentKind::Wall)};
        DoorLockBlueprint lock;
        lock.segment_key = kDoorKey;
        lock.question = "Who?";
        // The same lock twice, to show that repetition does not repeat the warning.
        m.world.door_locks = {lock, lock};
        for (auto kind : {records::WallPosterKind::Website, records::WallPosterKind::Terminal}) {
            PosterBlueprint poster;
            poster.key = kind == records::WallPosterKind::Website ? kPosterKey : "a1b2c3d4-0000-4000-8000-000000000004";
            poster.segment_key = kWallKey;
            poster.kind = kind;
            poster.title = "Poster";
            m.world.wall_posters.push_back(poster);
        }
    });
    ASSERT_TRUE(view) << view.error();
    const json::Value& root = view->root();
    EXPECT_EQ(texts(*root.find("warnings")),
              (std::vector<std::string>{"Door locks are inactive online because exported packages contain no answers.",
                                        "Local cross-world portal names are inactive in an internet session.",
                                        "Website, terminal, and native-program posters are display-only online."}));
    const json::Value& plan = *root.find("floorPlan");
    // Locks are removed from the plan, whereas both posters stay in it and merely lose their
    // action.
    EXPECT_EQ(plan.find("doorLocks")->as_array().size(), 0u);
    EXPECT_EQ(plan.find("wallPosters")->as_array().size(), 2u);
    // The door itself stays as a segment, but neither form of target may be left on it, local or
    // internet.
    for (const json::Value& s : plan.find("segments")->as_array()) {
        EXPECT_EQ(s.find("portalTargetRoomId"), nullptr);
        EXPECT_EQ(s.find("internetTargetUrl"), nullptr);
    }
}

// The portal's id is not in the package: the load creates it and names it in `returnPortalId`, by
// which the test finds the box.
TEST_F(InternetOnlineRules, TheReturnPortalTakesTheFreeCellNearestTheEntry) {
    // Entry (0, 0) in a 32 x 32 room is cell (16, 16); the fixture's box stands at (3, 4).
    const auto free = open([](WorldPackageManifest&) {});
    ASSERT_TRUE(free) << free.error();
    const auto* portal = box(*free, text_of(free->root(), "returnPortalId"));
    ASSERT_NE(portal, nullptr);
    EXPECT_EQ(text_of(*portal, "name"), "Return portal");
    EXPECT_EQ(text_of(*portal, "color"), "#7C3AED");
    EXPECT_EQ(text_of(*portal, "size"), "high");
    EXPECT_EQ(portal->find("gridX")->to_f64(), 16);
    EXPECT_EQ(portal->find("gridZ")->to_f64(), 16);

    // A box on the entry cell: of the four cells one step away, the smaller x wins.
    const auto taken = open([](WorldPackageManifest& m) {
        // The fixture's only box moves from (3, 4) onto the entry cell. The candidates one step
        // away are (15, 16), (17, 16), (16, 15) and (16, 17), and the portal lands on (15, 16).
        m.world.objects[0].grid_x = 16;
        m.world.objects[0].grid_z = 16;
    });
    ASSERT_TRUE(taken) << taken.error();
    const auto* moved = box(*taken, text_of(taken->root(), "returnPortalId"));
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(moved->find("gridX")->to_f64(), 15);
    EXPECT_EQ(moved->find("gridZ")->to_f64(), 16);
    // The same package loaded a second time gets a fresh portal id, so the id cannot be kept from
    // one load to the next.
    EXPECT_NE(text_of(taken->root(), "returnPortalId"), text_of(free->root(), "returnPortalId"));
}

// Two refusals that depend on floor space: containers that collide with each other, and a room
// with no cell left for the return portal.
TEST_F(InternetOnlineRules, OverlappingContainersAndAFullRoomAreRefused) {
    const auto overlapping = open([](WorldPackageManifest& m) {
        StorageContainerBlueprint first;
        first.key = "a1b2c3d4-0000-4000-8000-000000000010";
        first.kind = records::StorageContainerKind::Box;
        first.grid_x = 20;
        first.grid_z = 20;
        // The copy differs only in its key and in standing at x 22 instead of 20. Two cells apart
        // still overlaps, because a container covers more floor than its own grid cell.
        auto second = first;
        second.key = "a1b2c3d4-0000-4000-8000-000000000011";
        second.grid_x = 22;
        m.world.storage_containers = {first, second};
    });
    ASSERT_FALSE(overlapping);
    EXPECT_EQ(overlapping.error(), "The storage box or cabinet needs a clear floor area and cannot cross a wall.");

    const auto full = open([](WorldPackageManifest& m) {
        // A room of 1 x 1 has the single cell (0, 0). The box is moved onto it, so it stays inside
        // the room and leaves nothing free.
        m.world.grid_width = 1;
        m.world.grid_depth = 1;
        m.world.objects[0].grid_x = 0;
        m.world.objects[0].grid_z = 0;
    });
    ASSERT_FALSE(full);
    EXPECT_EQ(full.error(),
              "This world package is invalid: the internet world has no safe free position for its required return "
              "portal");
    // Neither refused load may leave a session open or a temporary folder behind.
    EXPECT_EQ(service->session_slot(), internet::InternetSessionSlot::Empty);
    EXPECT_EQ(session_folders(), 0u);
}

// The declaration and the image bytes are compared on type and pixel size. Hash and byte count are
// right in every case, so they cannot be the cause of a refusal.
TEST_F(InternetOnlineRules, PosterArtworkMustBeTheImageItsDeclarationNames) {
    const std::string png = images::as_string(images::png(4, 3));
    const std::string uri = "assets/sha256-" + util::sha256_hex(png) + ".png";
    // Returns a change for `open`. The inner lambda captures by copy because `mime` and `width`
    // are parameters of the outer call and are gone by the time the change runs.
    const auto with_art = [&](std::string mime, std::uint32_t width) {
        return [=](WorldPackageManifest& m) {
            m.world.segments = {segment(kWallKey, 12, 0, records::PlanSegmentKind::Wall)};
            PosterAssetBlueprint asset;
            asset.key = "art";
            asset.uri = uri;
            asset.mime_type = mime;
            asset.size_bytes = png.size();
            asset.sha256 = util::sha256_hex(png);
            asset.width_pixels = width;
            asset.height_pixels = 3;
            m.world.poster_assets = std::vector{asset};
            PosterBlueprint poster;
            poster.key = kPosterKey;
            poster.segment_key = kWallKey;
            poster.kind = records::WallPosterKind::Display;
            poster.title = "Art";
            PosterPresentationBlueprint presentation;
            presentation.height_meters = 1;
            presentation.vertical_center_meters = 1.5;
            presentation.background_color = presentation.text_color = presentation.accent_color = "#123456";
            // Links the poster to the asset above by its key, `art`. The view later names that
            // asset by an `assetId` in its media address.
            presentation.asset_key = "art";
            poster.presentation = presentation;
            m.world.wall_posters = {poster};
            // The artwork must also be listed among the package's files, with the same type, size
            // and hash as the asset declares.
            m.integrity->files.push_back({uri, mime, png.size(), util::sha256_hex(png)});
        };
    };
    // Served with the declared type, so only the bytes can tell.
    const auto shown = open(with_art("image/png", 4), {{uri, png}});
    ASSERT_TRUE(shown) << shown.error();
    const json::Value& poster = shown->root().find("floorPlan")->find("wallPosters")->as_array()[0];
    // Kept for the loop below, where this first session has to survive the refused loads.
    const std::string session = text_of(shown->root(), "sessionId");
    // The address is the media base, the session id and the asset id, the same two-part path that
    // the media scheme answers.
    EXPECT_EQ(text_of(poster, "mediaUrl"), std::string(kLoadMediaBase) + session + "/" + text_of(poster, "assetId"));
    // A PNG declared as a JPEG, and one pixel off the declared width.
    for (const auto& [mime, width] : {std::pair<std::string, std::uint32_t>{"image/jpeg", 4}, {"image/png", 5}}) {
        const auto refused = open(with_art(mime, width), {{uri, png}});
        ASSERT_FALSE(refused) << mime << " " << width;
        EXPECT_EQ(refused.error(), kLoadInvalidContent) << mime << " " << width;
        // The first session's folder is still found under its id; the prefix compared is 18
        // characters long.
        EXPECT_EQ(open_folder(session).filename().string().substr(0, 18), "vantarel-internet-");
        // One folder remains: the open world's. The refused load has removed its own.
        EXPECT_EQ(session_folders(), 1u);
    }
}

}  // namespace
}  // namespace vantarel::testing
