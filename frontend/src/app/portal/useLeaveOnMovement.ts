import { useEffect } from "react";

import { KEY_TABLE } from "../../common/keyTable";
import { isLookModeActive } from "../../room/lookMode";

const MOVEMENT_KEYS = new Set(
  [KEY_TABLE.walk.move, KEY_TABLE.walk.turnLeft, KEY_TABLE.walk.turnRight].flatMap((binding) => binding.codes),
);

/** While `active`, a movement key (outside a text field) or turning with the pointer look calls `onMoved`. */
export function useLeaveOnMovement(active: boolean, onMoved: () => void): void {
  useEffect(() => {
    if (!active) return;
    const onKey = (event: KeyboardEvent) => {
      if (!MOVEMENT_KEYS.has(event.code) || event.altKey || event.ctrlKey || event.metaKey) return;
      const target = event.target as HTMLElement | null;
      if (target?.closest?.("input, textarea, select, [contenteditable=true]")) return;
      onMoved();
    };
    const onMove = () => {
      if (isLookModeActive()) onMoved();
    };
    window.addEventListener("keydown", onKey, true);
    window.addEventListener("mousemove", onMove);
    return () => {
      window.removeEventListener("keydown", onKey, true);
      window.removeEventListener("mousemove", onMove);
    };
  }, [active, onMoved]);
}
