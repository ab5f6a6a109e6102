// A box's or file's properties card: its name, size and colour to change, and the real item's properties
// as read from disk.

import { X } from "lucide-react";
import { useEffect, useState, type FormEvent } from "react";

import { formatDateTime, formatNumber } from "../client/localeFormat";
import { say } from "../common/say";
import { nameTooLong } from "../dialogs/nameRules";
import type { BoxDto } from "../store/records";
import type { OverlayActions, RealProperties } from "./menuItems";
import { Card, NameField } from "./overlayCard";
import "./cards.css";

export const BOX_SIZES = ["normal", "wide", "deep", "high", "large"] as const;
const SIZE_LABELS: Record<string, string> = {
  normal: "Normal · 1 × 1 × 1",
  wide: "Wide · 2 × 1 × 1",
  deep: "Deep · 1 × 1 × 2",
  high: "High · 1 × 2 × 1",
  large: "Large · 2 × 2 × 1",
};

function dateOrUnavailable(value: number | null | undefined): string {
  return typeof value === "number" && Number.isFinite(value) ? formatDateTime(value) : say("Unavailable");
}

/** The real item's properties as read from disk: the "General" and "Details" lists. */
export function RealPropertyLists({
  real,
  folder,
  location,
}: {
  real: RealProperties;
  folder: boolean;
  location: string;
}) {
  const attributes = [real.readOnly ? say("Read-only") : null, real.hidden ? say("Hidden") : null].filter(Boolean);
  return (
    <div className="vt-property-lists">
      <h3>{say("General")}</h3>
      <dl>
        <dt>{say("Type")}</dt>
        <dd>{real.typeName ?? ""}</dd>
        <dt>{say("Location")}</dt>
        <dd>{location}</dd>
        <dt>{say("Size")}</dt>
        <dd className="vt-real-size">
          {say("interactionOverlay.sizeInBytes", {
            size: formatNumber(real.sizeBytes ?? 0),
            count: real.sizeBytes ?? 0,
          })}
        </dd>
        {folder && (
          <>
            <dt>{say("Contains")}</dt>
            <dd>
              {say("interactionOverlay.fileAndFolderCount", {
                files: formatNumber(real.fileCount ?? 0),
                fileCount: real.fileCount ?? 0,
                folders: formatNumber(real.folderCount ?? 0),
                folderCount: real.folderCount ?? 0,
              })}
            </dd>
          </>
        )}
      </dl>
      <h3>{say("Details")}</h3>
      <dl>
        <dt>{say("Extension")}</dt>
        <dd>{real.extension || say("None")}</dd>
        <dt>{say("Created")}</dt>
        <dd>{dateOrUnavailable(real.createdAt)}</dd>
        <dt>{say("Modified")}</dt>
        <dd>{dateOrUnavailable(real.modifiedAt)}</dd>
        <dt>{say("Accessed")}</dt>
        <dd>{dateOrUnavailable(real.accessedAt)}</dd>
        <dt>{say("Attributes")}</dt>
        <dd>{attributes.length > 0 ? attributes.join(", ") : say("None")}</dd>
      </dl>
    </div>
  );
}

export function PropertiesCard({ box, busy, actions }: { box: BoxDto; busy: boolean; actions: OverlayActions }) {
  const [name, setName] = useState(box.name);
  const [size, setSize] = useState<string>(box.size);
  const [color, setColor] = useState(box.color);
  const [real, setReal] = useState<RealProperties | null>(null);
  const [failed, setFailed] = useState(false);
  const folder = box.sourceKind !== "file";
  useEffect(() => {
    let live = true;
    setReal(null);
    setFailed(false);
    actions.readProperties(box).then(
      (properties) => {
        if (!live) return;
        setReal(properties);
        if (box.managed && properties.name) setName(properties.name);
      },
      () => live && setFailed(true),
    );
    return () => {
      live = false;
    };
    // Read once per opened box.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [box.id]);
  const tooLong = nameTooLong(name, box.managed);
  const submit = (event: FormEvent) => {
    event.preventDefault();
    if (busy || name.trim() === "" || tooLong) return;
    void actions.saveProperties(box, name.trim(), color, size);
  };
  return (
    <Card label={say("Properties of {{value0}}", { value0: box.name })} onClose={actions.close}>
      <form className="vt-properties" onSubmit={submit}>
        <p className="vt-eyebrow">
          {say(folder ? "Box" : "File")} · {say(box.managed ? "Managed" : "Read-only")}
        </p>
        <div className="vt-card-head">
          <h2>{say("Properties")}</h2>
          <button type="button" className="vt-icon-button" aria-label={say("Close properties")} onClick={actions.close}>
            <X size={16} />
          </button>
        </div>
        <NameField
          label={say(box.managed ? "Real item name" : "Name in Vantarel")}
          value={name}
          problem={tooLong}
          onChange={setName}
        />
        <label>
          {say("Size")}
          <select value={size} onChange={(event) => setSize(event.target.value)}>
            {BOX_SIZES.map((value) => (
              <option key={value} value={value}>
                {say(SIZE_LABELS[value]!)}
              </option>
            ))}
          </select>
        </label>
        <label>
          {say("Color of the {{value0}}", { value0: say(folder ? "box" : "file") })}
          <input
            type="color"
            value={/^#[0-9a-f]{6}$/i.test(color) ? color : "#888888"}
            onChange={(e) => setColor(e.target.value.toUpperCase())}
          />
        </label>
        <div className="vt-actions">
          <button type="submit" className="vt-primary" disabled={busy || name.trim() === "" || tooLong !== null}>
            {say(box.managed ? "Rename real item and save appearance" : "Save changes")}
          </button>
          <button type="button" onClick={() => actions.showFullPath(box)}>
            {say("Show full path")}
          </button>
          <button type="button" onClick={() => actions.explorer(box)}>
            {say("Open in file manager (E)")}
          </button>
        </div>
        {real === null ? (
          <p className="vt-hint">
            {say(failed ? "The real properties could not be read." : "Reading real properties…")}
          </p>
        ) : (
          <RealPropertyLists
            real={real}
            folder={folder}
            location={box.managed ? (real.relativeLocation ?? "") : say("External source")}
          />
        )}
      </form>
    </Card>
  );
}
