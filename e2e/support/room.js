// What the tests that walk into the room share: where screenshots go, waiting for a condition, opening
// the first world from the picker, and finding real items the program made below the Documents folder.
import { existsSync, mkdirSync, readdirSync, readFileSync, statSync, writeFileSync } from "node:fs";
import { join } from "node:path";

import { firstPageCollectingErrors, openBrowser } from "./browser.js";
import { loadInterfaceModule } from "./interfaceModules.js";
import { STATE_WAIT_MS } from "./waits.js";
import { repositoryRoot, startProgram } from "./program.js";

export const artifacts = join(repositoryRoot, "build", "test-logs", "e2e");
// The walker's eye height and the pitch it starts with, which a teleport keeps.
export const EYE_HEIGHT = 1.65;
export const INITIAL_PITCH = -0.14;
// The height of one level of boxes.
export const BOX_LEVEL = 0.88;
export { STATE_WAIT_MS };

// Polls `condition` every 200 ms until it gives a truthy value, which it answers.
export async function waitFor(condition, timeoutMs, what) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const value = await condition();
    if (value) return value;
    if (Date.now() > deadline) throw new Error(`timed out after ${timeoutMs} ms waiting for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 200));
  }
}

// Waits until the page has drawn what changed: two animation frames from now, so that the frame the room
// draws on demand for the change has been painted (a screenshot or a check of the picture comes after it).
export async function drawnFrame(page) {
  await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
}

// Frames per second the room drew over `seconds`. The room draws on demand, so animation frames that pass
// without a drawing are not counted: the scene canvas tells how many frames it has drawn (`drawnFrames`).
export async function drawnFramesPerSecond(page, seconds) {
  return page.evaluate(
    (ms) =>
      new Promise((resolve) => {
        const canvas = document.getElementById("vantarel-scene");
        const first = canvas.drawnFrames;
        const start = performance.now();
        setTimeout(() => resolve(((canvas.drawnFrames - first) * 1000) / (performance.now() - start)), ms);
      }),
    seconds * 1000,
  );
}

// Waits until the room is at rest: it has drawn its first frame, asks for no other, and two animation
// frames later still asks for none (so no change is still on its way to a frame).
export async function roomAtRest(page, timeout = STATE_WAIT_MS) {
  await page.waitForFunction(
    async () => {
      const canvas = document.getElementById("vantarel-scene");
      if (!canvas || !(canvas.drawnFrames > 0) || canvas.drawingActive) return false;
      await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
      return !canvas.drawingActive;
    },
    null,
    { timeout, polling: 100 },
  );
}

// Waits until the room's canvas has drawn its first frame (its own count, not an animation frame). When it
// does not come, the page's state and a screenshot say why: no canvas, a hidden page, a lost context.
export async function firstRoomFrame(page, timeout) {
  try {
    await page.waitForFunction(() => document.getElementById("vantarel-scene")?.drawnFrames > 0, null, {
      timeout,
      polling: "raf",
    });
  } catch (error) {
    const state = await page
      .evaluate(() => {
        const canvas = document.getElementById("vantarel-scene");
        const gl = canvas?.getContext("webgl2") ?? null;
        return {
          visibility: document.visibilityState,
          focused: document.hasFocus(),
          canvas: canvas ? { width: canvas.width, height: canvas.height, drawnFrames: canvas.drawnFrames } : null,
          contextLost: gl ? gl.isContextLost() : null,
          text: document.body.innerText.slice(0, 400),
        };
      })
      .catch((reason) => ({ unreadable: String(reason) }));
    const shot = join(artifacts, `first-frame-missing-${Date.now()}.png`);
    await page.screenshot({ path: shot }).catch(() => undefined);
    error.message += `\nthe page without a drawn room frame: ${JSON.stringify(state)} (screenshot ${shot})`;
    throw error;
  }
}

// The page's calls to the core (`POST /ipc/<command>`) as they go out and are answered, counted from the
// first use for a page (one record per page). `answeredMore()` waits for the answer to one command;
// `answered()` waits, drawn frame by drawn frame (so that a call the last input started has gone out),
// until every call sent has its answer (a check that an input sent nothing, or what its answer changed),
// and then for the frame drawn with the answers.
const callsOfPage = new WeakMap();
export function pageCalls(page) {
  if (callsOfPage.has(page)) return callsOfPage.get(page);
  const open = new Set();
  const sentOf = new Map();
  const answeredOf = new Map();
  const commandOf = (request) =>
    request.method() === "POST" ? /^\/ipc\/(.+)$/.exec(new URL(request.url()).pathname)?.[1] : undefined;
  const isCall = (request) => commandOf(request) !== undefined;
  const done = (request) => {
    if (!open.delete(request)) return;
    const command = commandOf(request);
    answeredOf.set(command, (answeredOf.get(command) ?? 0) + 1);
  };
  page.on("request", (request) => {
    if (!isCall(request)) return;
    open.add(request);
    const command = commandOf(request);
    sentOf.set(command, (sentOf.get(command) ?? 0) + 1);
  });
  page.on("requestfinished", done);
  page.on("requestfailed", done);
  const calls = {
    // How many calls of `command` have been answered so far.
    count: (command) => answeredOf.get(command) ?? 0,
    // How many calls of `command` the page has sent so far, answered or not.
    sent: (command) => sentOf.get(command) ?? 0,
    // Waits until more than `before` calls of `command` are answered, and for the frame drawn with it.
    async answeredMore(command, before) {
      await waitFor(() => calls.count(command) > before, STATE_WAIT_MS, `the page's ${command} to be answered`);
      await drawnFrame(page);
    },
    async answered() {
      // A call that waits for an earlier one goes out as that one is answered, before the next frame.
      await waitFor(
        async () => {
          await drawnFrame(page);
          return open.size === 0;
        },
        STATE_WAIT_MS,
        "the page's calls to be answered",
      );
      await drawnFrame(page);
    },
  };
  callsOfPage.set(page, calls);
  return calls;
}

