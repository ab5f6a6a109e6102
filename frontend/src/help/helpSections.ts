// The help page's sections: English catalog texts (each goes through the message translation), the
// first three also form the brief keyboard reference.

export interface HelpSection {
  eyebrow: string;
  title: string;
  rows: readonly (readonly [input: string, description: string])[];
}

export const HELP_SECTIONS: readonly HelpSection[] = [
  {
    eyebrow: "3D controls",
    title: "Move and look",
    rows: [
      ["W A S D / arrows", "Move through the current 3D world; resume mouse look when the cursor is free."],
      ["Click", "Activate native mouse look in the free 3D world."],
      ["Mouse", "Look around while native mouse look is active."],
      ["Hold Space", "Jump, hold the apex, and descend when the key is released."],
      ["PageDown", "Turn right at the keyboard turning speed configured in Settings."],
      ["PageUp", "Turn left at the keyboard turning speed configured in Settings."],
      ["Wheel", "Change the 3D field of view."],
      ["- / =", "Zoom the 3D camera out with - or in with = without holding Shift."],
      ["T", "Return directly to the current world's collision-valid Arrival point."],
      ["Esc", "Release the mouse without leaving 3D."],
    ],
  },
  {
    eyebrow: "Application",
    title: "Worlds and pages",
    rows: [
      [
        "F3",
        "Search the current context or type a public website. A query stays exact, HTTP is upgraded to HTTPS, and Enter opens the Online 3D result.",
      ],
      ["F1", "Open or close this help page."],
      ["H", "Open or close the brief keyboard reference."],
      ["I", "Open or close Settings."],
      ["M", "Open or close the floor plan; arrows scroll, - zooms out, and = zooms in."],
      [
        "Q",
        "Open or close full-page world management; create from the bundled template, build an unchanged folder with complementary room colors and forward-facing wall cabinets, or copy a world.",
      ],
      ["L", "Show or hide current folder relationships."],
      ["Ctrl+Z", "Undo the last supported completed Vantarel action."],
      ["Ctrl+A", "Select every eligible visible loose cleanup object."],
    ],
  },
  {
    eyebrow: "Interaction",
    title: "Objects and mouse",
    rows: [
      ["Left click", "Select or place; a single click never opens a menu."],
      [
        "Double-click / Enter",
        "Open or navigate inside Vantarel, pass directly through a door, or move directly to empty ground.",
      ],
      ["Right-click / Menu / Shift+F10", "Open Vantarel actions for an object or free ground."],
      ["Shift+click", "Toggle a loose object in the cleanup selection."],
      [
        "Left drag",
        "Move an object or complete storage container; grab a ceiling light to move it directly across the ceiling.",
      ],
      ["R / wheel", "Rotate a carried object in quarter turns."],
    ],
  },
  {
    eyebrow: "Context menu",
    title: "Object actions",
    rows: [
      ["Tab / Shift+Tab", "Select the next or previous visible object."],
      ["Enter", "Open or close the selected folder, file, or reader."],
      [
        "P",
        "Open or close managed or external object properties; the native dialog shows and copies a conventional full path.",
      ],
      ["C", "Copy a managed item."],
      ["F2", "Rename a managed item or edit an external Vantarel label."],
      ["U", "Unpack one folder layer or extract a managed ZIP file."],
      ["X", "Create a ZIP from a managed folder."],
      ["E", "Open the source or containing folder in the file manager."],
      ["R", "Rotate the selected object 90° clockwise."],
      [", / .", "Scroll the selected object color left with comma or right with period."],
      ["Z", "Cycle the selected object size preset."],
      [
        "Delete",
        "Delete an external reference as metadata only, or move a managed item into Vantarel Trash when no displayed exact or underlying source depends on it.",
      ],
    ],
  },
  {
    eyebrow: "Create and organize",
    title: "Ground and cleanup",
    rows: [
      ["B", "Place an organizer box at the 3D crosshair or create a cleanup box."],
      ["F", "Directly create and select the first available NewFolder(n) at the 3D crosshair; press F2 to rename it."],
      [
        "N",
        "Directly create and select the first available empty NewFile(n).md at the 3D crosshair; press F2 to rename it.",
      ],
      ["K", "Place a cabinet at the 3D crosshair or move cleanup items into one."],
      ["Ctrl+A", "Select all visible loose cleanup objects."],
      ["Cleanup B / K", "Place the cleanup selection in an organizer box or cabinet."],
      ["Dialog Enter / Esc", "Create the managed item or cancel its dialog."],
    ],
  },
  {
    eyebrow: "Real managed content",
    title: "Files in the Vantarel workspace",
    rows: [
      ["F2 on managed item", "Rename the real file or folder while preserving its Vantarel appearance and position."],
      ["X", "Create a new managed ZIP file object from the unchanged real folder."],
      ["Drag file/folder onto folder", "Move visible managed content into that sibling folder on the real filesystem."],
      ["Drag into open box", "Put a managed file or folder inside the opened managed folder on the real filesystem."],
      ["Shift+click", "Select visible managed contents for Copy, Take out into 3D, or Delete."],
      [
        "Right-click",
        "Move into a visible sibling folder, rename, copy, take out, inspect, open, or delete managed content.",
      ],
      ["Properties", "Inspect path-free General and Details information for the real managed item."],
      ["U", "Extract safe ZIP content to a new managed folder box beside the unchanged archive."],
    ],
  },
  {
    eyebrow: "Content",
    title: "Documents and file manager",
    rows: [
      [
        "Aim + wheel",
        "Aim at an unobstructed spatial text/PDF document and scroll it without leaving mouse look or blocking world controls.",
      ],
      ["Space / Shift+Space / Home / End", "Move through a focused 2D document by page or jump to either end."],
      ["Ctrl + wheel", "Zoom Markdown between 75% and 200%, or zoom a wall SVG without an upper cap."],
      ["Ctrl + + / -", "Increase or decrease document zoom."],
      ["Ctrl+0", "Reset document zoom to 100%."],
      [
        "Edit / Ctrl+S",
        "Switch Markdown Preview/Source, or edit and explicitly save text only inside the active Vantarel workspace; external files remain read-only.",
      ],
      ["Esc / Enter", "Close the document at once, also in mouse look."],
      ["File manager", "Use the explicit fallback for SVG, Markdown, PDF, or another source."],
    ],
  },
  {
    eyebrow: "3D internet",
    title: "Posters and murals",
    rows: [
      [
        "Right-click / Menu / Shift+F10",
        "Open the full-page Poster Studio; direct file media stays frameless while ordinary posters keep visual styling.",
      ],
      [
        "Enter / Save and close",
        "Save the complete poster form and return to the world; Shift+Enter adds a body-text line break.",
      ],
      [
        "Double-click / Enter",
        "Open the full SVG, Markdown, or PDF reader; toggle a wall video; play a recognized YouTube link; or run another allowed action.",
      ],
      ["Video · right-click", "Set volume, repeat, source/fixed aspect ratio, and muted autoplay."],
      ["1–8 wall faces", "Use Card, Hero, Panorama, or Mural presets on contiguous solid walls."],
      ["Drag source poster", "Restore its read-only file or folder reference to a free floor position."],
    ],
  },
  {
    eyebrow: "Top view",
    title: "Floor plan",
    rows: [
      ["Wheel / - / =", "Zoom the floor plan from 5% to 250%; - zooms out and = zooms in."],
      [
        "Pan + left drag",
        "Pan empty space, or move a door, portal door, window, light, Arrival marker, or Incoming marker.",
      ],
      ["Double-click", "Teleport to a collision-valid free position on the map."],
      ["Ctrl+Z", "Undo the named last supported floor-plan action."],
      ["M", "Close the floor plan immediately."],
      ["Esc", "Cancel the active drawing action first, then close the map."],
    ],
  },
  {
    eyebrow: "Read-only internet",
    title: "Public worlds",
    rows: [
      [
        "F3 / M / I / Q / F1 / H",
        "Search this world or enter another public website, open the read-only map, change trusted global settings, or open Help.",
      ],
      ["Double-click / Enter", "Open included content, activate a poster, or use the return portal."],
      ["Open 2D page", "help.description.onlyInAGeneratedWebsiteRoomExplicitlyOpen"],
      [
        "Source code (.json)",
        "Only in a generated website room: save its validated standalone layout source through a native Save As dialog.",
      ],
      [
        "Offline world (.vantarel)",
        "Only in a generated website room: save a validated offline Vantarel package with the accepted page imagery included.",
      ],
      ["Esc", "Close media, pack open content, cancel loading, or return in that priority order."],
    ],
  },
];

export const BRIEF_SECTION_COUNT = 3;
