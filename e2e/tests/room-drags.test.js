// Dragging in the room as a user does it: in look mode, press on a cabinet or a ceiling light, move the
// mouse and let go; the object stands at its new place (as the core reports it) and the previews show
// on the way.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { existsSync, mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";

import { openBrowser, firstPageCollectingErrors } from "../support/browser.js";
import { startProgram } from "../support/program.js";
import {
  STATE_WAIT_MS,
  artifacts,
  EYE_HEIGHT,
  entriesNamed,
  INITIAL_PITCH,
  LOOK_PER_PIXEL,
  drawnFrame,
  lookControls,
  openWorld,
  pageCalls,
  pushedToPage,
  savedRoom,
  waitFor,
} from "../support/room.js";

let program;
let browser;
let page;
let cabinet;
// The mouse-look controls, the page's calls and what the core pushes to it, once the page exists.
let look;
let calls;
let pushed;
const consoleErrors = [];
const plan = async () => (await program.ipc("get_bootstrap")).bootstrap.floorPlan;

before(async () => {
  mkdirSync(artifacts, { recursive: true });
  program = await startProgram({ args: ["--test-hooks"] });
  const { room } = (await program.ipc("get_bootstrap")).bootstrap;
  // A cabinet across the player's way, 4.5 m ahead of where the player will stand.
  cabinet = await program.ipc("add_storage_container", {
    roomId: room.id,
    kind: "cabinet",
    gridX: room.gridWidth / 2 - 2,
    gridZ: room.gridDepth / 2 + 4,
  });
  await program.ipc("save_player_pose", {
    roomId: room.id,
    x: 0,
    z: 9,
    yaw: 0,
  });
  browser = await openBrowser();
  page = await firstPageCollectingErrors(browser, consoleErrors);
  look = lookControls(page);
  calls = pageCalls(page);
  pushed = pushedToPage(page);
  await page.goto(program.url);
  await openWorld(page);
});

after(async () => {
  await browser?.close();
  await program?.stop();
});

const enterLook = () => look.enterLook();
const moveBy = (dx, dy, steps) => look.moveBy(dx, dy, steps);
const aimAt = (pose, point, pitchNow) => look.aimAt(pose, point, pitchNow);

// The pose the page shows, as the core has saved it.
async function settledPose() {
  const room = await savedRoom(page, program);
  return { x: room.playerX, z: room.playerZ, yaw: room.playerYaw, room };
}

const boxCentre = (box, room) => ({
  x: box.gridX + 0.5 - room.gridWidth / 2,
  y: 0.44,
  z: box.gridZ + 0.5 - room.gridDepth / 2,
});
// The default room's south wall runs along grid z 115 (metre 15), inside its west and east walls.
const southWallPoint = (pose) => ({ x: Math.round(pose.x) + 0.5, y: 1.2, z: 14.9 });