// The room as the core holds it once it holds the pose the page shows. The page saves the player's pose a
// fixed delay after the first unsaved move; a timer of that delay set in the page after the frame that took
// the last move runs after the saver's (the page runs its timers in the order they fall due), so by then
// that save has gone out, and it has arrived once the page's calls are answered.
export async function savedRoom(page, program) {
  const { POSE_SAVE_DELAY_MS } = await loadInterfaceModule("src/store/playerPoseSaver.ts");
  await drawnFrame(page);
  await page.evaluate((ms) => new Promise((resolve) => setTimeout(resolve, ms)), POSE_SAVE_DELAY_MS);
  await pageCalls(page).answered();
  return (await program.ipc("get_bootstrap")).bootstrap.room;
}

// What the core pushes to the page over its socket (events and channel messages), from now on; made
// before the page opens its socket. `received(...texts)` waits until frames holding each text (the ids
// of what the core just made or changed) came in, and then for the frame the page drew with them.
export function pushedToPage(page) {
  const frames = [];
  page.on("websocket", (socket) => socket.on("framereceived", ({ payload }) => frames.push(String(payload))));
  return {
    async received(...texts) {
      const all = () => texts.every((text) => frames.some((frame) => frame.includes(text)));
      await waitFor(all, STATE_WAIT_MS, `the page to be told of ${texts.join(", ")}`);
      await drawnFrame(page);
    },
  };
}

// The texts the notice area shows from now on, as the page itself notes them. A store notice fades a few
// seconds after it was set, and this process may not look at the page while it is up (a busy machine, a
// long frame): `seen(text)` waits until a shown text held `text`, whenever that was.
export async function shownNotices(page) {
  await page.evaluate(() => {
    const seen = [];
    window.vtNoticesSeen = seen;
    const note = () => {
      const area = document.querySelector(".vt-notices");
      const text = area?.checkVisibility() ? area.textContent : "";
      if (text && seen.at(-1) !== text) seen.push(text);
    };
    note();
    new MutationObserver(note).observe(document.body, { childList: true, subtree: true, characterData: true });
  });
  return {
    async seen(text) {
      const held = (wanted) => window.vtNoticesSeen.some((shown) => shown.includes(wanted));
      try {
        await page.waitForFunction(held, text, { timeout: STATE_WAIT_MS });
      } catch (failure) {
        const shown = await page.evaluate(() => window.vtNoticesSeen).catch(() => "unknown");
        throw new Error(`the notice "${text}" was not shown; shown: ${JSON.stringify(shown)}`, { cause: failure });
      }
    },
  };
}

// Whether the room is in its mouse look: the cursor hidden over the room and its lock asked for, or the
// pointer locked to it. The browser grants the lock a moment after the room asks, later on a busy machine,
// and in that moment the look already turns the view with the pointer's moves.
const lookHeld = (page) =>
  page.evaluate(
    () => document.pointerLockElement !== null || document.getElementById("vantarel-scene")?.style.cursor === "none",
  );

