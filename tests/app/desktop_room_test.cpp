// The room as a workplace in the desktop window, worked as a user works it: a cabinet added from the
// floor's menu, the pointer left to the file dialog of its "Add file", an organizer box placed with B, a
// box carried to another cell, and a folder dragged in from a file manager beside the window (through the
// X server's drag and drop). The real program in WebKitGTK under an Xvfb of the test's own; the page is
// only read, to wait and to find where things stand; a screenshot per step in build/test-logs/desktop/.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>

#include "support/desktop_program.hpp"
#include "support/desktop_steps.hpp"

namespace {

using namespace std::chrono_literals;
using vantarel::testing::aim_down_at;
using vantarel::testing::DesktopProgram;
using vantarel::testing::find_top_level_window;
using vantarel::testing::kStateWait;
using vantarel::testing::menu_item;
using vantarel::testing::open_world;
using vantarel::testing::PagePoint;
using vantarel::testing::room_view;
using vantarel::testing::turn_view;
using vantarel::testing::wait_for_look;

// The floor cell under a window point, as [x, z].
std::vector<double> cell_at(const DesktopProgram& program, PagePoint at) {
    return DesktopProgram::numbers(
        program.run(room_view("return cellAt(" + std::to_string(at.x) + ", " + std::to_string(at.y) + ");")));
}

// A right click on the floor opens the room menu there.
void open_room_menu(DesktopProgram& program, PagePoint at) {
    program.click(at, 3);
    ASSERT_TRUE(
        program.wait_for("return document.querySelector('.vt-card[aria-label=\"Room menu\"]') !== null", kStateWait))
        << "no room menu";
}

TEST(DesktopRoom, TheFloorsMenuAddsAnOpenCabinetThatStandsWhereTheMenuWasOpened) {
    DesktopProgram program;
    START_DESKTOP(program, "room-cabinet");
    open_world(program);
    const PagePoint window = program.size();
    const PagePoint floor{window.x * 0.3, window.y * 0.8};
    const auto cell = cell_at(program, floor);
    ASSERT_EQ(cell.size(), 2u);
    const auto before = program.screenshot("room-cabinet-before.png");
    ASSERT_TRUE(before);

    open_room_menu(program, floor);
    program.screenshot("room-cabinet-menu.png");
    const auto item = menu_item(program, ".vt-card[aria-label=\"Room menu\"]", "Add open 4 × 4 cabinet");
    ASSERT_TRUE(item);
    program.click(*item);

    const auto stored = program.wait_for(
        "const b = (await window.__vantarel.invoke('get_bootstrap')).bootstrap;"
        "const c = (b.floorPlan.cabinets ?? []).filter((c) => c.kind === 'cabinet');"
        "return c.length === 1 ? [c[0].gridX, c[0].gridZ] : null;",
        kStateWait);
    ASSERT_TRUE(stored) << "no cabinet was stored; the program said:\n" << program.output();
    const auto corner = DesktopProgram::numbers(*stored);
    ASSERT_EQ(corner.size(), 2u);
    // The cabinet's four by four cells take in the cell the menu was opened on (or touch it).
    EXPECT_TRUE(corner[0] - 1 <= cell[0] && cell[0] <= corner[0] + 4 && corner[1] - 1 <= cell[1] &&
                cell[1] <= corner[1] + 4)
        << "the cabinet stands at " << *stored << ", the menu was opened on " << cell[0] << ", " << cell[1];
    EXPECT_TRUE(
        program.wait_for("return document.querySelector('.vt-notices')?.innerText"
                         ".includes('The open 4 × 4 cabinet was placed.')",
                         kStateWait));
    ASSERT_TRUE(vantarel::testing::room_at_rest(program)) << "the room did not come to rest";
    const auto after = program.screenshot("room-cabinet-placed.png");
    ASSERT_TRUE(after);
    // Drawn: the floor around the point looks different now.
    const int x = static_cast<int>(floor.x), y = static_cast<int>(floor.y);
    const std::size_t changed = after->differing(*before, x - 150, y - 250, x + 150, y + 50);
    EXPECT_GT(changed, 300u * 300u / 10) << "the floor where the menu opened looks as before";
}

// Holds the page's animation frames back until `window.__heldFrames.release()`, as a software renderer on a
// busy machine draws the next frame only after the system's dialog has come up and taken the focus; the
// frames asked for meanwhile are drawn together once released (`ran` then holds).
constexpr const char* kHoldFramesBack = R"JS(
const ask = window.requestAnimationFrame.bind(window), cancel = window.cancelAnimationFrame.bind(window);
const held = new Map();
let next = -1;
window.__heldFrames = {
  ran: false,
  release() {
    window.requestAnimationFrame = ask;
    window.cancelAnimationFrame = cancel;
    ask((time) => { for (const frame of held.values()) frame(time); held.clear(); this.ran = true; });
  },
};
window.requestAnimationFrame = (frame) => { const id = next--; held.set(id, frame); return id; };
window.cancelAnimationFrame = (id) => { if (!held.delete(id)) cancel(id); };
return true;
)JS";

