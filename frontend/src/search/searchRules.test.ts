import { describe, expect, it } from "vitest";

import { say } from "../common/say";
// The quick search screen brings its texts along.
import "../client/screenTexts";
import {
  normaliseForSearch,
  publicAddress,
  rankItem,
  rankResults,
  searchItems,
  searchResults,
  type SearchItem,
} from "./searchRules";

const item = (id: string, label: string, extra: Partial<SearchItem> = {}): SearchItem => ({
  id,
  kind: "Folder",
  label,
  detail: "",
  keywords: "",
  ...extra,
});

describe("search normalisation", () => {
  it.each([
    ["Café", "cafe"],
    ["CAFÉ ", "cafe"],
    ["  Ĳsselmeer", "ijsselmeer"],
    ["ĳs", "ijs"],
    ["Crème brûlée", "creme brulee"],
    ["ﬁle", "file"],
    ["Ångström", "angstrom"],
    ["İstanbul", "istanbul"],
    ["Ａｒｃｈｉｖｅ", "archive"],
  ])("%j → %j", (text, normalised) => {
    expect(normaliseForSearch(text)).toBe(normalised);
  });

  it("finds Café by cafe and the Dutch ĳ by ij", () => {
    const items = [item("box:1", "Café"), item("box:2", "Ĳzer")];
    expect(rankResults(items, "cafe").map((i) => i.id)).toEqual(["box:1"]);
    expect(rankResults(items, "ijz").map((i) => i.id)).toEqual(["box:2"]);
  });
});

describe("search ranks", () => {
  const cases: [string, string, number | null, Partial<SearchItem>?][] = [
    ["Archive", "", 10],
    ["Archive", "archive", 0],
    ["Archives 2024", "archive", 1],
    ["Old archive", "arch", 2],
    ["Monarchy", "arch", 3],
    ["Notes", "vantarel managed", 4, { keywords: "managed Vantarel" }],
    ["Notes", "home · available", 4, { detail: "Home · available" }],
    ["Photographs", "phgr", 5],
    ["Photographs", "pho gps", 5],
    ["Photographs", "xyz", null],
    ["Photographs", "rgp", null],
  ];
  it.each(cases)("%j for %j ranks %j", (label, query, rank, extra) => {
    expect(rankItem(item("box:x", label, extra), normaliseForSearch(query))).toBe(rank);
  });

  it("orders by rank, then by label without case or accents, then by id", () => {
    const items = [
      item("box:c", "Monarch"), // contains "arc"
      item("box:b", "old arcade"), // a later word starts with it
      item("box:a", "Arcade"), // starts with it
      item("box:e", "Élan arc"),
      item("box:d", "elan arc"),
      item("box:f", "Arc"),
    ];
    expect(rankResults(items, "arc").map((i) => i.id)).toEqual(["box:f", "box:a", "box:d", "box:e", "box:b", "box:c"]);
  });

  it("sorts the equal-ranked list by English collation: cafe and Café side by side before Cake", () => {
    const items = [item("box:3", "Cake"), item("box:2", "Café"), item("box:1", "cafe")];
    expect(rankResults(items, "").map((i) => i.label)).toEqual(["cafe", "Café", "Cake"]);
  });

  it("keeps twelve results, eleven after an address entry", () => {
    const many = Array.from({ length: 20 }, (_, n) => item(`box:${String(n).padStart(2, "0")}`, `example.org ${n}`));
    expect(searchResults(many, "example", say)).toHaveLength(12);
    const withAddress = searchResults(many, "example.org", say);
    expect(withAddress).toHaveLength(12);
    expect(withAddress[0]!.action).toEqual({ type: "internet_world", address: "https://example.org/index.vantarel" });
    expect(withAddress[0]!.label).toBe("Open example.org");
    expect(withAddress[0]!.detail).toBe("https://example.org/index.vantarel · public read-only");
  });
});

