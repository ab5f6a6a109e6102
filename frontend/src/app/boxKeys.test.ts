import { describe, expect, it } from "vitest";
import { nextBoxSize, turnHue } from "./boxKeys";

describe("box appearance keys", () => {
  it.each([
    ["normal", "wide"],
    ["large", "normal"],
    ["giant", "wide"],
  ])("Z after %s gives %s", (size, next) => expect(nextBoxSize(size)).toBe(next));

  it.each([
    ["#ff0000", 30, "#FF8000"],
    ["#ff0000", -30, "#FF0080"],
    ["#808080", 30, "#808080"],
    ["#abcdef", 0, "#ABCDEF"],
    ["red", 30, "red"],
    ["#fff", 30, "#fff"],
  ])("%s turned by %i is %s", (color, degrees, expected) => expect(turnHue(color, degrees)).toBe(expected));
});
