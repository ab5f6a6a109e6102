// The page chooser's list of a folder's entries: a click selects one, a double click enters a folder or
// chooses a file; links say where they lead, and entries that cannot be chosen say why.

import { Ban, File, Folder } from "lucide-react";

import { useTexts } from "../common/texts";
import type { FolderListingDto, ListedEntryDto } from "../client/records";

export function PageChooserEntries({
  listing,
  entries,
  failed,
  selected,
  label,
  onSelect,
  onEnter,
}: {
  listing: FolderListingDto | null;
  entries: readonly ListedEntryDto[];
  failed: boolean;
  selected: string | null;
  label: string;
  onSelect(entry: ListedEntryDto): void;
  onEnter(entry: ListedEntryDto): void;
}) {
  const { t } = useTexts();
  return (
    <ul className="vt-page-chooser-entries" role="listbox" aria-label={label}>
      {!listing && !failed && <li className="vt-page-chooser-note">{t("pageDialog.loading")}</li>}
      {listing && entries.length === 0 && <li className="vt-page-chooser-note">{t("pageDialog.emptyFolder")}</li>}
      {entries.map((entry) => {
        const note =
          entry.kind === "other"
            ? entry.linkText
              ? t("pageDialog.brokenLink", { target: entry.linkText })
              : t("pageDialog.notChoosable")
            : entry.linkTarget
              ? t("pageDialog.linkTo", { target: entry.linkTarget })
              : null;
        return (
          <li
            key={entry.name}
            role="option"
            aria-selected={selected === entry.name}
            aria-disabled={!entry.choosable}
            className={`vt-page-chooser-entry vt-page-chooser-${entry.kind}`}
            data-name={entry.name}
            onClick={() => onSelect(entry)}
            onDoubleClick={() => onEnter(entry)}
          >
            <span className="vt-page-chooser-icon" aria-hidden="true">
              {entry.kind === "folder" ? (
                <Folder size={14} />
              ) : entry.kind === "file" ? (
                <File size={14} />
              ) : (
                <Ban size={14} />
              )}
            </span>
            <span className="vt-page-chooser-name">{entry.name}</span>
            {note && <span className="vt-page-chooser-link">{note}</span>}
          </li>
        );
      })}
      {listing?.truncated && (
        <li className="vt-page-chooser-note">{t("pageDialog.truncated", { count: listing.entries.length })}</li>
      )}
    </ul>
  );
}
