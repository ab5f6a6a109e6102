#pragma once
// Steps the desktop flows take: the program started (or the test skipped where it cannot run, failed under
// CI), the default world opened from the picker, a step back in the room, a reader seen drawn on its screen,
// the room as the page's camera shows it, a menu's item, the look, and a box found with quick search.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "support/cannot_run.hpp"
#include "support/desktop_program.hpp"

namespace vantarel::testing {

namespace desktop_detail {
// Polls the room's canvas until it has drawn its first frame and then `done` holds; `start` is the count
// of frames it had drawn when the wait began.
inline bool room_frames(const DesktopProgram& program, const std::string& done, std::chrono::milliseconds limit) {
    const std::string scene = "const c = document.getElementById('vantarel-scene');";
    const std::string start = program.run(scene + "return c ? c.drawnFrames : 0;");
    return program
        .wait_for(scene + "const start = Number(" + DesktopProgram::quoted(start) + ") || 0;" +
                      "if (!c || !(c.drawnFrames > 0)) return null;" + done,
                  limit)
        .has_value();
}
}  // namespace desktop_detail

// Waits until the room is at rest: it has drawn its first frame, asks for no other, and two animation
// frames later still asks for none (so no change is still on its way to a frame).
inline bool room_at_rest(const DesktopProgram& program, std::chrono::milliseconds limit = kStateWait) {
    return desktop_detail::room_frames(
        program,
        "if (c.drawingActive) return null;"
        "await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));"
        "return c.drawingActive ? null : true;",
        limit);
}

// Waits until a room that keeps drawing (an object carried, a walk) has drawn two frames more than when
// the wait began: the second shows what the page held at the start.
inline bool room_drew_twice(const DesktopProgram& program, std::chrono::milliseconds limit = std::chrono::seconds(30)) {
    return desktop_detail::room_frames(program, "return c.drawnFrames >= start + 2 || null;", limit);
}

#define START_DESKTOP(program, name, ...)                                                \
    if (auto why = ::vantarel::testing::DesktopProgram::unavailable()) CANNOT_RUN(*why); \
    if (auto failed = (program).start(name __VA_OPT__(, ) __VA_ARGS__)) FAIL() << *failed

// The graphics the flows draw with: the default record (medium) without shadows and anti-aliasing. Mesa
// draws the window on the CPU, and every point light that casts a shadow draws the scene six more times a
// frame: a flow that walks and drags took half as much CPU time again with them. The graphics are the
// device's own setting; nothing else the program stores or sends changes.
inline constexpr std::string_view kDesktopGraphics =
    "{renderDistanceChunks: 3, maxRenderedObjects: null, frameRateLimit: 60, resolutionScalePercent: 100,"
    " antiAliasing: false, maxShadowLights: 0, shadowResolution: 512, labelsEnabled: true, postersEnabled: true,"
    " transparencyEnabled: true, decorationsEnabled: true, floorLinesEnabled: true}";

// The flows' graphics set, "Open world" on the picker, then the room's canvas drawn and settled.
inline void open_world(DesktopProgram& program) {
    using namespace std::chrono_literals;
    const auto open = program.centre_of(".vt-picker button.vt-primary", kStateWait);
    ASSERT_TRUE(open) << "no picker; the program said:\n" << program.output();
    ASSERT_EQ(program.run("await window.__vantarel.invoke('set_graphics_preferences', {graphics: " +
                          std::string(kDesktopGraphics) + "}); return true;"),
              "true");
    program.click(*open);
    ASSERT_TRUE(program.wait_for("return document.querySelector('main canvas, canvas') !== null", kStateWait))
        << "the room did not open";
    ASSERT_TRUE(room_at_rest(program, kStateWait)) << "the room did not draw its first frame and come to rest";
}

// A point of the window where the room's canvas itself takes the pointer (no page or panel over it),
// searched along the window's lower edge, where the floor before the player shows.
inline std::optional<PagePoint> bare_floor_point(const DesktopProgram& program) {
    const auto found = program.run(
        "for (const fx of [0.94, 0.06, 0.5, 0.8, 0.2]) for (const fy of [0.975, 0.94, 0.9]) {"
        "  const x = innerWidth * fx, y = innerHeight * fy;"
        "  if (document.elementFromPoint(x, y)?.tagName === 'CANVAS') return [x, y]; }"
        "return null;");
    const auto point = DesktopProgram::numbers(found);
    if (point.size() != 2) return std::nullopt;
    return PagePoint{point[0], point[1]};
}

// The look is on: the page hides the cursor and the program holds the pointer grab.
inline bool wait_for_look(const DesktopProgram& program) {
    using namespace std::chrono_literals;
    if (!program.wait_for("return document.querySelector('canvas').style.cursor === 'none'", kStateWait)) return false;
    return DesktopProgram::until([&] { return program.pointer_grabbed(); });
}

// A step back, as a user takes one to see the whole of a screen that stands close: walking needs the
// look, which a click on the bare floor takes where it is off; S held walks back, Escape gives the look
// up again. Escape is pressed once and its release waited for (the page shows the cursor again, the
// program lets the pointer go): a busy page takes its time with the key, and a second Escape, heard once
// the look is off, would close what stands open; a look left on turns the view at the pointer's next move.
inline void step_back(DesktopProgram& program, std::chrono::milliseconds walk = std::chrono::milliseconds(320)) {
    const std::string looking = "return document.querySelector('canvas').style.cursor === 'none'";
    if (program.run(looking) != "true") {
        const auto floor = bare_floor_point(program);
        ASSERT_TRUE(floor) << "no bare floor to click on";
        program.click(*floor);
        ASSERT_TRUE(wait_for_look(program)) << "the click on the floor did not take the look";
    }
    program.hold(XK_s, walk);
    program.key(XK_Escape);
    ASSERT_TRUE(program.wait_for("return document.querySelector('canvas').style.cursor === ''", kStateWait))
        << "Escape did not give the look up";
    ASSERT_TRUE(DesktopProgram::until([&] { return !program.pointer_grabbed(); }))
        << "the program still holds the pointer after Escape";
    ASSERT_TRUE(room_at_rest(program)) << "the room did not draw the step";
}

// The corners of `selector`'s box in the window as [left, top, right, bottom], cut to the window.
inline std::vector<double> visible_box(const DesktopProgram& program, const std::string& selector) {
    return DesktopProgram::numbers(program.run("const e = document.querySelector(" + DesktopProgram::quoted(selector) +
                                               "); if (!e) return null; const r = e.getBoundingClientRect();"
                                               "return [Math.max(0, r.left), Math.max(0, r.top),"
                                               "  Math.min(innerWidth, r.right), Math.min(innerHeight, r.bottom)];"));
}

// Steps back until `selector` lies wholly inside the window, within the state budget: the walker moves at
// most 50 ms a frame, so on a loaded machine, drawing fewer frames, a step carries the player less far.
inline void step_back_until_shown(DesktopProgram& program, const std::string& selector) {
    const auto deadline = std::chrono::steady_clock::now() + kStateWait;
    for (int step = 0;; ++step) {
        const auto whole = DesktopProgram::numbers(
            program.run("const e = document.querySelector(" + DesktopProgram::quoted(selector) +
                        "); if (!e) return null;"
                        "const r = e.getBoundingClientRect(); return [r.left, r.top, r.right, r.bottom];"));
        const PagePoint window = program.size();
        if (whole.size() == 4 && whole[0] >= 0 && whole[1] >= 0 && whole[2] <= window.x && whole[3] <= window.y) return;
        if (std::chrono::steady_clock::now() >= deadline) {
            ADD_FAILURE() << selector << " does not fit in the window after " << step << " steps back: "
                          << program.run("return document.querySelector(" + DesktopProgram::quoted(selector) +
                                         ")?.getBoundingClientRect().toJSON() ?? null");
            return;
        }
        step_back(program, std::chrono::milliseconds(step == 0 ? 320 : 200));
        if (::testing::Test::HasFatalFailure()) return;
    }
}

// The reader `selector` stands on its screen in the room and is drawn there, as the screenshot `file`
// shows: its page, laid into the screen's plane, spans a good part of the window (a WebKit that does
// not composite flattens such a page to a few pixels), and the reader's light paper fills its box, to
// its top and bottom rows (a page drawn off the place where it takes the pointer leaves room showing in
// one of them). The window is shot again until a frame shows that, within the state budget: the screen
// is in the page a frame or more before the room's next drawn frame shows it, later on a busy machine.
inline void expect_drawn_on_its_screen(DesktopProgram& program, const std::string& selector, const std::string& file) {
    const std::string on_screen = ".vt-surface-page " + selector;
    ASSERT_TRUE(program.wait_for("return document.querySelector(" + DesktopProgram::quoted(on_screen) + ") !== null",
                                 std::chrono::seconds(10)))
        << selector << " does not stand on a screen in the room";
    struct Band {
        const char* part;
        std::size_t paper, area;
    };
    const auto deadline = std::chrono::steady_clock::now() + kStateWait;
    std::vector<double> box;
    std::vector<Band> bands;
    for (;;) {
        box = visible_box(program, on_screen);
        ASSERT_EQ(box.size(), 4u) << selector << " has no box";
        const auto shot = program.screenshot(file);
        ASSERT_TRUE(shot);
        const auto x0 = static_cast<int>(box[0]), y0 = static_cast<int>(box[1]);
        const auto x1 = static_cast<int>(box[2]), y1 = static_cast<int>(box[3]);
        const int band = std::max(8, (y1 - y0) / 12);
        const auto paper_in = [&](const char* part, int top, int bottom) {
            const std::size_t paper =
                shot->count(x0, top, x1, bottom, [](int r, int g, int b) { return r >= 200 && g >= 200 && b >= 190; });
            const std::size_t area =
                static_cast<std::size_t>(std::max(0, x1 - x0)) * static_cast<std::size_t>(std::max(0, bottom - top));
            return Band{part, paper, area};
        };
        bands = {paper_in("its box", y0, y1), paper_in("its top rows", y0, y0 + band),
                 paper_in("its bottom rows", y1 - band, y1)};
        const PagePoint window = program.size();
        const bool spans = box[2] - box[0] >= window.x / 3 && box[3] - box[1] >= window.y / 3;
        const bool drawn = std::all_of(bands.begin(), bands.end(), [](const Band& b) { return b.paper * 2 >= b.area; });
        if ((spans && drawn) || std::chrono::steady_clock::now() >= deadline) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the next frame, as wait_for polls
    }
    const PagePoint window = program.size();
    const double width = box[2] - box[0], height = box[3] - box[1];
    EXPECT_GE(width, window.x / 3) << selector << " spans " << width << " × " << height << " px of the window";
    EXPECT_GE(height, window.y / 3) << selector << " spans " << width << " × " << height << " px of the window";
    for (const Band& b : bands)
        EXPECT_GE(b.paper * 2, b.area) << selector << ", " << b.part << ": " << b.paper << " of " << b.area
                                       << " pixels show its paper; see build/test-logs/desktop/" << file;
}

// The room as the page's camera shows it from the stored pose: `screenOf(point)` gives where a point of
// the room appears in the window, `cellAt(x, y)` the floor cell under a window point. The camera stands
// at eye height and looks slightly down, as the room opens; box levels are 0.88 m high.
inline constexpr const char* kRoomView = R"JS(
const b = (await window.__vantarel.invoke('get_bootstrap')).bootstrap;
const EYE = 1.65, PITCH = -0.14, LEVEL = 0.88;
const W = innerWidth, H = innerHeight, aspect = W / H;
const half = Math.tan(((b.preferences?.fieldOfView ?? 72) / 2) * Math.PI / 180);
const { room } = b;
const yaw = room.playerYaw;
const screenOf = (p) => {
  const dx = p.x - room.playerX, dy = p.y - EYE, dz = p.z - room.playerZ;
  const x1 = dx * Math.cos(yaw) - dz * Math.sin(yaw), z1 = dx * Math.sin(yaw) + dz * Math.cos(yaw);
  const y2 = dy * Math.cos(PITCH) + z1 * Math.sin(PITCH), z2 = -dy * Math.sin(PITCH) + z1 * Math.cos(PITCH);
  return [((x1 / (-z2 * half * aspect) + 1) / 2) * W, ((1 - y2 / (-z2 * half)) / 2) * H];
};
const cellAt = (sx, sy) => {
  const x1 = ((sx / W) * 2 - 1) * half * aspect, y2 = (1 - (sy / H) * 2) * half, z2 = -1;
  const dy = y2 * Math.cos(PITCH) - z2 * Math.sin(PITCH), z1 = y2 * Math.sin(PITCH) + z2 * Math.cos(PITCH);
  const dx = x1 * Math.cos(yaw) + z1 * Math.sin(yaw), dz = -x1 * Math.sin(yaw) + z1 * Math.cos(yaw);
  const t = EYE / -dy;
  return [Math.floor(room.playerX + t * dx + room.gridWidth / 2), Math.floor(room.playerZ + t * dz + room.gridDepth / 2)];
};
const boxNamed = (name) => b.boxes.find((box) => box.name === name);
const boxCentre = (box) => ({ x: box.gridX + 0.5 - room.gridWidth / 2, y: (box.gridY + 0.5) * LEVEL,
                              z: box.gridZ + 0.5 - room.gridDepth / 2 });
)JS";

