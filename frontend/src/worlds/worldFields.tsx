// What the world selector's parts share: the open panel's fields and props, a labelled field that says why its value
// cannot be sent, the lock mark of a protected world, and the date of a saved backup or session.

import { useId, type FormEvent } from "react";
import { Lock } from "lucide-react";

import type { InterfaceStore } from "../store/interfaceState";
import type { WorldDto } from "../store/records";
import { copyNameFor } from "./worldForms";

export type PanelKind = "copy" | "export" | "security" | "delete";

export interface PanelState {
  kind: PanelKind;
  worldId: string;
  name: string;
  password: string;
  current: string;
  next: string;
  repeat: string;
  mismatch: boolean;
  confirm: string;
  includeSources: boolean;
  includeGuide: boolean;
}

/** What every world panel gets: the world, its open panel's fields, and the selector's actions. */
export interface PanelProps {
  store: InterfaceStore;
  world: WorldDto;
  panel: PanelState;
  edit(change: Partial<PanelState>): void;
  close(): void;
  busy: boolean;
  /** Runs an action that enters a new world; `opened` closes the selector when it did. */
  enterBy(action: () => Promise<boolean>): Promise<boolean>;
  opened(done: boolean): void;
  worldCount: number;
  currentId: string | null;
  onClose(): void;
}

export const freshPanel = (kind: PanelKind, world: WorldDto): PanelState => ({
  kind,
  worldId: world.id,
  name: copyNameFor(world.name),
  password: "",
  current: "",
  next: "",
  repeat: "",
  mismatch: false,
  confirm: "",
  includeSources: false,
  includeGuide: false,
});

export function Field(props: {
  label: string;
  value: string;
  onChange(value: string): void;
  type?: string;
  maxLength?: number;
  autoFocus?: boolean;
  extra?: Record<string, string | number>;
  /** Why the value cannot be sent, shown beside the field. */
  problem?: string | null;
}) {
  const problemId = useId();
  return (
    <label className="vt-worlds-field">
      <span>{props.label}</span>
      <input
        type={props.type ?? "text"}
        value={props.value}
        maxLength={props.maxLength}
        autoFocus={props.autoFocus}
        spellCheck={false}
        autoComplete={props.type === "password" ? "off" : undefined}
        aria-invalid={props.problem ? true : undefined}
        aria-describedby={props.problem ? problemId : undefined}
        onChange={(event) => props.onChange(event.target.value)}
        {...props.extra}
      />
      {props.problem && (
        <small id={problemId} className="vt-field-problem">
          {props.problem}
        </small>
      )}
    </label>
  );
}

/** The lock before a password-protected world's name, named for screen readers. */
export function ProtectedMark({ label }: { label: string }) {
  return <Lock size={14} role="img" aria-label={label} className="vt-worlds-icon" />;
}

/** A form's submit handler that runs `run` instead of the browser's submit. */
export function submitted(run: () => void) {
  return (event: FormEvent) => {
    event.preventDefault();
    run();
  };
}

/** A saved moment in the interface's language. */
export function savedAtText(language: string | undefined, ms: number): string {
  return new Intl.DateTimeFormat(language === "nl" ? "nl-NL" : "en-GB", {
    dateStyle: "medium",
    timeStyle: "short",
  }).format(new Date(ms));
}
