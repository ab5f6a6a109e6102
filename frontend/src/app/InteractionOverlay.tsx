// The small cards over the room: the room, container and box menus with their key caps, the
// properties and rename cards, and the clean-up selection bar when no card is open.

import {
  Archive,
  Box,
  Copy,
  FolderOpen,
  FolderPlus,
  FilePlus,
  Move,
  Package,
  Pencil,
  Trash2,
  Info,
  X,
} from "lucide-react";
import { useEffect, useState, type FormEvent, type ReactNode } from "react";

import { formatDateTime, formatNumber } from "../client";
import { say } from "../common/say";
import { useDialogFocus } from "../dialogs/useDialogFocus";
import { contentsOf } from "../room/placement";
import type { BoxDto, StorageContainerDto } from "../store/records";
import {
  boxMenuItems,
  containerMenuItems,
  roomMenuItems,
  type MenuIcon,
  type MenuItem,
  type MenuWorld,
  type OverlayActions,
  type RealProperties,
} from "./menuItems";
import { organizeAllowed, type ContextOverlay } from "../store/viewState";
import { nameTooLong } from "../dialogs/roomDialogRules";

export type { OverlayActions, RealProperties } from "./menuItems";

export const BOX_SIZES = ["normal", "wide", "deep", "high", "large"] as const;
const SIZE_LABELS: Record<string, string> = {
  normal: "Normal · 1 × 1 × 1",
  wide: "Wide · 2 × 1 × 1",
  deep: "Deep · 1 × 1 × 2",
  high: "High · 1 × 2 × 1",
  large: "Large · 2 × 2 × 1",
};

export interface InteractionOverlayProps {
  overlay: ContextOverlay | null;
  boxes: readonly BoxDto[];
  containers: readonly StorageContainerDto[];
  cleanupIds: readonly string[];
  openedBoxId: string | null;
  busy: boolean;
  actions: OverlayActions;
}

/** A menu entry: its shortcut's key cap, and the label that names the shortcut to assistive technology. */
export function Item({
  label,
  shortcut,
  icon,
  disabled,
  onClick,
}: {
  label: string;
  shortcut?: string;
  icon?: ReactNode;
  disabled?: boolean;
  onClick(): void;
}) {
  return (
    <button
      type="button"
      role="menuitem"
      className="vt-menu-item"
      aria-label={
        shortcut ? say("interactionOverlay.valueKeyboardShortcutValue", { value0: label, value1: shortcut }) : undefined
      }
      disabled={disabled}
      onClick={onClick}
    >
      {icon && (
        <span className="vt-menu-icon" aria-hidden="true">
          {icon}
        </span>
      )}
      <span className="vt-menu-label">{label}</span>
      {shortcut && (
        <kbd className="vt-keycap" aria-hidden="true">
          {shortcut}
        </kbd>
      )}
    </button>
  );
}

export function Card({
  label,
  compact,
  onClose,
  children,
}: {
  label: string;
  compact?: boolean;
  onClose(): void;
  children: ReactNode;
}) {
  const card = useDialogFocus<HTMLDivElement>();
  return (
    <div
      className="vt-card-layer"
      onMouseDown={(event) => {
        if (event.target === event.currentTarget) onClose();
      }}
    >
      <div
        ref={card}
        className={compact ? "vt-card vt-card-compact" : "vt-card"}
        role="dialog"
        aria-modal="true"
        aria-label={label}
      >
        {children}
      </div>
    </div>
  );
}

const ICONS: Record<MenuIcon, ReactNode> = {
  folderOpen: <FolderOpen size={16} />,
  filePlus: <FilePlus size={16} />,
  folderPlus: <FolderPlus size={16} />,
  package: <Package size={16} />,
  archive: <Archive size={16} />,
  move: <Move size={16} />,
  trash: <Trash2 size={16} />,
  copy: <Copy size={16} />,
  pencil: <Pencil size={16} />,
  info: <Info size={16} />,
  box: <Box size={16} />,
};

function MenuItems({ items, actions }: { items: readonly MenuItem[]; actions: OverlayActions }) {
  return (
    <div role="menu" className="vt-menu">
      {items.map((item) => (
        <Item
          key={item.label}
          label={item.label}
          shortcut={item.shortcut?.cap}
          icon={item.icon && ICONS[item.icon]}
          disabled={item.disabled}
          onClick={() => item.run(actions)}
        />
      ))}
    </div>
  );
}

function RoomMenu({ items, actions }: { items: readonly MenuItem[]; actions: OverlayActions }) {
  return (
    <Card label={say("Room menu")} compact onClose={actions.close}>
      <p className="vt-eyebrow">{say("Room")}</p>
      <MenuItems items={items} actions={actions} />
    </Card>
  );
}

