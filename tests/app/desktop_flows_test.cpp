// The desktop window as a user meets it: the real program in WebKitGTK under an Xvfb of the test's own,
// driven by key presses and pointer moves through the X server; the page is only read (to wait, and to
// find where things are) and each step leaves a screenshot in build/test-logs/desktop/.
#include <gtest/gtest.h>

#include <cairo.h>

#include <string>

#include "support/desktop_program.hpp"
#include "support/desktop_steps.hpp"
#include "support/https_test_server.hpp"
#include "support/raw_zip_writer.hpp"
#include "util/sha.hpp"

namespace {

using namespace std::chrono_literals;
using vantarel::testing::DesktopProgram;
using vantarel::testing::kStateWait;
using vantarel::testing::open_world;
using vantarel::testing::PagePoint;
using vantarel::testing::WindowShot;

TEST(DesktopWindow, TheDefaultWorldOpensAndAClickOnTheRoomTakesTheLookUntilEscape) {
    DesktopProgram program;
    START_DESKTOP(program, "default-world");
    open_world(program);
    const auto room = program.screenshot("default-world.png");
    ASSERT_TRUE(room);
    // Drawn: not one colour, and most of the window is the room's canvas rather than the page behind it.
    const std::uint32_t corner = room->at(room->width / 2, room->height / 2);
    EXPECT_GT(room->count(0, 0, room->width, room->height,
                          [corner](int r, int g, int b) { return ((r << 16) | (g << 8) | b) != int(corner); }),
              static_cast<std::size_t>(room->width) * room->height / 10)
        << "the room looks blank";

    // A click on the room: the core grabs the cursor and puts it in the middle of the window.
    const PagePoint window = program.size();
    program.click({window.x * 0.3, window.y * 0.6});
    EXPECT_TRUE(program.wait_for("return document.querySelector('canvas').style.cursor === 'none'", kStateWait))
        << "the page did not enter the look";
    EXPECT_TRUE(DesktopProgram::until([&] { return program.pointer_grabbed(); })) << "the cursor was not grabbed";
    const PagePoint at = program.pointer();
    EXPECT_NEAR(at.x, window.x / 2, 2.0);
    EXPECT_NEAR(at.y, window.y / 2, 2.0);
    program.screenshot("default-world-look.png");

    // Escape gives the cursor back.
    program.key(XK_Escape);
    EXPECT_TRUE(program.wait_for("return document.querySelector('canvas').style.cursor === ''", kStateWait));
    EXPECT_TRUE(DesktopProgram::until([&] { return !program.pointer_grabbed(); }))
        << "Escape did not release the cursor";

    // A right click on the floor shows the room menu.
    program.click({window.x * 0.25, window.y * 0.85}, 3);
    EXPECT_TRUE(
        program.wait_for("return document.querySelector('.vt-card[aria-label=\"Room menu\"]') !== null", kStateWait))
        << "no room menu";
    program.screenshot("default-world-room-menu.png");
}

// The bootstrap the page reads from the core, and a free horizontal run of three wall sections a few
// cells in front of the player (the default world faces north): no segment on its edges, clear of every
// box and cabinet by a cell. Answers the run, the drawn plan's rectangle and the segment count.
constexpr const char* kFreeRunInFrontOfThePlayer = R"JS(
const b = (await window.__vantarel.invoke('get_bootstrap')).bootstrap;
const footprint = { normal: [1, 1], wide: [2, 1], deep: [1, 2], high: [1, 1], large: [2, 1] };
const { room, boxes } = b;
const w = room.gridWidth, d = room.gridDepth;
const px = Math.round(room.playerX + w / 2), pz = Math.round(room.playerZ + d / 2);
const taken = new Set();
for (const s of b.floorPlan.segments ?? [])
  for (let i = 0; i < (s.span ?? 1); i += 1)
    taken.add(s.orientation === 'horizontal' ? `${s.gridX + i}:${s.gridZ}:h` : `${s.gridX}:${s.gridZ + i}:v`);
const rects = [
  ...boxes.map((box) => {
    const [fx, fz] = footprint[box.size] ?? [1, 1];
    const [x, z] = box.rotationQuarterTurns % 2 === 1 ? [fz, fx] : [fx, fz];
    return { x: box.gridX, z: box.gridZ, w: x, d: z };
  }),
  ...(b.floorPlan.cabinets ?? []).map((c) => ({ x: c.gridX, z: c.gridZ, w: 4, d: 4 })),
];
const plan = document.querySelector('.vt-plan-editor svg.vt-plan').getBoundingClientRect();
for (let dz = 3; dz < 9; dz += 1) {
  const z = pz - dz, x0 = px - 1;
  if (z <= 0 || x0 < 0 || x0 + 3 > w) continue;
  let ok = true;
  for (let x = x0; x < x0 + 3 && ok; x += 1) {
    if (taken.has(`${x}:${z}:h`)) ok = false;
    if (rects.some((r) => r.z - 1 <= z && z <= r.z + r.d + 1 && x < r.x + r.w + 1 && x + 1 > r.x - 1)) ok = false;
  }
  if (ok) return { x0, x1: x0 + 3, z, gridWidth: w, gridDepth: d, segments: (b.floorPlan.segments ?? []).length,
                   plan: [plan.x, plan.y, plan.width, plan.height] };
}
return null;
)JS";