describe("dragging in the room", () => {
  it("a cabinet pressed in look mode and dragged stands in another cell", async () => {
    await enterLook();
    await page.mouse.down();
    // A few pixels to the side make the press a drag; the footprint follows the crosshair's floor point.
    await moveBy(12, 0, 6);
    await drawnFrame(page);
    writeFileSync(join(artifacts, "cabinet-dragged.png"), await page.screenshot());
    await page.mouse.up();
    const moved = await waitFor(
      async () => (await plan()).cabinets.find((c) => c.id === cabinet.id && c.gridZ !== cabinet.gridZ),
      STATE_WAIT_MS,
      "the cabinet to stand in another cell",
    );
    // The crosshair meets the floor about 11.7 m ahead: the cabinet now stands around there.
    const ahead = EYE_HEIGHT / Math.tan(-INITIAL_PITCH);
    const expectedZ = Math.round(9 - ahead + 100);
    assert.ok(Math.abs(moved.gridZ - expectedZ) <= 1, `cabinet at z ${moved.gridZ}, expected about ${expectedZ}`);
    await drawnFrame(page);
    writeFileSync(join(artifacts, "cabinet-moved.png"), await page.screenshot());
  });

  it("a managed folder box dragged onto another one goes inside it, on disk too", async () => {
    const pose = await settledPose();
    const { room } = pose;
    // Two new folder boxes 7 m ahead, two cells apart.
    const ahead = { x: pose.x - Math.sin(pose.yaw) * 7, z: pose.z - Math.cos(pose.yaw) * 7 };
    const cellX = Math.floor(ahead.x + room.gridWidth / 2);
    const cellZ = Math.floor(ahead.z + room.gridDepth / 2);
    const make = (name, gridX) =>
      program.ipc("create_managed_folder_box", { name, roomId: room.id, gridX, gridY: 0, gridZ: cellZ });
    const inner = await make("Drafts to file", cellX);
    const outer = await make("Archive folder", cellX - 2);
    await pushed.received(inner.id, outer.id);
    const centre = (box) => ({
      x: box.gridX + 0.5 - room.gridWidth / 2,
      y: 0.44,
      z: box.gridZ + 0.5 - room.gridDepth / 2,
    });
    await enterLook();
    const aimed = await aimAt(pose, centre(inner));
    await drawnFrame(page);
    await page.mouse.down();
    await aimAt({ ...pose, yaw: aimed.yaw }, centre(outer), aimed.pitch);
    await drawnFrame(page);
    writeFileSync(join(artifacts, "managed-box-onto-folder.png"), await page.screenshot());
    await page.mouse.up();
    await waitFor(
      async () => !(await program.ipc("get_bootstrap")).bootstrap.boxes.some((b) => b.id === inner.id),
      STATE_WAIT_MS,
      "the dragged box to go into the folder",
    );
    const [outerFolder] = entriesNamed(program.documentsDir, "Archive folder", { foldersOnly: true });
    assert.ok(outerFolder && existsSync(join(outerFolder, "Drafts to file")), "the real folder moved inside");
    // Back to the level look for the next test.
    await moveBy(0, -(INITIAL_PITCH - aimed.pitch) / LOOK_PER_PIXEL, 10);
  });

  it("a ceiling light pressed and dragged moves to another grid point", async () => {
    const light = (await plan()).lights[0];
    assert.ok(light, "the default world has a ceiling light");
    const { room } = await settledPose();
    // Look up at the middle of the light's shade from where the player stands.
    const pose = { x: room.playerX, z: room.playerZ };
    const lx = light.gridX - room.gridWidth / 2;
    const lz = light.gridZ - room.gridDepth / 2;
    const horizontal = Math.hypot(lx - pose.x, lz - pose.z);
    const yawToLight = Math.atan2(-(lx - pose.x), -(lz - pose.z));
    const pitch = Math.atan((4.85 - EYE_HEIGHT) / horizontal);
    await enterLook();
    const yaw = room.playerYaw;
    await moveBy(-(yawToLight - yaw) / LOOK_PER_PIXEL, -(pitch - INITIAL_PITCH) / LOOK_PER_PIXEL, 25);
    await drawnFrame(page);
    writeFileSync(join(artifacts, "light-aimed.png"), await page.screenshot());
    await page.mouse.down();
    await moveBy(-200, 0, 20);
    await drawnFrame(page);
    writeFileSync(join(artifacts, "light-dragged.png"), await page.screenshot());
    await page.mouse.up();
    const moved = await waitFor(
      async () =>
        (await plan()).lights.find((l) => l.id === light.id && (l.gridX !== light.gridX || l.gridZ !== light.gridZ)),
      STATE_WAIT_MS,
      "the light at another grid point",
    );
    // Turned to the left, the light moved towards −x.
    assert.ok(moved.gridX < light.gridX, `light at ${moved.gridX}, ${moved.gridZ}`);
    writeFileSync(join(artifacts, "light-moved.png"), await page.screenshot());
    // Back to the level look for the next test.
    await moveBy(0, (pitch - INITIAL_PITCH) / LOOK_PER_PIXEL, 25);
  });

  it("a box dragged until it points at a wall is mounted on it", async () => {
    const pose = await settledPose();
    const { room } = pose;
    const before = (await program.ipc("get_bootstrap")).bootstrap.boxes.find((b) => b.name === "Import help");
    assert.ok(before, 'the default world holds "Import help"');
    const aimed = await aimAt(pose, boxCentre(before, room));
    await drawnFrame(page);
    await page.mouse.down();
    // The south wall of the default room, 6 m behind the player, at chest height.
    await aimAt({ ...pose, yaw: aimed.yaw }, southWallPoint(pose), aimed.pitch);
    await drawnFrame(page);
    writeFileSync(join(artifacts, "box-mount-preview.png"), await page.screenshot());
    await page.mouse.up();
    const mounted = await waitFor(
      async () => (await plan()).wallPosters?.find((poster) => poster.sourceBox?.id === before.id),
      STATE_WAIT_MS,
      "the box to hang on the wall",
    );
    assert.equal(mounted.side, "negative", "it hangs on the room's side of the south wall");
    assert.ok(mounted.coveredSegmentIds.length >= 1 && mounted.coveredSegmentIds.length <= 8);
    const boxes = (await program.ipc("get_bootstrap")).bootstrap.boxes;
    assert.ok(!boxes.some((b) => b.id === before.id), "the box left the floor");
    await calls.answered();
    writeFileSync(join(artifacts, "box-mounted.png"), await page.screenshot());
  });

  it("a box dragged to a wall already taken shows a blocked preview and stays where it was", async () => {
    const pose = await settledPose();
    const { room } = pose;
    const before = (await program.ipc("get_bootstrap")).bootstrap.boxes.find((b) => b.name === "Getting started");
    assert.ok(before, 'the default world holds "Getting started"');
    const postersBefore = (await plan()).wallPosters?.length ?? 0;
    const aimed = await aimAt(pose, boxCentre(before, room));
    await drawnFrame(page);
    await page.mouse.down();
    // The same stretch of wall, where the mounted box now hangs.
    await aimAt({ ...pose, yaw: aimed.yaw }, southWallPoint(pose), aimed.pitch);
    await drawnFrame(page);
    writeFileSync(join(artifacts, "box-blocked-by-wall.png"), await page.screenshot());
    await page.mouse.up();
    await calls.answered();
    const after = (await program.ipc("get_bootstrap")).bootstrap.boxes.find((b) => b.id === before.id);
    assert.deepEqual(
      [after.gridX, after.gridY, after.gridZ, after.revision],
      [before.gridX, before.gridY, before.gridZ, before.revision],
      "nothing was sent",
    );
    assert.equal((await plan()).wallPosters?.length ?? 0, postersBefore, "nothing more hangs on the wall");
  });

  it("the mounted box's poster dragged one cell along the wall hangs there, as wide as before", async () => {
    const pose = await settledPose();
    const { room } = pose;
    const before = await plan();
    const mounted = before.wallPosters?.find((poster) => poster.sourceBox?.name === "Import help");
    assert.ok(mounted, '"Import help" hangs on the south wall');
    const cells = [...(before.segments ?? []), ...(before.boundarySegments ?? [])];
    const [first] = mounted.coveredSegmentIds.map((id) => cells.find((s) => s.id === id));
    const next = cells.find(
      (s) => s.orientation === first.orientation && s.gridZ === first.gridZ && s.gridX === first.gridX + 1,
    );
    assert.ok(next, "the wall goes on past the poster's first cell");
    const onWall = (gridX) => ({
      x: gridX + 0.5 - room.gridWidth / 2,
      y: 1.2,
      z: first.gridZ - room.gridDepth / 2 - 0.1,
    });
    const aimed = await aimAt(pose, onWall(first.gridX));
    await drawnFrame(page);
    await page.mouse.down();
    await aimAt({ ...pose, yaw: aimed.yaw }, onWall(first.gridX + 1), aimed.pitch);
    await drawnFrame(page);
    writeFileSync(join(artifacts, "poster-move-preview.png"), await page.screenshot());
    await page.mouse.up();
    const moved = await waitFor(
      async () => {
        const poster = (await plan()).wallPosters?.find((p) => p.id === mounted.id);
        return poster && poster.segmentId !== mounted.segmentId ? poster : null;
      },
      STATE_WAIT_MS,
      "the poster to hang one cell further on",
    );
    assert.equal(moved.segmentId, next.id);
    assert.equal(moved.side, mounted.side);
    assert.equal(moved.coveredSegmentIds.length, mounted.coveredSegmentIds.length);
    assert.equal(moved.sourceBox?.id, mounted.sourceBox.id);
    await calls.answered();
    writeFileSync(join(artifacts, "poster-moved.png"), await page.screenshot());
  });

  it("the mounted box's poster dragged down to the floor stands there as its box again", async () => {
    const pose = await settledPose();
    const { room } = pose;
    const mounted = (await plan()).wallPosters?.find((poster) => poster.sourceBox?.name === "Import help");
    assert.ok(mounted);
    const first = [...((await plan()).boundarySegments ?? []), ...((await plan()).segments ?? [])].find(
      (s) => s.id === mounted.segmentId,
    );
    const onWall = { x: first.gridX + 0.5 - room.gridWidth / 2, y: 1.2, z: first.gridZ - room.gridDepth / 2 - 0.1 };
    // The floor two metres before the player, towards the wall.
    const floor = { x: pose.x + 0.3, y: 0, z: pose.z + 2.2 };
    const aimed = await aimAt(pose, onWall);
    await drawnFrame(page);
    await page.mouse.down();
    await aimAt({ ...pose, yaw: aimed.yaw }, floor, aimed.pitch);
    await drawnFrame(page);
    writeFileSync(join(artifacts, "poster-restore-preview.png"), await page.screenshot());
    await page.mouse.up();
    const box = await waitFor(
      async () => (await program.ipc("get_bootstrap")).bootstrap.boxes.find((b) => b.id === mounted.sourceBox.id),
      STATE_WAIT_MS,
      "the box to stand on the floor again",
    );
    assert.equal(box.gridY, 0);
    const centre = { x: box.gridX + 0.5 - room.gridWidth / 2, z: box.gridZ + 0.5 - room.gridDepth / 2 };
    assert.ok(
      Math.hypot(centre.x - floor.x, centre.z - floor.z) < 1.5,
      `near the aimed point (${JSON.stringify(centre)})`,
    );
    assert.ok(!(await plan()).wallPosters?.some((p) => p.id === mounted.id), "the poster left the wall");
    await calls.answered();
    writeFileSync(join(artifacts, "poster-restored.png"), await page.screenshot());
  });

  it("logs no errors on the console", () => {
    assert.deepEqual(consoleErrors, []);
  });
});
