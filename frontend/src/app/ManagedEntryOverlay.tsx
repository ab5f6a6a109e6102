// The card for one file or folder inside an opened managed box: its menu, the move and rename views
// and the real properties. Every action goes to the view, which calls the store; the card closes after
// a change that succeeded.

import "../client/screenTexts";
import { Copy, FolderInput, FolderOpen, Info, MoveUpRight, Pencil, SquareCheck, Trash2, X } from "lucide-react";
import { useEffect, useRef, useState, type FormEvent } from "react";

import { shownName } from "../client/shownNames";
import { isKeyOf } from "../common/keyTable";
import { isEditableTarget } from "../room/geometry";
import { Card, Item, RealPropertyLists, type RealProperties } from "./InteractionOverlay";
import { takeCardKeys } from "./cardKeySlot";
import { actedOn, type ManagedEntry, type ManagedEntryTarget, type ManagedEntryView } from "./managedEntryState";
import { say } from "../common/say";
import "./cards.css";

export interface ManagedFolderRef {
  id: string;
  name: string;
}

export interface ManagedEntryActions {
  close(): void;
  toggleSelection(entry: ManagedEntry): void;
  rename(entry: ManagedEntry, newName: string): Promise<boolean>;
  move(entry: ManagedEntry, destinationDirectoryId: string): Promise<boolean>;
  copy(entries: readonly ManagedEntry[]): Promise<boolean>;
  takeOut(entries: readonly ManagedEntry[]): Promise<boolean>;
  remove(entries: readonly ManagedEntry[]): Promise<boolean>;
  open(entry: ManagedEntry): void;
  readProperties(entry: ManagedEntry): Promise<RealProperties>;
}

export interface ManagedEntryOverlayProps {
  target: ManagedEntryTarget;
  selection: readonly ManagedEntry[];
  /** The subfolders of the folder shown now. */
  folders: readonly ManagedFolderRef[];
  busy: boolean;
  actions: ManagedEntryActions;
  /** Shows another view of the card. */
  onView(view: ManagedEntryView): void;
}

