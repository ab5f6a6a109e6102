import { useEffect, useRef, useState, type KeyboardEvent } from "react";

import type { CommandError, StartupWorldDto } from "../store/records";
import { Logo } from "./Logo";
import { useTexts } from "./texts";

export interface StartupWorldPickerProps {
  worlds: StartupWorldDto[];
  lastOpenedWorldId: string | null;
  busy: boolean;
  error: CommandError | null;
  onClearError(): void;
  onOpen(worldId: string): void;
  onImport(): void;
}

// The light world list shown after start-up: no world contents are loaded until the user confirms one.
export function StartupWorldPicker(props: StartupWorldPickerProps) {
  const { worlds, lastOpenedWorldId, busy, error } = props;
  const { t, message } = useTexts();
  const [chosenId, setChosenId] = useState<string | null>(null);
  const list = useRef<HTMLUListElement>(null);

  // The keyboard works on the list at once.
  useEffect(() => {
    list.current?.focus();
  }, []);

  // The last opened world is preselected, else the first one.
  useEffect(() => {
    setChosenId((current) => {
      if (current && worlds.some((world) => world.id === current)) return current;
      const last = worlds.find((world) => world.id === lastOpenedWorldId);
      return (last ?? worlds[0])?.id ?? null;
    });
  }, [worlds, lastOpenedWorldId]);

  const open = () => {
    if (!busy && chosenId) props.onOpen(chosenId);
  };

  const onKeyDown = (event: KeyboardEvent<HTMLElement>) => {
    if (busy || worlds.length === 0) return;
    const index = Math.max(
      0,
      worlds.findIndex((world) => world.id === chosenId),
    );
    if (event.key === "ArrowDown" || event.key === "ArrowUp") {
      event.preventDefault();
      const step = event.key === "ArrowDown" ? 1 : -1;
      const next = worlds[(index + step + worlds.length) % worlds.length];
      if (next) setChosenId(next.id);
    } else if (event.key === "Enter") {
      event.preventDefault();
      open();
    }
  };

  return (
    <main className="vt-picker" onKeyDown={onKeyDown}>
      <div className="vt-picker-panel">
        <Logo tone="dark" />
        <h1>{t("startupWorldPicker.title")}</h1>
        <p>{t("startupWorldPicker.description")}</p>
        {error && (
          <div className="vt-alert" role="alert">
            <span>{message(error.message)}</span>
            <button type="button" onClick={props.onClearError}>
              {t("app.close")}
            </button>
          </div>
        )}
        <ul
          ref={list}
          className="vt-world-list"
          role="listbox"
          aria-label={t("startupWorldPicker.worldList")}
          tabIndex={0}
        >
          {worlds.map((world) => (
            <li
              key={world.id}
              role="option"
              aria-selected={world.id === chosenId}
              aria-disabled={busy}
              className={world.id === chosenId ? "vt-world chosen" : "vt-world"}
              onClick={() => !busy && setChosenId(world.id)}
              onDoubleClick={() => !busy && props.onOpen(world.id)}
            >
              <span className="vt-world-name">{world.name}</span>
              <span className="vt-world-kind">
                {world.passwordProtected
                  ? t("startupWorldPicker.passwordProtected")
                  : t("startupWorldPicker.localWorld")}
                {!world.loadable && <> · {t("startupWorldPicker.damagedMetadata")}</>}
              </span>
              {world.id === lastOpenedWorldId && <span className="vt-badge">{t("startupWorldPicker.lastOpened")}</span>}
            </li>
          ))}
        </ul>
        <p className="vt-hint">{t("startupWorldPicker.keyboardHint")}</p>
        <div className="vt-actions">
          <button type="button" disabled={busy} onClick={props.onImport}>
            {t("startupWorldPicker.import")}
          </button>
          <button type="button" className="vt-primary" disabled={busy || !chosenId} onClick={open}>
            {busy ? t("startupWorldPicker.loading") : t("startupWorldPicker.open")}
          </button>
        </div>
      </div>
    </main>
  );
}
