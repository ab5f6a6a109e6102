// The interface's folders are layers: a folder's code imports only the folders before it here, so that
// no import runs back up and no circle forms. Tests may import anything.
import { describe, expect, it } from "vitest";

const LAYERS = [
  "client",
  "common",
  "pdf",
  "room",
  "store",
  "presence",
  "dialogs",
  "readers",
  "terminal",
  "workspace",
  "search",
  "help",
  "plan",
  "settings",
  "worlds",
  "internet",
  "app",
  "(root)",
];

// Every source file of the interface by its path from here ("./room/arrival.ts"), with its text.
const sources = import.meta.glob<string>("./**/*.{ts,tsx}", { query: "?raw", import: "default", eager: true });
const paths = Object.keys(sources);

function layerOf(path: string): string {
  const parts = path.replace(/^\.\//, "").split("/");
  return parts.length > 1 ? parts[0]! : "(root)";
}

// The path an import specifier of `file` names, with its folders' "." and ".." resolved.
function joined(file: string, specifier: string): string {
  const parts = file.split("/").slice(0, -1);
  for (const part of specifier.split("/")) {
    if (part === "..") parts.pop();
    else if (part !== ".") parts.push(part);
  }
  return parts.join("/");
}

// The layer an import lands in: a module file, or a folder (its index).
function importedLayer(file: string, specifier: string): string {
  const target = joined(file, specifier);
  const isFolder = paths.some((path) => path.startsWith(`${target}/index.`));
  return layerOf(isFolder ? `${target}/index.ts` : target);
}

describe("the interface's layers", () => {
  it("names every folder of the interface", () => {
    const folders = new Set(paths.map(layerOf));
    expect([...folders].filter((folder) => !LAYERS.includes(folder))).toEqual([]);
  });

  it("has no import that runs back up", () => {
    const upward: string[] = [];
    for (const file of paths.filter((path) => !/\.test\.tsx?$/.test(path))) {
      const from = LAYERS.indexOf(layerOf(file));
      for (const match of sources[file]!.matchAll(/(?:from|import)\s*\(?\s*["'](\.{1,2}\/[^"']+)["']/g)) {
        const to = importedLayer(file, match[1]!);
        if (LAYERS.indexOf(to) > from) upward.push(`${file} imports ${match[1]} (${to})`);
      }
    }
    expect(upward).toEqual([]);
  });
});
