// Posters on the walls, tried as a user would: a YouTube poster opens the privacy-enhanced player, which
// closes with Escape; the "Import help" box hung on a wall shows its guide as a painted page and a
// double-click reads it in the wall document viewer; the Low preset, which switches posters off, keeps
// it on its wall; a picture file hung on the wall registers its media while drawn, shows the picture and
// opens with its default program on a double-click; a video file hung on the wall plays on its poster when
// double-clicked.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { randomUUID } from "node:crypto";
import {
  chmodSync,
  existsSync,
  mkdirSync,
  mkdtempSync,
  readdirSync,
  readFileSync,
  realpathSync,
  rmSync,
  writeFileSync,
} from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

import { openBrowser } from "../support/browser.js";
import { sealEnvelope } from "../support/changeEnvelopes.js";
import { decodePng, encodePng, pictureVariety } from "../support/png.js";
import { repositoryRoot, startProgram } from "../support/program.js";
import {
  STATE_WAIT_MS,
  artifacts,
  createFileBoxOnFreeCell,
  entriesNamed,
  hangPoster,
  openWorldAt,
  releaseLookOnceLocked,
  screenPoint,
  screenInView,
  waitFor,
  workspaceFolder,
  drawnFrame,
  pageCalls,
  doubleClickUntilShown,
  openPanelByKey,
  openingSince,
} from "../support/room.js";

let program;
let browser;
let page;
let stubs;
const pageErrors = [];
// The media commands the page sent, with what the core answered.
const mediaCalls = [];

const bootstrap = async () => (await program.ipc("get_bootstrap")).bootstrap;
const prepared = (posterId) =>
  mediaCalls.filter((call) => call.command === "prepare_wall_poster_media" && call.body.posterId === posterId);
const released = (mediaId) =>
  mediaCalls.filter((call) => call.command === "release_wall_poster_media" && call.body.mediaId === mediaId);

before(async () => {
  mkdirSync(artifacts, { recursive: true });
  // The desktop's opener, as this test sees it: it writes down what it was asked to open.
  stubs = mkdtempSync(join(tmpdir(), "vantarel-e2e-opener-"));
  writeFileSync(join(stubs, "xdg-open"), `#!/bin/sh\nprintf '%s\\n' "$1" >> "${join(stubs, "opened.txt")}"\n`);
  chmodSync(join(stubs, "xdg-open"), 0o755);
  program = await startProgram({
    args: ["--test-hooks"],
    env: { PATH: `${stubs}:${process.env.PATH}` },
    fullResolution: true,
  });
  browser = await openBrowser({ fullResolution: true });
  page = browser.context.pages()[0] ?? (await browser.context.newPage());
  // The wall videos are elements outside the document: keep each one the page makes, to read its state.
  await page.addInitScript(() => {
    window.__wallVideos = [];
    const make = Document.prototype.createElement;
    Document.prototype.createElement = function (name, options) {
      const element = make.call(this, name, options);
      if (String(name).toLowerCase() === "video") window.__wallVideos.push(element);
      return element;
    };
  });
  page.on("pageerror", (error) => pageErrors.push(error.message));
  pageCalls(page);
  // Kept when sent, in the order sent; the answer follows when its body has been read (the page may have
  // shown what it answered before then).
  page.on("request", (request) => {
    const command = /\/ipc\/(prepare_wall_poster_media|release_wall_poster_media)(\?|$)/.exec(request.url())?.[1];
    if (!command) return;
    const call = {
      command,
      body: JSON.parse(request.postData() || "{}"),
      answer: undefined,
    };
    mediaCalls.push(call);
    request
      .response()
      .then((response) => response?.json())
      .then((answer) => (call.answer = answer ?? null))
      .catch(() => (call.answer = null));
  });
});

after(async () => {
  await browser?.close();
  await program?.stop();
  if (stubs) rmSync(stubs, { recursive: true, force: true });
});

// Four metres before the middle of `cells` wall cells from `wall`, facing it.
async function poseBefore(wall, cells = 1) {
  const b = await bootstrap();
  const pose = {
    x: wall.gridX + cells / 2 - b.room.gridWidth / 2,
    z: wall.gridZ - b.room.gridDepth / 2 + 4,
    yaw: 0,
  };
  return { pose, b };
}

