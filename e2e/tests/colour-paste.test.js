// Pasting a colour into a HEX field as a user does (the system clipboard, Ctrl+V): a value with spaces
// around it, " #98a497 ", longer than the field's seven characters, is trimmed before that limit applies
// and reads "#98A497", a valid colour.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { writeFileSync } from "node:fs";
import { join } from "node:path";

import { STATE_WAIT_MS, artifacts, drawnFrame, enterRoom, leaveRoom } from "../support/room.js";

let room;

before(async () => {
  room = await enterRoom();
  await room.browser.context.grantPermissions(["clipboard-read", "clipboard-write"], { origin: room.program.origin });
});

after(() => leaveRoom(room));

describe("a HEX colour field", () => {
  it("takes a pasted colour with spaces around it as that colour", async () => {
    const { page } = room;
    await page.keyboard.press("KeyI");
    const settings = page.locator('.vt-settings[data-panel="settings"]');
    await settings.waitFor({ timeout: STATE_WAIT_MS });
    const field = settings.locator('input[type=text][aria-label="Ceiling color"]');
    await field.scrollIntoViewIfNeeded();
    await page.evaluate(() => navigator.clipboard.writeText(" #98a497 "));
    await field.click();
    await page.keyboard.press("Control+A");
    await page.keyboard.press("Control+V");
    assert.equal(await field.inputValue(), "#98A497");
    assert.equal(await field.getAttribute("aria-invalid"), "false");
    // The swatch beside it shows the colour.
    const swatch = settings.locator('input[type=color][aria-label="Ceiling color picker"]');
    assert.equal(await swatch.inputValue(), "#98a497");
    await drawnFrame(page);
    writeFileSync(join(artifacts, "colour-pasted.png"), await page.screenshot());
  });
});