// Escape closes a reader that is open, also in the look; with one open, the look is let go as the browser
// lets it go when the window loses the focus.
const readerOpen = async (page) => (await page.locator(".vt-reader[role=dialog]").count()) > 0;
async function letGoOfLock(page) {
  if (!(await readerOpen(page))) return page.keyboard.press("Escape");
  if (!(await inLook(page))) return;
  const locked = () => page.evaluate(() => document.pointerLockElement !== null);
  await waitFor(locked, STATE_WAIT_MS, "the look's lock");
  await page.evaluate(() => document.exitPointerLock());
  await waitFor(async () => !(await inLook(page)), STATE_WAIT_MS, "the look to end");
}

// Escape releases the mouse look (with a reader open, which Escape closes, the lock is let go instead), so
// that a right click acts where the pointer is. The lock is taken asynchronously after a click, so an
// Escape pressed before it took hold is pressed again.
// The room takes the look back by itself a frame after a menu or card closes, and the browser grants the
// lock it asks for a moment later still; a look let go before the room asked would come back after this
// returned, and the next pointer move would turn the view. So the look counts as let go only once neither
// the lock nor the room's ask for it is there, and stays so over a drawn frame.
export async function releaseLook(page) {
  const released = async () => !(await lookHeld(page));
  const deadline = Date.now() + STATE_WAIT_MS;
  await drawnFrame(page);
  for (;;) {
    await letGoOfLock(page);
    try {
      await waitFor(released, 1500, "the mouse look to end");
      await drawnFrame(page);
      if (await released()) return;
    } catch (failure) {
      if (Date.now() > deadline) throw failure; // else pressed too early: once more
    }
    if (Date.now() > deadline) throw new Error("the mouse look came back after every Escape");
  }
}

// Right-clicks the floor at a window point and picks an item of the room menu.
export async function roomMenu(page, x, y, item) {
  await releaseLook(page);
  await page.mouse.click(x, y, { button: "right" });
  const menu = page.locator('.vt-card[aria-label="Room menu"]');
  await menu.waitFor({ timeout: STATE_WAIT_MS });
  await menu.locator("button", { hasText: item }).first().click();
}

// "Open world" on the picker, then the room shown with what the page asked the core for as it opened
// (the world's session, its items), and drawn with it.
export async function openWorld(page) {
  const calls = pageCalls(page);
  const open = page.locator(".vt-picker button.vt-primary");
  await open.waitFor({ timeout: STATE_WAIT_MS });
  await open.click();
  // The opening's states in turn, each within the one budget: the core's answer takes the picker away,
  // then the room's code loads and mounts its canvas (on a loaded machine, with a large world, each of
  // them can take a good part of the budget).
  await waitForOpening(page, page.locator(".vt-picker"), "hidden", "the picker to give way to the world");
  await waitForOpening(page, page.locator("canvas").first(), "attached", "the room's canvas");
  await calls.answered();
}

// Waits for one state of a world's opening; when it does not come, says what the page showed instead.
async function waitForOpening(page, locator, state, what) {
  try {
    await locator.waitFor({ state, timeout: STATE_WAIT_MS });
  } catch (error) {
    const text = await page.evaluate(() => document.body.innerText.slice(0, 400)).catch(String);
    const shot = join(artifacts, `opening-stopped-${Date.now()}.png`);
    await page.screenshot({ path: shot }).catch(() => undefined);
    error.message += `\nwaiting for ${what}, the page showed: ${JSON.stringify(text)} (screenshot ${shot})`;
    throw error;
  }
}

// A click in the room enters its look, and closing what covered the room gives the look back: either way
// the cursor is locked to the room on a later frame, later still on a loaded machine. A test that goes on
// with the mouse waits for that lock and lets it go, as a user would press Escape; let go before it came,
// the late lock would take the clicks meant for the page (and turn the view with the pointer's moves).
export async function releaseLookOnceLocked(page) {
  const locked = () => page.evaluate(() => document.pointerLockElement !== null);
  await waitFor(locked, STATE_WAIT_MS, "the look to resume in the room");
  await page.evaluate(() => document.exitPointerLock());
  await waitFor(async () => !(await locked()), STATE_WAIT_MS, "the look to be let go");
}

// Opens the first world again with the player standing at `pose` ({x, z, yaw}, and the world's `roomId`
// where the caller has it). The shown page is left first; it saves its last movement as it unloads, and
// under load that save can reach the program after this one, so the stored pose is read once the world
// shows and the visit repeated (three at the most) while it did not hold.
export async function openWorldAt(page, program, pose) {
  for (let attempt = 1; attempt <= 3; attempt += 1) {
    await page.goto("about:blank");
    const roomId = pose.roomId ?? (await program.ipc("get_bootstrap")).bootstrap.room.id;
    await program.ipc("save_player_pose", { roomId, x: pose.x, z: pose.z, yaw: pose.yaw });
    await page.goto(program.url);
    await openWorld(page);
    const stored = (await program.ipc("get_bootstrap")).bootstrap.room;
    const held = [stored.playerX - pose.x, stored.playerZ - pose.z, stored.playerYaw - pose.yaw].every(
      (difference) => Math.abs(difference) < 0.01,
    );
    if (held) return;
  }
}

