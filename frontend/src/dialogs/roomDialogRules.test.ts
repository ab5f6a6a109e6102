import { describe, expect, it } from "vitest";

import type { DoorLockDto, PlanSegmentDto, WallPosterDto } from "../store/records";
import {
  POSTER_PRESETS,
  applyPreset,
  artworkAddressAllowed,
  centreRange,
  clampCentre,
  doorPortalTarget,
  doorProblem,
  faceLimit,
  freeWallFaces,
  initialDoorValues,
  initialPosterValues,
  posterOnFace,
  posterProblem,
  posterSaveInput,
  presetAllowed,
  saveDoorSettings,
  sideLabelKey,
  sourceAppearanceInput,
  withHeight,
  type DoorValues,
  type StudioPoster,
} from "./roomDialogRules";
import { nameTooLong } from "./nameRules";

const segment = (id: string, overrides: Partial<PlanSegmentDto> = {}): PlanSegmentDto => ({
  id,
  gridX: 0,
  gridZ: 5,
  orientation: "horizontal",
  kind: "wall",
  span: 1,
  color: "#FFFFFF",
  negativeColor: "#111111",
  positiveColor: "#222222",
  revision: 1,
  ...overrides,
});
const poster = (id: string, faces: string[], side: string, overrides: Partial<StudioPoster> = {}) =>
  ({ id, segmentId: faces[0]!, coveredSegmentIds: faces, side, title: id, revision: 4, ...overrides }) as StudioPoster;

// One horizontal run of single wall cells at z = 5 from x = 2 to x = 10, a window at 11 and a wide wall at 12.
const run = [
  ...Array.from({ length: 9 }, (_, i) => segment(`w${i + 2}`, { gridX: i + 2 })),
  segment("window", { gridX: 11, kind: "window" }),
  segment("wide", { gridX: 12, span: 2 }),
  segment("door", { gridX: 20, kind: "door", span: 2 }),
  segment("v", { gridX: 3, gridZ: 5, orientation: "vertical" }),
  segment("north:0", { gridX: 0, gridZ: 0, boundarySide: "north" }),
  segment("north:1", { gridX: 1, gridZ: 0, boundarySide: "north" }),
];
const held = [poster("held", ["w6"], "positive")];

describe("free wall faces", () => {
  it.each([
    ["up to the next poster on that side", "w3", "positive", null, 3],
    ["the other side is free up to the window, at most 8", "w3", "negative", null, 8],
    ["the poster itself does not count", "w6", "positive", "held", 5],
    ["from a face another poster holds", "w6", "positive", null, 0],
    ["a window stops the run", "w9", "negative", null, 2],
    ["a window carries none", "window", "negative", null, 0],
    ["a door carries none", "door", "positive", null, 0],
    ["a wall cell wider than one carries none", "wide", "positive", null, 0],
    ["the inside of the north wall", "north:0", "positive", null, 2],
    ["the outside of the north wall", "north:0", "negative", null, 0],
    ["an unknown anchor", "gone", "positive", null, 0],
  ] as const)("%s", (_, anchor, side, ignore, expected) => {
    expect(freeWallFaces(run, held, anchor, side, ignore)).toBe(expected);
  });

  it("finds the poster on a face by its anchor or its covered cells, on that side only", () => {
    const wide = poster("wide", ["w3", "w4", "w5"], "negative");
    expect(posterOnFace([wide, ...held], "w4", "negative")?.id).toBe("wide");
    expect(posterOnFace([wide, ...held], "w4", "positive")).toBeNull();
    expect(posterOnFace([wide, ...held], "w6", "positive")?.id).toBe("held");
  });
});

describe("poster sizes", () => {
  it("a face with three free faces allows Card and Hero only", () => {
    const limit = faceLimit(3, 1);
    expect(POSTER_PRESETS.filter((p) => presetAllowed(p, limit)).map((p) => p.id)).toEqual(["card", "hero"]);
  });

  it.each([
    [3, 1, 3],
    [0, 2, 2],
    [0, 0, 1],
    [12, 1, 8],
  ])("free %d with %d faces chosen limits the choice to %d", (free, current, limit) => {
    expect(faceLimit(free, current)).toBe(limit);
  });

  it.each([
    [5, 4.0, 2.7, { min: 2.7, max: 2.7 }],
    // 0.6 − 0.4 is 0.19999999999999996 in binary floating point, which the core refuses: a micrometre up.
    [0.8, 0.1, 0.600001, { min: 0.600001, max: 4.8 }],
    [0.8, 5, 4.8, { min: 0.600001, max: 4.8 }],
    [3.2, 2.7, 2.7, { min: 1.800001, max: 3.6 }],
    [3.2, Number.NaN, 1.800001, { min: 1.800001, max: 3.6 }],
  ])("height %d: centre %d becomes %d", (height, centre, clamped, range) => {
    expect(centreRange(height)).toEqual(range);
    expect(clampCentre(centre, height)).toBe(clamped);
  });

  it("a new height moves the centre into its range at once; a preset sets faces, height and centre", () => {
    const values = { ...initialPosterValues(null, "New"), verticalCenterMeters: 4.0 };
    expect(withHeight(values, 5).verticalCenterMeters).toBe(2.7);
    const mural = applyPreset(values, POSTER_PRESETS[3]);
    expect([mural.faces, mural.heightMeters, mural.verticalCenterMeters]).toEqual([8, 5, 2.7]);
  });
});