// `stored`: the segments of the shown world as the core answers them, "x:z:orientation:kind" each.
constexpr const char* kStoredSegments = R"JS(
const b = (await window.__vantarel.invoke('get_bootstrap')).bootstrap;
const stored = (b.floorPlan.segments ?? []).map((s) => `${s.gridX}:${s.gridZ}:${s.orientation}:${s.kind}`);
)JS";

TEST(DesktopWindow, TheFloorPlanEditorOpensWithMAndAWallDrawnThereStandsInTheRoom) {
    DesktopProgram program;
    START_DESKTOP(program, "floor-plan-wall");
    open_world(program);
    const auto before = program.screenshot("floor-plan-room-before.png");
    ASSERT_TRUE(before);

    program.key(XK_m);
    ASSERT_TRUE(program.wait_for("return document.querySelector('.vt-plan-editor svg.vt-plan') !== null", kStateWait))
        << "M did not open the floor plan editor";
    const auto wall_tool = program.centre_of("button[data-tool=\"wall\"]");
    ASSERT_TRUE(wall_tool);
    program.click(*wall_tool);
    ASSERT_TRUE(program.wait_for(
        "return document.querySelector('button[data-tool=\"wall\"]').getAttribute('aria-pressed') === 'true'",
        kStateWait))
        << "the click did not choose the wall tool";

    const std::string run_json = program.run(kFreeRunInFrontOfThePlayer);
    auto parsed = vantarel::json::parse(run_json);
    ASSERT_TRUE(parsed && parsed->root().is_object()) << run_json;
    const auto number = [&](const char* name) { return parsed->root().find(name)->to_f64(); };
    std::vector<double> plan;
    for (const auto& v : parsed->root().find("plan")->as_array()) plan.push_back(v.to_f64());
    ASSERT_EQ(plan.size(), 4u) << run_json;
    const auto at = [&](double x, double z) {
        return PagePoint{plan[0] + x / number("gridWidth") * plan[2], plan[1] + z / number("gridDepth") * plan[3]};
    };
    const int x0 = static_cast<int>(number("x0")), x1 = static_cast<int>(number("x1")),
              z = static_cast<int>(number("z"));

    // A drag between two grid points, the button held: the preview shows three sections.
    program.drag(at(x0, z), at(x1, z), /*release=*/false);
    // The page takes the pointer moves in its own time; on a loaded machine the preview can come late.
    EXPECT_TRUE(program.wait_for("return document.querySelectorAll('.vt-plan-preview').length === 3", kStateWait))
        << "the preview shows " << program.run("return document.querySelectorAll('.vt-plan-preview').length")
        << " sections";
    program.screenshot("floor-plan-wall-preview.png");
    program.button(1, false);

    std::string expected = "[";
    for (int x = x0; x < x1; ++x)
        expected += "\"" + std::to_string(x) + ":" + std::to_string(z) + ":horizontal:wall\",";
    expected.back() = ']';
    const auto stored = program.wait_for(std::string(kStoredSegments) + "const want = " + expected +
                                             "; return want.every((k) => stored.includes(k)) ? stored.length : null;",
                                         kStateWait);
    ASSERT_TRUE(stored) << "the wall was not stored; the program said:\n" << program.output();
    EXPECT_EQ(std::stoi(*stored), static_cast<int>(number("segments")) + 3);
    EXPECT_TRUE(
        program.wait_for("return document.body.innerText.includes('3 wall sections were placed.')", kStateWait));
    program.screenshot("floor-plan-wall-drawn.png");

    // M closes the editor; the wall now stands in the room, a few metres ahead, where the room showed
    // floor and far walls before.
    program.key(XK_m);
    ASSERT_TRUE(program.wait_for("return document.querySelector('.vt-plan-editor') === null", kStateWait));
    ASSERT_TRUE(vantarel::testing::room_at_rest(program)) << "the room did not come to rest";
    const auto after = program.screenshot("floor-plan-wall-in-room.png");
    ASSERT_TRUE(after);
    ASSERT_EQ(after->width, before->width);
    const int w = after->width, h = after->height;
    const std::size_t changed = after->differing(*before, w / 4, h / 4, 3 * w / 4, 3 * h / 4);
    const std::size_t region = static_cast<std::size_t>(w / 2) * (h / 2);
    EXPECT_GT(changed, region / 20) << "the room looks as it did before the wall: " << changed << " of " << region
                                    << " pixels changed";
}

