// The portal tool's form for the pressed door: the world it leads to, or none.

import { useState } from "react";

import { useTexts } from "../common/texts";
import { worldChoiceLabels } from "../common/worldsApart";
import type { WorldDto } from "../store/records";

export interface PortalDoorFormProps {
  /** The pressed door and the destination it had when pressed. */
  door: { id: string; destination: string };
  /** The worlds a door may lead to: every world but this one. */
  worlds: readonly WorldDto[];
  /** The worlds whose name another world shares, the shown one included. */
  sharedNames: ReadonlySet<string>;
  busy: boolean;
  onSave(doorId: string, destination: string | null): void;
}

export function PortalDoorForm({ door, worlds, sharedNames, busy, onSave }: PortalDoorFormProps) {
  const { t } = useTexts();
  const worldLabels = worldChoiceLabels(t, worlds, sharedNames);
  const [destination, setDestination] = useState(door.destination);
  return (
    <form
      className="vt-plan-controls"
      aria-label={t("floorPlanEditor.portalDestination")}
      onSubmit={(event) => {
        event.preventDefault();
        if (!busy) onSave(door.id, destination || null);
      }}
    >
      <label>
        {t("floorPlanEditor.destination")}{" "}
        <select value={destination} onChange={(event) => setDestination(event.target.value)}>
          <option value="">{t("floorPlanEditor.noPortal")}</option>
          {worlds.map((r) => (
            <option key={r.id} value={r.id}>
              {worldLabels.get(r.id)}
            </option>
          ))}
        </select>
      </label>
      <button type="submit" disabled={busy}>
        {t("floorPlanEditor.save")}
      </button>
    </form>
  );
}
