// @vitest-environment jsdom
import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { HexColorInput } from "./HexColorInput";
import { normaliseHexColor } from "./hexColor";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

describe("normalising a colour", () => {
  it.each([
    ["c2410c", "#C2410C"],
    ["  #98a497 ", "#98A497"],
    ["#ABCDEF", "#ABCDEF"],
    ["#12", null],
    ["red", null],
    ["#1234567", null],
    ["##123456", null],
    ["#GG0000", null],
    ["", null],
  ])("%j gives %j", (text, expected) => {
    expect(normaliseHexColor(text)).toBe(expected);
  });
});

describe("the colour input", () => {
  let container: HTMLDivElement;
  let root: Root;
  let emitted: string[];

  beforeEach(() => {
    container = document.createElement("div");
    document.body.append(container);
    root = createRoot(container);
    emitted = [];
  });
  afterEach(() => {
    act(() => root.unmount());
    container.remove();
  });

  const render = (value: string) =>
    act(() => root.render(<HexColorInput label="Wall" value={value} onChange={(c) => emitted.push(c)} />));
  const field = () => container.querySelector<HTMLInputElement>('input[type="text"]')!;
  const swatch = () => container.querySelector<HTMLInputElement>('input[type="color"]')!;
  const setValue = (input: HTMLInputElement, value: string) => {
    const setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!.set!;
    act(() => {
      setter.call(input, value);
      input.dispatchEvent(new Event("input", { bubbles: true }));
    });
  };

  it("emits as soon as six digits are typed, in upper case", () => {
    render("#000000");
    setValue(field(), "c2410");
    expect(emitted).toEqual([]);
    setValue(field(), "c2410c");
    expect(emitted).toEqual(["#C2410C"]);
    expect(field().value).toBe("#C2410C");
  });

  it("marks a partial value invalid and emits nothing", () => {
    render("#000000");
    setValue(field(), "#12");
    expect(emitted).toEqual([]);
    expect(field().getAttribute("aria-invalid")).toBe("true");
    expect(field().value).toBe("#12");
  });

  it("shows black for an invalid value from outside and emits nothing until a colour is chosen", () => {
    render("red");
    expect(field().value).toBe("#000000");
    expect(swatch().value).toBe("#000000");
    expect(emitted).toEqual([]);
    setValue(swatch(), "#98a497");
    expect(emitted).toEqual(["#98A497"]);
  });

  it("accepts a value set with spaces around it (a real paste: e2e colour-paste)", () => {
    render("#000000");
    setValue(field(), " #98a497 ");
    expect(emitted).toEqual(["#98A497"]);
  });

  it("follows a new value from outside", () => {
    render("#000000");
    render("#00ff00");
    expect(field().value).toBe("#00FF00");
  });
});
