// The rules of the page's file and folder chooser, apart from its view: where an entry leads, which
// entries a chooser lists, and what its main button may do with the name typed or the entry chosen.

import type { FolderListingDto, ListedEntryDto } from "../client/records";

/** The path of `name` inside the folder `folder`. */
export function childPath(folder: string, name: string): string {
  return folder.endsWith("/") ? folder + name : `${folder}/${name}`;
}

/** Whether a file name matches one of a filter's extensions, ignoring case. */
export function matchesFilter(name: string, extensions: readonly string[]): boolean {
  const lower = name.toLowerCase();
  return extensions.some((extension) => lower.endsWith(`.${extension.toLowerCase()}`));
}

/** Where choosing an entry leads: a link's real target, else the entry inside the listed folder. */
export function entryPath(listing: FolderListingDto, entry: ListedEntryDto): string {
  return entry.linkTarget ?? childPath(listing.path, entry.name);
}

/** The entries a chooser lists: folders and other entries always; files only when it picks files, and
 *  then only those the chosen filter (if any) matches. */
export function listedEntries(
  listing: FolderListingDto | null,
  filter: { extensions: readonly string[] } | undefined,
  picksFolder: boolean,
): ListedEntryDto[] {
  return (listing?.entries ?? []).filter(
    (entry) => entry.kind !== "file" || (!picksFolder && (!filter || matchesFilter(entry.name, filter.extensions))),
  );
}

/** Whether a typed name can be saved in the listed folder: not empty, and no path of its own. */
export function saveableName(name: string): boolean {
  return name !== "" && !name.includes("/");
}

/** A failure's text, as the user reads it. */
export function errorText(error: unknown, message: (text: string) => string): string {
  if (typeof error === "object" && error !== null && "message" in error) {
    const text = (error as { message: unknown }).message;
    if (typeof text === "string") return message(text);
  }
  return message(String(error));
}