// The world opened again with the player standing there.
async function standBefore(wall, cells = 1) {
  const { pose, b } = await poseBefore(wall, cells);
  await openWorldAt(page, program, pose);
  return { pose, b };
}

// A managed file `name` holding `bytes`, its box hung on the positive side of the north wall cell `cell`;
// answers the wall and the source poster, whose media kind must be `kind`.
async function hangFileOnWall(name, bytes, cell, kind) {
  const b = await bootstrap();
  const box = await createFileBoxOnFreeCell(program, name, b.room.id, 2, 2);
  assert.ok(box, "a free cell for the file box");
  const [file] = entriesNamed(join(program.home, "documents"), name);
  assert.ok(file, "the new file lies below the Documents folder");
  writeFileSync(file, bytes);
  const { wall, poster } = await hangBoxOnNorthWall(box.id, cell);
  assert.equal(poster?.sourceMediaKind, kind);
  return { wall, poster };
}

// The box `boxId` hung on the positive side of the inner north wall cell `cell`, as the interface mounts
// it; answers the wall and the source poster it became.
async function hangBoxOnNorthWall(boxId, cell) {
  const b = await bootstrap();
  const wall = b.floorPlan.segments.find((s) => s.id.endsWith(`:segment:north-${cell}`));
  assert.ok(wall, "the room has an inner north wall");
  await program.ipc("mount_box_on_wall", {
    boxId,
    segmentId: wall.id,
    side: "positive",
    rotationQuarterTurns: 0,
    revision: b.boxes.find((candidate) => candidate.id === boxId).revision,
  });
  const poster = (await bootstrap()).floorPlan.wallPosters.find((p) => p.sourceBox?.id === boxId);
  return { wall, poster };
}

// The square of `half` pixels either side of `at`.
function crop(picture, at, half) {
  const left = Math.max(0, Math.round(at.x - half));
  const top = Math.max(0, Math.round(at.y - half));
  const width = Math.min(picture.width - left, 2 * half);
  const height = Math.min(picture.height - top, 2 * half);
  const pixels = new Uint8Array(width * height * picture.channels);
  for (let y = 0; y < height; y += 1) {
    const from = ((top + y) * picture.width + left) * picture.channels;
    pixels.set(picture.pixels.subarray(from, from + width * picture.channels), y * width * picture.channels);
  }
  return { width, height, channels: picture.channels, pixels };
}

describe("a YouTube poster", () => {
  it("opens the privacy-enhanced player; Escape closes it", async () => {
    const b = await bootstrap();
    const wall = b.floorPlan.segments.find((s) => s.id.endsWith(":segment:north-6"));
    assert.ok(wall, "the room has an inner north wall");
    await hangPoster(program, wall, {
      kind: "website",
      title: "Launch talk",
      websiteUrl: "https://www.youtube.com/watch?v=dQw4w9WgXcQ",
    });
    const { pose } = await standBefore(wall);
    writeFileSync(join(artifacts, "youtube-poster.png"), await page.screenshot());
    const at = screenPoint(
      { x: pose.x, y: 2.7, z: wall.gridZ - b.room.gridDepth / 2 },
      pose,
      b.preferences?.fieldOfView ?? 72,
    );
    const player = page.locator('[role=group][aria-label="YouTube player for Launch talk"]');
    // Again within the one budget while the busy room has not taken it (no item asked for).
    await doubleClickUntilShown(page, at, player, {
      taken: openingSince(page),
    });
    const frame = player.locator("iframe");
    assert.equal(
      await frame.getAttribute("src"),
      "https://www.youtube-nocookie.com/embed/dQw4w9WgXcQ?autoplay=1&rel=0",
    );
    assert.equal(await frame.getAttribute("title"), "Launch talk on YouTube");
    assert.equal(await frame.getAttribute("referrerpolicy"), "strict-origin-when-cross-origin");
    assert.equal(await page.evaluate(() => document.activeElement?.textContent), "Close");
    assert.equal(await player.locator("button", { hasText: "Open on YouTube" }).count(), 1);
    writeFileSync(join(artifacts, "youtube-player.png"), await page.screenshot());
    await page.keyboard.press("Escape");
    await waitFor(async () => (await player.count()) === 0, STATE_WAIT_MS, "the player to close");
    // Closing the player minimises its item, which Open items keeps; the poster opens it again.
    const worldId = b.room.id;
    const items = async () => (await program.ipc("load_workspace_session", { worldId })).items;
    await waitFor(async () => (await items())[0]?.lifecycleStatus === "minimized", STATE_WAIT_MS, "the minimised item");
    const [minimised] = await items();
    assert.equal(minimised.itemKind, "youtube");
    await releaseLookOnceLocked(page);
    const button = page.locator(".vt-open-items-button");
    assert.equal(await button.innerText(), "Open items (1)");
    await button.click();
    const list = page.locator('[role=dialog][aria-label="Open items"]');
    const row = list.locator(".vt-open-item", { hasText: "Launch talk" });
    await row.waitFor({ timeout: STATE_WAIT_MS });
    assert.match(await row.innerText(), /Paused/);
    assert.equal(await row.locator("button", { hasText: /^Resume$/ }).count(), 1);
    writeFileSync(join(artifacts, "youtube-minimised.png"), await page.screenshot());
    await list.locator("button", { hasText: /^Done$/ }).click();
    await page.evaluate(() => document.exitPointerLock());
    await doubleClickUntilShown(page, at, player, {
      taken: openingSince(page),
    });
    const reopened = await items();
    assert.deepEqual(
      reopened.map((item) => [item.id, item.lifecycleStatus]),
      [[minimised.id, "open"]],
    );
    // Its Close minimises it again; the item stays.
    await player.locator("button", { hasText: /^Close$/ }).click();
    await waitFor(async () => (await player.count()) === 0, STATE_WAIT_MS, "the player to close again");
    await waitFor(async () => (await items())[0]?.lifecycleStatus === "minimized", STATE_WAIT_MS, "the minimised item");
    assert.equal(await button.innerText(), "Open items (1)");
    await releaseLookOnceLocked(page);
    assert.deepEqual(pageErrors, []);
  });
});

