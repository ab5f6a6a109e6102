// The keyboard and the words of the desktop window, as a new user meets them: a dialog or card with a
// text field takes the typing at once and gives the keys back to the room when it closes; one Escape closes
// a reader on its screen (and ends the look), Escape an opened box; Shift+F10 opens the menu of the box chosen with
// Tab; Delete moves the folder of an opened box that the crosshair rests on to the Trash, after asking where another
// box shows that folder, and takes that box away with it; the box's menu and the help
// page name the file manager, not a Windows part; a failure's notice is an alert that stands until it is closed, its
// text on full lines above its buttons. The real program in WebKitGTK under an Xvfb of the test's own; the page is
// only read, to wait and to find where things stand (and, where a flow needs one, to place a box as an earlier
// session would have); a screenshot per step in build/test-logs/desktop/.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "support/desktop_program.hpp"
#include "support/desktop_steps.hpp"
#include "support/image_bytes.hpp"
#include "support/temp_dir.hpp"

namespace {

using namespace std::chrono_literals;
using vantarel::testing::aim_down_at;
using vantarel::testing::DesktopProgram;
using vantarel::testing::kStateWait;
using vantarel::testing::menu_item;
using vantarel::testing::open_with_quick_search;
using vantarel::testing::open_world;
using vantarel::testing::PagePoint;
using vantarel::testing::room_view;
using vantarel::testing::TempDir;
using vantarel::testing::wait_for_look;

// True while the keys would go into a text field rather than to the room.
#define VANTAREL_TYPING                                                    \
    "(['INPUT', 'TEXTAREA'].includes(document.activeElement?.tagName) || " \
    "document.activeElement?.isContentEditable === true)"
constexpr const char* kTyping = "return " VANTAREL_TYPING ";";
constexpr const char* kRoomHasTheKeys = "return !" VANTAREL_TYPING ";";
#undef VANTAREL_TYPING

// A screenshot once the page has drawn what changed: two animation frames from now, so that the frame
// with the change has been painted into the window.
void shot(DesktopProgram& program, const std::string& file) {
    program.run("await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))); return true;");
    program.screenshot(file);
}

bool looking(const DesktopProgram& program) {
    return program.run("return document.querySelector('canvas')?.style.cursor === 'none'") == "true";
}

// Escape until `closed` (a page script) holds: where the look is on, the first Escape only ends it.
void escape_until(DesktopProgram& program, const std::string& closed, const std::string& what) {
    if (looking(program)) {
        program.key(XK_Escape);
        ASSERT_TRUE(program.wait_for("return document.querySelector('canvas')?.style.cursor === ''", kStateWait))
            << "Escape did not end the look";
    }
    program.key(XK_Escape);
    ASSERT_TRUE(program.wait_for(closed, kStateWait))
        << "Escape did not close " << what
        << "; the page says: " << program.run("return document.body.innerText.slice(0, 600)");
}

TEST(DesktopKeys, TheNewFolderDialogAndTheRenameCardTakeTheTypingAndGiveTheKeysBackToTheRoom) {
    DesktopProgram program;
    START_DESKTOP(program, "keys-focus");
    open_world(program);

    // The floor's menu, "Add new folder in a Vantarel box": its name field has the keys at once.
    const PagePoint window = program.size();
    program.click({window.x * 0.3, window.y * 0.8}, 3);
    const auto add = menu_item(program, ".vt-card[aria-label=\"Room menu\"]", "Add new folder in a Vantarel box");
    ASSERT_TRUE(add) << "no room menu";
    program.click(*add);
    const std::string dialog = "[role=dialog][aria-label=\"Create a new Vantarel folder\"]";
    ASSERT_TRUE(
        program.wait_for("return document.activeElement?.tagName === 'INPUT' && "
                         "document.activeElement.closest(" +
                             DesktopProgram::quoted(dialog) + ") !== null",
                         kStateWait))
        << "the dialog's name field does not have the keys";
    program.type("Desk notes");
    ASSERT_TRUE(program.wait_for(
        "return document.querySelector(" + DesktopProgram::quoted(dialog + " input") + ")?.value === 'Desk notes'",
        kStateWait))
        << "the typing did not land in the field: "
        << program.run("return document.querySelector(" + DesktopProgram::quoted(dialog + " input") + ")?.value");
    shot(program, "keys-focus-new-folder.png");
    program.key(XK_Return);
    ASSERT_TRUE(
        program.wait_for("const b = (await window.__vantarel.invoke('get_bootstrap')).bootstrap;"
                         "return b.boxes.some((x) => x.name === 'Desk notes');",
                         kStateWait))
        << "Enter did not create the folder; the program said:\n"
        << program.output();
    ASSERT_TRUE(
        program.wait_for("return document.querySelector(" + DesktopProgram::quoted(dialog) + ") === null", kStateWait));
    EXPECT_NE(program.run(kTyping), "true") << "the keys stay in a text field after the dialog closed";

    // The new box is selected: F2 opens its rename card, whose field takes the typing once the real name
    // is read.
    program.key(XK_F2);
    const std::string card = ".vt-card[aria-label=\"Rename real item Desk notes\"]";
    ASSERT_TRUE(program.wait_for("const f = document.querySelector(" + DesktopProgram::quoted(card + " input") +
                                     "); return f !== null && !f.disabled && document.activeElement === f;",
                                 kStateWait))
        << "F2's card does not give its field the keys; the page says: "
        << program.run("return document.body.innerText.slice(0, 600)");
    program.key(XK_End);
    program.type(" 2");
    ASSERT_TRUE(program.wait_for(
        "return document.querySelector(" + DesktopProgram::quoted(card + " input") + ")?.value === 'Desk notes 2'",
        kStateWait))
        << "the typing did not land in the rename field";
    shot(program, "keys-focus-rename-card.png");
    program.key(XK_Escape);
    ASSERT_TRUE(
        program.wait_for("return document.querySelector(" + DesktopProgram::quoted(card) + ") === null", kStateWait))
        << "Escape did not close the rename card";
    EXPECT_NE(program.run(kTyping), "true") << "the keys stay in a text field after the card closed";

    // The room has the keys again: M opens the floor plan.
    program.key(XK_m);
    EXPECT_TRUE(program.wait_for("return document.querySelector('.vt-plan-editor') !== null", kStateWait))
        << "M after the card closed did not reach the room";
    shot(program, "keys-focus-back-in-room.png");
}

TEST(DesktopKeys, EscapeClosesAReaderOnItsScreenAndAnOpenedBox) {
    DesktopProgram program;
    START_DESKTOP(program, "keys-escape");
    open_world(program);
    const std::string items_none =
        "return document.querySelector('.vt-open-items-button')?.textContent.trim() === "
        "'Open items (0)'";

    // A reader: quick search opens the guide on its screen.
    open_with_quick_search(program, "Import help");
    if (::testing::Test::HasFatalFailure()) return;
    ASSERT_TRUE(program.wait_for(
        "return document.querySelector('.vt-reader[role=dialog] .vt-reader-markdown') !== null", kStateWait))
        << "the guide is not shown";
    shot(program, "keys-escape-reader-open.png");
    // One Escape closes the reader, also in the look, and gives the mouse back.
    program.key(XK_Escape);
    ASSERT_TRUE(program.wait_for("return document.querySelector('.vt-reader[role=dialog]') === null", kStateWait))
        << "one Escape did not close the reader; the page says: "
        << program.run("return document.body.innerText.slice(0, 600)");
    EXPECT_TRUE(program.wait_for("return document.querySelector('canvas')?.style.cursor === ''", kStateWait))
        << "the look went on after the reader closed";
    EXPECT_TRUE(program.wait_for(items_none, kStateWait)) << "the reader's item stays open";
    shot(program, "keys-escape-reader-closed.png");

    // An opened box: T says why it waits, Escape closes the box.
    open_with_quick_search(program, "Getting started");
    if (::testing::Test::HasFatalFailure()) return;
    ASSERT_TRUE(program.wait_for("return document.querySelector('[data-folder-focus]') !== null", kStateWait))
        << "the box did not open";
    if (looking(program)) {
        program.key(XK_Escape);
        ASSERT_TRUE(program.wait_for("return document.querySelector('canvas')?.style.cursor === ''", kStateWait));
    }
    ASSERT_TRUE(program.wait_for("return document.querySelector('[data-folder-focus]') !== null", kStateWait))
        << "ending the look closed the box";
    program.key(XK_t);
    EXPECT_TRUE(
        program.wait_for("return document.querySelector('.vt-notices')?.innerText"
                         ".includes('T waits while a box is open · Esc closes the box')",
                         kStateWait))
        << "T with a box open says nothing";
    shot(program, "keys-escape-box-open.png");
    escape_until(program, "return document.querySelector('[data-folder-focus]') === null", "the box");
    if (::testing::Test::HasFatalFailure()) return;
    EXPECT_TRUE(program.wait_for(items_none, kStateWait)) << "the box's item stays open";
    shot(program, "keys-escape-box-closed.png");
}

TEST(DesktopKeys, ShiftF10OpensTheMenuOfTheBoxChosenWithTab) {
    DesktopProgram program;
    START_DESKTOP(program, "keys-menu-key");
    open_world(program);
    ASSERT_TRUE(program.wait_for(kRoomHasTheKeys, kStateWait)) << "the room does not have the keys";
    // Tab chooses a box; Shift+F10 opens that box's menu, not a dialog for what the crosshair is on.
    const std::string menu = "document.querySelector('.vt-card[aria-label^=\"Actions for \"]')";
    const std::string other_dialogs = "document.querySelectorAll('[role=dialog]:not(.vt-card)').length";
    program.key(XK_Tab);
    program.key(XK_F10, true);
    ASSERT_TRUE(program.wait_for("return " + menu + " !== null", kStateWait))
        << "Shift+F10 opened no menu for the chosen box; the page says: "
        << program.run("return document.body.innerText.slice(0, 600)");
    EXPECT_EQ(program.run("return " + other_dialogs), "0") << "Shift+F10 also opened another dialog";
    shot(program, "keys-menu-key-box-menu.png");
    program.key(XK_Escape);
    EXPECT_TRUE(program.wait_for("return " + menu + " === null", kStateWait)) << "Escape did not close the menu";
}

TEST(DesktopKeys, TheBoxsMenuAndTheHelpPageNameTheFileManagerAndNoWindowsPart) {
    DesktopProgram program;
    START_DESKTOP(program, "keys-linux-words");
    open_world(program);
    const std::string no_windows_words =
        "return !/Explorer|Windows identity|default Windows program/.test(document.body.innerText)";

    // Quick search brings the player before the box and opens it; Enter closes it again.
    open_with_quick_search(program, "Getting started");
    if (::testing::Test::HasFatalFailure()) return;
    ASSERT_TRUE(program.wait_for("return document.querySelector('[data-folder-focus]') !== null", kStateWait))
        << "the box did not open";
    // The box opens before quick search has closed and handed the keys back: an Enter pressed while its
    // field still has the focus would only choose the open box again.
    ASSERT_TRUE(program.wait_for(kRoomHasTheKeys, kStateWait)) << "quick search kept the keys";
    program.key(XK_Return);
    ASSERT_TRUE(program.wait_for("return document.querySelector('[data-folder-focus]') === null", kStateWait))
        << "Enter did not close the box";

    // Closing the box gave the look back: the hand lowers the view until the crosshair names the box,
    // and a right click there opens the box's menu.
    ASSERT_TRUE(wait_for_look(program)) << "closing the box did not give the look back";
    ASSERT_TRUE(aim_down_at(program, "Getting started")) << "the crosshair never reached the box";
    program.click(program.pointer(), 3);
    const std::string menu = ".vt-card[aria-label=\"Actions for Getting started\"]";
    ASSERT_TRUE(
        program.wait_for("return document.querySelector(" + DesktopProgram::quoted(menu) + ") !== null", kStateWait))
        << "no menu for the box; the page says: " << program.run("return document.body.innerText.slice(0, 600)");
    const auto file_manager = menu_item(program, menu, "Open in file manager");
    EXPECT_TRUE(file_manager) << "the menu does not offer the file manager: "
                              << program.run("return document.querySelector(" + DesktopProgram::quoted(menu) +
                                             ")?.innerText");
    EXPECT_EQ(program.run(no_windows_words), "true") << program.run("return document.body.innerText");
    shot(program, "keys-linux-words-box-menu.png");
    program.key(XK_Escape);
    ASSERT_TRUE(
        program.wait_for("return document.querySelector(" + DesktopProgram::quoted(menu) + ") === null", kStateWait));

    // F1: the help page's section on Documents names the file manager.
    program.key(XK_F1);
    ASSERT_TRUE(program.wait_for("return document.body.innerText.includes('Documents and file manager')", kStateWait))
        << "the help page does not name the file manager";
    EXPECT_EQ(program.run(no_windows_words), "true") << program.run("return document.body.innerText");
    shot(program, "keys-linux-words-help.png");
}

// The real file or folder `name` below the Documents folder the program was given, or none.
std::optional<std::filesystem::path> real_entry(const DesktopProgram& program, const std::string& name) {
    std::error_code failed;
    for (std::filesystem::recursive_directory_iterator it(program.home() / "documents", failed), end;
         it != end && !failed; it.increment(failed)) {
        if (it->path().filename() == name) return it->path();
    }
    return std::nullopt;
}

// A new managed folder box or file box `name` on the first free cell of a block before the default world's
// middle, placed through the core as an earlier session would have left it; its id, or null.
std::string place_box(DesktopProgram& program, const std::string& command, const std::string& name) {
    return program.run(
        "const b = (await window.__vantarel.invoke('get_bootstrap')).bootstrap;"
        "for (let cell = 0; cell < 64; cell++) {"
        "  try {"
        "    const box = await window.__vantarel.invoke(" +
        DesktopProgram::quoted(command) + ", { name: " + DesktopProgram::quoted(name) +
        ", roomId: b.room.id, gridX: Math.floor(b.room.gridWidth / 2) - 4 + (cell % 8), gridY: 0,"
        "      gridZ: Math.floor(b.room.gridDepth / 2) - 7 + Math.floor(cell / 8) });"
        "    return box.id;"
        "  } catch (e) { if (!JSON.stringify(e ?? null).includes('already occupies')) throw e; }"
        "}"
        "return null;");
}

// The player stands before the box `name`, so far back and looking ahead at the room's starting pitch that
// the crosshair meets the middle one of three folders that the opened box stands 1.42 m before its front,
// 0.68 m up (the page reloads to stand there).
std::string stand_before_the_middle_folder(const std::string& name) {
    return room_view("const box = boxNamed(" + DesktopProgram::quoted(name) +
                     "); const c = boxCentre(box);"
                     "const back = (EYE - 0.68) / Math.tan(-PITCH);"
                     "await window.__vantarel.invoke('save_player_pose', { roomId: room.id, x: c.x,"
                     "  z: c.z + 1.42 + back, yaw: 0 });"
                     "window.vtBeforeReload = true; setTimeout(() => location.reload(), 50); return true;");
}

// The player stands before a new box "Desk drawer" whose folder holds Apples, Bananas and Cherries, with the
// crosshair where the opened box will show Bananas; the drawer's real folder, or none.
std::optional<std::filesystem::path> stand_before_the_desk_drawer(DesktopProgram& program) {
    open_world(program);
    if (::testing::Test::HasFatalFailure()) return std::nullopt;
    if (place_box(program, "create_managed_folder_box", "Desk drawer") == "null") {
        ADD_FAILURE() << "no free cell for the box";
        return std::nullopt;
    }
    const auto drawer = real_entry(program, "Desk drawer");
    if (!drawer) {
        ADD_FAILURE() << "the box's real folder was not made";
        return std::nullopt;
    }
    for (const char* folder : {"Apples", "Bananas", "Cherries"}) std::filesystem::create_directory(*drawer / folder);
    if (program.run(stand_before_the_middle_folder("Desk drawer")) != "true" ||
        !program.wait_for("return window.vtBeforeReload ? null : true", kStateWait)) {
        ADD_FAILURE() << "the player was not placed before the box";
        return std::nullopt;
    }
    open_world(program);
    if (::testing::Test::HasFatalFailure()) return std::nullopt;
    return drawer;
}

// The drawer's menu, from a right click on it: "Open or close in Vantarel" opens it, the keyboard on the box.
void open_the_desk_drawer(DesktopProgram& program, const std::string& shot_file) {
    const auto at = DesktopProgram::numbers(
        program.run(room_view("return screenOf({ ...boxCentre(boxNamed('Desk drawer')), y: 0.44 });")));
    ASSERT_EQ(at.size(), 2u);
    program.click({at[0], at[1]}, 3);
    const auto open = menu_item(program, ".vt-card[aria-label=\"Actions for Desk drawer\"]", "Open or close in");
    ASSERT_TRUE(open) << "no menu for the box; the page says: "
                      << program.run("return document.body.innerText.slice(0, 600)");
    program.click(*open);
    ASSERT_TRUE(program.wait_for("return document.querySelector('[data-folder-focus]') !== null", kStateWait))
        << "the box did not open";
    ASSERT_TRUE(vantarel::testing::room_at_rest(program)) << "the opened box was not drawn";
    shot(program, shot_file);
    EXPECT_EQ(program.run("return document.querySelector('[data-folder-focus]').dataset.folderFocus"), "\"box\"");
}

// Bananas has left the drawer for the Trash, the other two folders stayed.
bool bananas_in_the_trash(const DesktopProgram& program, const std::filesystem::path& drawer) {
    return DesktopProgram::until([&] {
        const auto trash = real_entry(program, "Trash");
        return !std::filesystem::exists(drawer / "Bananas") && trash && std::filesystem::exists(*trash / "Bananas");
    });
}

TEST(DesktopKeys, DeleteMovesTheFolderTheCrosshairRestsOnInAnOpenedBoxToTheTrash) {
    DesktopProgram program;
    START_DESKTOP(program, "keys-delete-aimed");
    const auto drawer = stand_before_the_desk_drawer(program);
    if (!drawer) return;
    open_the_desk_drawer(program, "keys-delete-aimed-open.png");
    if (::testing::Test::HasFatalFailure()) return;

    // The keyboard stays on the box itself: Delete takes the folder under the crosshair.
    program.key(XK_Delete);
    EXPECT_TRUE(bananas_in_the_trash(program, *drawer))
        << "Delete did not move the folder under the crosshair to the Trash; the crosshair names "
        << program.run("return document.querySelector('.vt-status')?.textContent")
        << "; the page says: " << program.run("return document.body.innerText.slice(0, 600)");
    EXPECT_TRUE(std::filesystem::exists(*drawer / "Apples")) << "Delete took another folder too";
    EXPECT_TRUE(std::filesystem::exists(*drawer / "Cherries")) << "Delete took another folder too";
    EXPECT_TRUE(
        program.wait_for("return document.querySelector('.vt-notices')?.innerText"
                         ".includes('“Bananas” was moved to Vantarel Trash.')",
                         kStateWait))
        << "no notice of the move";
    shot(program, "keys-delete-aimed-moved.png");
}

TEST(DesktopKeys, DeleteOnAFolderAnotherBoxShowsAsksFirstAndOkMovesItAndThatBoxAway) {
    DesktopProgram program;
    START_DESKTOP(program, "keys-delete-shown");
    const auto drawer = stand_before_the_desk_drawer(program);
    if (!drawer) return;
    // Bananas is dragged in from a file manager: a box of its own, at the player's left, shows it from
    // then on.
    const PagePoint window = program.size();
    const auto dropped = program.drop_files({*drawer / "Bananas"}, {window.x * 0.2, window.y * 0.8});
    ASSERT_TRUE(dropped.accepted && dropped.finished_ok) << "the window did not take the folder";
    const auto shown = program.wait_for(
        "const b = (await window.__vantarel.invoke('get_bootstrap')).bootstrap;"
        "return b.boxes.find((x) => x.name === 'Bananas')?.id ?? null;",
        kStateWait);
    ASSERT_TRUE(shown) << "no box for the dropped folder; the page says: "
                       << program.run("return document.querySelector('.vt-notices')?.innerText ?? ''");
    open_the_desk_drawer(program, "keys-delete-shown-open.png");
    if (::testing::Test::HasFatalFailure()) return;

    // Delete asks first, in the desktop's own dialog (its words are the browser test's to check); nothing
    // moves before the answer.
    program.key(XK_Delete);
    const auto dialog = program.focus_window("Vantarel", kStateWait);
    ASSERT_TRUE(dialog) << "Delete asked nothing; the page says: "
                        << program.run("return document.body.innerText.slice(0, 600)");
    DesktopProgram::pause(500ms);
    program.screenshot("keys-delete-shown-asked.png", program.root_window());
    EXPECT_TRUE(std::filesystem::exists(*drawer / "Bananas")) << "the folder moved before the answer";
    program.key(XK_o, false, false, true);  // the dialog's "_OK"
    program.focus_main_window();

    EXPECT_TRUE(bananas_in_the_trash(program, *drawer)) << "OK did not move the folder to the Trash";
    EXPECT_TRUE(std::filesystem::exists(*drawer / "Apples")) << "Delete took another folder too";
    EXPECT_TRUE(std::filesystem::exists(*drawer / "Cherries")) << "Delete took another folder too";
    EXPECT_TRUE(
        program.wait_for("const b = (await window.__vantarel.invoke('get_bootstrap')).bootstrap;"
                         "return b.boxes.some((x) => x.id === " +
                             *shown + ") ? null : true;",
                         kStateWait))
        << "the box that showed the folder stayed";
    EXPECT_TRUE(
        program.wait_for("return document.querySelector('.vt-notices')?.innerText"
                         ".includes('“Bananas” was moved to Vantarel Trash and the boxes that showed it left "
                         "their worlds.')",
                         kStateWait))
        << "no notice of the move; the page says: " << program.run("return document.body.innerText.slice(0, 600)");
    shot(program, "keys-delete-shown-moved.png");
}

TEST(DesktopKeys, AFailuresNoticeIsAnAlertThatStandsUntilItIsClosed) {
    // The desktop's opener refuses the picture (xdg-open exits with status 3, as where no program is found).
    TempDir stubs;
    {
        std::ofstream opener(stubs.path() / "xdg-open");
        opener << "#!/bin/sh\necho \"xdg-open: no method available for opening '$1'\" >&2\nexit 3\n";
    }
    std::filesystem::permissions(stubs.path() / "xdg-open", std::filesystem::perms::owner_all);
    const char* path = std::getenv("PATH");
    DesktopProgram program;
    START_DESKTOP(program, "keys-failure-notice",
                  {{"PATH", stubs.path().string() + ":" + (path != nullptr ? path : "/usr/bin:/bin")}});
    open_world(program);
    ASSERT_NE(place_box(program, "create_managed_file_box", "harbour.png"), "null") << "no free cell for the box";
    const auto picture = real_entry(program, "harbour.png");
    ASSERT_TRUE(picture) << "the picture's real file was not made";
    std::ofstream(*picture, std::ios::binary)
        << vantarel::testing::images::as_string(vantarel::testing::images::png(16, 16));

    // Quick search finds the picture; Enter hands it to the desktop's opener, which refuses it.
    open_with_quick_search(program, "harbour");
    if (::testing::Test::HasFatalFailure()) return;
    const std::string alert =
        "[...document.querySelectorAll('.vt-notices [role=alert]')].find((n) => "
        "n.textContent.includes('No program on this system opens .png files.'))";
    ASSERT_TRUE(program.wait_for("return " + alert + " !== undefined", kStateWait))
        << "no alert says so; the page says: " << program.run("return document.body.innerText.slice(0, 600)");
    // It still stands well past eight seconds: the wait ends early only if it went.
    const auto stood = program.wait_for(
        "window.vtAlertSince = window.vtAlertSince ?? performance.now(); if (" + alert +
            " === undefined) return 'gone'; return performance.now() - window.vtAlertSince > 9000 ? 'stood' : null;",
        kStateWait);
    ASSERT_EQ(stood.value_or("none"), "\"stood\"") << "the failure's notice did not stand past eight seconds";
    shot(program, "keys-failure-notice-stands.png");
    // Its text reads on full lines, not in a narrow column beside its buttons: the line boxes it takes.
    const std::string lines = program.run(
        "const range = document.createRange(); range.selectNodeContents(" + alert +
        ".querySelector('span')); return new Set([...range.getClientRects()].map((r) => Math.round(r.top))).size;");
    EXPECT_LE(std::stoi(lines), 2) << "the notice's text takes " << lines << " lines in a window of "
                                   << program.size().x << " by " << program.size().y;

    // Its Close button takes it away.
    const auto close =
        program.wait_for("const n = " + alert +
                             "; const b = [...(n?.querySelectorAll('button') ?? [])].find("
                             "  (x) => (x.getAttribute('aria-label') ?? x.textContent.trim()) === 'Close');"
                             "if (!b) return null; const r = b.getBoundingClientRect();"
                             "return [r.x + r.width / 2, r.y + r.height / 2];",
                         kStateWait);
    ASSERT_TRUE(close) << "the alert has no Close button: "
                       << program.run("return document.querySelector('.vt-notices')?.innerHTML");
    const auto point = DesktopProgram::numbers(*close);
    ASSERT_EQ(point.size(), 2u);
    if (looking(program)) {
        program.key(XK_Escape);
        ASSERT_TRUE(program.wait_for("return document.querySelector('canvas')?.style.cursor === ''", kStateWait));
    }
    program.click({point[0], point[1]});
    EXPECT_TRUE(program.wait_for("return " + alert + " === undefined || null", kStateWait))
        << "Close did not take the notice away";
    shot(program, "keys-failure-notice-closed.png");
}

}  // namespace