// The program on a fresh data folder, a browser on its page and the first world open: `{program, browser,
// page}`. `leaveRoom` ends both.
export async function enterRoom(programOptions = {}) {
  mkdirSync(artifacts, { recursive: true });
  const program = await startProgram(programOptions);
  return { program, ...(await openRoomPage(program)) };
}

// A browser on a running program's page with its first world open: `{browser, page}`; the page's console
// errors are gathered in `consoleErrors` when it is given.
export async function openRoomPage(program, consoleErrors = null) {
  const browser = await openBrowser();
  const page = consoleErrors
    ? await firstPageCollectingErrors(browser, consoleErrors)
    : (browser.context.pages()[0] ?? (await browser.context.newPage()));
  await page.goto(program.url);
  await openWorld(page);
  return { browser, page };
}

export async function leaveRoom(room) {
  await room?.browser?.close();
  await room?.program?.stop();
}

// A right click on the floor before the player (standing at z 10 facing north), made again while a busy
// room missed it, then the room menu's "Add new folder in a Vantarel box": the dialog that asks for the
// folder's name, open.
export async function openNewFolderDialog(page) {
  const menu = page.locator('.vt-card[aria-label="Room menu"]');
  await rightClickUntilShown(page, { x: 640, y: 700 }, menu);
  await menu.locator("button", { hasText: "Add new folder in a Vantarel box" }).click();
  const create = page.locator('[role=dialog][aria-label="Create a new Vantarel folder"]');
  await create.waitFor({ timeout: STATE_WAIT_MS });
  return create;
}

// The boxes the shown world holds, as the core answers them.
export async function shownBoxes(program) {
  const state = await program.ipc("get_bootstrap");
  return state.bootstrap.boxes;
}

// A new real folder `name` with its box on the first free cell of an 8 × 8 block from (x, z); null when
// none is free.
export function createFolderBoxOnFreeCell(program, name, roomId, x, z) {
  return createBoxOnFreeCell(program, "create_managed_folder_box", name, roomId, x, z);
}

// The same for a new (empty) real file `name`.
export function createFileBoxOnFreeCell(program, name, roomId, x, z) {
  return createBoxOnFreeCell(program, "create_managed_file_box", name, roomId, x, z);
}

async function createBoxOnFreeCell(program, command, name, roomId, x, z) {
  for (let cell = 0; cell < 64; cell += 1) {
    try {
      return await program.ipc(command, {
        name,
        roomId,
        gridX: x + (cell % 8),
        gridY: 0,
        gridZ: z + Math.floor(cell / 8),
      });
    } catch (failure) {
      if (failure.record?.message !== "An object already occupies this position.") throw failure;
    }
  }
  return null;
}

// Every entry of that name below `directory` (the workspace folder lies inside the Documents folder);
// only folders with `foldersOnly`. The program may be removing entries while this walks (an undo), so a
// folder gone in between counts as empty.
export function entriesNamed(directory, name, { foldersOnly = false, depth = 4 } = {}) {
  if (depth === 0) return [];
  let entries;
  try {
    entries = readdirSync(directory, { withFileTypes: true });
  } catch (failure) {
    if (failure.code === "ENOENT" || failure.code === "ENOTDIR") return [];
    throw failure;
  }
  const found = [];
  for (const entry of entries) {
    const path = join(directory, entry.name);
    const isFolder = entry.isDirectory();
    if (entry.name === name && (isFolder || !foldersOnly)) found.push(path);
    else if (isFolder) found.push(...entriesNamed(path, name, { foldersOnly, depth: depth - 1 }));
  }
  return found;
}