// A picture of one bright green, made here as PNG bytes.
std::string green_png(int width, int height) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 0, 1, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    std::string bytes;
    cairo_surface_write_to_png_stream(
        surface,
        [](void* closure, const unsigned char* data, unsigned int length) {
            static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
            return CAIRO_STATUS_SUCCESS;
        },
        &bytes);
    cairo_surface_destroy(surface);
    return bytes;
}

// A public world of one room: a wall three metres ahead of the arrival point, facing it, carries an
// artwork poster whose picture is `png` (64 × 48); a folder box stands aside.
std::string gallery_package(const std::string& png) {
    const std::string wall = R"("orientation": "horizontal", "kind": "wall", "span": 1, "color": "#D8D2C4",
        "negativeColor": "#D8D2C4", "positiveColor": "#D8D2C4", "label": null, "portalTargetWorldName": null,
        "internetTargetUrl": null)";
    const std::string world = R"({
  "format": "vantarel.world-package", "formatVersion": 3, "exportedAtUtcMs": 0, "contentMode": "with_sources",
  "world": {
    "name": "Public gallery", "gridWidth": 24, "gridDepth": 24,
    "ceilingColor": "#F2EFE8", "floorColor": "#8A7B66", "boundaryNorthColor": "#D8D2C4",
    "boundarySouthColor": "#D8D2C4", "boundaryWestColor": "#D8D2C4", "boundaryEastColor": "#D8D2C4",
    "entryPose": { "x": 0, "z": 6, "yaw": 0 }, "resumePose": { "x": 0, "z": 6, "yaw": 0 },
    "sources": [{ "key": "notes", "displayName": "Notes", "kind": "directory", "archivePath": "content/notes/Notes" }],
    "objects": [{ "key": "notes-box", "sourceKey": "notes", "name": "Notes", "color": "#2F7664", "size": "normal",
                  "gridX": 3, "gridY": 0, "gridZ": 3, "rotationQuarterTurns": 0, "mounted": null }],
    "segments": [{ "key": "w1", "gridX": 11, "gridZ": 15, )" +
                              wall + R"( },
                 { "key": "w2", "gridX": 12, "gridZ": 15, )" +
                              wall + R"( }],
    "floorLines": [], "lights": [{ "key": "l1", "gridX": 12, "gridZ": 12 }], "storageContainers": [],
    "wallPosters": [{
      "key": "p1", "segmentKey": "w1", "side": "positive", "kind": "display", "title": "Green field",
      "websiteUrl": null, "internetTargetUrl": null, "requiresUserRelink": false, "coveredSegmentKeys": ["w1", "w2"],
      "presentation": { "body": null, "badge": null, "style": "classic", "frame": "none", "imageFit": "cover",
        "textAlign": "left", "heightMeters": 2.0, "verticalCenterMeters": 1.8, "backgroundColor": "#3050A0",
        "textColor": "#FFFFFF", "accentColor": "#3050A0", "assetKey": "art", "imageAlt": "A green field" }
    }],
    "doorLocks": [],
    "posterAssets": [{ "key": "art", "archivePath": "assets/posters/field.png", "mimeType": "image/png",
                       "sizeBytes": )" +
                              std::to_string(png.size()) + R"(, "sha256": ")" + vantarel::util::sha256_hex(png) +
                              R"(", "widthPixels": 64, "heightPixels": 48 }]
  },
  "omissions": { "worldPasswordExcluded": false, "doorLockAnswersExcluded": false,
                 "nativeProgramTargetsExcluded": false, "crossWorldPortalsRequireRelink": false }
})";
    vantarel::testing::RawZipWriter zip;
    zip.file("world.json", world)
        .folder("content/")
        .folder("content/notes/")
        .folder("content/notes/Notes/")
        .file("content/notes/Notes/plants.txt", "Tomatoes by the south wall.\n")
        .folder("assets/")
        .folder("assets/posters/")
        .file("assets/posters/field.png", png);
    return zip.bytes();
}