// "Add file" closes the menu, which gives the look back at the room's next frame, and opens the file
// dialog: a frame drawn only once the dialog has the focus must leave the pointer shown and free for it.
TEST(DesktopRoom, AddFilesDialogKeepsThePointerWhenTheRoomsNextFrameComesAfterIt) {
    DesktopProgram program;
    START_DESKTOP(program, "room-add-file-late-frame");
    open_world(program);
    const std::string box_count = "return (await window.__vantarel.invoke('get_bootstrap')).bootstrap.boxes.length";
    const std::string boxes = program.run(box_count);
    const PagePoint window = program.size();
    open_room_menu(program, {window.x * 0.3, window.y * 0.8});
    const auto item = menu_item(program, ".vt-card[aria-label=\"Room menu\"]", "Add file");
    ASSERT_TRUE(item);
    ASSERT_EQ(program.run(kHoldFramesBack), "true");
    program.click(*item);

    const std::string title = "Choose a file for Vantarel";
    const auto dialog = program.focus_window(title, kStateWait);
    ASSERT_TRUE(dialog) << "no file dialog; the program said:\n" << program.output();
    ASSERT_TRUE(program.wait_for("return document.hasFocus() ? null : true", kStateWait))
        << "the page kept the focus beside the dialog";
    ASSERT_EQ(program.run("window.__heldFrames.release(); return true;"), "true");
    ASSERT_TRUE(program.wait_for("return window.__heldFrames.ran || null", kStateWait)) << "the held frames never ran";
    program.screenshot("room-add-file-late-frame-dialog.png", program.root_window());
    EXPECT_EQ(program.run("return document.querySelector('canvas').style.cursor"), "\"\"")
        << "the room took the look behind the dialog";
    EXPECT_FALSE(program.pointer_grabbed()) << "the program holds the pointer the dialog needs";

    // Escape cancels the dialog: nothing is added, and the room has not taken the pointer since.
    const auto shown = [&] {
        const auto found = find_top_level_window(program.display(), title, 0ms, program.window());
        XWindowAttributes attributes{};
        return found && XGetWindowAttributes(program.display(), *found, &attributes) != 0 &&
               attributes.map_state == IsViewable;
    };
    // A busy dialog may miss a key: Escape again, to the dialog, while it stands.
    for (const auto deadline = std::chrono::steady_clock::now() + kStateWait;
         shown() && std::chrono::steady_clock::now() < deadline;) {
        if (program.focus_window(title, 1s)) program.key(XK_Escape);
        DesktopProgram::until([&] { return !shown(); }, 5s);
    }
    ASSERT_FALSE(shown()) << "Escape did not close the dialog";
    program.focus_main_window();
    ASSERT_TRUE(vantarel::testing::room_at_rest(program)) << "the room did not come to rest";
    program.screenshot("room-add-file-late-frame-after.png");
    EXPECT_EQ(program.run("return document.querySelector('canvas').style.cursor"), "\"\"");
    EXPECT_FALSE(program.pointer_grabbed());
    EXPECT_EQ(program.run(box_count), boxes) << "the cancelled dialog added a box";
}

