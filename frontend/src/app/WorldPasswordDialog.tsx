import { useState, type FormEvent } from "react";

import type { StartupWorldDto } from "../store/records";
import { useTexts } from "./texts";

export interface WorldPasswordDialogProps {
  world: Pick<StartupWorldDto, "id" | "name">;
  busy: boolean;
  // Resolves with the failure's code, or null on success.
  onUnlock(password: string): Promise<string | null>;
  onClose(): void;
}

// Asks for a protected world's password; the world's contents are loaded only once the core verified it.
export function WorldPasswordDialog({ world, busy, onUnlock, onClose }: WorldPasswordDialogProps) {
  const { message } = useTexts();
  const [password, setPassword] = useState("");
  const [wrong, setWrong] = useState(false);
  const title = message("Unlock {{value0}}").replace("{{value0}}", world.name);

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (busy || password.length < 8) return;
    const failure = await onUnlock(password);
    if (failure === "permission_denied") setWrong(true);
    else onClose();
  };

  return (
    <div className="vt-dialog-backdrop">
      <form className="vt-dialog" role="dialog" aria-label={title} onSubmit={submit}>
        <p className="vt-eyebrow">{message("Protected world")}</p>
        <h2>{title}</h2>
        <label>
          {message("World password")}
          <input
            type="password"
            autoFocus
            required
            minLength={8}
            value={password}
            onChange={(event) => {
              setPassword(event.target.value);
              setWrong(false);
            }}
          />
        </label>
        {wrong && <p role="alert">{message("That password did not unlock this world.")}</p>}
        <div className="vt-actions">
          <button type="button" onClick={onClose} disabled={busy}>
            {message("Cancel")}
          </button>
          <button type="submit" className="vt-primary" disabled={busy || password.length < 8}>
            {message("Open world")}
          </button>
        </div>
      </form>
    </div>
  );
}