inline std::string room_view(const std::string& body) { return std::string(kRoomView) + body; }

// The centre of the button inside `scope` whose text starts with `label` (a menu item's text is its label
// and then its key cap), once one is laid out.
inline std::optional<PagePoint> menu_item(const DesktopProgram& program, const std::string& scope,
                                          const std::string& label) {
    using namespace std::chrono_literals;
    const auto found =
        program.wait_for("const b = [...document.querySelectorAll(" + DesktopProgram::quoted(scope + " button") +
                             ")].find((e) => e.textContent.trim().startsWith(" + DesktopProgram::quoted(label) +
                             ")); if (!b) return null; const r = b.getBoundingClientRect();"
                             "return r.width > 0 ? [r.x + r.width / 2, r.y + r.height / 2] : null;",
                         kStateWait);
    if (!found) return std::nullopt;
    const auto point = DesktopProgram::numbers(*found);
    if (point.size() != 2) return std::nullopt;
    return PagePoint{point[0], point[1]};
}

// One small movement of the hand in the look, from wherever the program left the cursor: the view turns
// right for positive `dx` and down for positive `dy`.
inline void turn_view(DesktopProgram& program, double dx, double dy) {
    const PagePoint at = program.pointer();
    program.move_to({at.x + dx, at.y + dy});
    DesktopProgram::pause(std::chrono::milliseconds(60));
}