describe("the poster the studio saves", () => {
  const place = { anchorSegmentId: "w3", side: "positive" as const };

  it("starts a new poster from the defaults", () => {
    const values = initialPosterValues(null, "A new corner of the internet");
    expect(values).toMatchObject({
      kind: "display",
      title: "A new corner of the internet",
      style: "cinematic",
      frame: "lightbox",
      imageFit: "cover",
      textAlign: "left",
      heightMeters: 3.2,
      verticalCenterMeters: 2.7,
      faces: 1,
      backgroundColor: "#0F172A",
      textColor: "#F8FAFC",
      accentColor: "#38BDF8",
      websiteUrl: "https://",
    });
  });

  it.each([
    ["terminal", "https://example.org", "vantarel.example", null, null],
    ["website", " https://example.org/x ", "vantarel.example", "https://example.org/x", null],
    ["internet_world", "https://example.org", " vantarel.example ", null, "vantarel.example"],
    ["display", "https://example.org", "vantarel.example", null, null],
  ])("a %s poster sends the addresses %s, %s as %s, %s", (kind, website, world, sentWebsite, sentWorld) => {
    const values = { ...initialPosterValues(null, "T"), kind, websiteUrl: website, internetTargetUrl: world };
    const input = posterSaveInput(values, null, place);
    expect([input.websiteUrl, input.internetTargetUrl]).toEqual([sentWebsite, sentWorld]);
  });

  it("trims the optional texts to null, clamps the centre and names an existing poster's revision", () => {
    const existing = poster("p1", ["w3", "w4"], "positive");
    const values = {
      ...initialPosterValues(existing, "T"),
      title: " Hero ",
      badge: "  ",
      body: " Body ",
      altText: "",
      heightMeters: 5,
      verticalCenterMeters: 4,
    };
    const input = posterSaveInput(values, existing, place);
    expect(input).toMatchObject({
      posterId: "p1",
      expectedRevision: 4,
      title: " Hero ",
      badge: null,
      body: "Body",
      altText: null,
      verticalCenterMeters: 2.7,
      spanCells: 2,
      anchorSegmentId: "w3",
      side: "positive",
    });
    expect(posterSaveInput(values, null, place)).not.toHaveProperty("posterId");
  });

  it.each([
    ["an empty title", { title: "  " }, null, "roomDialogs.posterTitle"],
    [
      "a website with only https://",
      { kind: "website", websiteUrl: "https://" },
      null,
      "roomDialogs.websiteOrYouTubeURL",
    ],
    [
      "a website that is no address",
      { kind: "website", websiteUrl: "example" },
      null,
      "roomDialogs.websiteOrYouTubeURL",
    ],
    ["a public world without address", { kind: "internet_world" }, null, "roomDialogs.publicWorldAddress"],
    ["artwork without a description", {}, { assetId: "a1" }, "roomDialogs.artworkDescription"],
    ["a complete website poster", { kind: "website", websiteUrl: "https://example.org" }, null, null],
  ] as const)("refuses %s", (_, patch, stored, problem) => {
    const existing = stored ? poster("p", ["w3"], "positive", stored) : null;
    const values = { ...initialPosterValues(existing, "T"), ...patch };
    expect(posterProblem(values, existing)).toBe(problem);
  });

  it("keeps a direct source surface frameless and contained, and adds video settings for a video", () => {
    const video = poster("s1", ["w3"], "positive", { kind: "source", sourceMediaKind: "video", frame: "gallery" });
    const values = { ...initialPosterValues(video, "T"), frame: "slim", videoVolume: 0.35, videoRepeat: true };
    const input = sourceAppearanceInput(values, video, place);
    expect(input).toMatchObject({ frame: "none", imageFit: "contain", posterId: "s1", expectedRevision: 4 });
    expect(input.videoSettings).toEqual({ aspectRatio: "source", autoplay: false, repeat: true, volume: 0.35 });
    const folder = poster("s2", ["w3"], "positive", { kind: "source", sourceMediaKind: "none" });
    expect(sourceAppearanceInput(initialPosterValues(folder, "T"), folder, place)).not.toHaveProperty("videoSettings");
  });
});