// The folder holding ".vantarel" below `directory`: the workspace folder.
// The performance tests' large world: a new folder box at (gridX, gridZ) of the first room, filled with
// `files` small text files in the real folder and unpacked one layer. Answers the room and the world's boxes.
export async function addUnpackedFolderOfFiles(program, { name, files, gridX, gridZ }) {
  const { room } = (await program.ipc("get_bootstrap")).bootstrap;
  const box = await program.ipc("create_managed_folder_box", { name, roomId: room.id, gridX, gridY: 0, gridZ });
  const [folder] = entriesNamed(program.documentsDir, name, { foldersOnly: true });
  if (!folder) throw new Error(`the folder "${name}" was not made in the workspace`);
  for (let i = 0; i < files; i += 1) writeFileSync(join(folder, `file-${String(i).padStart(3, "0")}.txt`), `${i}\n`);
  const current = (await program.ipc("get_bootstrap")).bootstrap.boxes.find((b) => b.id === box.id);
  const unpacked = await program.ipc("unpack_box_permanently", { id: box.id, revision: current.revision });
  const { boxes } = (await program.ipc("get_bootstrap")).bootstrap;
  if (boxes.length < files) {
    throw new Error(`the world holds ${boxes.length} boxes (${JSON.stringify(unpacked).slice(0, 200)})`);
  }
  return { room, boxes };
}

export function workspaceFolder(directory, depth = 4) {
  if (depth === 0 || !existsSync(directory)) return null;
  if (existsSync(join(directory, ".vantarel"))) return directory;
  for (const entry of readdirSync(directory)) {
    const path = join(directory, entry);
    if (!statSync(path).isDirectory()) continue;
    const found = workspaceFolder(path, depth - 1);
    if (found) return found;
  }
  return null;
}

// Where a point of the room (metres) shows on the 1280 × 800 page for a walker at `pose` looking ahead at the
// starting pitch with the given vertical field of view (degrees).
export function screenPoint(point, pose, fieldOfView) {
  const dx = point.x - pose.x;
  const dy = point.y - EYE_HEIGHT;
  const dz = point.z - pose.z;
  const x1 = dx * Math.cos(pose.yaw) - dz * Math.sin(pose.yaw);
  const z1 = dx * Math.sin(pose.yaw) + dz * Math.cos(pose.yaw);
  const y2 = dy * Math.cos(INITIAL_PITCH) + z1 * Math.sin(INITIAL_PITCH);
  const z2 = -dy * Math.sin(INITIAL_PITCH) + z1 * Math.cos(INITIAL_PITCH);
  const half = Math.tan(((fieldOfView / 2) * Math.PI) / 180);
  const ndcX = x1 / (-z2 * half * (1280 / 800));
  const ndcY = y2 / (-z2 * half);
  return { x: ((ndcX + 1) / 2) * 1280, y: ((1 - ndcY) / 2) * 800 };
}

// A poster on the positive side of `wall`, one cell wide, in a plain look unless `fields` says otherwise.
export function hangPoster(program, wall, fields) {
  return program.ipc("upsert_wall_poster", { input: posterFields(wall.id, fields) });
}

// A poster's whole input on the wall section `segmentId`: a plain one-cell poster with `fields` over it.
export function posterFields(segmentId, fields) {
  return {
    anchorSegmentId: segmentId,
    side: "positive",
    spanCells: 1,
    style: "classic",
    frame: "slim",
    imageFit: "cover",
    textAlign: "center",
    heightMeters: 2.2,
    verticalCenterMeters: 2.7,
    backgroundColor: "#F8FAFC",
    textColor: "#0F172A",
    accentColor: "#2563EB",
    ...fields,
  };
}

// The look turns this much per pixel of mouse movement.
export const LOOK_PER_PIXEL = 0.0021;

// Mouse-look controls on `page` as a hand uses them: `enterLook` clicks the canvas until the pointer is
// held, `moveBy` moves the mouse in small steps (under the look only the movement counts), `aimAt`
// turns the look from a pose's yaw and a pitch to a point of the room.
export function lookControls(page) {
  const mouse = { x: 640, y: 400 };
  const locked = () => page.evaluate(() => document.pointerLockElement !== null);
  // The room takes the look back by itself an animation frame after a menu or card closes: it hides the
  // cursor over the room at once and holds the pointer once the browser grants the lock, a moment later
  // on a busy machine. A press in that moment is a press in look mode, which selects what the crosshair
  // is on and, aimed at a wall, clears the selection; so the look the room asked for is waited for.
  const lookAsked = () => lookHeld(page);
  async function enterLook() {
    if (await locked()) return;
    await drawnFrame(page);
    if (!(await lookAsked())) await page.mouse.click(mouse.x, mouse.y);
    await waitFor(locked, STATE_WAIT_MS, "the mouse look");
    await drawnFrame(page);
  }
  async function moveBy(dx, dy, steps = 10) {
    const start = { ...mouse };
    for (let i = 1; i <= steps; i += 1) {
      mouse.x = start.x + (dx * i) / steps;
      mouse.y = start.y + (dy * i) / steps;
      await page.mouse.move(mouse.x, mouse.y);
      // The hand's pace, a step every 16 ms: moving the mouse for a while is what the user does.
      await page.waitForTimeout(16);
    }
  }
  async function aimAt(pose, point, pitchNow = INITIAL_PITCH) {
    const yaw = Math.atan2(-(point.x - pose.x), -(point.z - pose.z));
    const pitch = Math.atan((point.y - EYE_HEIGHT) / Math.hypot(point.x - pose.x, point.z - pose.z));
    let turnBy = yaw - pose.yaw;
    while (turnBy > Math.PI) turnBy -= 2 * Math.PI;
    while (turnBy < -Math.PI) turnBy += 2 * Math.PI;
    await moveBy(-turnBy / LOOK_PER_PIXEL, -(pitch - pitchNow) / LOOK_PER_PIXEL, 25);
    return { yaw, pitch };
  }
  return { mouse, locked, enterLook, moveBy, aimAt };
}

