// The card that renames a managed box's or file's real item, once its real name has been read.

import { X } from "lucide-react";
import { useEffect, useState, type FormEvent } from "react";

import { say } from "../common/say";
import { nameTooLong } from "../dialogs/nameRules";
import type { BoxDto } from "../store/records";
import type { OverlayActions } from "./menuItems";
import { Card, NameField } from "./overlayCard";
import "./cards.css";

export function RenameCard({ box, busy, actions }: { box: BoxDto; busy: boolean; actions: OverlayActions }) {
  const [name, setName] = useState("");
  const [state, setState] = useState<"reading" | "ready" | "failed" | "root">("reading");
  useEffect(() => {
    let live = true;
    actions.readManagedName(box).then(
      (properties) => {
        if (!live) return;
        if (properties.managedRoot) setState("root");
        else {
          setName(properties.name ?? box.name);
          setState("ready");
        }
      },
      () => live && setState("failed"),
    );
    return () => {
      live = false;
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [box.id]);
  const tooLong = nameTooLong(name, true);
  const enabled = state === "ready" && !busy && name.trim() !== "" && tooLong === null;
  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (!enabled) return;
    if (await actions.saveProperties(box, name.trim(), box.color, box.size)) actions.close();
  };
  return (
    <Card label={say("Rename real item {{value0}}", { value0: box.name })} onClose={actions.close}>
      <form onSubmit={submit}>
        <p className="vt-eyebrow">{say(box.sourceKind === "file" ? "File" : "Folder")}</p>
        <div className="vt-card-head">
          <h2>{say("Rename real item")}</h2>
          <button
            type="button"
            className="vt-icon-button"
            aria-label={say("Close real item rename")}
            onClick={actions.close}
          >
            <X size={16} />
          </button>
        </div>
        <p>{say("interactionOverlay.thisChangesTheRealWindowsItemNameInside")}</p>
        <p className="vt-hint">{say("interactionOverlay.namesStayValidForWindowsDevices")}</p>
        <NameField
          label={say("Real item name")}
          value={name}
          problem={tooLong}
          disabled={state !== "ready"}
          onChange={setName}
        />
        {state === "reading" && <p className="vt-hint">{say("Reading the real name…")}</p>}
        {state === "failed" && <p role="alert">{say("The real name could not be read.")}</p>}
        {state === "root" && <p role="alert">{say("The active Vantarel workspace root itself cannot be renamed.")}</p>}
        <div className="vt-actions">
          <button type="button" onClick={actions.close}>
            {say("Cancel")}
          </button>
          <button type="submit" className="vt-primary" disabled={!enabled}>
            {say("Rename real item")}
          </button>
        </div>
      </form>
    </Card>
  );
}