// Another device's change, as its synchronisation writes one into the shared workspace folder: the poster
// `posterId` as this device last published it, changed by `edit(payload)`, with that device's clocks
// after this one's.
function writePeerPosterChange(posterId, edit) {
  const changes = join(workspaceFolder(program.documentsDir), ".vantarel", "changes");
  const published = readdirSync(changes)
    .flatMap((device) =>
      readdirSync(join(changes, device)).map((name) => JSON.parse(readFileSync(join(changes, device, name), "utf8"))),
    )
    .filter((envelope) => envelope.mutations.some((mutation) => mutation.entityId === posterId))
    .sort((a, b) => b.lamportClock - a.lamportClock)[0];
  assert.ok(published, "this device published the poster");
  const mutation = structuredClone(published.mutations.find((candidate) => candidate.entityId === posterId));
  edit(mutation.payload);
  const device = randomUUID();
  const envelope = sealEnvelope({
    ...published,
    operationId: randomUUID(),
    deviceId: device,
    sequence: 1,
    lamportClock: published.lamportClock + 1,
    vectorClock: { ...published.vectorClock, [device]: 1 },
    createdAt: new Date().toISOString(),
    mutations: [mutation],
  });
  mkdirSync(join(changes, device), { recursive: true });
  writeFileSync(
    join(changes, device, `00000000000000000001-${envelope.operationId}.json`),
    JSON.stringify(envelope, null, 2),
  );
}

describe("an internet-world poster another device linked to a world only", () => {
  it("says on a double-click that the world is not available, and opens nothing", async () => {
    const b = await bootstrap();
    const wall = b.floorPlan.segments.find((s) => s.id.endsWith(":segment:north-18") && s.kind === "wall");
    assert.ok(wall, "the room has an inner north wall there");
    const poster = await hangPoster(program, wall, {
      kind: "internet_world",
      title: "Orchard",
      internetTargetUrl: "https://worlds.example.org/orchard/",
    });
    await program.ipc("synchronize_portable_workspace");
    // The other device keeps the poster's stable world link and drops its address.
    writePeerPosterChange(poster.id, (payload) => {
      payload.internet_target_url = null;
      payload.worldUri = `urn:uuid:${randomUUID()}`;
    });
    const synchronised = await program.ipc("synchronize_portable_workspace");
    assert.ok(synchronised.appliedOperations >= 1, JSON.stringify(synchronised));
    const linked = (await bootstrap()).floorPlan.wallPosters.find((candidate) => candidate.id === poster.id);
    assert.equal(linked.internetTargetUrl, null);
    assert.match(linked.worldUri, /^urn:uuid:/);

    const { pose, b: shown } = await standBefore(wall);
    const at = screenPoint(
      { x: pose.x, y: 2.7, z: wall.gridZ - shown.room.gridDepth / 2 },
      pose,
      shown.preferences?.fieldOfView ?? 72,
    );
    // Again within the one budget until it says so: this poster opens nothing and asks the core for
    // nothing, so a second double-click only says it again.
    await doubleClickUntilShown(
      page,
      at,
      page.getByText(
        "This world link is preserved, but its world is not available locally and no online HTTPS location is known yet.",
      ),
    );
    writeFileSync(join(artifacts, "world-link-only-poster.png"), await page.screenshot());
    assert.equal(await page.locator(".vt-internet-viewer").count(), 0);
    const session = await program.ipc("load_workspace_session", {
      worldId: shown.room.id,
    });
    assert.deepEqual(
      session.items.filter((item) => item.objectId === poster.id),
      [],
    );
    await releaseLookOnceLocked(page);
    assert.deepEqual(pageErrors, []);
  });
});

