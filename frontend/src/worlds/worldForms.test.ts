import { describe, expect, it } from "vitest";

import {
  canCreateWorld,
  canDeleteWorld,
  canSetPassword,
  newWorldProblem,
  recoveryNameFor,
  worldSize,
} from "./worldForms";

describe("world selector forms", () => {
  it.each([
    ["10", 10],
    ["200", 200],
    [" 12 ", 12],
    ["9", null],
    ["201", null],
    ["200.5", null],
    ["12.0", null],
    ["1e2", null],
    ["-12", null],
    ["", null],
    ["twelve", null],
  ])("reads the size %j as %s", (text, size) => {
    expect(worldSize(text)).toBe(size);
  });

  it.each([
    ["Atelier", "12", "12", true],
    ["Atelier", "9", "12", false],
    ["Atelier", "12", "200.5", false],
    ["   ", "12", "12", false],
  ])("create %j %s × %s: %s", (name, w, d, allowed) => {
    expect(canCreateWorld(name, w, d)).toBe(allowed);
  });

  it.each([
    ["", "30", "20", "name"],
    ["x".repeat(81), "30", "20", "name"],
    [` ${"é".repeat(80)} `, "30", "20", null],
    ["😀".repeat(80), "30", "20", null],
    ["Atelier", "9", "20", "size"],
    ["Atelier", "30", "201", "size"],
  ])("the new-world form names what %j %s × %s breaks: %s", (name, w, d, problem) => {
    expect(newWorldProblem(name, w, d)).toBe(problem);
  });

  it.each([
    [2, "My room", false, "", true],
    [2, "my room", false, "", false],
    [2, "My room ", false, "", false],
    [1, "My room", false, "", false],
    [2, "My room", true, "", false],
    [2, "My room", true, "secret12", true],
  ])("delete with %s worlds, typed %j, protected %s: %s", (count, typed, protectedWorld, password, allowed) => {
    expect(canDeleteWorld(count, typed, { name: "My room", passwordProtected: protectedWorld }, password)).toBe(
      allowed,
    );
  });

  it.each([
    [false, "", "1234567", false],
    [false, "", "12345678", true],
    [false, "", "x".repeat(129), false],
    [true, "", "12345678", false],
    [true, "old", "12345678", true],
  ])("security: protected %s, current %j, new %j: %s", (protectedWorld, current, next, allowed) => {
    expect(canSetPassword(protectedWorld, current, next)).toBe(allowed);
  });

  it("proposes the backup's name and recovery", () => {
    expect(recoveryNameFor("N")).toBe("N recovery");
  });
});
