import { describe, expect, it } from "vitest";
import { isMovementKey, movementInput, nextSelection, turnDirection } from "./keys";

describe("room keys", () => {
  it("knows the movement keys and the turn keys", () => {
    for (const code of ["KeyW", "KeyA", "KeyS", "KeyD", "ArrowUp", "ArrowLeft", "ArrowDown", "ArrowRight"])
      expect(isMovementKey(code)).toBe(true);
    expect(isMovementKey("Space")).toBe(false);
    expect([turnDirection("PageUp"), turnDirection("PageDown"), turnDirection("KeyQ")]).toEqual([1, -1, 0]);
  });

  it("cancels opposite keys", () => {
    expect(movementInput(new Set(["KeyW", "ArrowDown", "KeyD"]))).toEqual({ forward: 0, right: 1 });
  });

  it.each([
    [null, false, "a"],
    [null, true, "c"],
    ["a", false, "b"],
    ["c", false, "a"],
    ["a", true, "c"],
    ["gone", false, "a"],
  ])("from %s (backwards %s) selects %s", (selected, backwards, expected) => {
    expect(nextSelection(["a", "b", "c"], selected, backwards)).toBe(expected);
  });
});