describe("public address recognition", () => {
  it.each([
    ["example.org", "https://example.org/index.vantarel"],
    ["  Example.ORG/ ", "https://example.org/index.vantarel"],
    ["http://example.org/site/index.html", "https://example.org/site/index.vantarel"],
    ["https://example.org/site/INDEX.HTML", "https://example.org/site/index.vantarel"],
    ["https://example.org/a/b///", "https://example.org/a/b/index.vantarel"],
    ["https://example.org/worlds/world.json", "https://example.org/worlds/world.json"],
    ["http://example.org/worlds/World.JSON", "https://example.org/worlds/World.JSON"],
    ["example.org/gallery.vantarel", "https://example.org/gallery.vantarel"],
    ["https://example.org/page?id=3", "https://example.org/page?id=3"],
    ["example.org:8443", "https://example.org:8443/index.vantarel"],
    ["example.org.", "https://example.org./index.vantarel"],
  ])("%j → %j", (typed, address) => {
    expect(publicAddress(typed)).toBe(address);
  });

  it.each([
    [""],
    ["   "],
    ["example .org"],
    ["archive"],
    ["localhost"],
    ["localhost:8080"],
    ["http://localhost/"],
    ["app.localhost"],
    ["127.0.0.1"],
    ["10.1.2.3:80"],
    ["[::1]"],
    ["https://[2001:db8::1]/"],
    ["user@example.org"],
    ["https://user:secret@example.org/"],
    ["https://@example.org/"],
    ["example.org/#top"],
    ["example.org/#"],
    ["ftp://example.org/"],
    ["file:///etc/passwd"],
    ["javascript://example.org/%0Aalert(1)"],
    ["https://exa mple.org"],
  ])("%j is no address", (typed) => {
    expect(publicAddress(typed)).toBeNull();
  });
});

describe("the items of the shown world", () => {
  it("marks the boxes whose item was last found missing or out of reach", () => {
    const box = (id: string, status: string) => ({ id, name: id, sourceKind: "file", managed: true, status });
    const items = searchItems(
      {
        worldId: "w1",
        worldName: "Home",
        boxes: [box("here", "available"), box("gone", "missing"), box("locked", "permission_denied")],
        posters: [],
        worlds: [],
        openedPage: null,
      },
      say,
    );
    expect(items.map((item) => [item.label, item.detail, item.unavailable])).toEqual([
      ["here", "Home · available", undefined],
      ["gone", "Home · missing", "missing"],
      ["locked", "Home · permission denied", "permission denied"],
    ]);
  });

  it("says what tells another world of the shown world's name apart, and nothing for a name of its own", () => {
    const created = Date.UTC(2026, 2, 4, 10, 0);
    const items = searchItems(
      {
        worldId: "w1",
        worldName: "My room",
        boxes: [],
        posters: [],
        worlds: [
          { id: "w1", name: "My room", passwordProtected: false, gridWidth: 200, gridDepth: 200 },
          { id: "w2", name: "my room", passwordProtected: true, gridWidth: 30, gridDepth: 20, createdAt: created },
          { id: "w3", name: "Vault", passwordProtected: true, gridWidth: 30, gridDepth: 20, createdAt: created },
        ],
        openedPage: null,
      },
      say,
    );
    const date = new Intl.DateTimeFormat("en-US", { dateStyle: "medium", timeStyle: "short" }).format(created);
    expect(items.map((item) => [item.label, item.detail])).toEqual([
      ["my room", `Protected local world · 30 × 20 m · created ${date}`],
      ["Vault", "Protected local world"],
    ]);
  });

  it("lists boxes, posters, other worlds and the opened page in that order", () => {
    const items = searchItems(
      {
        worldId: "w1",
        worldName: "Home",
        boxes: [{ id: "b1", name: "Archive", sourceKind: "directory", managed: true, status: "available" }],
        posters: [
          { id: "p1", kind: "website", title: "", badge: "Web", body: " ", altText: null, sourceBox: { name: "Site" } },
        ],
        worlds: [
          { id: "w1", name: "Home", passwordProtected: false },
          { id: "w2", name: "Vault", passwordProtected: true },
        ],
        openedPage: {
          boxName: "Archive",
          folderName: "2024",
          entries: [
            { id: "d1", name: "Letters", kind: "directory" },
            { id: "f1", name: "notes.txt", kind: "file" },
          ],
        },
      },
      say,
    );
    expect(items).toEqual([
      {
        id: "box:b1",
        kind: "Folder",
        label: "Archive",
        detail: "Home · available",
        keywords: "managed Vantarel",
      },
      { id: "poster:p1", kind: "Poster", label: "Untitled poster", detail: "Home · website", keywords: "Web Site" },
      { id: "room:w2", kind: "World", label: "Vault", detail: "Protected local world", keywords: "switch enter" },
      { id: "folder-entry:d1", kind: "Folder", label: "Letters", detail: "Inside 2024", keywords: "open folder entry" },
      { id: "file-entry:f1", kind: "File", label: "notes.txt", detail: "Inside 2024", keywords: "open file entry" },
    ]);
  });
});
