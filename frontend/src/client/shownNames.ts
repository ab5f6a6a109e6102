// Names that arrive from disk or from peers may hold characters that change how a name shows without
// showing themselves: bidirectional controls (a right-to-left override turns "photo\u202Egnp.exe" into
// what reads as "photoexe.png"), zero-width and other format characters, line and paragraph separators.
// Wherever the interface shows a name, each of them is shown as a visible marker instead, never obeyed.

const HIDDEN_CHARACTERS = /[\p{Cf}\p{Zl}\p{Zp}]/gu;

/** The name as shown: every hidden character replaced by its code point in brackets, e.g. "[U+202E]". */
export function shownName(name: string): string {
  return name.replace(
    HIDDEN_CHARACTERS,
    (c) => `[U+${(c.codePointAt(0) ?? 0).toString(16).toUpperCase().padStart(4, "0")}]`,
  );
}
