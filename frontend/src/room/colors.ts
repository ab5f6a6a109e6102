// Colour helpers for geometry and lighting: hexadecimal parsing, blending and the lightening rule of
// textured surfaces.

const HEX6 = /^#([0-9a-fA-F]{6})$/;

export function isHexColor(value: string): boolean {
  return HEX6.test(value);
}

/** The 0..255 channels of "#RRGGBB", or null when the text is not six-digit hexadecimal. */
export function parseHex(value: string): [number, number, number] | null {
  const match = HEX6.exec(value);
  if (!match) return null;
  const n = Number.parseInt(match[1] ?? "", 16);
  return [(n >> 16) & 255, (n >> 8) & 255, n & 255];
}

const hex2 = (v: number): string =>
  Math.round(Math.min(255, Math.max(0, v)))
    .toString(16)
    .toUpperCase()
    .padStart(2, "0");

export function toHex(channels: readonly [number, number, number]): string {
  return `#${hex2(channels[0])}${hex2(channels[1])}${hex2(channels[2])}`;
}

/** Per-channel blend from a to b by t, rounded. */
export function blendHex(a: string, b: string, t: number): string {
  const ca = parseHex(a) ?? [0, 0, 0];
  const cb = parseHex(b) ?? [0, 0, 0];
  const k = Math.min(1, Math.max(0, t));
  return toHex([
    Math.round(ca[0] + (cb[0] - ca[0]) * k),
    Math.round(ca[1] + (cb[1] - ca[1]) * k),
    Math.round(ca[2] + (cb[2] - ca[2]) * k),
  ]);
}

/** base × 255 + (1 − base) × colour per channel; a colour that is not hexadecimal stays as it is. */
export function lightenHex(value: string, base: number): string {
  const c = parseHex(value);
  if (!c) return value;
  return toHex([base * 255 + (1 - base) * c[0], base * 255 + (1 - base) * c[1], base * 255 + (1 - base) * c[2]]);
}

const FALLBACK: [number, number, number] = [0.5, 0.5, 0.5];

const srgbToLinear = (c: number): number => (c <= 0.04045 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4);

/** Linear 0..1 channels of an sRGB hexadecimal colour, as vertex colours are stored. */
export function hexToLinear(value: string): [number, number, number] {
  const c = parseHex(value);
  if (!c) return FALLBACK;
  return [srgbToLinear(c[0] / 255), srgbToLinear(c[1] / 255), srgbToLinear(c[2] / 255)];
}
