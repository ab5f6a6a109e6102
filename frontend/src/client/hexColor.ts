// Colours travel as "#RRGGBB" in upper case.

const kValidColor = /^#[0-9A-F]{6}$/;

export function isValidHexColor(value: string): boolean {
  return kValidColor.test(value);
}

/** Trimmed, upper-cased and prefixed with "#"; null when the result is not a valid colour. */
export function normaliseHexColor(text: string): string | null {
  const trimmed = text.trim().toUpperCase();
  const prefixed = trimmed.startsWith("#") ? trimmed : `#${trimmed}`;
  return isValidHexColor(prefixed) ? prefixed : null;
}