// S held for `ms` steps back (to see more of what stands close before the player); the mouse look that
// the key started ends again.
export async function stepBack(page, ms = 320) {
  // The keys walk once the room has the keyboard, which a press at the window's lower right gives it; on
  // the room's floor that press also starts the mouse look (on a screen standing there it does not).
  const locked = () => page.evaluate(() => document.pointerLockElement !== null);
  if (!(await locked())) {
    const onFloor = await page.evaluate(() => document.elementFromPoint(1200, 780)?.tagName === "CANVAS");
    await page.mouse.click(1200, 780);
    if (onFloor) await waitFor(locked, STATE_WAIT_MS, "the mouse look to walk in");
    else await drawnFrame(page);
  }
  // Walking back for a while is the step; the frame after the key's release shows where it ended.
  await page.keyboard.down("KeyS");
  await page.waitForTimeout(ms);
  await page.keyboard.up("KeyS");
  await drawnFrame(page);
  if (await locked()) await releaseLook(page);
  await drawnFrame(page);
}

// Whether a box of the page lies wholly inside the 1280 × 800 window.
export const inWindow = (box) =>
  Boolean(box) && box.x >= 0 && box.y >= 0 && box.x + box.width <= 1280 && box.y + box.height <= 800;

// Whether the room is in its mouse look: the cursor hidden over the room, its lock held or asked for.
const inLook = (page) => page.evaluate(() => document.getElementById("vantarel-scene")?.style.cursor === "none");

// Lets the mouse look go as a user does, with Escape (see letGoOfLock), when the room is in it: once the
// lock the room asked for is held (the browser grants it a moment later), until the room has left its look.
export async function letLookGo(page) {
  const locked = () => page.evaluate(() => document.pointerLockElement !== null);
  if (!(await inLook(page))) return;
  await waitFor(locked, STATE_WAIT_MS, "the look's lock");
  await letGoOfLock(page);
  await waitFor(async () => !(await locked()) && !(await inLook(page)), STATE_WAIT_MS, "the look to end");
}

// A new screen opens before the player, who turns onto it: waits until `locator` (the screen's page, or a
// part of it) has stopped moving; when a wall close ahead kept the screen too near to show whole, steps
// back until it does (a few steps at the most). With no steps, the room itself must bring the screen
// wholly into view: the wait is for the screen standing still there, since on a busy machine the frame
// that turns the player onto it can come a while after the screen first stood where the player looked.
// Then lets the mouse look go so that the page takes clicks. Answers the locator's box.
export async function screenInView(page, locator, steps = 6) {
  let last = null;
  let box = await waitFor(
    async () => {
      const now = await locator.boundingBox();
      const still = last && now && ["x", "y", "width", "height"].every((k) => Math.abs(now[k] - last[k]) < 0.5);
      last = now;
      return still && (steps > 0 || inWindow(now)) ? now : null;
    },
    STATE_WAIT_MS,
    steps > 0 ? "the screen to stand still" : "the screen to stand still wholly in view",
  ).catch((failure) => {
    throw new Error(`${failure.message}: ${JSON.stringify(last)}`);
  });
  for (let step = 0; step < steps && !inWindow(box); step += 1) {
    await stepBack(page, 200);
    box = await locator.boundingBox();
  }
  await letLookGo(page);
  return box;
}