// Bright green, as the poster's picture shows under the painter's shade.
bool green(int r, int g, int b) { return g > 110 && r < 70 && b < 70; }

TEST(DesktopWindow, APublicWorldShowsItsImagePosterThroughTheMediaScheme) {
    vantarel::testing::HttpsTestServer site;
    site.route("/gallery/index.vantarel",
               vantarel::testing::answer_with(vantarel::testing::http_answer(200, gallery_package(green_png(64, 48)),
                                                                             "Content-Type: application/zip\r\n")));
    DesktopProgram program;
    START_DESKTOP(program, "public-world-poster",
                  {{"VANTAREL_TEST_HTTPS_CA_FILE", vantarel::testing::TestCertificates::get().ca_file()},
                   {"VANTAREL_TEST_HTTPS_PORT", std::to_string(site.port())}});
    open_world(program);
    // The addresses the page loads pictures from are kept, to ask one of them again later.
    ASSERT_TRUE(program.wait_for(R"JS(
const src = Object.getOwnPropertyDescriptor(HTMLImageElement.prototype, 'src');
window.__pictureAddresses = [];
Object.defineProperty(HTMLImageElement.prototype, 'src', { configurable: true, get: src.get,
  set(value) { window.__pictureAddresses.push(String(value)); src.set.call(this, value); } });
return true;
)JS",
                                 kStateWait));

    // F3, the address typed, Enter: the world opens in the viewer, the poster straight ahead.
    program.key(XK_F3);
    ASSERT_TRUE(program.wait_for("return document.activeElement?.classList.contains('vt-search-field')", kStateWait))
        << "F3 did not open quick search";
    program.type("site.test/gallery/");
    ASSERT_TRUE(
        program.wait_for("return document.querySelector('.vt-search-result[aria-selected=\"true\"]')"
                         "?.textContent.includes('Online 3D')",
                         kStateWait))
        << "the address is not offered";
    program.screenshot("public-world-address.png");
    program.key(XK_Return);
    ASSERT_TRUE(program.wait_for("return document.querySelector('.vt-internet-viewer canvas') !== null", kStateWait))
        << "the world did not open; the program said:\n"
        << program.output();
    bool asked = false;
    for (const std::string& head : site.requests()) asked = asked || head.starts_with("GET /gallery/index.vantarel ");
    EXPECT_TRUE(asked) << "the package was not fetched from the site";

    // The picture arrives through the media scheme and is painted on the poster: green fills the
    // middle of the view, where the poster hangs.
    std::optional<WindowShot> shot;
    std::size_t painted = 0;
    for (const auto deadline = std::chrono::steady_clock::now() + kStateWait;
         std::chrono::steady_clock::now() < deadline;) {
        DesktopProgram::pause(1000ms);
        shot = program.screenshot("public-world-poster.png");
        ASSERT_TRUE(shot);
        painted = shot->count(shot->width / 4, shot->height / 8, 3 * shot->width / 4, 7 * shot->height / 8, green);
        if (painted > 4000) break;
    }
    EXPECT_GT(painted, 4000u) << "the poster shows no picture";

    // HEAD on the picture's address through the window's scheme handler: the length a GET sends, and no
    // body.
    const auto head = program.wait_for(R"JS(
const url = window.__pictureAddresses.find((address) => address.startsWith('vantarel-media:'));
if (!url) return 'no media address among ' + window.__pictureAddresses.join(' ');
const head = await fetch(url, { method: 'HEAD' });
const headBody = (await head.arrayBuffer()).byteLength;
const get = await fetch(url);
const getBody = (await get.arrayBuffer()).byteLength;
return [head.status, head.headers.get('content-length'), headBody, get.headers.get('content-length'), getBody].join(' ');
)JS",
                                       kStateWait);
    ASSERT_TRUE(head);
    const std::string length = std::to_string(green_png(64, 48).size());
    EXPECT_EQ(*head, "\"200 " + length + " 0 " + length + " " + length + "\"");
}

