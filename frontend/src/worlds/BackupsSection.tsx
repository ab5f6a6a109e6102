// The automatic backups of local worlds, each restorable as a new world.

import { useState } from "react";
import { useStore } from "zustand";

import { useTexts } from "../common/texts";
import { sharedNameKeys, worldSizeText } from "../common/worldsApart";
import type { InterfaceStore } from "../store/interfaceState";
import { Field, ProtectedMark, savedAtText, submitted } from "./worldFields";
import { PASSWORD_MAX, recoveryNameFor, WORLD_NAME_MAX } from "./worldForms";

export function BackupsSection({
  store,
  enterBy,
  opened,
}: {
  store: InterfaceStore;
  enterBy(action: () => Promise<boolean>): Promise<boolean>;
  opened(done: boolean): void;
}) {
  const busy = useStore(store, (state) => state.busyId !== null);
  const language = useStore(store, (state) => state.preferences?.language);
  const backups = useStore(store, (state) => state.worldBackups);
  const { t, message } = useTexts();
  const [restore, setRestore] = useState<{ backupId: string; name: string; password: string } | null>(null);
  const dateText = (ms: number) => savedAtText(language, ms);
  // Backups of one world differ by their time; those of different worlds of one name by their world.
  const sharedNames = sharedNameKeys(
    backups,
    (backup) => backup.sourceName,
    (backup) => backup.sourceRoomId,
  );
  const apartText = (backup: (typeof backups)[number]) =>
    [
      worldSizeText(t, backup),
      backup.sourceCreatedAt ? t("worldApart.worldCreated", { date: dateText(backup.sourceCreatedAt) }) : null,
    ]
      .filter((part) => part !== null)
      .join(" · ");
  return (
    <section aria-label={t("worldSelector.automaticWorldBackups")}>
      <h2>{t("worldSelector.automaticWorldBackups")}</h2>
      <p>
        {message(
          "Vantarel saves the active local world every five minutes when its recoverable content changed, keeps the latest five versions per world, and makes one final attempt during a normal close. Restoring creates and opens a new, unprotected world; passwords, door locks, and saved player and document reading positions are not copied.",
        )}
      </p>
      {backups.length === 0 ? (
        <p>
          {message(
            "No automatic backup is available yet. Keep working in a local world; the first changed version is saved after five minutes or when Vantarel closes normally.",
          )}
        </p>
      ) : (
        <ul className="vt-worlds-list">
          {backups.map((backup) => {
            const open = restore?.backupId === backup.id;
            const allowed =
              open && !busy && restore.name.trim() !== "" && (!backup.passwordProtected || restore.password !== "");
            return (
              <li key={backup.id}>
                <div className="vt-worlds-row">
                  <span>
                    {backup.passwordProtected && <ProtectedMark label={t("startupWorldPicker.passwordProtected")} />}
                    {backup.sourceName} · {dateText(backup.createdAt)}
                    {sharedNames.has(backup.sourceRoomId) && (
                      <small className="vt-worlds-apart"> · {apartText(backup)}</small>
                    )}
                  </span>
                  <button
                    type="button"
                    onClick={() =>
                      setRestore(
                        open ? null : { backupId: backup.id, name: recoveryNameFor(backup.sourceName), password: "" },
                      )
                    }
                  >
                    {open ? t("worldSelector.cancel") : t("worldSelector.restoreAsNewWorld")}
                  </button>
                </div>
                {open && (
                  <form
                    className="vt-worlds-panel"
                    onSubmit={submitted(() => {
                      if (!allowed) return;
                      void enterBy(() =>
                        store
                          .getState()
                          .restoreWorldBackup(
                            backup.id,
                            restore.name.trim(),
                            backup.passwordProtected ? restore.password : null,
                          ),
                      ).then(opened);
                    })}
                  >
                    <Field
                      label={t("worldSelector.nameForTheRecoveredWorld")}
                      value={restore.name}
                      maxLength={WORLD_NAME_MAX}
                      autoFocus
                      onChange={(name) => setRestore({ ...restore, name })}
                    />
                    {backup.passwordProtected && (
                      <Field
                        label={t("worldSelector.worldPasswordAtTheTimeOfThisBackup")}
                        type="password"
                        value={restore.password}
                        maxLength={PASSWORD_MAX}
                        onChange={(password) => setRestore({ ...restore, password })}
                      />
                    )}
                    <button type="submit" className="vt-primary" disabled={!allowed}>
                      {t("worldSelector.createAndOpenRecoveredWorld")}
                    </button>
                  </form>
                )}
              </li>
            );
          })}
        </ul>
      )}
    </section>
  );
}
