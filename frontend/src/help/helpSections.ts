// The help page's sections, made from the key table: each row shows the keycaps of the bindings it names
// and an English catalog text (each goes through the message translation); the first three sections also
// form the brief keyboard reference.

import { KEY_TABLE as T, type KeyBinding } from "../common/keyTable";

export interface HelpRow {
  /** The keycap the row shows: its bindings' keycaps, one after the other. */
  input: string;
  description: string;
  bindings: readonly KeyBinding[];
}

export interface HelpSection {
  eyebrow: string;
  title: string;
  rows: readonly HelpRow[];
}

/** A row of the bindings; `place` names where they act ("Dialog Enter / Esc"), `target` what they act on
 *  ("F2 on managed item"). */
function row(
  bindings: readonly KeyBinding[],
  description: string,
  { place, target }: { place?: string; target?: string } = {},
): HelpRow {
  const keycaps = bindings.map((binding) => binding.keycap).join(" / ");
  return { input: [place, keycaps, target].filter(Boolean).join(" "), description, bindings };
}

export const HELP_SECTIONS: readonly HelpSection[] = [
  {
    eyebrow: "3D controls",
    title: "Move and look",
    rows: [
      row([T.walk.move], "Move through the current 3D world; resume mouse look when the cursor is free."),
      row([T.walk.startLook], "Activate native mouse look in the free 3D world."),
      row([T.walk.look], "Look around while native mouse look is active."),
      row([T.walk.jump], "Jump, hold the apex, and descend when the key is released."),
      row([T.walk.turnRight], "Turn right at the keyboard turning speed configured in Settings."),
      row([T.walk.turnLeft], "Turn left at the keyboard turning speed configured in Settings."),
      row([T.walk.fieldOfView], "Change the 3D field of view."),
      row([T.walk.zoom], "Zoom the 3D camera out with - or in with = without holding Shift."),
      row([T.view.teleportToEntry], "Return directly to the current world's collision-valid Arrival point."),
      row([T.walk.releaseLook], "Release the mouse without leaving 3D."),
    ],
  },
  {
    eyebrow: "Application",
    title: "Worlds and pages",
    rows: [
      row(
        [T.view.quickSearch],
        "Search the current context or type a public website. A query stays exact, HTTP is upgraded to HTTPS, and Enter opens the Online 3D result.",
      ),
      row([T.view.help], "Open or close this help page."),
      row([T.view.helpCompact], "Open or close the brief keyboard reference."),
      row([T.view.settings], "Open or close Settings."),
      row([T.view.floorPlan], "Open or close the floor plan; arrows scroll, - zooms out, and = zooms in."),
      row(
        [T.view.worldSelector],
        "Open or close full-page world management; create from the bundled template, build an unchanged folder with complementary room colors and forward-facing wall cabinets, or copy a world.",
      ),
      row([T.view.toggleRelations], "Show or hide current folder relationships."),
      row([T.view.undo], "Undo the last supported completed Vantarel action."),
      row([T.view.selectAllLoose], "Select every eligible visible loose cleanup object."),
    ],
  },
  {
    eyebrow: "Interaction",
    title: "Objects and mouse",
    rows: [
      row([T.walk.select], "Select or place; a single click never opens a menu."),
      row(
        [T.walk.openAtCrosshair],
        "Open or navigate inside Vantarel, pass directly through a door, or move directly to empty ground.",
      ),
      row([T.walk.menuClick, T.walk.contextMenu], "Open Vantarel actions for an object or free ground."),
      row([T.walk.toggleCleanup], "Toggle a loose object in the cleanup selection."),
      row(
        [T.carry.carry],
        "Move an object or complete storage container; grab a ceiling light to move it directly across the ceiling.",
      ),
      row([T.carry.turn], "Rotate a carried object in quarter turns."),
    ],
  },
  {
    eyebrow: "Context menu",
    title: "Object actions",
    rows: [
      row([T.walk.selectNext], "Select the next or previous visible object."),
      row([T.view.open], "Open or close the selected folder, file, or reader."),
      row(
        [T.view.inspect],
        "Open or close managed or external object properties; the native dialog shows and copies a conventional full path.",
      ),
      row([T.view.copy], "Copy a managed item."),
      row([T.view.rename], "Rename a managed item or edit an external Vantarel label."),
      row([T.view.unpack], "Unpack one folder layer or extract a managed ZIP file."),
      row([T.view.zip], "Create a ZIP from a managed folder."),
      row([T.view.explorer], "Open the source or containing folder in the file manager."),
      row([T.view.rotate], "Rotate the selected object 90° clockwise."),
      row([T.view.hueDown, T.view.hueUp], "Scroll the selected object color left with comma or right with period."),
      row([T.view.resize], "Cycle the selected object size preset."),
      row(
        [T.view.delete],
        "Delete an external reference as metadata only, or move a managed item into Vantarel Trash when no displayed exact or underlying source depends on it.",
      ),
    ],
  },
  {
    eyebrow: "Create and organize",
    title: "Ground and cleanup",
    rows: [
      row([T.walk.newBox], "Place an organizer box at the 3D crosshair or create a cleanup box."),
      row(
        [T.walk.newFolder],
        "Directly create and select the first available NewFolder(n) at the 3D crosshair; press F2 to rename it.",
      ),
      row(
        [T.walk.newFile],
        "Directly create and select the first available empty NewFile(n).md at the 3D crosshair; press F2 to rename it.",
      ),
      row([T.walk.newCabinet], "Place a cabinet at the 3D crosshair or move cleanup items into one."),
      row([T.view.selectAllLoose], "Select all visible loose cleanup objects."),
      row([T.view.cleanupBox, T.view.cleanupCabinet], "Place the cleanup selection in an organizer box or cabinet.", {
        place: "Cleanup",
      }),
      row([T.dialog.submit, T.dialog.cancel], "Create the managed item or cancel its dialog.", { place: "Dialog" }),
    ],
  },
  {
    eyebrow: "Real managed content",
    title: "Files in the Vantarel workspace",
    rows: [
      row([T.view.rename], "Rename the real file or folder while preserving its Vantarel appearance and position.", {
        target: "on managed item",
      }),
      row([T.view.zip], "Create a new managed ZIP file object from the unchanged real folder."),
      row([T.carry.dropOnFolder], "Move visible managed content into that sibling folder on the real filesystem."),
      row(
        [T.carry.dropInOpenBox],
        "Put a managed file or folder inside the opened managed folder on the real filesystem.",
      ),
      row([T.walk.toggleCleanup], "Select visible managed contents for Copy, Take out into 3D, or Delete."),
      row(
        [T.walk.menuClick],
        "Move into a visible sibling folder, rename, copy, take out, inspect, open, or delete managed content.",
      ),
      row([T.view.properties], "Inspect path-free General and Details information for the real managed item."),
      row([T.view.unpack], "Extract safe ZIP content to a new managed folder box beside the unchanged archive."),
    ],
  },
  {
    eyebrow: "Content",
    title: "Documents and file manager",
    rows: [
      row(
        [T.reader.aimScroll],
        "Aim at an unobstructed spatial text/PDF document and scroll it without leaving mouse look or blocking world controls.",
      ),
      row([T.reader.page], "Move through a focused 2D document by page or jump to either end."),
      row([T.reader.wheelZoom], "Zoom Markdown between 75% and 200%, or zoom a wall SVG without an upper cap."),
      row([T.reader.zoom], "Increase or decrease document zoom."),
      row([T.reader.zoomReset], "Reset document zoom to 100%."),
      row(
        [T.reader.edit, T.reader.save],
        "Switch Markdown Preview/Source, or edit and explicitly save text only inside the active Vantarel workspace; external files remain read-only.",
      ),
      row([T.reader.closeEscape, T.reader.closeEnter], "Close the document at once, also in mouse look."),
      row([T.reader.fileManager], "Use the explicit fallback for SVG, Markdown, PDF, or another source."),
    ],
  },
  {
    eyebrow: "3D internet",
    title: "Posters and murals",
    rows: [
      row(
        [T.walk.menuClick, T.walk.contextMenu],
        "Open the full-page Poster Studio; direct file media stays frameless while ordinary posters keep visual styling.",
      ),
      row(
        [T.dialog.submit, T.dialog.saveAndClose],
        "Save the complete poster form and return to the world; Shift+Enter adds a body-text line break.",
      ),
      row(
        [T.walk.openAtCrosshair],
        "Open the full SVG, Markdown, or PDF reader; toggle a wall video; play a recognized YouTube link; or run another allowed action.",
      ),
      row([T.view.videoMenu], "Set volume, repeat, source/fixed aspect ratio, and muted autoplay."),
      row([T.dialog.wallFaces], "Use Card, Hero, Panorama, or Mural presets on contiguous solid walls."),
      row([T.carry.dragPoster], "Restore its read-only file or folder reference to a free floor position."),
    ],
  },
  {
    eyebrow: "Top view",
    title: "Floor plan",
    rows: [
      row([T.plan.wheelZoom, T.plan.zoom], "Zoom the floor plan from 5% to 250%; - zooms out and = zooms in."),
      row(
        [T.plan.pan],
        "Pan empty space, or move a door, portal door, window, light, Arrival marker, or Incoming marker.",
      ),
      row([T.plan.teleport], "Teleport to a collision-valid free position on the map."),
      row([T.view.undo], "Undo the named last supported floor-plan action."),
      row([T.view.floorPlan], "Close the floor plan immediately."),
      row([T.plan.cancel], "Cancel the active drawing action first, then close the map."),
    ],
  },
  {
    eyebrow: "Read-only internet",
    title: "Public worlds",
    rows: [
      row(
        [
          T.viewer.quickSearch,
          T.viewer.map,
          T.viewer.settings,
          T.viewer.worldSelector,
          T.viewer.help,
          T.viewer.helpCompact,
        ],
        "Search this world or enter another public website, open the read-only map, change trusted global settings, or open Help.",
      ),
      row([T.viewer.open], "Open included content, activate a poster, or use the return portal."),
      row([T.viewer.openPage], "help.description.onlyInAGeneratedWebsiteRoomExplicitlyOpen"),
      row(
        [T.viewer.saveSource],
        "Only in a generated website room: save its validated standalone layout source through a native Save As dialog.",
      ),
      row(
        [T.viewer.saveOffline],
        "Only in a generated website room: save a validated offline Vantarel package with the accepted page imagery included.",
      ),
      row([T.viewer.back], "Close media, pack open content, cancel loading, or return in that priority order."),
    ],
  },
];

export const BRIEF_SECTION_COUNT = 3;