describe("a source poster on the wall", () => {
  let posterId;
  let wall;

  // The painted page stands where the poster hangs, seen from `pose`: lines of text on the page's
  // background. The screenshot is saved as `file`.
  async function assertPaintedPage(pose, b, file) {
    const at = screenPoint(
      { x: pose.x, y: 2.7, z: wall.gridZ - b.room.gridDepth / 2 },
      pose,
      b.preferences?.fieldOfView ?? 72,
    );
    // Drawn frames until the page's picture has come in and is painted on the face.
    let shot;
    let face;
    const painted = await waitFor(
      async () => {
        await drawnFrame(page);
        shot = await page.screenshot();
        face = pictureVariety(crop(decodePng(shot), at, 120));
        return face.colours > 4 && face.deviation > 12;
      },
      STATE_WAIT_MS,
      "the poster face to show its page",
    ).catch(() => false);
    writeFileSync(join(artifacts, file), shot);
    assert.ok(painted, `the poster face shows its page (${JSON.stringify(face)})`);
  }

  it('"Import help" hung on a wall shows its guide as a painted page', async () => {
    const b = await bootstrap();
    const box = b.boxes.find((candidate) => candidate.name === "Import help");
    assert.ok(box, 'the default world holds "Import help"');
    const hung = await hangBoxOnNorthWall(box.id, 2);
    wall = hung.wall;
    const poster = hung.poster;
    assert.ok(poster, "the box became a source poster");
    assert.equal(poster.sourceMediaKind, "markdown");
    posterId = poster.id;
    const { pose, b: shown } = await standBefore(wall);
    await waitFor(() => prepared(posterId).some((call) => call.answer?.ok), STATE_WAIT_MS, "the poster's media");
    const media = prepared(posterId).find((call) => call.answer?.ok).answer.ok;
    assert.equal(media.kind, "markdown");
    assert.ok(media.document.content.length > 0);
    await assertPaintedPage(pose, shown, "wall-markdown-poster.png");
    assert.deepEqual(released(media.mediaId), []);
  });

  it("a double-click reads it in the wall document viewer", async () => {
    const { pose, b } = await poseBefore(wall);
    const at = screenPoint(
      { x: pose.x, y: 2.7, z: wall.gridZ - b.room.gridDepth / 2 },
      pose,
      b.preferences?.fieldOfView ?? 72,
    );
    const before = prepared(posterId).length;
    const reader = page.locator(".vt-reader[role=dialog]");
    // Again within the one budget while the busy room has not taken it (no item asked for).
    await doubleClickUntilShown(page, at, reader, {
      taken: openingSince(page),
    });
    await waitFor(async () => (await reader.locator("h1, h2").count()) > 0, STATE_WAIT_MS, "the guide's text");
    assert.ok(prepared(posterId).length > before, "the viewer registers the media itself");
    assert.equal(await reader.locator("button", { hasText: /^Edit$/ }).count(), 0, "the wall copy is read-only");
    writeFileSync(join(artifacts, "wall-document-viewer.png"), await page.screenshot());
    const viewerCall = prepared(posterId).at(-1);
    await waitFor(() => viewerCall.answer !== undefined, STATE_WAIT_MS, "the viewer's media answer");
    const viewerMedia = viewerCall.answer.ok.mediaId;
    // The document stands on its screen in the room, wholly in view once it stands still (stepping back
    // where it does not), and its × closes it.
    await waitFor(
      async () => (await page.locator(".vt-surface-page .vt-reader[role=dialog]").count()) === 1,
      STATE_WAIT_MS,
      "the document on its screen",
    );
    await screenInView(page, page.locator(".vt-surface-page", { has: reader }));
    await reader.locator('button[aria-label="Close document"]').click();
    await waitFor(async () => (await reader.count()) === 0, STATE_WAIT_MS, "the viewer to close");
    // A Markdown document is sent whole and keeps no registration to release.
    assert.equal(viewerMedia, null);
    assert.deepEqual(pageErrors, []);
  });

  it("the Low preset (posters off) keeps the hung file on its wall, page and all", async () => {
    const { preferences } = await bootstrap();
    // The user's way: I opens the settings page, "Low" applies the low profile, Escape goes back.
    await openPanelByKey(page, "KeyI", "settings");
    const card = page.locator('section[aria-label="Graphic rendering"]');
    await card.waitFor({ timeout: STATE_WAIT_MS });
    await card.locator("button", { hasText: /^Low$/ }).click();
    await waitFor(async () => (await bootstrap()).preferences.graphics.postersEnabled === false, STATE_WAIT_MS, "Low");
    try {
      mediaCalls.length = 0;
      const { pose, b } = await standBefore(wall);
      await waitFor(() => prepared(posterId).some((call) => call.answer?.ok), STATE_WAIT_MS, "the poster's media");
      await assertPaintedPage(pose, b, "wall-posters-low-preset.png");
    } finally {
      await program.ipc("set_graphics_preferences", {
        graphics: preferences.graphics,
      });
    }
  });
});

