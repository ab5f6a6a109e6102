// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { setBridge } from "./bridge";
import { confirmAction } from "./confirm";
import { diagnosticsOf, fakeBridge, type FakeBridge } from "./testBridge";

let fake: FakeBridge;
beforeEach(() => {
  fake = fakeBridge();
  setBridge(fake);
});
afterEach(() => {
  setBridge(undefined);
  vi.restoreAllMocks();
});

describe("confirmation prompt", () => {
  it.each([
    ["Ok", true],
    ["Yes", true],
    ["Cancel", false],
    ["No", false],
  ])("answers %s as %s", async (button, expected) => {
    const asked: string[] = [];
    fake.messageAnswer = async (text, options) => {
      asked.push(`${options?.buttons}:${text}`);
      return button;
    };
    await expect(confirmAction("confirm.permanentlyUnpackOneLayer", { boxName: "Photos" })).resolves.toBe(expected);
    expect(asked).toEqual(["OkCancel:Permanently unpack one layer of “Photos”?"]);
  });

  it("answers false and reports when the dialog cannot be shown", async () => {
    fake.messageAnswer = async () => {
      throw new Error("no display");
    };
    await expect(confirmAction("confirm.clearFloorPlan")).resolves.toBe(false);
    expect(diagnosticsOf(fake)[0]).toMatchObject({ origin: "frontend.dialog", context: "confirm_action" });
  });

  it("uses the browser's confirm box outside the desktop window", async () => {
    setBridge(null);
    const confirm = vi.spyOn(window, "confirm").mockReturnValue(true);
    await expect(confirmAction("confirm.clearFloorPlan")).resolves.toBe(true);
    expect(confirm).toHaveBeenCalledOnce();
  });
});
