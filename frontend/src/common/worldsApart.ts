// Worlds may share a name. Wherever the user chooses one from a list, a world whose name another in that
// list shares shows what tells them apart: its size and when it was created and last changed.

import { formatDateTime } from "../client/localeFormat";
import type { Translate } from "./texts";

/** Names are compared as the user reads them: trimmed and without regard to case. */
export function sameWorldName(a: string, b: string): boolean {
  return a.trim().toLocaleLowerCase() === b.trim().toLocaleLowerCase();
}

/** The keys of the entries whose name another entry with a different key shares. */
export function sharedNameKeys<T>(entries: readonly T[], name: (entry: T) => string, key: (entry: T) => string) {
  const shared = new Set<string>();
  entries.forEach((entry, index) => {
    for (const other of entries.slice(index + 1)) {
      if (key(other) !== key(entry) && sameWorldName(name(other), name(entry))) {
        shared.add(key(entry));
        shared.add(key(other));
      }
    }
  });
  return shared;
}

/** The ids of the worlds whose name another world of the list shares. */
export function worldsSharingNames(worlds: readonly { id: string; name: string }[]): Set<string> {
  return sharedNameKeys(
    worlds,
    (world) => world.name,
    (world) => world.id,
  );
}

/** What a world's entry can say about it; each part is left out when it is not known. */
export interface WorldApartFacts {
  gridWidth?: number;
  gridDepth?: number;
  /** Milliseconds since the epoch. */
  createdAt?: number;
  updatedAt?: number;
}

/** The world's size in metres ("30 × 20 m"), or null when it is not known. */
export function worldSizeText(t: Translate, world: WorldApartFacts): string | null {
  return world.gridWidth && world.gridDepth
    ? t("worldApart.size", { width: world.gridWidth, depth: world.gridDepth })
    : null;
}

/**
 * Size, creation and last change, joined by middle dots: "30 × 20 m · created … · last changed …"; the
 * size is left out where the list shows it anyway, and the times are written as the list writes its others.
 */
export function worldApartText(
  t: Translate,
  world: WorldApartFacts,
  { size = true, date = formatDateTime }: { size?: boolean; date?: (ms: number) => string } = {},
): string {
  const parts = [
    size ? worldSizeText(t, world) : null,
    world.createdAt ? t("worldApart.created", { date: date(world.createdAt) }) : null,
    world.updatedAt ? t("worldApart.changed", { date: date(world.updatedAt) }) : null,
  ];
  return parts.filter((part): part is string => part !== null).join(" · ");
}

/**
 * Each world's label in a chooser: its name, and where another world shares it, what tells them apart. The
 * names are compared within the chooser, or among `shared`'s worlds where a chooser leaves some out.
 */
export function worldChoiceLabels(
  t: Translate,
  worlds: readonly ({ id: string; name: string } & WorldApartFacts)[],
  shared: ReadonlySet<string> = worldsSharingNames(worlds),
): Map<string, string> {
  return new Map(
    worlds.map((world) => [
      world.id,
      shared.has(world.id) ? `${world.name} (${worldApartText(t, world)})` : world.name,
    ]),
  );
}
