// What the crosshair rests on, asked at the moment a key needs it: the keys of an opened box act on the
// entry aimed at when no entry has the keyboard focus. The room that is shown answers; without one nothing
// is aimed at.

export interface AimedEntry {
  entryId: string;
  entryKind: "directory" | "file";
}

let probe: (() => AimedEntry | null) | null = null;

/** Makes `next` the answer of the shown room; the returned call takes it back again. */
export function setCrosshairEntryProbe(next: () => AimedEntry | null): () => void {
  probe = next;
  return () => {
    if (probe === next) probe = null;
  };
}

/** The entry of the opened box under the crosshair, or null. */
export function entryUnderCrosshair(): AimedEntry | null {
  return probe ? probe() : null;
}
