// The current world's password: protect, change or remove it.

import { useState } from "react";
import { useStore } from "zustand";

import type { WorldDto } from "../client/records";
import { useTexts } from "../common/texts";
import { Card, submitted, type SettingsCardProps } from "./settingsCard";

export function WorldPasswordCard({ store, room }: SettingsCardProps & { room: WorldDto }) {
  const state = useStore(store);
  const { message } = useTexts();
  const busy = state.busyId !== null;
  const [worldPw, setWorldPw] = useState({ current: "", next: "", repeat: "", mismatch: false });
  return (
    <Card kicker={message("Security")} title={message("World password")}>
      <form
        onSubmit={submitted(() => {
          if ([...worldPw.next].length < 8 || (room.passwordProtected && [...worldPw.current].length < 8)) return;
          if (worldPw.next !== worldPw.repeat) return setWorldPw({ ...worldPw, mismatch: true });
          void store
            .getState()
            .setWorldPassword(room.passwordProtected ? worldPw.current : null, worldPw.next)
            .then((done) => done && setWorldPw({ current: "", next: "", repeat: "", mismatch: false }));
        })}
      >
        <p>
          {room.passwordProtected
            ? message(
                "{{value0}} is protected. Its contents are loaded only after the correct password is entered.",
              ).replace("{{value0}}", room.name)
            : message(
                "Protect {{value0}} when someone opens it through a portal, the world selector, or after restarting Vantarel.",
              ).replace("{{value0}}", room.name)}
        </p>
        {room.passwordProtected && (
          <label className="vt-settings-field">
            <span>{message("Current world password")}</span>
            <input
              type="password"
              minLength={8}
              required
              value={worldPw.current}
              onChange={(e) => setWorldPw({ ...worldPw, current: e.target.value })}
            />
          </label>
        )}
        <label className="vt-settings-field">
          <span>{message("New world password")}</span>
          <input
            type="password"
            minLength={8}
            required
            value={worldPw.next}
            onChange={(e) => setWorldPw({ ...worldPw, next: e.target.value, mismatch: false })}
          />
        </label>
        <label className="vt-settings-field">
          <span>{message("Repeat world password")}</span>
          <input
            type="password"
            minLength={8}
            required
            value={worldPw.repeat}
            onChange={(e) => setWorldPw({ ...worldPw, repeat: e.target.value, mismatch: false })}
          />
        </label>
        {worldPw.mismatch && <p role="alert">{message("The world passwords do not match.")}</p>}
        <div className="vt-settings-row">
          <button
            type="submit"
            disabled={
              busy || [...worldPw.next].length < 8 || (room.passwordProtected && [...worldPw.current].length < 8)
            }
          >
            {room.passwordProtected ? message("Change world password") : message("Protect this world")}
          </button>
          {room.passwordProtected && (
            <button
              type="button"
              disabled={busy || [...worldPw.current].length < 8}
              onClick={() =>
                void store
                  .getState()
                  .setWorldPasswordForRoom(room.id, worldPw.current, null)
                  .then((done) => done && setWorldPw((p) => ({ ...p, current: "" })))
              }
            >
              {message("Remove world password")}
            </button>
          )}
        </div>
      </form>
    </Card>
  );
}