// The top-level windows named `title` on the display: id, viewable, and the rectangle on the screen.
struct ShownWindow {
    Window id = 0;
    bool viewable = false;
    int x = 0, y = 0, width = 0, height = 0;
};
std::vector<ShownWindow> windows_named(Display* display, const std::string& title) {
    std::vector<ShownWindow> found;
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) == 0) return found;
    for (unsigned int i = 0; i < count; ++i) {
        char* name = nullptr;
        if (XFetchName(display, children[i], &name) == 0 || name == nullptr) continue;
        const bool match = title == name;
        XFree(name);
        XWindowAttributes attributes{};
        if (!match || XGetWindowAttributes(display, children[i], &attributes) == 0) continue;
        int x = 0, y = 0;
        Window child = 0;
        XTranslateCoordinates(display, children[i], root, 0, 0, &x, &y, &child);
        found.push_back({children[i], attributes.map_state == IsViewable, x, y, attributes.width, attributes.height});
    }
    if (children != nullptr) XFree(children);
    return found;
}

// Where the page says the docked program belongs: a 16:9 area centred below the portal bar, at most
// 0.6 of the window's width and 0.62 of the height left below the bar, in the window's pixels.
struct Area {
    int x = 0, y = 0, width = 0, height = 0;
};
std::optional<Area> docking_area(const DesktopProgram& program) {
    const auto measured = program.wait_for(
        "const bar = document.querySelector('.vt-program-bar');"
        "return bar ? [innerWidth, innerHeight, bar.getBoundingClientRect().bottom] : null;",
        kStateWait);
    if (!measured) return std::nullopt;
    const auto v = DesktopProgram::numbers(*measured);
    if (v.size() != 3) return std::nullopt;
    const double below = v[1] - v[2];
    const double width = std::round(std::min(0.6 * v[0], 0.62 * below * 16 / 9));
    const double height = std::round(width * 9 / 16);
    return Area{static_cast<int>(std::round((v[0] - width) / 2)),
                static_cast<int>(std::round(v[2] + (below - height) / 2)), static_cast<int>(width),
                static_cast<int>(height)};
}