TEST(DesktopRoom, BInTheLookPlacesAnOrganizerBoxWhereTheCrosshairMeetsTheFloor) {
    DesktopProgram program;
    START_DESKTOP(program, "room-key-b");
    open_world(program);
    const PagePoint window = program.size();
    const auto cell = cell_at(program, {window.x / 2, window.y / 2});
    ASSERT_EQ(cell.size(), 2u);
    program.click({window.x * 0.3, window.y * 0.6});
    ASSERT_TRUE(wait_for_look(program)) << "the click did not take the look";
    program.key(XK_b);

    const auto stored = program.wait_for(
        "const b = (await window.__vantarel.invoke('get_bootstrap')).bootstrap;"
        "const c = (b.floorPlan.cabinets ?? []).filter((c) => c.kind === 'box');"
        "return c.length === 1 ? [c[0].gridX, c[0].gridZ] : null;",
        kStateWait);
    ASSERT_TRUE(stored) << "no organizer box was stored; the program said:\n" << program.output();
    const auto corner = DesktopProgram::numbers(*stored);
    ASSERT_EQ(corner.size(), 2u);
    // The tray's four by four cells are centred on the crosshair's cell (the look may have turned a little
    // as the cursor was put in the middle).
    EXPECT_TRUE(std::abs(corner[0] + 2 - cell[0]) <= 2 && std::abs(corner[1] + 2 - cell[1]) <= 2)
        << "the tray stands at " << *stored << ", the crosshair met the floor at " << cell[0] << ", " << cell[1];
    EXPECT_TRUE(program.wait_for(
        "return document.querySelector('.vt-notices')?.innerText.includes('The open 4 × 4 organizer box was placed.')",
        kStateWait));
    ASSERT_TRUE(vantarel::testing::room_at_rest(program)) << "the room did not come to rest";
    program.screenshot("room-key-b-organizer-box.png");
}

TEST(DesktopRoom, GettingStartedIsCarriedToAnotherCellWithThePointer) {
    DesktopProgram program;
    START_DESKTOP(program, "room-carry");
    open_world(program);

    // Quick search brings the player before the box and opens it; Enter closes it again.
    program.key(XK_F3);
    ASSERT_TRUE(program.wait_for("return document.activeElement?.classList.contains('vt-search-field')", kStateWait))
        << "F3 did not open quick search";
    program.type("Getting started");
    ASSERT_TRUE(
        program.wait_for("return document.querySelector('.vt-search-result[aria-selected=\"true\"]')"
                         "?.textContent.includes('Getting started')",
                         kStateWait))
        << "the box is not offered";
    program.key(XK_Return);
    ASSERT_TRUE(program.wait_for("return document.querySelector('[data-folder-focus]') !== null", kStateWait))
        << "the box did not open";
    ASSERT_TRUE(vantarel::testing::room_at_rest(program)) << "the room did not come to rest";
    program.screenshot("room-carry-opened.png");
    program.key(XK_Return);
    ASSERT_TRUE(program.wait_for("return document.querySelector('[data-folder-focus]') === null", kStateWait))
        << "Enter did not close the box";
    // The stored pose is the one in front of the box.
    const auto near = program.wait_for(
        room_view(
            "const box = boxNamed('Getting started'), c = boxCentre(box);"
            "return Math.hypot(room.playerX - c.x, room.playerZ - c.z) < 3 ? [box.gridX, box.gridZ, yaw] : null;"),
        kStateWait);
    ASSERT_TRUE(near) << "the player does not stand before the box";
    const auto from = DesktopProgram::numbers(*near);
    ASSERT_EQ(from.size(), 3u);

    // Closing the box gave the look back: the hand lowers the view until the crosshair names the box,
    // and a right click there opens the box's menu.
    ASSERT_TRUE(wait_for_look(program)) << "closing the box did not give the look back";
    program.screenshot("room-carry-closed.png");
    ASSERT_TRUE(aim_down_at(program, "Getting started")) << "the crosshair never reached the box";
    program.click(program.pointer(), 3);
    ASSERT_TRUE(program.wait_for(
        "return document.querySelector('.vt-card[aria-label=\"Actions for Getting started\"]') !== null", kStateWait))
        << "no menu for the box";
    program.screenshot("room-carry-menu.png");

    // "Move": the box is carried before the crosshair; the hand turns the view to the right, onto free
    // floor, and clicks there.
    const auto move = program.button_named(".vt-card[aria-label=\"Actions for Getting started\"]", "Move");
    ASSERT_TRUE(move);
    program.click(*move);
    ASSERT_TRUE(program.wait_for("return document.querySelector('.vt-card') === null", kStateWait));
    ASSERT_TRUE(wait_for_look(program)) << "the carry did not take the look";
    // The page lets pass the movements that come while it brings the cursor back to the middle, so the
    // hand goes on until the stored pose shows the turn.
    const std::string turned = room_view("return Math.atan2(Math.sin(" + std::to_string(from[2]) +
                                         " - yaw), Math.cos(" + std::to_string(from[2]) + " - yaw)) > 0.6;");
    bool right = false;
    for (const auto deadline = std::chrono::steady_clock::now() + kStateWait;
         !right && std::chrono::steady_clock::now() < deadline;) {
        for (int step = 0; step < 8; ++step) turn_view(program, 14, 0);
        right = program.wait_for(turned, 1500ms).has_value();
    }
    ASSERT_TRUE(right) << "the view did not turn right";
    ASSERT_TRUE(vantarel::testing::room_drew_twice(program)) << "the room did not draw the carried box";
    program.screenshot("room-carry-preview.png");
    program.button(1, true);
    DesktopProgram::pause(60ms);
    program.button(1, false);

    const auto moved = program.wait_for(
        "const b = (await window.__vantarel.invoke('get_bootstrap')).bootstrap;"
        "const box = b.boxes.find((x) => x.name === 'Getting started');"
        "return box.gridX !== " +
            std::to_string(static_cast<int>(from[0])) + " || box.gridZ !== " +
            std::to_string(static_cast<int>(from[1])) + " ? [box.gridX, box.gridZ, box.gridY] : null;",
        kStateWait);
    program.screenshot("room-carry-dropped.png");
    ASSERT_TRUE(moved) << "the box still stands in its cell; the page says: "
                       << program.run("return document.querySelector('.vt-notices')?.innerText ?? ''");
    const auto now = DesktopProgram::numbers(*moved);
    ASSERT_EQ(now.size(), 3u);
    EXPECT_EQ(now[2], 0) << "the box was put on the floor";
    // Put down within reach, to the right of where the player faced the box.
    const auto placed = DesktopProgram::numbers(
        program.run(room_view("const c = boxCentre(boxNamed('Getting started')), before = " + std::to_string(from[2]) +
                              ";"
                              "const dx = c.x - room.playerX, dz = c.z - room.playerZ;"
                              "return [Math.hypot(dx, dz), -Math.sin(before) * dx - Math.cos(before) * dz,"
                              "        Math.cos(before) * dx - Math.sin(before) * dz];")));
    ASSERT_EQ(placed.size(), 3u);
    EXPECT_LT(placed[0], 6.0) << "distance from the player";
    EXPECT_GT(placed[2], 0.5) << "to the player's right";
    ASSERT_TRUE(vantarel::testing::room_at_rest(program)) << "the room did not come to rest";
    program.screenshot("room-carry-moved.png");
}