describe("wall sides", () => {
  it.each([
    ["horizontal", "negative", "roomDialogs.northSide"],
    ["horizontal", "positive", "roomDialogs.southSide"],
    ["vertical", "negative", "roomDialogs.westSide"],
    ["vertical", "positive", "roomDialogs.eastSide"],
  ] as const)("%s %s is %s", (orientation, side, key) => {
    expect(sideLabelKey(orientation, side)).toBe(key);
  });
});

describe("the door dialog", () => {
  const door = segment("d1", { kind: "door", label: "Archive", revision: 7 });
  const lock: DoorLockDto = {
    segmentId: "d1",
    lockedSide: "negative",
    question: "Colour?",
    timeoutSeconds: 600,
    revision: 1,
  };

  it("starts from the door and its lock", () => {
    expect(initialDoorValues(door, lock)).toMatchObject({
      label: "Archive",
      destination: "none",
      lockOn: true,
      lockedSide: "negative",
      question: "Colour?",
      code: "",
      minutes: 10,
    });
    expect(initialDoorValues({ ...door, internetTargetUrl: "https://x.example" }, null)).toMatchObject({
      destination: "internet",
      lockOn: false,
      lockedSide: "positive",
      minutes: 5,
    });
    expect(initialDoorValues({ ...door, portalTargetRoomId: "w2" }, { ...lock, timeoutSeconds: 20 })).toMatchObject({
      destination: "local",
      minutes: 1,
    });
  });

  it.each([
    [
      "local with a world",
      { destination: "local", targetRoomId: "w2" },
      { targetRoomId: "w2", internetTargetUrl: null },
    ],
    [
      "local without a world",
      { destination: "local", targetRoomId: "" },
      { targetRoomId: null, internetTargetUrl: null },
    ],
    [
      "internet",
      { destination: "internet", internetTargetUrl: " a.example " },
      { targetRoomId: null, internetTargetUrl: "a.example" },
    ],
    ["a regular door", { destination: "none", targetRoomId: "w2" }, { targetRoomId: null, internetTargetUrl: null }],
  ] as const)("the portal of %s", (_, patch, expected) => {
    expect(doorPortalTarget({ ...initialDoorValues(door, null), ...patch })).toEqual(expected);
  });

  const base = (patch: Partial<DoorValues>, withLock: DoorLockDto | null) => ({
    ...initialDoorValues(door, withLock),
    ...patch,
  });
  it.each([
    [
      "a new lock without question",
      { lockOn: true, code: "x", masterPassword: "m" },
      null,
      true,
      "roomDialogs.questionAtTheDoor",
    ],
    [
      "a new lock without code",
      { lockOn: true, question: "Q", masterPassword: "m" },
      null,
      true,
      "roomDialogs.doorCode",
    ],
    [
      "a new lock without master password",
      { lockOn: true, question: "Q", code: "c" },
      null,
      true,
      "roomDialogs.masterPasswordForConfirmation",
    ],
    [
      "a new lock without a configured master password",
      { lockOn: true, question: "Q", code: "c", masterPassword: "m" },
      null,
      false,
      "roomDialogs.configureAMasterPasswordFirst",
    ],
    ["a complete new lock", { lockOn: true, question: "Q", code: "c", masterPassword: "m" }, null, true, null],
    [
      "0 minutes",
      { lockOn: true, question: "Q", code: "c", masterPassword: "m", minutes: 0 },
      null,
      true,
      "roomDialogs.unlockDurationInMinutes",
    ],
    [
      "1441 minutes",
      { lockOn: true, question: "Q", code: "c", masterPassword: "m", minutes: 1441 },
      null,
      true,
      "roomDialogs.unlockDurationInMinutes",
    ],
    [
      "2.5 minutes",
      { lockOn: true, question: "Q", code: "c", masterPassword: "m", minutes: 2.5 },
      null,
      true,
      "roomDialogs.unlockDurationInMinutes",
    ],
    [
      "removing a lock without master password",
      { lockOn: false },
      lock,
      true,
      "roomDialogs.masterPasswordToRemoveTheLock",
    ],
    ["removing a lock", { lockOn: false, masterPassword: "m" }, lock, true, null],
    ["a kept lock, nothing changed", {}, lock, true, null],
    [
      "a kept lock, question changed, no code",
      { question: "Other?" },
      lock,
      true,
      "roomDialogs.enterANewDoorCodeIfYouAlso",
    ],
    [
      "a kept lock, side changed, no code",
      { lockedSide: "positive" },
      lock,
      true,
      "roomDialogs.enterANewDoorCodeIfYouAlso",
    ],
    ["a kept lock, duration changed, no code", { minutes: 3 }, lock, true, "roomDialogs.enterANewDoorCodeIfYouAlso"],
    [
      "a kept lock, new code without master password",
      { code: "new" },
      lock,
      true,
      "roomDialogs.masterPasswordForConfirmation",
    ],
    ["a kept lock, new code and changes", { code: "new", question: "Other?", masterPassword: "m" }, lock, true, null],
    ["no lock at all", {}, null, false, null],
    ["a 61-character label", { label: "x".repeat(61) }, null, false, "roomDialogs.textAboveTheDoor"],
  ] as const)("%s", (_, patch, withLock, master, problem) => {
    expect(doorProblem(base(patch as Partial<DoorValues>, withLock), withLock, master)).toBe(problem);
  });

  function recorder(failing: string | null = null) {
    const calls: unknown[][] = [];
    const step =
      (name: string) =>
      (...args: unknown[]) => {
        calls.push([name, ...args]);
        return Promise.resolve(name !== failing);
      };
    return {
      calls,
      actions: {
        updateDoorLabel: step("label"),
        removeDoorLock: step("remove"),
        configureDoorLock: step("configure"),
      },
    };
  }

  it.each([
    [
      "saves the label first, then removes the lock",
      { lockOn: false, masterPassword: "m" },
      lock,
      null,
      true,
      [
        ["label", "d1", "Archive", 7],
        ["remove", "d1", "m"],
      ],
    ],
    [
      "stops when the label fails, leaving the lock untouched",
      { lockOn: false, masterPassword: "m" },
      lock,
      "label",
      false,
      [["label", "d1", "Archive", 7]],
    ],
    ["saves only the label when a kept lock gets no new code", {}, lock, null, true, [["label", "d1", "Archive", 7]]],
    [
      "sends an empty label as null and configures a new lock in minutes × 60",
      { label: "  ", lockOn: true, question: "Q", code: "c", minutes: 2, masterPassword: "m" },
      null,
      null,
      true,
      [
        ["label", "d1", null, 7],
        ["configure", "d1", "positive", "Q", "c", 120, "m"],
      ],
    ],
    [
      "reports a failing lock",
      { lockOn: true, question: "Q", code: "c", masterPassword: "m" },
      null,
      "configure",
      false,
      [
        ["label", "d1", "Archive", 7],
        ["configure", "d1", "positive", "Q", "c", 300, "m"],
      ],
    ],
  ] as const)("%s", async (_, patch, withLock, failing, closes, expected) => {
    const { calls, actions } = recorder(failing);
    const values = base(patch as Partial<DoorValues>, withLock);
    expect(await saveDoorSettings(door, withLock, values, actions)).toBe(closes);
    expect(calls).toEqual(expected);
  });
});