// A program poster on the default world's inner north wall, 5 m high so that it fills the middle of the
// view, and the player put 4 m before it, looking at it (the page reloads to stand there). The program is
// chosen in the desktop's own file dialog, as a user chooses it.
constexpr const char* kHangProgramPoster = R"JS(
const b = (await window.__vantarel.invoke('get_bootstrap')).bootstrap;
const wall = b.floorPlan.segments.find((s) => s.id.endsWith(':segment:north-10'));
window.__programPoster = window.__vantarel.invoke('choose_program_wall_poster', { input: {
  anchorSegmentId: wall.id, side: 'positive', spanCells: 1, kind: 'program', title: 'Terminal program',
  style: 'classic', frame: 'slim', imageFit: 'cover', textAlign: 'center', heightMeters: 5,
  verticalCenterMeters: 2.7, backgroundColor: '#0F172A', textColor: '#E2E8F0', accentColor: '#2563EB' } })
  .then((poster) => (window.__programPosterDone = poster), (e) => (window.__programPosterDone = { failed: e }));
return wall.id;
)JS";
constexpr const char* kStandBeforeThePoster = R"JS(
const b = (await window.__vantarel.invoke('get_bootstrap')).bootstrap;
const wall = b.floorPlan.segments.find((s) => s.id.endsWith(':segment:north-10'));
const line = wall.gridZ - b.room.gridDepth / 2;
await window.__vantarel.invoke('save_player_pose',
  { roomId: b.room.id, x: wall.gridX + 0.5 - b.room.gridWidth / 2, z: line + 4, yaw: 0 });
window.vtBeforeReload = true;
setTimeout(() => location.reload(), 50);
return true;
)JS";
constexpr const char* kBarDocked =
    "const bar = document.querySelector('.vt-program-bar');"
    "return bar !== null && [...bar.querySelectorAll('button')].every((b) => !b.disabled);";
// How many boxes and containers the world holds.
constexpr const char* kPlacedObjects = R"JS(
const b = (await window.__vantarel.invoke('get_bootstrap')).bootstrap;
return String(b.boxes.length + (b.floorPlan.cabinets ?? []).length);
)JS";

// Double-clicks the middle of the room, where the poster hangs.
void double_click_middle(DesktopProgram& program) {
    const PagePoint window = program.size();
    const PagePoint middle{window.x / 2, window.y / 2};
    program.move_to(middle);
    DesktopProgram::pause(100ms);
    for (int i = 0; i < 2; ++i) {
        program.button(1, true);
        DesktopProgram::pause(40ms);
        program.button(1, false);
        DesktopProgram::pause(60ms);
    }
}

void expect_at(const ShownWindow& shown, const Area& area, const PagePoint& origin) {
    EXPECT_NEAR(shown.x - origin.x, area.x, 2.0);
    EXPECT_NEAR(shown.y - origin.y, area.y, 2.0);
    EXPECT_NEAR(shown.width, area.width, 2.0);
    EXPECT_NEAR(shown.height, area.height, 2.0);
}

// The player 6 mm outside the plane of the default world's "Getting started" box's east name plate
// (0.503 m east of the box's centre), 3.8 m south of it and looking north: the plate is seen almost
// edge-on (the page reloads to stand there).
constexpr const char* kInLineWithTheNamePlate = R"JS(
const b = (await window.__vantarel.invoke('get_bootstrap')).bootstrap;
const box = b.boxes.find((x) => x.name === 'Getting started');
await window.__vantarel.invoke('save_player_pose', { roomId: b.room.id,
  x: box.gridX + 0.5 - b.room.gridWidth / 2 + 0.503 + 0.00626, z: box.gridZ + 0.5 - b.room.gridDepth / 2 + 3.835, yaw: 0 });
