// Where real items that arrive in the managed root land: the home world.

import { useEffect, useState } from "react";
import { useStore } from "zustand";

import { useTexts } from "../common/texts";
import { worldChoiceLabels } from "../common/worldsApart";
import { Card, submitted, type SettingsCardProps } from "./settingsCard";

export function IncomingPlaceCard({ store }: SettingsCardProps) {
  const state = useStore(store);
  const { t, message } = useTexts();
  const worldLabels = worldChoiceLabels(t, state.rooms);
  const busy = state.busyId !== null;
  const room = state.room;
  const sync = state.managedSync;
  const [homeWorld, setHomeWorld] = useState(sync?.homeRoomId || room?.id || "");
  useEffect(() => setHomeWorld(sync?.homeRoomId || room?.id || ""), [sync?.homeRoomId, room?.id]);
  return (
    <Card kicker={message("Vantarel workspace")} title={message("Incoming landing place")}>
      {sync ? (
        <form
          className="vt-settings-row"
          onSubmit={submitted(() => {
            const target = state.rooms.find((r) => r.id === homeWorld);
            if (!target) return;
            // The landing cell must lie inside the chosen world.
            const x = Math.min(sync.landingGridX, target.gridWidth - 1);
            const z = Math.min(sync.landingGridZ, target.gridDepth - 1);
            void store.getState().setManagedSyncConfig(target.id, Math.max(0, x), Math.max(0, z));
          })}
        >
          <label className="vt-settings-field">
            <span>{message("Vantarel home world")}</span>
            <select value={homeWorld} onChange={(e) => setHomeWorld(e.target.value)}>
              {state.rooms.map((r) => (
                <option key={r.id} value={r.id}>
                  {worldLabels.get(r.id)}
                </option>
              ))}
            </select>
          </label>
          <button type="submit" disabled={busy}>
            {message("Save home world")}
          </button>
        </form>
      ) : (
        <p>{message("The managed-root landing configuration is unavailable.")}</p>
      )}
    </Card>
  );
}