// Selects the box named `name` of the shown world through its menu: a right click on the box's centre as
// the player sees it from the pose the page shows (once saved), then Escape closes the menu and the
// selection stays.
export async function selectBoxByMenu(page, program, name) {
  await savedRoom(page, program);
  const b = (await program.ipc("get_bootstrap")).bootstrap;
  const box = b.boxes.find((candidate) => candidate.name === name);
  const pose = { x: b.room.playerX, z: b.room.playerZ, yaw: b.room.playerYaw };
  const centre = {
    x: box.gridX + 0.5 - b.room.gridWidth / 2,
    y: (box.gridY + 0.5) * BOX_LEVEL,
    z: box.gridZ + 0.5 - b.room.gridDepth / 2,
  };
  const at = screenPoint(centre, pose, b.preferences?.fieldOfView ?? 72);
  await releaseLook(page);
  const menu = page.locator(`.vt-card[aria-label="Actions for ${name}"]`);
  await rightClickUntilShown(page, at, menu);
  await page.keyboard.press("Escape");
  await waitFor(async () => (await menu.count()) === 0, STATE_WAIT_MS, "the menu to close");
}

// Quick search as a user takes it: F3, part of a name typed, the result `name` chosen, Enter.
export async function openBySearch(page, part, name) {
  await page.keyboard.press("F3");
  await page.getByRole("searchbox", { name: "Search the current Vantarel context" }).pressSequentially(part);
  await page.locator('.vt-search-result[aria-selected="true"]', { hasText: name }).waitFor({ timeout: STATE_WAIT_MS });
  await page.keyboard.press("Enter");
}

// Selects the box `name` through its menu and opens it with Enter in the look, as the help says, until
// `shown` (Enter again only while `taken` says the room has not taken the first); answers the look's controls.
export async function openByEnter(page, program, name, shown, taken) {
  await selectBoxByMenu(page, program, name);
  const look = lookControls(page);
  await look.enterLook();
  await pressUntilShown(page, () => page.keyboard.press("Enter"), shown, { what: "Enter", taken, letGo: null });
  return look;
}

// A right click on a point of the window, repeated every few seconds until `shown` appears, within the
// tests' one budget for a state: the room takes no press while one of the interface's commands is still
// running, as it is for a moment after a box or poster was made or changed, and longer on a loaded machine.
// `letGo` ends a mouse look the room took back before a press (Escape unless given: a test whose state
// Escape would clear gives its own).
export async function rightClickUntilShown(page, at, shown, { letGo = releaseLook } = {}) {
  const press = () => page.mouse.click(at.x, at.y, { button: "right" });
  return pressUntilShown(page, press, shown, { what: "right-click", aimed: true, letGo });
}

// The Poster Studio of the default world's inner north wall (its section "north-8"), opened as a user
// opens it: the player stands 4 m before the wall and right-clicks it at 2.7 m, `dx` along the wall and
// `dz` off its line.
export async function openPosterStudioOnInnerWall(page, program, bootstrap, { dx = 0, dz = 0 } = {}) {
  const anchor = bootstrap.floorPlan.segments.find((s) => s.id.endsWith(":segment:north-8"));
  if (!anchor) throw new Error("the default world has no inner north wall");
  const { gridWidth: w, gridDepth: d } = bootstrap.room;
  const line = anchor.gridZ - d / 2;
  const pose = { x: anchor.gridX + 1.5 - w / 2, z: line + 4, yaw: 0 };
  await openWorldAt(page, program, pose);
  const studio = page.locator('[role=dialog][aria-label="Poster Studio"]');
  const fieldOfView = bootstrap.preferences?.fieldOfView ?? 72;
  await rightClickUntilShown(page, screenPoint({ x: pose.x + dx, y: 2.7, z: line + dz }, pose, fieldOfView), studio);
  return studio;
}

// A double-click on a point of the window (`at`, or a function that finds it as the page lays out now),
// repeated like a right click until `shown`, but only while `taken` says the room has not taken it: a
// second double-click on what is already opening would close, pause or double it.
export async function doubleClickUntilShown(page, at, shown, { taken, letGo } = {}) {
  const press = async () => {
    const point = typeof at === "function" ? await at() : at;
    await page.mouse.dblclick(point.x, point.y);
  };
  return pressUntilShown(page, press, shown, { what: "double-click", taken, letGo, aimed: true });
}

// A check for a press's `taken`: whether the page has sent one of `commands` since the check was made (the
// press asked the core for what it opens). Made before the first press.
export function sentSince(page, ...commands) {
  const calls = pageCalls(page);
  const before = commands.map((command) => calls.sent(command));
  return () => commands.some((command, i) => calls.sent(command) > before[i]);
}

// The calls by which the page opens what a press chose: an open item (a box's folder, a document, a
// poster's screen), the document or PDF read for it first, or the default program the core starts.
const OPENING_CALLS = [
  "create_workspace_item",
  "read_source_document",
  "read_folder_document",
  "prepare_source_pdf",
  "prepare_folder_pdf",
  "launch_wall_poster",
  "open_source",
  "open_file",
];