window.vtBeforeReload = true;
setTimeout(() => location.reload(), 50);
return true;
)JS";
// The highest anisotropy of the textures the room's last frame left bound, read from its WebGL context
// (the active unit put back as it was).
constexpr const char* kBoundAnisotropy = R"JS(
const gl = document.getElementById('vantarel-scene').getContext('webgl2');
const ext = gl.getExtension('EXT_texture_filter_anisotropic');
if (!ext) return 1;  // nothing is filtered anisotropically
const active = gl.getParameter(gl.ACTIVE_TEXTURE);
let most = 0;
for (let unit = 0; unit < gl.getParameter(gl.MAX_COMBINED_TEXTURE_IMAGE_UNITS); unit++) {
  gl.activeTexture(gl.TEXTURE0 + unit);
  if (gl.getParameter(gl.TEXTURE_BINDING_2D)) most = Math.max(most, gl.getTexParameter(gl.TEXTURE_2D, ext.TEXTURE_MAX_ANISOTROPY_EXT));
}
gl.activeTexture(active);
return most;
)JS";

// Mesa's software renderer filters anisotropically over a pixel's whole footprint, unbounded: a name plate
// seen almost edge-on held a frame for minutes there. The desktop window cannot tell that renderer from a
// graphics card (WebKit names every one "Apple GPU"), so its room asks for no anisotropic filtering, and
// walking along the plate's plane keeps drawing.
TEST(DesktopWindow, WalkingInLineWithANamePlateKeepsDrawingWithTheLabelsFilteredWithoutAnisotropy) {
    DesktopProgram program;
    START_DESKTOP(program, "name-plate-edge-on");
    open_world(program);
    ASSERT_EQ(program.run(kInLineWithTheNamePlate), "true");
    ASSERT_TRUE(program.wait_for("return window.vtBeforeReload ? null : true", kStateWait))
        << "the page did not reload";
    open_world(program);
    program.screenshot("name-plate-edge-on.png");

    // Back along the plate's plane, the view kept: the room draws the steps.
    const std::string before = program.run("return document.getElementById('vantarel-scene').drawnFrames");
    const auto walked = std::chrono::steady_clock::now();
    program.hold(XK_s, 500ms);
    // The page answers only between frames: a frame that takes minutes holds the answer as long.
    const auto drawn = program.wait_for(
        "const n = document.getElementById('vantarel-scene').drawnFrames;"
        "return n > " +
            before + " ? n : null;",
        kStateWait);
    const auto spent = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - walked);
    EXPECT_TRUE(drawn) << "the room drew " << (drawn ? *drawn : std::string("too few")) << " frames after " << before
                       << " within " << spent.count() << " s of walking";
    program.screenshot("name-plate-edge-on-walked.png");
    EXPECT_EQ(program.run(kBoundAnisotropy), "1") << "the labels are filtered anisotropically";
}

