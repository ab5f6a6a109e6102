// The place of the full-page panels (settings, quick search, floor plan, world selector) over the
// room: their keys open and close it now; each panel's own view fills it as it lands.

import { useEffect, useRef } from "react";

import { translateMessage } from "../client";
import type { PanelKey } from "./viewState";

const TITLES: Partial<Record<PanelKey, string>> = {
  settings: "Settings",
  quickSearch: "Search",
  floorPlan: "Floor plan",
  worldSelector: "Worlds",
};

export function PanelSlot({ panel, onClose }: { panel: PanelKey; onClose(): void }) {
  const back = useRef<HTMLButtonElement>(null);
  useEffect(() => back.current?.focus(), [panel]);
  const title = translateMessage(TITLES[panel] ?? "");
  return (
    <div className="vt-panel-slot" role="dialog" aria-modal="true" aria-label={title} data-panel={panel}>
      <header className="vt-help-head">
        <h1>{title}</h1>
        <button ref={back} type="button" className="vt-primary" onClick={onClose}>
          {translateMessage("Back to the world")}
        </button>
      </header>
    </div>
  );
}