// The hand lowers the view in the look until the crosshair names `name` (the status line shows it), and
// a little further, onto it; false when the crosshair does not reach it within the state budget. After
// each small movement the page's drawing of it is waited for before the status line is read: on a busy
// machine a status read at once still names what the crosshair was on before, and the hand went on past
// the box.
inline bool aim_down_at(DesktopProgram& program, const std::string& name) {
    using namespace std::chrono_literals;
    const std::string frames = "return document.querySelector('canvas')?.drawnFrames ?? 0";
    for (const auto deadline = std::chrono::steady_clock::now() + kStateWait;
         std::chrono::steady_clock::now() < deadline;) {
        const std::string before = program.run(frames);
        turn_view(program, 0, 8);
        // A movement the page lets pass (while it brings the cursor back to the middle) draws nothing.
        program.wait_for("return (document.querySelector('canvas')?.drawnFrames ?? 0) > (Number(" +
                             DesktopProgram::quoted(before) + ") || 0)",
                         2s);
        room_at_rest(program, 10s);
        if (program.run("return document.querySelector('.vt-status')?.textContent") == DesktopProgram::quoted(name)) {
            turn_view(program, 0, 20);
            return true;
        }
    }
    return false;
}

// F3, the name typed, Enter: quick search brings the player before the box and opens it.
inline void open_with_quick_search(DesktopProgram& program, const std::string& name) {
    using namespace std::chrono_literals;
    program.key(XK_F3);
    ASSERT_TRUE(program.wait_for("return document.activeElement?.classList.contains('vt-search-field')", kStateWait))
        << "F3 did not open quick search";
    program.type(name);
    ASSERT_TRUE(
        program.wait_for("return document.querySelector('.vt-search-result[aria-selected=\"true\"]')"
                         "?.textContent.includes(" +
                             DesktopProgram::quoted(name) + ")",
                         kStateWait))
        << name << " is not offered";
    program.key(XK_Return);
}

}  // namespace vantarel::testing