describe("a picture file on the wall", () => {
  it("registers its media while drawn and paints the picture", async () => {
    // A picture of four coloured quarters, so the wall shows it plainly.
    const picture = encodePng(64, 64, (x, y) =>
      x < 32 ? (y < 32 ? [220, 38, 38] : [37, 99, 235]) : y < 32 ? [22, 163, 74] : [250, 204, 21],
    );
    const { wall, poster } = await hangFileOnWall("wall-picture.png", picture, 10, "image");
    mediaCalls.length = 0;
    await standBefore(wall);
    await waitFor(
      () => prepared(poster.id).some((call) => call.answer?.ok?.mediaId),
      STATE_WAIT_MS,
      "the picture's media",
    );
    const mediaId = prepared(poster.id).find((call) => call.answer?.ok?.mediaId).answer.ok.mediaId;
    // The poster hangs centred before the player: its lower right quarter (yellow) lies right of and
    // below the view's middle once the picture has loaded.
    const yellowAt = async () => {
      const picture = decodePng(await page.screenshot());
      const i = (300 * picture.width + 760) * picture.channels;
      const [r, g, bl] = picture.pixels.subarray(i, i + 3);
      return r > 200 && g > 160 && bl < 90;
    };
    await waitFor(yellowAt, STATE_WAIT_MS, "the picture on the poster's face");
    writeFileSync(join(artifacts, "wall-picture-poster.png"), await page.screenshot());
    assert.deepEqual(released(mediaId), []);
    assert.deepEqual(pageErrors, []);
  });

  it("opens with its default program on a double-click", async () => {
    const b = await bootstrap();
    const poster = b.floorPlan.wallPosters.find((candidate) => candidate.sourceBox?.name === "wall-picture.png");
    const wall = b.floorPlan.segments.find((segment) => segment.id === poster.segmentId);
    const pose = {
      x: b.room.playerX,
      z: b.room.playerZ,
      yaw: b.room.playerYaw,
    };
    const at = screenPoint(
      {
        x: wall.gridX + 0.5 - b.room.gridWidth / 2,
        y: 2.7,
        z: wall.gridZ - b.room.gridDepth / 2,
      },
      pose,
      b.preferences?.fieldOfView ?? 72,
    );
    // Again within the one budget while the busy room has not taken it (the core not asked to launch it).
    const openerCalled = () => existsSync(join(stubs, "opened.txt")) && readFileSync(join(stubs, "opened.txt"), "utf8");
    const opened = await doubleClickUntilShown(page, at, openerCalled, {
      taken: openingSince(page),
    });
    const [file] = entriesNamed(join(program.home, "documents"), "wall-picture.png");
    assert.ok([file, realpathSync(file)].includes(opened.trim()), `the opener was given ${opened.trim()}`);
    // A picture opens nothing inside the room.
    const session = await program.ipc("load_workspace_session", {
      worldId: b.room.id,
    });
    assert.deepEqual(
      session.items.filter((item) => item.objectId === poster.id),
      [],
    );
    assert.deepEqual(pageErrors, []);
  });
});

