// One of the poster studio's drop-down choices: its options shown by catalog key, or as written.

import { useTexts } from "../common/texts";
import { ASPECT_LABELS } from "./posterStudioTexts";

export function PosterChoice({
  label,
  value,
  options,
  keys,
  onChange,
  name,
}: {
  label: string;
  value: string;
  options: readonly string[];
  keys: Record<string, string>;
  onChange(value: string): void;
  name: string;
}) {
  const { t } = useTexts();
  return (
    <label>
      {label}
      <select name={name} value={value} onChange={(event) => onChange(event.target.value)}>
        {options.map((option) => (
          <option key={option} value={option}>
            {keys[option] ? t(keys[option]) : (ASPECT_LABELS[option] ?? option)}
          </option>
        ))}
      </select>
    </label>
  );
}