TEST(DesktopRoom, AFolderDraggedInFromAFileManagerBecomesABoxWhereItWasDropped) {
    DesktopProgram program;
    START_DESKTOP(program, "room-drop");
    const auto folder = program.home() / "Field notes";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "plants.txt") << "Tomatoes by the south wall.\n";
    open_world(program);

    const PagePoint window = program.size();
    const PagePoint at{window.x * 0.5, window.y * 0.8};
    const auto cell = cell_at(program, at);
    ASSERT_EQ(cell.size(), 2u);
    const auto outcome = program.drop_files({folder}, at);
    program.screenshot("room-drop-screen.png", program.root_window());
    EXPECT_TRUE(outcome.accepted) << "the window did not accept the folder";
    EXPECT_TRUE(outcome.data_requested) << "the window never asked for the dropped files";
    EXPECT_TRUE(outcome.finished && outcome.finished_ok) << "the window did not finish the drop";

    const auto box = program.wait_for(
        "const b = (await window.__vantarel.invoke('get_bootstrap')).bootstrap;"
        "const box = b.boxes.find((x) => x.name === 'Field notes');"
        "return box ? [box.gridX, box.gridZ] : null;",
        kStateWait);
    ASSERT_TRUE(box) << "no box for the dropped folder; the page says: "
                     << program.run("return document.querySelector('.vt-notices')?.innerText ?? ''")
                     << "\nthe program said:\n"
                     << program.output();
    const auto stands = DesktopProgram::numbers(*box);
    ASSERT_EQ(stands.size(), 2u);
    EXPECT_NEAR(stands[0], cell[0], 1.0) << "the box stands at " << *box;
    EXPECT_NEAR(stands[1], cell[1], 1.0) << "the box stands at " << *box;
    ASSERT_TRUE(vantarel::testing::room_at_rest(program)) << "the room did not come to rest";
    program.screenshot("room-drop-box.png");
}

}  // namespace