describe("a video file on the wall", () => {
  it("plays on its poster when double-clicked", async () => {
    // A WebM clip of changing colours that Chromium recorded (MediaRecorder, VP8, 160×90); thirty seconds, so
    // that it still plays when this test's checks are done and the next one closes it (a clip that has
    // ended reports itself paused).
    const clip = readFileSync(join(repositoryRoot, "e2e", "fixtures", "wall-clip.webm"));
    const { wall, poster } = await hangFileOnWall("wall-clip.webm", clip, 22, "video");
    mediaCalls.length = 0;
    const { pose, b: shown } = await standBefore(wall);
    await waitFor(
      () => prepared(poster.id).some((call) => call.answer?.ok?.mediaId),
      STATE_WAIT_MS,
      "the video's media",
    );
    await pageCalls(page).answered();
    const at = screenPoint(
      { x: pose.x, y: 2.7, z: wall.gridZ - shown.room.gridDepth / 2 },
      pose,
      shown.preferences?.fieldOfView ?? 72,
    );
    // Again within the one budget while the busy room has not taken it (no item asked for): a second
    // double-click on a video starting would pause it.
    await doubleClickUntilShown(page, at, page.getByText("“wall-clip.webm” is playing on the wall."), {
      taken: openingSince(page),
    });
    // The open item keeps what the playing video reports.
    const playing = await waitFor(
      async () => {
        const session = await program.ipc("load_workspace_session", {
          worldId: shown.room.id,
        });
        const item = session.items.find((candidate) => candidate.objectId === poster.id);
        return item?.itemKind === "local_video" && item.viewerState.paused === false ? item : null;
      },
      STATE_WAIT_MS,
      "the playing state in the open item",
    );
    assert.equal(playing.viewerState.kind, "local_video");
    // It plays on the screen of its open item, which stands in the room.
    await waitFor(
      async () =>
        (
          await program.ipc("load_workspace_session", {
            worldId: shown.room.id,
          })
        ).items[0]?.transform,
      STATE_WAIT_MS,
      "the video's screen",
    );
    await drawnFrame(page);
    writeFileSync(join(artifacts, "wall-video-playing.png"), await page.screenshot());
    assert.deepEqual(pageErrors, []);
  });

  it("closed in Open items, its video stops and the look comes back once the list is left", async () => {
    // The one video element of the poster plays; it goes back to the poster's face when its item closes.
    const videos = () =>
      page.evaluate(() => window.__wallVideos.filter((video) => video.currentSrc).map((video) => video.paused));
    assert.deepEqual(await videos(), [false]);
    await releaseLookOnceLocked(page);
    await page.locator(".vt-open-items-button").click();
    const list = page.locator('[role=dialog][aria-label="Open items"]');
    const row = list.locator(".vt-open-item", { hasText: "wall-clip.webm" });
    await row.waitFor({ timeout: STATE_WAIT_MS });
    await row.locator("button", { hasText: /^Close$/ }).click();
    await waitFor(async () => (await row.count()) === 0, STATE_WAIT_MS, "the item to close");
    assert.deepEqual(await videos(), [true], "the same video element, paused");
    // The list keeps the pointer while it shows; leaving it gives the look back.
    assert.equal(await page.evaluate(() => document.pointerLockElement), null);
    await list.locator("button", { hasText: /^Done$/ }).click();
    await waitFor(
      () => page.evaluate(() => document.pointerLockElement !== null),
      STATE_WAIT_MS,
      "the look to come back",
    );
    await drawnFrame(page);
    assert.deepEqual(await videos(), [true], "still paused on the poster's face");
    writeFileSync(join(artifacts, "wall-video-closed.png"), await page.screenshot());
    const worldId = (await bootstrap()).room.id;
    const session = await program.ipc("load_workspace_session", { worldId });
    assert.deepEqual(
      session.items.filter((item) => item.itemKind === "local_video"),
      [],
    );
    await page.evaluate(() => document.exitPointerLock());
    assert.deepEqual(pageErrors, []);
  });
});
