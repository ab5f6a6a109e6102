// The first steps in a room: until the user has once walked and once looked around with the mouse (kept on
// this device), a line over the room says how to walk, look and get help, on every start.

import { useEffect, useState } from "react";

import { useTexts } from "../../common/texts";
import { isEditableTarget } from "../../room/geometry";
import { isMovementKey } from "../../room/keys";
import { isLookModeActive } from "../../room/lookMode";

const WALKED = "vantarel.firstSteps.walked";
const LOOKED = "vantarel.firstSteps.looked";

function remembered(key: string): boolean {
  try {
    return window.localStorage.getItem(key) === "1";
  } catch {
    return false;
  }
}

function remember(key: string): void {
  try {
    window.localStorage.setItem(key, "1");
  } catch {
    // A page without storage shows the hint again on the next start.
  }
}

/** Whether the user has yet to walk and look: the hint shows until both were done once. */
export function useFirstStepsPending(): boolean {
  const [walked, setWalked] = useState(() => remembered(WALKED));
  const [looked, setLooked] = useState(() => remembered(LOOKED));
  useEffect(() => {
    if (walked && looked) return;
    const onKey = (event: KeyboardEvent) => {
      if (walked || !isMovementKey(event.code) || isEditableTarget(event.target)) return;
      remember(WALKED);
      setWalked(true);
    };
    const onMove = (event: PointerEvent) => {
      if (looked || !isLookModeActive() || (event.movementX === 0 && event.movementY === 0)) return;
      remember(LOOKED);
      setLooked(true);
    };
    window.addEventListener("keydown", onKey, true);
    window.addEventListener("pointermove", onMove, true);
    return () => {
      window.removeEventListener("keydown", onKey, true);
      window.removeEventListener("pointermove", onMove, true);
    };
  }, [walked, looked]);
  return !(walked && looked);
}

export function FirstStepsHint() {
  const { t } = useTexts();
  const pending = useFirstStepsPending();
  if (!pending) return null;
  return (
    <p className="vt-hint-line" role="status" data-first-steps="">
      {t("app.firstSteps")}
    </p>
  );
}
