// Open items as screens in the room, tried as a user would: a document opened from its box stands on a
// screen before the player; its move handle takes the screen along with the pointer, shown by a
// green preview, and a click sets it down at the new place, which the core keeps.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { writeFileSync } from "node:fs";
import { join } from "node:path";

import {
  STATE_WAIT_MS,
  artifacts,
  enterRoom,
  leaveRoom,
  openTextItem,
  openWorldAt,
  inWindow,
  screenInView,
  waitFor,
  drawnFrame,
  pageCalls,
} from "../support/room.js";

let room;
let page;
let program;

const session = async () => {
  const { bootstrap } = await program.ipc("get_bootstrap");
  return program.ipc("load_workspace_session", { worldId: bootstrap.room.id });
};

before(async () => {
  room = await enterRoom();
  ({ page, program } = room);
});

after(() => leaveRoom(room));

describe("screens in the room", () => {
  it("an open document gets a screen square before the player, and its move handle sets it down elsewhere", async () => {
    const { bootstrap } = await program.ipc("get_bootstrap");
    const box = bootstrap.boxes.find((candidate) => candidate.name === "Import help");
    assert.ok(box, 'the default world holds "Import help"');
    // Five metres further into the room than the arrival point, with room to step back.
    const pose = { x: bootstrap.room.playerX, z: bootstrap.room.playerZ - 5, yaw: 0 };
    await openTextItem(program, bootstrap.room.id, box);
    await openWorldAt(page, program, pose);

    // Placed once: 4.9 × 3.55 m, standing on the floor, facing the player, as near as the view shows it
    // whole (4 to 5 m at the default view).
    const placed = await waitFor(
      async () => (await session()).items.find((item) => item.transform)?.transform,
      STATE_WAIT_MS,
      "the screen's place",
    );
    assert.equal(placed.width, 4.9);
    assert.equal(placed.height, 3.55);
    assert.equal(placed.y, 1.775);
    assert.equal(placed.rotationY, 0);
    assert.ok(pose.z - placed.z >= 4 && pose.z - placed.z <= 5.5, `4 to 5 m ahead: ${pose.z} → ${placed.z}`);
    assert.ok(Math.abs(placed.x - pose.x) <= 2.5, `before the player: ${pose.x} → ${placed.x}`);
    const screen = page.locator(".vt-surface-page");
    await screen.locator(".vt-reader-markdown h1").waitFor({ timeout: STATE_WAIT_MS });
    // The move handle starts a move in cursor mode; the screen's preview follows the pointer.
    const handle = screen.locator("button.vt-surface-move");
    await screenInView(page, screen);
    assert.ok(inWindow(await handle.boundingBox()), "the move handle is in view");
    writeFileSync(join(artifacts, "screen-document.png"), await page.screenshot());
    assert.equal(await handle.innerText(), "Move Import help");
    await handle.click();
    // Towards the side of the view away from where it stands.
    const toLeft = placed.x > pose.x;
    const target = { x: toLeft ? 280 : 1000, y: 700 };
    await page.mouse.move(target.x, target.y, { steps: 4 });
    await drawnFrame(page);
    writeFileSync(join(artifacts, "screen-move-preview.png"), await page.screenshot());
    await page.mouse.click(target.x, target.y);
    const moved = await waitFor(
      async () => {
        const now = (await session()).items[0]?.transform;
        return now && (now.x !== placed.x || now.z !== placed.z) ? now : null;
      },
      STATE_WAIT_MS,
      "the screen's new place",
    );
    assert.ok(toLeft ? moved.x < placed.x : moved.x > placed.x, `moved across the view: ${placed.x} → ${moved.x}`);
    assert.equal(moved.y, 1.775);
    await pageCalls(page).answered();
    writeFileSync(join(artifacts, "screen-moved.png"), await page.screenshot());

    // Close before the screen, its page fills the view: the heads-up elements stay above it, visible and
    // clickable.
    await openWorldAt(page, program, { x: moved.x, z: moved.z + 1.2, yaw: 0 });
    await screen.locator(".vt-reader-markdown h1").waitFor({ timeout: STATE_WAIT_MS });
    await drawnFrame(page);
    writeFileSync(join(artifacts, "screen-close-up.png"), await page.screenshot());
    const covered = await page.evaluate(() =>
      [".vt-language", ".vt-open-items-button"].flatMap((selector) => {
        const element = document.querySelector(selector);
        if (!element) return [`${selector} is missing`];
        const r = element.getBoundingClientRect();
        const top = document.elementFromPoint(r.x + r.width / 2, r.y + r.height / 2);
        return element.contains(top) ? [] : [`${selector} lies under ${top?.className ?? "nothing"}`];
      }),
    );
    assert.deepEqual(covered, []);
    const page2d = await screen.boundingBox();
    assert.ok(
      page2d && page2d.width > 1280 && page2d.height > 800,
      `the page fills the view: ${JSON.stringify(page2d)}`,
    );
  });
});
