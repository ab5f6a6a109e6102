// The recovery drafts of documents being edited, written at once when the window closes: each open
// reader with unsaved edits registers how to write its draft, and the close flush waits for them all.

type DraftWriter = () => Promise<unknown>;

const writers = new Set<DraftWriter>();

/** Registers a reader's draft writer; returns the function that removes it. */
export function registerDraftWriter(write: DraftWriter): () => void {
  writers.add(write);
  return () => writers.delete(write);
}

/** Writes every registered draft now; failures count as written (the close goes on). */
export function writeUnsavedDrafts(): Promise<void> {
  return Promise.all([...writers].map((write) => write().catch(() => undefined))).then(() => undefined);
}
