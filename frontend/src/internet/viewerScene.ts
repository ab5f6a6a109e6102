// What the viewer hands the room scene, derived from its state: the open folder as the scene unpacks it,
// and the walking and look preferences the scene reads.

import type { PreferencesDto } from "../client/records";
import { DEFAULT_GRAPHICS } from "../room/graphicsPresets";
import type { UnpackedBox } from "../room/scene/FolderView";
import type { RoomPreferences } from "../room/types";
import type { ViewerState } from "./viewerController";

/** The open folder as the scene shows it: its folders before its files, none while it loads, and the
 *  entry with the keyboard focus (none while the box itself has it). */
export function unpackedOf(state: Pick<ViewerState, "folder" | "session" | "focus">): UnpackedBox | null {
  const folder = state.folder;
  if (!folder || !state.session) return null;
  const view = folder.view;
  const crumbs = view?.breadcrumbs ?? [];
  const box = state.session.boxes.find((candidate) => candidate.id === folder.objectId);
  return {
    boxId: folder.objectId,
    folderName: crumbs[crumbs.length - 1]?.name ?? box?.name ?? "",
    entries:
      view && !folder.loading
        ? [
            ...view.folders.map((entry) => ({ ...entry, kind: "directory" as const })),
            ...view.files.map((entry) => ({
              id: entry.id,
              name: entry.name,
              kind: "file" as const,
              modifiedAt: entry.modifiedAt,
            })),
          ]
        : [],
    loading: folder.loading,
    nested: crumbs.length > 1,
    focusedEntryId: state.focus.kind === "box" ? null : state.focus.id,
  };
}

/** The user's walking, look and lighting preferences as the room scene reads them. */
export function roomPreferencesOf(preferences: PreferencesDto): RoomPreferences {
  return {
    walkSpeed: preferences.walkSpeed,
    keyboardLookSpeed: preferences.keyboardLookSpeed,
    fieldOfView: preferences.fieldOfView,
    lightingMode: preferences.lightingMode,
    lightBrightness: preferences.lightBrightness,
    latitude: preferences.latitude,
    longitude: preferences.longitude,
    graphics: preferences.graphics ?? DEFAULT_GRAPHICS,
  };
}
