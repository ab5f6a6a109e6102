// How many items a world may hold open at once.

import { useState } from "react";
import { useStore } from "zustand";

import { useTexts } from "../common/texts";
import { Card, submitted, type SettingsCardProps } from "./settingsCard";

export function OpenItemsCard({ store }: SettingsCardProps) {
  const state = useStore(store);
  const { message } = useTexts();
  const prefs = state.preferences!;
  const busy = state.busyId !== null;
  const [maxItems, setMaxItems] = useState(prefs.maxOpenWorkspaceItems);
  return (
    <Card
      kicker={message("Workspace session")}
      title={message("Open items")}
      intro={message("Choose 16, 32, or 64 logical items. Heavy renderers use separate safety budgets.")}
    >
      <form
        className="vt-settings-row"
        onSubmit={submitted(() => void store.getState().setMaxOpenWorkspaceItems(maxItems))}
      >
        <label className="vt-settings-field">
          <span>{message("Maximum open items per world")}</span>
          <select value={maxItems} onChange={(e) => setMaxItems(Number(e.target.value))}>
            {[16, 32, 64].map((n) => (
              <option key={n} value={n}>
                {n}
              </option>
            ))}
          </select>
        </label>
        <button type="submit" disabled={busy}>
          {message("Save limit")}
        </button>
      </form>
    </Card>
  );
}
