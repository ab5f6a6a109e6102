// The page chooser's state and flow: the folder listed, the entry selected, the name typed for saving,
// the filter, and the replace question; it answers the core once with the path chosen.

import { useCallback, useEffect, useMemo, useState } from "react";

import { useTexts } from "../common/texts";
import type { FolderListingDto, ListedEntryDto, PageDialogRequest } from "../client/records";
import type { PageDialogServices } from "./pageDialogState";
import { childPath, entryPath, errorText, listedEntries, saveableName } from "./pageChooserRules";

export function usePageChooser(
  request: PageDialogRequest,
  listFolder: PageDialogServices["listFolder"],
  onAnswer: (path: string | null) => void,
) {
  const { message } = useTexts();
  const [listing, setListing] = useState<FolderListingDto | null>(null);
  const [failure, setFailure] = useState<string | null>(null);
  const [showHidden, setShowHidden] = useState(false);
  const [selected, setSelected] = useState<string | null>(null);
  const [fileName, setFileName] = useState(request.suggestedName);
  const [filterIndex, setFilterIndex] = useState(0);
  const [replacing, setReplacing] = useState<string | null>(null);
  const saving = request.kind === "saveFile";
  const picksFolder = request.kind === "folder";

  const open = useCallback(
    async (path: string | null, hidden: boolean) => {
      setFailure(null);
      try {
        const next = await listFolder({ path, showHidden: hidden });
        setListing(next);
        setSelected(null);
        setReplacing(null);
      } catch (error) {
        setFailure(errorText(error, message));
      }
    },
    [listFolder, message],
  );
  useEffect(() => {
    void open(request.startFolder ?? null, false);
    // The start folder is read once, when the chooser opens.
  }, []); // eslint-disable-line react-hooks/exhaustive-deps

  const filter = request.filters[filterIndex];
  const entries = useMemo(() => listedEntries(listing, filter, picksFolder), [listing, filter, picksFolder]);
  const selectedEntry = entries.find((entry) => entry.name === selected) ?? null;

  /** Opens the listing at `path`, keeping whether hidden entries show. */
  const go = (path: string) => void open(path, showHidden);
  const toggleHidden = (hidden: boolean) => {
    setShowHidden(hidden);
    void open(listing?.path ?? request.startFolder ?? null, hidden);
  };

  const enter = (entry: ListedEntryDto) => {
    if (!listing || !entry.choosable) return;
    if (entry.kind === "folder") go(entryPath(listing, entry));
    else if (entry.kind === "file" && !saving) onAnswer(entryPath(listing, entry));
    else if (entry.kind === "file" && saving) setFileName(entry.name);
  };
  const select = (entry: ListedEntryDto) => {
    if (!entry.choosable) return;
    setSelected(entry.name);
    if (saving && entry.kind === "file") setFileName(entry.name);
  };
  const typeName = (name: string) => {
    setFileName(name);
    setReplacing(null);
  };

  const saveName = fileName.trim();
  const confirmSave = (force: boolean) => {
    if (!listing || !saveableName(saveName)) return;
    const existing = listing.entries.find((entry) => entry.name === saveName);
    if (existing && existing.kind === "folder") {
      go(entryPath(listing, existing));
      return;
    }
    if (existing && !force) {
      setReplacing(saveName);
      return;
    }
    onAnswer(childPath(listing.path, saveName));
  };

  const choose = () => {
    if (!listing) return;
    if (saving) return confirmSave(false);
    if (picksFolder) {
      const folder =
        selectedEntry && selectedEntry.kind === "folder" ? entryPath(listing, selectedEntry) : listing.path;
      return onAnswer(folder);
    }
    if (selectedEntry && selectedEntry.kind === "file") onAnswer(entryPath(listing, selectedEntry));
    else if (selectedEntry && selectedEntry.kind === "folder") enter(selectedEntry);
  };
  const canChoose =
    listing !== null &&
    (saving ? saveableName(saveName) : picksFolder || (selectedEntry !== null && selectedEntry.choosable));

  return {
    listing,
    failure,
    showHidden,
    selected,
    fileName,
    filterIndex,
    replacing,
    saving,
    picksFolder,
    entries,
    canChoose,
    go,
    toggleHidden,
    enter,
    select,
    typeName,
    setFilterIndex,
    confirmSave,
    choose,
  };
}
