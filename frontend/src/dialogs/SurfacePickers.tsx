// The floor material and ceiling style pickers: one radio choice per finish, each with a small swatch
// that imitates it, the chosen one highlighted.

import type { CSSProperties } from "react";

import { useTexts } from "../common/texts";
import { CEILING_STYLE_CHOICES, FLOOR_MATERIAL_CHOICES } from "./roomDialogRules";

// Patterns drawn over each swatch's base colour.
const FLOOR_PATTERNS: Record<string, string> = {
  solid: "none",
  concrete: "radial-gradient(rgba(0,0,0,0.12) 1px, transparent 1.5px) 0 0 / 6px 6px",
  wood: "repeating-linear-gradient(90deg, rgba(0,0,0,0.18) 0 1px, transparent 1px 9px)",
  tiles:
    "linear-gradient(rgba(0,0,0,0.2) 1px, transparent 1px) 0 0 / 10px 10px, linear-gradient(90deg, rgba(0,0,0,0.2) 1px, transparent 1px) 0 0 / 10px 10px",
  carpet: "repeating-linear-gradient(45deg, rgba(255,255,255,0.08) 0 2px, transparent 2px 4px)",
  rubber: "radial-gradient(rgba(255,255,255,0.16) 1.5px, transparent 2px) 0 0 / 8px 8px",
  grass: "repeating-linear-gradient(80deg, rgba(255,255,255,0.12) 0 1px, transparent 1px 4px)",
};
const CEILING_PATTERNS: Record<string, string> = {
  smooth: "none",
  office_grid:
    "linear-gradient(rgba(0,0,0,0.22) 1px, transparent 1px) 0 0 / 12px 12px, linear-gradient(90deg, rgba(0,0,0,0.22) 1px, transparent 1px) 0 0 / 12px 12px",
  industrial_concrete: "radial-gradient(rgba(0,0,0,0.14) 1px, transparent 1.5px) 0 0 / 5px 5px",
  wood_slats: "repeating-linear-gradient(90deg, rgba(120,72,20,0.45) 0 5px, rgba(0,0,0,0.25) 5px 7px)",
  technical_metal: "repeating-linear-gradient(0deg, rgba(255,255,255,0.25) 0 2px, rgba(0,0,0,0.12) 2px 6px)",
  acoustic_panels: "radial-gradient(rgba(0,0,0,0.2) 1.2px, transparent 1.6px) 0 0 / 4px 4px",
};

interface PickerProps {
  value: string;
  onChange(id: string): void;
  disabled?: boolean;
}

function Picker({
  name,
  title,
  hint,
  choices,
  value,
  onChange,
  disabled,
}: PickerProps & {
  name: string;
  title: string;
  hint: string;
  choices: readonly { id: string; label: string; swatch: CSSProperties }[];
}) {
  return (
    <fieldset className="vt-surface-picker" data-picker={name}>
      <legend>{title}</legend>
      <p className="vt-hint">{hint}</p>
      <div className="vt-surface-options">
        {choices.map((choice) => (
          <label key={choice.id} className={choice.id === value ? "vt-surface-option vt-chosen" : "vt-surface-option"}>
            <input
              type="radio"
              name={name}
              value={choice.id}
              checked={choice.id === value}
              disabled={disabled}
              onChange={() => onChange(choice.id)}
            />
            <span className="vt-swatch" style={choice.swatch} aria-hidden="true" />
            <span>{choice.label}</span>
          </label>
        ))}
      </div>
    </fieldset>
  );
}

/** The floor picker; `tint` colours the plain (solid) swatch. */
export function FloorMaterialPicker({ tint, ...props }: PickerProps & { tint: string }) {
  const { t } = useTexts();
  const choices = FLOOR_MATERIAL_CHOICES.map((choice) => ({
    id: choice.id,
    label: t(choice.key),
    swatch: { background: `${FLOOR_PATTERNS[choice.id]}, ${choice.swatch ?? tint}` },
  }));
  return (
    <Picker
      {...props}
      name="floorMaterial"
      title={t("roomDialogs.floorMaterial")}
      hint={t("roomDialogs.floorMaterialHint")}
      choices={choices}
    />
  );
}

/** The ceiling picker; its swatches are painted over the current ceiling colour. */
export function CeilingStylePicker({ color, ...props }: PickerProps & { color: string }) {
  const { t } = useTexts();
  const choices = CEILING_STYLE_CHOICES.map((choice) => ({
    id: choice.id,
    label: t(choice.key),
    swatch: { background: `${CEILING_PATTERNS[choice.id]}, ${color}` },
  }));
  return (
    <Picker
      {...props}
      name="ceilingStyle"
      title={t("roomDialogs.ceilingStyle")}
      hint={t("roomDialogs.ceilingStyleHint")}
      choices={choices}
    />
  );
}