// A `taken` check for a press that opens something: whether the page has begun to open it since (with
// `more`, the calls that come first on the way there, say the move that takes a box out of its cabinet).
export const openingSince = (page, ...more) => sentSince(page, ...OPENING_CALLS, ...more);

// A `taken` check for a press that closes an open item (the opened box): whether the page has begun to
// close it since, reading the session for the item's revision or closing the item. (Not its saves: an
// opened item saves its state by itself now and then.)
export const closingSince = (page) => sentSince(page, "load_workspace_session", "close_workspace_item");

// A panel's key (M, Q, I…) pressed until the panel `name` shows, again within the one budget only while
// neither the panel nor the screen that stands for it while its code loads came: the key toggles, and a
// second press would close it.
export async function openPanelByKey(page, key, name) {
  const panel = page.locator(`[data-panel="${name}"]`);
  const loading = page.locator('main.vt-screen[aria-busy="true"]');
  const taken = async () => (await panel.count()) > 0 || (await loading.count()) > 0;
  return pressUntilShown(page, () => page.keyboard.press(key), panel, { what: key, taken, letGo: null });
}

// A `taken` check for a double-click on the floor plan's floor: the editor said it moves the player there,
// or closed for the move (or for the question of a locked door on the way).
export const planTookDoubleClick = (page) => async () =>
  (await page.locator(".vt-plan-editor").count()) === 0 ||
  (await page.locator(".vt-plan-status", { hasText: "You will be moved to the selected position." }).count()) > 0;

// Presses (`press`, a click or a key) until `shown` holds, within the one budget: a busy room can miss a
// press, and the press is then made again. `shown` is a locator that becomes visible or a check that comes
// true. Between tries a mouse look the press started is let go (`letGo`, Escape unless told otherwise), so
// that the next press acts where it points; `letGo: null` keeps it, for a press meant in the look (on what
// the crosshair is on). With `taken` (a check that the press was taken, say the reader it opens is there
// though not yet drawn, or the call it makes went out), a press that was taken is waited for, not made
// again: a second Enter on a reader still opening would act on the reader instead. A press `aimed` at a
// point of the window lets a look the room holds go before every try, the first too: under the look it
// would act on what the crosshair is on, and the pointer's move to the point would turn the view.
export async function pressUntilShown(
  page,
  press,
  shown,
  { what = "press", taken = null, letGo = releaseLook, aimed = false } = {},
) {
  const deadline = Date.now() + STATE_WAIT_MS;
  const reached = (timeout) =>
    typeof shown === "function" ? waitFor(shown, timeout, `what a ${what} shows`) : shown.waitFor({ timeout });
  for (let tries = 0; ; tries += 1) {
    // A look the room takes back by itself a frame after a menu closed is asked for before the check.
    if (letGo && aimed) await drawnFrame(page);
    if (letGo && (aimed || tries > 0) && (await lookHeld(page))) await letGo(page);
    await press();
    try {
      return await reached(4000);
    } catch (error) {
      if (taken && (await taken())) return await reached(Math.max(1, deadline - Date.now()));
      if (Date.now() < deadline) continue; // the room was busy: press again
      mkdirSync(artifacts, { recursive: true });
      writeFileSync(join(artifacts, `${what}-unanswered-${Date.now()}.png`), await page.screenshot());
      throw error;
    }
  }
}

// Every change file of every device folder, read as text.
export function changeFiles(root) {
  const changes = join(root, ".vantarel", "changes");
  const out = [];
  for (const device of readdirSync(changes)) {
    for (const name of readdirSync(join(changes, device))) {
      if (name.endsWith(".json")) out.push({ device, name, text: readFileSync(join(changes, device, name), "utf8") });
    }
  }
  return out;
}

// Adds an open text item for a markdown file box to the world's session, in preview at the top: the
// screen the world shows for it once opened.
export async function openTextItem(program, worldId, box) {
  await program.ipc("create_workspace_item", {
    input: {
      worldId,
      itemKind: "text",
      objectId: box.id,
      sourceRef: null,
      contentType: "text/markdown",
      title: box.name,
      presentationMode: "spatial",
      lifecycleStatus: "open",
      pinned: false,
      transform: null,
      viewerState: {
        kind: "text",
        viewMode: "preview",
        scrollRatio: 0,
        zoomPercent: 100,
        selectionStart: null,
        selectionEnd: null,
        dirty: false,
      },
    },
  });
}