// The store keeps the covered faces of a poster in `coveredSegmentIds`; a poster without them holds its anchor.
it("a poster without covered cells holds its anchor face", () => {
  const lone = {
    id: "p",
    segmentId: "w4",
    coveredSegmentIds: [],
    side: "negative",
    title: "",
    revision: 1,
  } as WallPosterDto;
  expect(freeWallFaces(run, [lone], "w2", "negative", null)).toBe(2);
});

describe("artwork addresses the preview may load", () => {
  it.each([
    ["data:image/png;base64,iVBORw0KGgo=", true],
    ["data:image/jpeg;base64,/9j/4AAQ", true],
    ["data:image/webp;base64,UklGRg==", true],
    ["data:image/gif;base64,R0lGOD==", false],
    ["data:image/svg+xml;base64,PHN2Zz4=", false],
    ["data:image/png,raw", false],
    ["vantarel-media://localhost/asset", true],
    ["http://vantarel-media.localhost/asset", true],
    ["http://vantarel-source.localhost:8123/3f1c", true],
    ["http://user@vantarel-media.localhost/asset", false],
    ["https://vantarel-media.localhost.example.org/asset", false],
    ["http://vantarel-media.localhost.evil/asset", false],
    ["https://example.org/picture.png", false],
    ["", false],
    [null, false],
  ])("%s → %s", (address, allowed) => {
    expect(artworkAddressAllowed(address)).toBe(allowed);
  });
});

describe("names over their limit", () => {
  it.each([
    ["x".repeat(240), true, false],
    ["x".repeat(241), true, true],
    [`  ${"x".repeat(240)}  `, true, false],
    ["é".repeat(121), true, true],
    ["x".repeat(80), false, false],
    ["😀".repeat(80), false, false],
    ["x".repeat(81), false, true],
  ])("%j (managed %s) is refused: %s", (name, managed, refused) => {
    expect(nameTooLong(name, managed) !== null).toBe(refused);
  });
});
