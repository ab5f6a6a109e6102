// Creates a real folder or an empty file in the active workspace and places it at the chosen cell.

import { useState, type FormEvent } from "react";

import { useTexts } from "../common/texts";
import { ModalFrame } from "./ModalFrame";
import { MAX_MANAGED_NAME } from "./nameRules";

export function CreateManagedDialog({
  itemKind,
  busy,
  onCreate,
  onClose,
}: {
  itemKind: "directory" | "file";
  busy: boolean;
  onCreate(name: string): Promise<boolean>;
  onClose(): void;
}) {
  const { t } = useTexts();
  const [name, setName] = useState("");
  const [running, setRunning] = useState(false);
  const folder = itemKind === "directory";
  const noun = t(folder ? "common.folderLower" : "common.fileLower");
  // Closing waits while the request runs.
  const close = () => {
    if (!running) onClose();
  };
  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (busy || running || name.trim() === "") return;
    setRunning(true);
    const done = await onCreate(name);
    setRunning(false);
    if (done) onClose();
  };
  return (
    <ModalFrame
      label={t("roomDialogs.createANewVantarelValue", { value0: noun })}
      eyebrow={t("roomDialogs.vantarelWorkspace")}
      title={t("roomDialogs.createANewValue", { value0: noun })}
      onClose={close}
    >
      <form className="vt-dialog-form" onSubmit={submit}>
        <p>
          {t(
            folder
              ? "roomDialogs.vantarelCreatesThisRealFolderInsideTheCurrently"
              : "roomDialogs.vantarelCreatesThisEmptyRealFileInsideThe",
          )}
        </p>
        <label>
          {t(folder ? "roomDialogs.folderName" : "roomDialogs.fileName")}
          <input
            required
            maxLength={MAX_MANAGED_NAME}
            spellCheck={false}
            placeholder={folder ? t("roomDialogs.newProject") : "notes.md"}
            value={name}
            onChange={(event) => setName(event.target.value)}
          />
        </label>
        {!folder && <p className="vt-hint">{t("roomDialogs.anyFileExtensionIsAllowedUnknownExtensionsOpen")}</p>}
        <div className="vt-actions">
          <button type="button" onClick={close} disabled={running}>
            {t("interactionOverlay.cancel")}
          </button>
          <button type="submit" className="vt-primary" disabled={busy || running || name.trim() === ""}>
            {running ? t("roomDialogs.creating") : t("roomDialogs.createValue", { value0: noun })}
          </button>
        </div>
      </form>
    </ModalFrame>
  );
}
