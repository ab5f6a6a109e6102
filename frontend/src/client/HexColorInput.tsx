// The one control for editing a colour: a swatch opening the system colour picker beside a HEX field.
// The change handler only ever receives a valid "#RRGGBB" value.

import { useEffect, useState, type ChangeEvent, type ClipboardEvent } from "react";
import { translate } from "./catalog";
import { normaliseHexColor } from "./hexColor";

export interface HexColorInputProps {
  label: string;
  value: string;
  onChange: (color: string) => void;
  compact?: boolean;
  disabled?: boolean;
}

export function HexColorInput({ label, value, onChange, compact = false, disabled = false }: HexColorInputProps) {
  const normalised = normaliseHexColor(value) ?? "#000000";
  const [text, setText] = useState(normalised);
  useEffect(() => setText(normalised), [normalised]);
  const invalid = normaliseHexColor(text) === null;

  const pick = (event: ChangeEvent<HTMLInputElement>) => {
    const color = normaliseHexColor(event.target.value);
    if (!color) return;
    setText(color);
    onChange(color);
  };
  const enter = (raw: string) => {
    const color = normaliseHexColor(raw);
    setText(color ?? raw.toUpperCase());
    if (color) onChange(color);
  };
  const type = (event: ChangeEvent<HTMLInputElement>) => enter(event.target.value);
  // A pasted colour is trimmed before the field's length limit cuts it: " #98a497 " is "#98A497".
  const paste = (event: ClipboardEvent<HTMLInputElement>) => {
    const field = event.currentTarget;
    const pasted = event.clipboardData.getData("text/plain").trim();
    event.preventDefault();
    const start = field.selectionStart ?? field.value.length;
    const end = field.selectionEnd ?? start;
    const next = field.value.slice(0, start) + pasted + field.value.slice(end);
    enter(normaliseHexColor(pasted) ?? next.slice(0, 7));
  };
  const leave = () => {
    const color = normaliseHexColor(text);
    if (!color) return;
    setText(color);
    onChange(color);
  };

  return (
    <span className={compact ? "hex-color-input hex-color-input--compact" : "hex-color-input"}>
      <input
        type="color"
        className="hex-color-input__swatch"
        value={normalised.toLowerCase()}
        disabled={disabled}
        aria-label={translate("hexColorInput.valuePicker", { value0: label })}
        title={translate("hexColorInput.chooseValueWithTheMouseCurrentColorValue", {
          value0: label.toLowerCase(),
          value1: normalised,
        })}
        onChange={pick}
      />
      <label className="hex-color-input__field">
        <span className="hex-color-input__prefix">{translate("hexColorInput.hex")}</span>
        <input
          type="text"
          value={text}
          maxLength={7}
          disabled={disabled}
          spellCheck={false}
          autoComplete="off"
          autoCorrect="off"
          autoCapitalize="characters"
          aria-label={label}
          aria-invalid={invalid}
          title={translate("hexColorInput.enterAHEXColorAsRRGGBB")}
          style={{ textTransform: "uppercase" }}
          onChange={type}
          onPaste={paste}
          onBlur={leave}
        />
      </label>
    </span>
  );
}
