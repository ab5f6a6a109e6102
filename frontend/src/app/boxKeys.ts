// The appearance steps of the box keys: Z cycles the size, comma and period turn the colour's hue.

const SIZE_CYCLE = ["normal", "wide", "deep", "high", "large"] as const;

/** The size after this one; after large comes normal, and an unknown size counts as normal. */
export function nextBoxSize(size: string): string {
  const index = SIZE_CYCLE.indexOf(size as (typeof SIZE_CYCLE)[number]);
  return SIZE_CYCLE[(Math.max(index, 0) + 1) % SIZE_CYCLE.length]!;
}

/** The colour with its hue turned by `degrees`, saturation and lightness kept, as upper-case "#RRGGBB".
 *  A colour that is not six hexadecimal digits comes back unchanged; a grey only upper-cased. */
export function turnHue(color: string, degrees: number): string {
  const match = /^#([0-9a-f]{6})$/i.exec(color);
  if (!match) return color;
  const value = parseInt(match[1]!, 16);
  const r = ((value >> 16) & 255) / 255;
  const g = ((value >> 8) & 255) / 255;
  const b = (value & 255) / 255;
  const max = Math.max(r, g, b);
  const min = Math.min(r, g, b);
  if (max === min) return color.toUpperCase();
  const l = (max + min) / 2;
  const d = max - min;
  const s = l > 0.5 ? d / (2 - max - min) : d / (max + min);
  let h = max === r ? (g - b) / d + (g < b ? 6 : 0) : max === g ? (b - r) / d + 2 : (r - g) / d + 4;
  h = (((h * 60 + degrees) % 360) + 360) % 360;
  const c = (1 - Math.abs(2 * l - 1)) * s;
  const x = c * (1 - Math.abs(((h / 60) % 2) - 1));
  const m = l - c / 2;
  const [r1, g1, b1] =
    h < 60
      ? [c, x, 0]
      : h < 120
        ? [x, c, 0]
        : h < 180
          ? [0, c, x]
          : h < 240
            ? [0, x, c]
            : h < 300
              ? [x, 0, c]
              : [c, 0, x];
  const hex = (v: number) =>
    Math.round((v + m) * 255)
      .toString(16)
      .padStart(2, "0");
  return `#${hex(r1)}${hex(g1)}${hex(b1)}`.toUpperCase();
}