TEST(DesktopWindow, AnXtermProgramPosterDocksBelowTheBarWReturnsItAndLaunchingAgainResumesIt) {
    if (!std::filesystem::exists("/usr/bin/xterm")) CANNOT_RUN("xterm is not installed (Debian package xterm)");
    DesktopProgram program;
    START_DESKTOP(program, "program-portal");
    open_world(program);

    // The poster's program, picked in the file dialog once it is shown.
    ASSERT_FALSE(program.run(kHangProgramPoster).starts_with("<error")) << program.output();
    const std::optional<std::string> poster = program.choose_in_file_dialog(
        "Choose a program for this wall poster", "/usr/bin/xterm",
        "return window.__programPosterDone ? JSON.stringify(window.__programPosterDone) : null");
    ASSERT_TRUE(poster) << "the poster was not saved";
    EXPECT_NE(poster->find("\\\"programLinked\\\":true"), std::string::npos) << *poster;
    XSetInputFocus(program.display(), program.window(), RevertToParent, CurrentTime);

    ASSERT_EQ(program.run(kStandBeforeThePoster), "true");
    ASSERT_TRUE(program.wait_for("return window.vtBeforeReload ? null : true", kStateWait))
        << "the page did not reload";
    open_world(program);
    const PagePoint origin = program.origin();
    // The poster is dark; the terminal's window is white: how much pure white the middle of the view shows.
    const auto white = [](const WindowShot& shot) {
        return shot.count(shot.width / 3, 0, 2 * shot.width / 3, shot.height / 2,
                          [](int r, int g, int b) { return r >= 254 && g >= 254 && b >= 254; });
    };
    const auto before_launch = program.screenshot("program-portal-poster.png");
    ASSERT_TRUE(before_launch);

    // A double-click on the poster: the bar shows, and xterm's window docks in the area below it.
    double_click_middle(program);
    ASSERT_TRUE(program.wait_for(kBarDocked, kStateWait))
        << "the program did not dock; the page says: " << program.run("return document.body.innerText")
        << "\nthe program said:\n"
        << program.output();
    const auto area = docking_area(program);
    ASSERT_TRUE(area);
    std::vector<ShownWindow> terminals;
    for (const auto deadline = std::chrono::steady_clock::now() + kStateWait;
         std::chrono::steady_clock::now() < deadline;) {
        terminals = windows_named(program.display(), "xterm");
        if (terminals.size() == 1 && terminals[0].viewable && std::abs(terminals[0].width - area->width) <= 2) break;
        DesktopProgram::pause(200ms);
    }
    ASSERT_EQ(terminals.size(), 1u);
    EXPECT_TRUE(terminals[0].viewable);
    expect_at(terminals[0], *area, origin);
    program.screenshot("program-portal-docked.png");
    const Window docked = terminals[0].id;

    // B, K, F and N wait while the program is docked: nothing is placed and the window stays docked.
    XSetInputFocus(program.display(), program.window(), RevertToParent, CurrentTime);
    const std::string placed = program.run(kPlacedObjects);
    for (const KeySym key : {XK_b, XK_k, XK_f, XK_n}) {
        program.key(key);
        DesktopProgram::pause(300ms);
    }
    DesktopProgram::pause(1500ms);
    EXPECT_EQ(program.run(kPlacedObjects), placed) << "a key placed something in front of the docked program";
    EXPECT_EQ(program.run(kBarDocked), "true") << "the program left its dock";
    program.screenshot("program-portal-keys-wait.png");

    // W walks away: the program goes back to the world, its window out of sight, the bar gone.
    XSetInputFocus(program.display(), program.window(), RevertToParent, CurrentTime);
    program.key(XK_w);
    ASSERT_TRUE(program.wait_for("return document.querySelector('.vt-program-bar') === null", kStateWait))
        << "W did not hand the program back";
    const bool hidden = DesktopProgram::until([&] {
        terminals = windows_named(program.display(), "xterm");
        return terminals.size() == 1 && !terminals[0].viewable;
    });
    EXPECT_TRUE(hidden) << "the program's window still shows";
    // The poster now shows the program's window as it was last seen.
    std::size_t shown = 0;
    for (const auto deadline = std::chrono::steady_clock::now() + kStateWait;
         std::chrono::steady_clock::now() < deadline;) {
        DesktopProgram::pause(1000ms);
        const auto returned = program.screenshot("program-portal-returned.png");
        ASSERT_TRUE(returned);
        shown = white(*returned);
        if (shown > white(*before_launch) + 1000) break;
    }
    EXPECT_GT(shown, white(*before_launch) + 1000) << "the poster does not show the program's picture";

    // Launching the poster again (the player still stands before it) resumes the same window.
    double_click_middle(program);
    ASSERT_TRUE(program.wait_for(kBarDocked, kStateWait))
        << "the program did not resume; the page says: " << program.run("return document.body.innerText");
    const auto again = docking_area(program);
    ASSERT_TRUE(again);
    for (const auto deadline = std::chrono::steady_clock::now() + kStateWait;
         std::chrono::steady_clock::now() < deadline;) {
        terminals = windows_named(program.display(), "xterm");
        if (terminals.size() == 1 && terminals[0].viewable) break;
        DesktopProgram::pause(200ms);
    }
    ASSERT_EQ(terminals.size(), 1u) << "a second program was started";
    EXPECT_EQ(terminals[0].id, docked);
    EXPECT_TRUE(terminals[0].viewable);
    expect_at(terminals[0], *again, origin);
    program.screenshot("program-portal-resumed.png");
}

}  // namespace
