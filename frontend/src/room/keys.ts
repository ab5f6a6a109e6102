// The key classes of the room (physical key codes).

const MOVEMENT_KEYS = new Set(["KeyW", "KeyA", "KeyS", "KeyD", "ArrowUp", "ArrowLeft", "ArrowDown", "ArrowRight"]);

export function isMovementKey(code: string): boolean {
  return MOVEMENT_KEYS.has(code);
}

/** +1 for PageUp (turn left), −1 for PageDown (turn right), 0 for any other key. */
export function turnDirection(code: string): number {
  if (code === "PageUp") return 1;
  if (code === "PageDown") return -1;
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
