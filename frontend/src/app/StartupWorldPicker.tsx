import { useEffect, useRef, useState, type KeyboardEvent } from "react";

import type { CommandError, StartupWorldDto } from "../store/records";
import { Logo } from "../common/Logo";
import { useTexts } from "../common/texts";
import { shownName } from "../client/shownNames";
import { worldApartText, worldsSharingNames } from "../common/worldsApart";

export interface StartupWorldPickerProps {
  worlds: StartupWorldDto[];
  lastOpenedWorldId: string | null;
  busy: boolean;
  error: CommandError | null;
  onClearError(): void;
  onOpen(worldId: string): void;
  onImport(): void;
}

/** The row a key chooses (wrapping for the arrows), or null when the key does not move the choice. */
export function pickerKeyTarget(key: string, index: number, count: number): number | null {
  if (count === 0) return null;
  switch (key) {
    case "ArrowDown":
    case "ArrowRight":
      return (index + 1) % count;
    case "ArrowUp":
    case "ArrowLeft":
      return (index - 1 + count) % count;
    case "Home":
      return 0;
    case "End":
      return count - 1;
    default:
      return null;
  }
}

// The light world list shown after start-up: no world contents are loaded until the user confirms one.
export function StartupWorldPicker(props: StartupWorldPickerProps) {
  const { worlds, lastOpenedWorldId, busy, error } = props;
  const { t, message } = useTexts();
  const [chosenId, setChosenId] = useState<string | null>(null);
  const list = useRef<HTMLUListElement>(null);
  const rows = useRef(new Map<string, HTMLLIElement>());
  const sharedNames = worldsSharingNames(worlds);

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

  // Choosing a world (by key or click) clears a shown error; the keyboard focus follows the choice.
  const choose = (worldId: string, focus: boolean) => {
    setChosenId(worldId);
    if (error) props.onClearError();
    if (focus) rows.current.get(worldId)?.focus();
  };

  const onKeyDown = (event: KeyboardEvent<HTMLElement>) => {
    if (busy || worlds.length === 0) return;
    const index = Math.max(
      0,
      worlds.findIndex((world) => world.id === chosenId),
    );
    const target = pickerKeyTarget(event.key, index, worlds.length);
    if (target !== null) {
      event.preventDefault();
      const next = worlds[target];
      if (next) choose(next.id, true);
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
              ref={(row) => {
                if (row) rows.current.set(world.id, row);
                else rows.current.delete(world.id);
              }}
              tabIndex={-1}
              role="option"
              aria-selected={world.id === chosenId}
              aria-disabled={busy}
              className={world.id === chosenId ? "vt-world chosen" : "vt-world"}
              onClick={() => !busy && choose(world.id, false)}
              onDoubleClick={() => !busy && props.onOpen(world.id)}
            >
              <span className="vt-world-name">{shownName(world.name)}</span>
              <span className="vt-world-kind">
                {world.passwordProtected
                  ? t("startupWorldPicker.passwordProtected")
                  : t("startupWorldPicker.localWorld")}
                {!world.loadable && <> · {t("startupWorldPicker.damagedMetadata")}</>}
              </span>
              {sharedNames.has(world.id) && <span className="vt-world-apart">{worldApartText(t, world)}</span>}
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
