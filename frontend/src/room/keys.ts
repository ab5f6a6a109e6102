// The key classes of the room (physical key codes, the walker's bindings of the key table).

import { actionOfCode, isKeyOf } from "../common/keyTable";

export function isMovementKey(code: string): boolean {
  return isKeyOf("walk", "move", code);
}

/** +1 for PageUp (turn left), −1 for PageDown (turn right), 0 for any other key. */
export function turnDirection(code: string): number {
  if (isKeyOf("walk", "turnLeft", code)) return 1;
  if (isKeyOf("walk", "turnRight", code)) return -1;
  return 0;
}

/** Forward and right input from the held keys. */
export function movementInput(held: ReadonlySet<string>): { forward: number; right: number } {
  const on = (a: string, b: string) => (held.has(a) || held.has(b) ? 1 : 0);
  return {
    forward: on("KeyW", "ArrowUp") - on("KeyS", "ArrowDown"),
    right: on("KeyD", "ArrowRight") - on("KeyA", "ArrowLeft"),
  };
}

export function turnInput(held: ReadonlySet<string>): number {
  return Math.sign((held.has("PageUp") ? 1 : 0) - (held.has("PageDown") ? 1 : 0));
}

/**
 * The box Tab (or Shift+Tab) selects among the boxes in view, in list order: the one after (before) the
 * selected box, wrapping around; without a selection in view, the first (last).
 */
export function nextSelection(inView: readonly string[], selectedId: string | null, backwards: boolean): string | null {
  if (inView.length === 0) return null;
  const index = selectedId === null ? -1 : inView.indexOf(selectedId);
  if (index === -1) return (backwards ? inView[inView.length - 1] : inView[0]) ?? null;
  const next = (index + (backwards ? -1 : 1) + inView.length) % inView.length;
  return inView[next] ?? null;
}

export type NewItemKey =
  { kind: "container"; container: "box" | "cabinet" } | { kind: "managed"; item: "directory" | "file" };

const NEW_ITEMS: Readonly<Record<"newBox" | "newCabinet" | "newFolder" | "newFile", NewItemKey>> = {
  newBox: { kind: "container", container: "box" },
  newCabinet: { kind: "container", container: "cabinet" },
  newFolder: { kind: "managed", item: "directory" },
  newFile: { kind: "managed", item: "file" },
};

/** What the room is doing when B, K, F or N arrives. */
export interface NewItemKeyState {
  overlayOpen: boolean;
  busy: boolean;
  readOnly: boolean;
  /** Objects are selected for clean-up: B and K then belong to the clean-up bar. */
  cleanupSelection: boolean;
  /** A box's folder view is open: F and N then make entries inside it. */
  folderViewOpen: boolean;
  videoActive: boolean;
}

/** The new item B, K, F or N asks for at the crosshair: without modifiers, in a free room, never repeated. */
export function newItemKey(
  event: { code: string; ctrlKey: boolean; metaKey: boolean; altKey: boolean; shiftKey: boolean; repeat: boolean },
  state: NewItemKeyState,
): NewItemKey | null {
  const action = actionOfCode("walk", event.code);
  const key = action && action in NEW_ITEMS ? NEW_ITEMS[action as keyof typeof NEW_ITEMS] : undefined;
  if (!key || event.ctrlKey || event.metaKey || event.altKey || event.shiftKey || event.repeat) return null;
  const { overlayOpen, busy, readOnly, cleanupSelection, folderViewOpen, videoActive } = state;
  if (overlayOpen || busy || readOnly || cleanupSelection || folderViewOpen || videoActive) return null;
  return key;
}
