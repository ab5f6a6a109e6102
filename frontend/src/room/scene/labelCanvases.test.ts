// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import {
  acquireDoorLabelTexture,
  acquireSurfaceLabelTexture,
  acquireWorldLabel,
  releaseDoorLabelTexture,
  releaseSurfaceLabelTexture,
  releaseWorldLabel,
} from "./labelTextures";

// The document has no 2D canvas: a context that paints nothing and measures 10 px a character.
function paintingNothing(): CanvasRenderingContext2D {
  const ignore = () => undefined;
  return new Proxy({} as Record<string | symbol, unknown>, {
    get: (target, name) =>
      name in target ? target[name] : name === "measureText" ? (text: string) => ({ width: text.length * 10 }) : ignore,
    set: (target, name, value) => {
      target[name] = value;
      return true;
    },
  }) as unknown as CanvasRenderingContext2D;
}

let made: HTMLCanvasElement[] = [];

beforeEach(() => {
  made = [];
  vi.spyOn(HTMLCanvasElement.prototype, "getContext").mockImplementation(function (this: HTMLCanvasElement) {
    made.push(this);
    return paintingNothing();
  } as never);
});

afterEach(() => vi.restoreAllMocks());

const pixels = (canvas: HTMLCanvasElement) => canvas.width * canvas.height;

describe("label canvases", () => {
  // A label is drawn anew each time the walker comes near it and dropped when it leaves; the dropped
  // canvas must give its pixels back then, not whenever the page's collector gets to it.
  // Each kind: acquiring answers the canvas and the key its release takes.
  it.each<[string, () => [HTMLCanvasElement, string], (key: string) => void]>([
    ["door label", () => [acquireDoorLabelTexture("Library").image, "Library"], releaseDoorLabelTexture],
    [
      "surface label",
      () => {
        const { key, texture } = acquireSurfaceLabelTexture("Shelf", "#ffffff");
        return [texture.image, key];
      },
      releaseSurfaceLabelTexture,
    ],
    [
      "world label",
      () => {
        const { key, image } = acquireWorldLabel({ title: "Notes", eyebrow: "Folder" });
        return [image.texture.image, key];
      },
      releaseWorldLabel,
    ],
  ])(
    "a %s's canvas is emptied once its last user lets it go, and drawn anew when wanted again",
    (_, acquire, release) => {
      const [canvas, key] = acquire();
      expect(pixels(canvas)).toBeGreaterThan(0);
      expect(acquire()[0]).toBe(canvas);
      release(key);
      expect(pixels(canvas)).toBeGreaterThan(0);
      release(key);
      expect(pixels(canvas)).toBe(0);
      // Coming back draws it anew.
      const [again, keyAgain] = acquire();
      expect(again).not.toBe(canvas);
      expect(pixels(again)).toBeGreaterThan(0);
      release(keyAgain);
    },
  );

  it("measures every world label on one canvas instead of a new one each", () => {
    for (let round = 0; round < 5; round += 1) {
      const { key } = acquireWorldLabel({ title: `Label ${round}` });
      releaseWorldLabel(key);
    }
    const measuring = made.filter((canvas) => canvas.width === 1 && canvas.height === 1);
    expect(new Set(measuring).size).toBeLessThanOrEqual(1);
  });
});
