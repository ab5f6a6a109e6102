// A system text in the current language: a catalog key or the English text of one. A text the catalog
// lacks still gets its placeholders filled, so no "{{name}}" ever reaches the screen.

import { translateMessage } from "../client";

export function say(text: string, values?: Record<string, string | number>): string {
  const out = translateMessage(text, values);
  if (!values || out !== text) return out;
  return text.replace(/\{\{(\w+)\}\}/g, (whole, name: string) => (name in values ? String(values[name]) : whole));
}
