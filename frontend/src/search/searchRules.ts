// Quick search's rules: how texts are compared, how an item ranks against the query, which typed text is a
// public web address, and the items the shown world offers. Pure, so the dialog and the tests share them.

import { worldApartText, worldsSharingNames, type WorldApartFacts } from "../common/worldsApart";

export interface SearchItem {
  /** The kind prefix and the object's id, e.g. "box:…". */
  id: string;
  /** An English label, shown translated. */
  kind: string;
  label: string;
  /** Already in the interface's language. */
  detail: string;
  keywords: string;
  action?: { type: "internet_world"; address: string };
  /** A box whose file or folder the program last found missing or out of reach: its status, translated. */
  unavailable?: string;
}

export const RESULT_LIMIT = 12;

const MARKS = /\p{M}/gu;

/** Compatibility decomposition, diacritics removed, English lower case, trimmed. */
export function normaliseForSearch(text: string): string {
  return text.normalize("NFKD").replace(MARKS, "").toLocaleLowerCase("en").trim();
}

const words = (text: string) => text.split(/\s+/).filter((word) => word !== "");

function isSubsequence(needle: string, haystack: string): boolean {
  let at = 0;
  for (const character of haystack) {
    if (at < needle.length && needle[at] === character) at += 1;
  }
  return at === needle.length;
}

/** The item's rank for the normalised query (lower is better), or null when it does not match. */
export function rankItem(item: SearchItem, query: string): number | null {
  if (query === "") return 10;
  const label = normaliseForSearch(item.label);
  if (label === query) return 0;
  if (label.startsWith(query)) return 1;
  if (words(label).some((word) => word.startsWith(query))) return 2;
  if (label.includes(query)) return 3;
  const haystack = normaliseForSearch(`${item.label} ${item.detail} ${item.keywords}`);
  if (words(query).every((word) => haystack.includes(word))) return 4;
  if (isSubsequence(query.replace(/\s+/g, ""), label)) return 5;
  return null;
}

const collator = new Intl.Collator("en", { sensitivity: "base" });

/** The items that match, best first, then by label (case and accent blind), then by id; at most 12. */
export function rankResults(items: readonly SearchItem[], query: string, limit = RESULT_LIMIT): SearchItem[] {
  const q = normaliseForSearch(query);
  const ranked: { item: SearchItem; rank: number }[] = [];
  for (const item of items) {
    const rank = rankItem(item, q);
    if (rank !== null) ranked.push({ item, rank });
  }
  ranked.sort(
    (a, b) =>
      a.rank - b.rank ||
      collator.compare(a.item.label, b.item.label) ||
      (a.item.id < b.item.id ? -1 : a.item.id > b.item.id ? 1 : 0),
  );
  return ranked.slice(0, Math.max(0, limit)).map((entry) => entry.item);
}

const DOTTED_IPV4 = /^\d+\.\d+\.\d+\.\d+$/;

/**
 * The public internet world address a typed text names, or null. Only https reaches the web (http is
 * raised to https); local hosts, IP literals, credentials and fragments never make an address.
 */
