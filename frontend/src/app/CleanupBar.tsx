// The clean-up bar shown while objects are selected and no card is open: group them in a new organiser box
// or cabinet, or clear the selection.

import { say } from "../common/say";
import type { BoxDto } from "../store/records";
import { organizeAllowed } from "../store/viewState";
import type { OverlayActions } from "./menuItems";
import "../help/keycaps.css";
import "./cards.css";

export function CleanupBar({
  selected,
  busy,
  actions,
}: {
  selected: readonly BoxDto[];
  busy: boolean;
  actions: OverlayActions;
}) {
  const count = selected.length;
  const boxAllowed = organizeAllowed("box", selected);
  const cabinetAllowed = organizeAllowed("cabinet", selected);
  return (
    <section className="vt-cleanup-bar" aria-label={say("Cleanup selection")}>
      <strong>{say("interactionOverlay.objectsSelected", { count })}</strong>
      <span className="vt-hint">{say("Shift-click toggles · Ctrl+A selects all loose objects")}</span>
      <button
        type="button"
        disabled={busy || !boxAllowed}
        title={boxAllowed ? undefined : say("One organizer box accepts at most 16 objects.")}
        onClick={() => actions.organize("box")}
      >
        {say("New organizer box")} <kbd className="vt-keycap">B</kbd>
      </button>
      <button
        type="button"
        disabled={busy || !cabinetAllowed}
        title={cabinetAllowed ? undefined : say("A cabinet accepts up to 16 normal-size objects.")}
        onClick={() => actions.organize("cabinet")}
      >
        {say("New cabinet")} <kbd className="vt-keycap">K</kbd>
      </button>
      <button type="button" onClick={actions.clearCleanup}>
        {say("Clear")} <kbd className="vt-keycap">Esc</kbd>
      </button>
    </section>
  );
}
