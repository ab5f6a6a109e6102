// The master password that reveals forgotten door codes.

import { useState } from "react";
import { useStore } from "zustand";

import { useTexts } from "../common/texts";
import { Card, submitted, type SettingsCardProps } from "./settingsCard";

export function MasterPasswordCard({ store }: SettingsCardProps) {
  const state = useStore(store);
  const { message } = useTexts();
  const prefs = state.preferences!;
  const busy = state.busyId !== null;
  const [masterPw, setMasterPw] = useState({ current: "", next: "", repeat: "", mismatch: false });
  return (
    <Card
      kicker={message("Security")}
      title={message("Master password")}
      intro={message(
        "Use this to reveal forgotten door codes. There is no recovery option if you forget this password.",
      )}
    >
      <form
        aria-label={message("Master password")}
        onSubmit={submitted(() => {
          if ([...masterPw.next].length < 8 || (prefs.masterPasswordConfigured && masterPw.current === "")) return;
          if (masterPw.next !== masterPw.repeat) return setMasterPw({ ...masterPw, mismatch: true });
          void store
            .getState()
            .setMasterPassword(prefs.masterPasswordConfigured ? masterPw.current : null, masterPw.next)
            .then((done) => done && setMasterPw({ current: "", next: "", repeat: "", mismatch: false }));
        })}
      >
        {prefs.masterPasswordConfigured && (
          <label className="vt-settings-field">
            <span>{message("Current master password")}</span>
            <input
              type="password"
              required
              value={masterPw.current}
              onChange={(e) => setMasterPw({ ...masterPw, current: e.target.value })}
            />
          </label>
        )}
        <label className="vt-settings-field">
          <span>{message("New master password")}</span>
          <input
            type="password"
            minLength={8}
            required
            value={masterPw.next}
            onChange={(e) => setMasterPw({ ...masterPw, next: e.target.value, mismatch: false })}
          />
        </label>
        <label className="vt-settings-field">
          <span>{message("Repeat master password")}</span>
          <input
            type="password"
            minLength={8}
            required
            value={masterPw.repeat}
            onChange={(e) => setMasterPw({ ...masterPw, repeat: e.target.value, mismatch: false })}
          />
        </label>
        {masterPw.mismatch && <p role="alert">{message("The new passwords do not match.")}</p>}
        <button type="submit" disabled={busy || [...masterPw.next].length < 8}>
          {message("Save master password")}
        </button>
      </form>
    </Card>
  );
}
