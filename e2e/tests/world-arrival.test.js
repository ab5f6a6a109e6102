// A small world made in the world selector is entered facing into its room: at least 1 m from every wall
// and box, facing the quarter turn with the longest open floor ahead, at least 3 m (the template's room is
// 4 × 3 m in a 30 × 20 m world).
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { writeFileSync } from "node:fs";
import { join } from "node:path";

import { STATE_WAIT_MS, artifacts, drawnFrame, enterRoom, leaveRoom, waitFor } from "../support/room.js";

let room;
let page;
let program;

before(async () => {
  room = await enterRoom();
  ({ page, program } = room);
});

after(() => leaveRoom(room));

// The distance from (x, z) to a plan segment or a box's cells, in grid coordinates.
function segmentDistance(s, x, z) {
  const horizontal = s.orientation === "horizontal";
  const along = horizontal ? x : z;
  const start = horizontal ? s.gridX : s.gridZ;
  const across = horizontal ? z - s.gridZ : x - s.gridX;
  return Math.hypot(Math.max(start - along, along - (start + (s.span ?? 1)), 0), across);
}
function cellsDistance(b, x, z) {
  const wide = b.size === "wide" || b.size === "large" ? 2 : 1;
  const deep = b.size === "deep" ? 2 : 1;
  const [w, d] = b.rotationQuarterTurns % 2 ? [deep, wide] : [wide, deep];
  return Math.hypot(Math.max(b.gridX - x, x - (b.gridX + w), 0), Math.max(b.gridZ - z, z - (b.gridZ + d), 0));
}

describe("a new small world", () => {
  it("is entered at least 1 m from every wall and box, facing open floor", async () => {
    await page.keyboard.press("KeyQ");
    const form = page.locator('form[aria-label="New world"]');
    await form.waitFor({ timeout: STATE_WAIT_MS });
    const field = (label) => form.locator("label", { hasText: label }).locator("input");
    // A name another world has is allowed, and the form says that world exists.
    const existing = (await program.ipc("get_bootstrap")).bootstrap.room.name;
    await field("World name").fill(existing);
    const note = form.locator("p[role=status]", { hasText: "already exists" });
    await note.waitFor({ timeout: STATE_WAIT_MS });
    assert.equal(
      await note.innerText(),
      `A world named “${existing}” already exists. A new one of that name is created beside it.`,
    );
    writeFileSync(join(artifacts, "new-world-name-exists.png"), await page.screenshot());
    await field("World name").fill("Studio");
    await waitFor(async () => (await note.count()) === 0, STATE_WAIT_MS, "the note to go with a new name");
    await field("Width (metres)").fill("30");
    await field("Depth (metres)").fill("20");
    await form.locator("button", { hasText: /^Create$/ }).click();
    const b = await waitFor(
      async () => {
        const { bootstrap } = await program.ipc("get_bootstrap");
        return bootstrap.room.name === "Studio" ? bootstrap : null;
      },
      STATE_WAIT_MS,
      "the new world to open",
    );
    await page
      .locator(".vt-notices", { hasText: "Studio was created and opened." })
      .waitFor({ timeout: STATE_WAIT_MS });
    const { room: world, boxes, floorPlan } = b;
    const x = world.playerX + world.gridWidth / 2;
    const z = world.playerZ + world.gridDepth / 2;
    const boundary = Math.min(x, world.gridWidth - x, z, world.gridDepth - z);
    const walls = Math.min(...floorPlan.segments.map((s) => segmentDistance(s, x, z)));
    const nearestBox = Math.min(...boxes.map((box) => cellsDistance(box, x, z)));
    assert.ok(boxes.length > 0, "the template's boxes stand in the new world");
    assert.ok(Math.min(boundary, walls, nearestBox) >= 1 - 1e-6, `clear: ${boundary}, ${walls}, ${nearestBox}`);
    // Straight ahead the floor runs open for 3 m: no wall or box within it, in 1 cm steps.
    assert.ok(Math.abs(Math.sin(2 * world.playerYaw)) < 1e-9, `a quarter turn: ${world.playerYaw}`);
    const ahead = { x: -Math.sin(world.playerYaw), z: -Math.cos(world.playerYaw) };
    for (let step = 1; step <= 300; step += 1) {
      const px = x + (ahead.x * step) / 100;
      const pz = z + (ahead.z * step) / 100;
      assert.ok(
        Math.min(...boxes.map((box) => cellsDistance(box, px, pz))) > 0 &&
          Math.min(...floorPlan.segments.map((s) => segmentDistance(s, px, pz))) > 0,
        `open floor ${step} cm ahead`,
      );
    }
    await drawnFrame(page);
    writeFileSync(join(artifacts, "small-world-arrival.png"), await page.screenshot());
  });
});
