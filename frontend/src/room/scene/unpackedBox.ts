// An opened box as the room draws it: its folder's shown page of entries, which are focused and chosen.

export interface UnpackedEntry {
  id: string;
  name: string;
  kind: "directory" | "file";
  directEntryCount?: number | null;
  modifiedAt?: number | null;
}

/** The opened box as the room draws it. */
export interface UnpackedBox {
  boxId: string;
  folderName: string;
  entries: readonly UnpackedEntry[];
  loading: boolean;
  nested: boolean;
  focusedEntryId: string | null;
  /** A managed box's folder: its entries can be selected and dragged onto its folders. */
  managed?: boolean;
  /** The entries chosen with Shift+click. */
  selectedEntryIds?: readonly string[];
}
