// What the cards over the room share: the card frame that closes when its backdrop is pressed, a menu entry
// with its key cap, a menu of entries with their icons, and a name field that says why a name is refused.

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
} from "lucide-react";
import type { ReactNode } from "react";

import { say } from "../common/say";
import { useDialogFocus } from "../dialogs/useDialogFocus";
import type { MenuIcon, MenuItem, OverlayActions } from "./menuItems";
import "../help/keycaps.css";
import "./cards.css";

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

export function MenuItems({ items, actions }: { items: readonly MenuItem[]; actions: OverlayActions }) {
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

/** A required name field, marked invalid with its `problem` (a catalog text) shown under it. */
export function NameField({
  label,
  value,
  problem,
  disabled,
  onChange,
}: {
  label: string;
  value: string;
  problem: string | null;
  disabled?: boolean;
  onChange(value: string): void;
}) {
  return (
    <label>
      {label}
      <input
        required
        aria-invalid={problem ? true : undefined}
        disabled={disabled}
        value={value}
        onChange={(event) => onChange(event.target.value)}
      />
      {problem && (
        <small className="vt-field-problem" role="alert">
          {say(problem)}
        </small>
      )}
    </label>
  );
}