export function publicAddress(typed: string): string | null {
  const text = typed.trim();
  if (text === "" || /\s/.test(text)) return null;
  const full = text.includes("://") ? text : `https://${text}`;
  let url: URL;
  try {
    url = new URL(full);
  } catch {
    return null;
  }
  if (url.protocol === "http:") url.protocol = "https:";
  if (url.protocol !== "https:") return null;
  const host = url.hostname.replace(/\.$/, "").toLowerCase();
  if (!host.includes(".") || host === "localhost" || host.endsWith(".localhost")) return null;
  if (DOTTED_IPV4.test(host) || host.includes(":")) return null;
  // An empty user part ("@host") or an empty fragment ("#") still names credentials or a fragment.
  const authority = full.slice(full.indexOf("://") + 3).split(/[/?#]/, 1)[0] ?? "";
  if (url.username || url.password || authority.includes("@") || url.hash || full.includes("#")) return null;
  const segments = url.pathname.split("/");
  const last = (segments[segments.length - 1] ?? "").toLowerCase();
  if (last === "world.json" || last.endsWith(".vantarel") || url.search !== "") return url.href;
  url.pathname = `${url.pathname.replace(/\/+$/, "").replace(/\/index\.html$/i, "")}/index.vantarel`;
  return url.href;
}

/** The entry that turns a typed public address into an internet world. */
export function addressItem(typed: string, say: Say): SearchItem | null {
  const address = publicAddress(typed);
  if (!address) return null;
  return {
    id: `internet-world:${address}`,
    kind: "Online 3D",
    label: say("quickSearch.openValue", { value0: typed.trim() }),
    detail: say("quickSearch.publicReadOnlyAddress", { address }),
    keywords: "website public internet world index vantarel",
    action: { type: "internet_world", address },
  };
}

/** The address entry first (when the query is one), then the ranked items: twelve rows at most. */
export function searchResults(items: readonly SearchItem[], query: string, say: Say): SearchItem[] {
  const address = addressItem(query, say);
  return address ? [address, ...rankResults(items, query, RESULT_LIMIT - 1)] : rankResults(items, query);
}

/** A catalog key or an English text in the interface's language, its placeholders filled. */
export type Say = (text: string, values?: Record<string, string | number>) => string;

export interface SearchableBox {
  id: string;
  name: string;
  sourceKind: string;
  managed: boolean;
  status: string;
}

export interface SearchablePoster {
  id: string;
  kind: string;
  title: string;
  badge?: string | null;
  body?: string | null;
  altText?: string | null;
  sourceBox?: { name: string } | null;
}

export interface SearchableWorld extends WorldApartFacts {
  id: string;
  name: string;
  passwordProtected: boolean;
}

/** The page the opened box shows: its folder's name and entries. */
export interface SearchableFolderPage {
  boxName: string | null;
  folderName: string | null;
  entries: readonly { id: string; name: string; kind: "directory" | "file" }[];
}

export interface SearchContext {
  worldId: string;
  worldName: string;
  boxes: readonly SearchableBox[];
  posters: readonly SearchablePoster[];
  worlds: readonly SearchableWorld[];
  openedPage: SearchableFolderPage | null;
}

const spaced = (text: string) => text.replace(/_/g, " ");

/** What the shown world offers quick search: its boxes, posters, the other worlds and the opened page. */
export function searchItems(context: SearchContext, say: Say): SearchItem[] {
  const items: SearchItem[] = [];
  for (const box of context.boxes) {
    items.push({
      id: `box:${box.id}`,
      kind: box.sourceKind === "file" ? "File" : "Folder",
      label: box.name,
      detail: `${context.worldName} · ${say(spaced(box.status))}`,
      keywords: box.managed ? "managed Vantarel" : "external read only",
      ...(box.status === "available" ? {} : { unavailable: say(spaced(box.status)) }),
    });
  }
  for (const poster of context.posters) {
    items.push({
      id: `poster:${poster.id}`,
      kind: "Poster",
      label: poster.title || say("app.untitledPoster"),
      detail: `${context.worldName} · ${say(spaced(poster.kind))}`,
      keywords: [poster.badge, poster.body, poster.altText, poster.sourceBox?.name]
        .filter((text): text is string => typeof text === "string" && text.trim() !== "")
        .join(" "),
    });
  }
  const sharedNames = worldsSharingNames(context.worlds);
  for (const world of context.worlds) {
    if (world.id === context.worldId) continue;
    const kind = say(world.passwordProtected ? "Protected local world" : "Local world");
    items.push({
      id: `room:${world.id}`,
      kind: "World",
      label: world.name,
      detail: sharedNames.has(world.id) ? `${kind} · ${worldApartText(say, world)}` : kind,
      keywords: "switch enter",
    });
  }
  const page = context.openedPage;
  if (page) {
    const where = page.folderName || page.boxName;
    const detail = where ? say("app.insideValue", { value0: where }) : say("open folder");
    for (const entry of page.entries) {
      const folder = entry.kind === "directory";
      items.push({
        id: `${folder ? "folder-entry" : "file-entry"}:${entry.id}`,
        kind: folder ? "Folder" : "File",
        label: entry.name,
        detail,
        keywords: folder ? "open folder entry" : "open file entry",
      });
    }
  }
  return items;
}