export function ManagedEntryOverlay({
  target,
  selection,
  folders,
  busy,
  actions,
  onView: setView,
}: ManagedEntryOverlayProps) {
  const { entry, view } = target;
  const [name, setName] = useState(entry.name);
  const destinations = folders.filter((folder) => !(entry.kind === "directory" && folder.id === entry.id));
  const [destination, setDestination] = useState(destinations[0]?.id ?? "");
  const [real, setReal] = useState<RealProperties | null>(null);
  const [readFailed, setReadFailed] = useState(false);

  // A new target starts again from its first view, its own name and the first destination.
  useEffect(() => {
    setName(entry.name);
    setDestination(destinations[0]?.id ?? "");
    // Only a new target resets the card.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [target.opening, entry.id, entry.kind]);

  // The properties are read each time their view opens.
  useEffect(() => {
    if (view !== "properties") return;
    let live = true;
    setReal(null);
    setReadFailed(false);
    actions.readProperties(entry).then(
      (properties) => live && setReal(properties),
      () => live && setReadFailed(true),
    );
    return () => {
      live = false;
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [view, target.opening]);

  const many = actedOn(selection, entry);
  const single = many.length === 1;
  const selected = selection.some((e) => e.id === entry.id && e.kind === entry.kind);
  const file = entry.kind === "file";
  const after = (done: Promise<boolean>) => void done.then((ok) => ok && actions.close());

  // Delete in the menu deletes at once; Escape is the view's key (back to the menu, then closed).
  const viewRef = useRef(view);
  viewRef.current = view;
  useEffect(
    () =>
      takeCardKeys((event) => {
        if (event.repeat || event.defaultPrevented) return false;
        if (
          !isKeyOf("view", "delete", event.code) ||
          viewRef.current !== "menu" ||
          isEditableTarget(event.target) ||
          busy
        )
          return false;
        after(actions.remove(actedOn(selection, entry)));
        return true;
      }),
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [actions, busy, selection, entry],
  );

  const submitRename = (event: FormEvent) => {
    event.preventDefault();
    if (busy || name.trim() === "") return;
    after(actions.rename(entry, name.trim()));
  };
  const submitMove = (event: FormEvent) => {
    event.preventDefault();
    if (busy || destination === "") return;
    after(actions.move(entry, destination));
  };

  const countLabel = (one: string, several: string) => (single ? say(one) : say(several, { value0: many.length }));

  return (
    <Card
      label={say("managedEntryOverlay.managedActionsForValue", { value0: shownName(entry.name) })}
      compact={view === "menu"}
      onClose={actions.close}
    >
      <p className="vt-eyebrow">
        {say(file ? "managedEntryOverlay.managedFile" : "managedEntryOverlay.managedFolder")}
      </p>
      <div className="vt-card-head">
        <h2 className="vt-plain-name">{shownName(entry.name)}</h2>
        <button
          type="button"
          className="vt-icon-button"
          aria-label={say("managedEntryOverlay.closeManagedActions")}
          onClick={actions.close}
        >
          <X size={16} />
        </button>
      </div>
      {view === "menu" && (
        <div role="menu" className="vt-menu">
          <Item
            label={say(
              selected ? "managedEntryOverlay.removeFromFileSelection" : "managedEntryOverlay.selectForFileAction",
            )}
            icon={<SquareCheck size={16} />}
            onClick={() => {
              actions.toggleSelection(entry);
              actions.close();
            }}
          />
          {single && (
            <Item
              label={say("managedEntryOverlay.renameRealItem")}
              icon={<Pencil size={16} />}
              disabled={busy}
              onClick={() => setView("rename")}
            />
          )}
          {single && (
            <Item
              label={say(
                destinations.length > 0
                  ? "managedEntryOverlay.moveIntoFolder"
                  : "managedEntryOverlay.moveIntoFolderNoSiblingFolderAvailable",
              )}
              icon={<FolderInput size={16} />}
              disabled={busy || destinations.length === 0}
              onClick={() => setView("move")}
            />
          )}
          <Item
            label={`${say("Copy ")}${countLabel("managedEntryOverlay.realItem", "managedEntryOverlay.valueRealItems")}`}
            icon={<Copy size={16} />}
            disabled={busy}
            onClick={() => after(actions.copy(many))}
          />
          <Item
            label={`${say("Take ")}${countLabel("app.item", "managedEntryOverlay.valueItems")}${say(" out into 3D")}`}
            icon={<MoveUpRight size={16} />}
            disabled={busy}
            onClick={() => after(actions.takeOut(many))}
          />
          {single && (
            <Item
              label={say("managedEntryOverlay.properties")}
              icon={<Info size={16} />}
              onClick={() => setView("properties")}
            />
          )}
          <Item
            label={say(file ? "managedEntryOverlay.openFile" : "app.openFolder")}
            icon={<FolderOpen size={16} />}
            onClick={() => {
              actions.close();
              actions.open(entry);
            }}
          />
          <Item
            label={say("managedEntryOverlay.delete")}
            shortcut={say("Del")}
            icon={<Trash2 size={16} />}
            disabled={busy}
            onClick={() => after(actions.remove(many))}
          />
        </div>
      )}
      {view === "move" && (
        <form className="vt-properties" onSubmit={submitMove}>
          <p className="vt-hint">
            {say(
              "This moves the real item inside the active Vantarel workspace. Undo remains available when the destination and item are unchanged.",
            )}
          </p>
          <label>
            {say("managedEntryOverlay.destinationFolder")}
            <select value={destination} onChange={(event) => setDestination(event.target.value)}>
              {destinations.map((folder) => (
                <option key={folder.id} value={folder.id}>
                  {shownName(folder.name)}
                </option>
              ))}
            </select>
          </label>
          <div className="vt-actions">
            <button type="button" onClick={() => setView("menu")}>
              {say("managedEntryOverlay.back")}
            </button>
            <button type="submit" className="vt-primary" disabled={busy || destination === ""}>
              {say("managedEntryOverlay.moveRealItem")}
            </button>
          </div>
        </form>
      )}
      {view === "rename" && (
        <form className="vt-properties" onSubmit={submitRename}>
          <label>
            {say("interactionOverlay.realWindowsName")}
            <input required maxLength={240} value={name} onChange={(event) => setName(event.target.value)} />
          </label>
          <p className="vt-hint">{say("interactionOverlay.namesStayValidForWindowsDevices")}</p>
          <div className="vt-actions">
            <button type="button" onClick={() => setView("menu")}>
              {say("managedEntryOverlay.back")}
            </button>
            <button type="submit" className="vt-primary" disabled={busy || name.trim() === ""}>
              {say("managedEntryOverlay.renameRealItem")}
            </button>
          </div>
        </form>
      )}
      {view === "properties" && (
        <div className="vt-properties">
          {real === null ? (
            <p className="vt-hint">
              {say(readFailed ? "The real properties could not be read." : "Reading real properties…")}
            </p>
          ) : (
            <RealPropertyLists real={real} folder={!file} location={real.relativeLocation ?? ""} />
          )}
          <div className="vt-actions">
            <button type="button" onClick={() => setView("menu")}>
              {say("managedEntryOverlay.backToActions")}
            </button>
          </div>
        </div>
      )}
    </Card>
  );
}

export default ManagedEntryOverlay;