function ContainerMenu({
  container,
  boxes,
  actions,
}: {
  container: StorageContainerDto;
  boxes: readonly BoxDto[];
  actions: OverlayActions;
}) {
  const organiser = container.kind === "box";
  const kindLabel = say(organiser ? "organizer box" : "cabinet");
  const count = contentsOf(container, boxes).length;
  const heading = organiser
    ? say("interactionOverlay.objectsStored", { count })
    : say("{{value0}} of 16 slots occupied", { value0: count });
  return (
    <Card label={say("Actions for {{value0}}", { value0: kindLabel })} compact onClose={actions.close}>
      <p className="vt-eyebrow">{say(organiser ? "Open organizer box" : "Open cabinet")}</p>
      <h2>{heading}</h2>
      <p className="vt-hint">
        {say(
          organiser
            ? "Loose folder boxes and file objects can be grouped inside."
            : "Normal folder boxes and file objects can be placed from either side.",
        )}
      </p>
      <MenuItems items={containerMenuItems(container, boxes)} actions={actions} />
    </Card>
  );
}

function BoxMenu({ box, world, actions }: { box: BoxDto; world: MenuWorld; actions: OverlayActions }) {
  const { relink, items } = boxMenuItems(box, world);
  return (
    <Card label={say("Actions for {{value0}}", { value0: box.name })} compact onClose={actions.close}>
      <p className="vt-eyebrow">{say(box.sourceKind !== "file" ? "Box" : "File")}</p>
      <h2 className="vt-plain-name">{box.name}</h2>
      {relink && (
        <div className="vt-hint">
          <p>
            {say(
              "Source unavailable. Locate it explicitly or drag the matching file or folder from the file manager onto this ghost.",
            )}
          </p>
          <Item label={relink.label} onClick={() => relink.run(actions)} />
        </div>
      )}
      <MenuItems items={items} actions={actions} />
    </Card>
  );
}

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

function PropertiesCard({ box, busy, actions }: { box: BoxDto; busy: boolean; actions: OverlayActions }) {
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
        <label>
          {say(box.managed ? "Real item name" : "Name in Vantarel")}
          <input
            required
            aria-invalid={tooLong ? true : undefined}
            value={name}
            onChange={(event) => setName(event.target.value)}
          />
          {tooLong && (
            <small className="vt-field-problem" role="alert">
              {say(tooLong)}
            </small>
          )}
        </label>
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

function RenameCard({ box, busy, actions }: { box: BoxDto; busy: boolean; actions: OverlayActions }) {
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
        <label>
          {say("Real item name")}
          <input
            required
            aria-invalid={tooLong ? true : undefined}
            disabled={state !== "ready"}
            value={name}
            onChange={(event) => setName(event.target.value)}
          />
          {tooLong && (
            <small className="vt-field-problem" role="alert">
              {say(tooLong)}
            </small>
          )}
        </label>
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

function CleanupBar({
  selected,
  busy,
  actions,
}: {
  selected: readonly BoxDto[];
  busy: boolean;
  actions: OverlayActions;
}) {
  const count = selected.length;
  const boxAllowed = organizeAllowed("box", selected);
  const cabinetAllowed = organizeAllowed("cabinet", selected);
  return (
    <section className="vt-cleanup-bar" aria-label={say("Cleanup selection")}>
      <strong>{say("interactionOverlay.objectsSelected", { count })}</strong>
      <span className="vt-hint">{say("Shift-click toggles · Ctrl+A selects all loose objects")}</span>
      <button
        type="button"
        disabled={busy || !boxAllowed}
        title={boxAllowed ? undefined : say("One organizer box accepts at most 16 objects.")}
        onClick={() => actions.organize("box")}
      >
        {say("New organizer box")} <kbd className="vt-keycap">B</kbd>
      </button>
      <button
        type="button"
        disabled={busy || !cabinetAllowed}
        title={cabinetAllowed ? undefined : say("A cabinet accepts up to 16 normal-size objects.")}
        onClick={() => actions.organize("cabinet")}
      >
        {say("New cabinet")} <kbd className="vt-keycap">K</kbd>
      </button>
      <button type="button" onClick={actions.clearCleanup}>
        {say("Clear")} <kbd className="vt-keycap">Esc</kbd>
      </button>
    </section>
  );
}

export function InteractionOverlay({
  overlay,
  boxes,
  containers,
  cleanupIds,
  openedBoxId,
  busy,
  actions,
}: InteractionOverlayProps) {
  if (!overlay) {
    if (cleanupIds.length === 0) return null;
    const selected = cleanupIds
      .map((id) => boxes.find((box) => box.id === id))
      .filter((box): box is BoxDto => box !== undefined);
    return <CleanupBar selected={selected} busy={busy} actions={actions} />;
  }
  if (overlay.kind === "menu" && overlay.target === "floor")
    return <RoomMenu items={roomMenuItems(overlay.placement)} actions={actions} />;
  if (overlay.kind === "menu" && overlay.target === "cabinet") {
    const container = containers.find((c) => c.id === overlay.cabinetId);
    return container ? <ContainerMenu container={container} boxes={boxes} actions={actions} /> : null;
  }
  const box = boxes.find((b) => b.id === overlay.boxId);
  if (!box) return null;
  if (overlay.kind === "inspector") return <PropertiesCard box={box} busy={busy} actions={actions} />;
  if (overlay.kind === "renameManaged") return <RenameCard box={box} busy={busy} actions={actions} />;
  return <BoxMenu box={box} world={{ boxes, containers, cleanupIds, openedBoxId }} actions={actions} />;
}

export default InteractionOverlay;
