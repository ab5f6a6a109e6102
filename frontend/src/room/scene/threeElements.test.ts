import * as THREE from "three";
import { describe, expect, it } from "vitest";
import * as elements from "./threeElements";

// The room's components with their text (the bench pages register their own).
const sceneFiles = Object.entries(
  import.meta.glob<string>("../**/*.tsx", { query: "?raw", import: "default", eager: true }),
)
  .filter(([path]) => !/\.test\.tsx$/.test(path) && !path.startsWith("../bench/"))
  .map(([, text]) => text);

// `<boxGeometry …>` names THREE.BoxGeometry; `primitive` is the binding's own.
function namedElements(source: string): string[] {
  const names = [...source.matchAll(/<([a-z][A-Za-z0-9]*)[\s/>]/g)].map((match) => match[1]!);
  return names
    .filter((name) => name !== "primitive")
    .map((name) => name[0]!.toUpperCase() + name.slice(1))
    .filter((name) => typeof (THREE as Record<string, unknown>)[name] === "function");
}

describe("the room's three.js elements", () => {
  it("registers every element the room's files name", () => {
    const named = new Set(sceneFiles.flatMap(namedElements));
    expect(named.size).toBeGreaterThan(10);
    const missing = [...named].filter((name) => !(name in elements));
    expect(missing).toEqual([]);
  });

  it("registers the classes themselves", () => {
    for (const [name, value] of Object.entries(elements)) {
      expect(value).toBe((THREE as Record<string, unknown>)[name]);
    }
  });
});
