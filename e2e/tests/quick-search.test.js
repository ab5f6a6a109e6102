// Quick search and the start-up picker, tried as a new user would: the picker is worked with the arrow
// keys, Home and End; F3 finds a box by part of its name and Enter brings the player in front of it and
// opens it; a typed public address is offered as an internet world, nothing is fetched while typing, and
// Enter enters it (a site this test serves, which publishes nothing: the world is blocked and "Return to
// the local world" comes back); Escape closes.
// Then a second device on the same workspace folder sees this device's presence (its avatar in the room),
// saves its own presence settings and continues this device's session explicitly from the world selector;
// last, quick search opens another world by name.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync, mkdtempSync, symlinkSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

import { openBrowser, firstPageCollectingErrors } from "../support/browser.js";
import { startProgram } from "../support/program.js";
import { startHttpsSite } from "../support/publicSite.js";
import {
  STATE_WAIT_MS,
  artifacts,
  createFolderBoxOnFreeCell,
  drawnFrame,
  hangPoster,
  pageCalls,
  releaseLookOnceLocked,
  savedRoom,
  waitFor,
} from "../support/room.js";

let program;
let browser;
let page;
let cellar;
let box;
const consoleErrors = [];
const outsideRequests = [];

const dialog = () => page.locator('[data-panel="quickSearch"]');
const field = () => page.getByRole("searchbox", { name: "Search the current Vantarel context" });
const chosenWorld = () => page.locator('.vt-world[aria-selected="true"] .vt-world-name').textContent();
const focusedText = () => page.evaluate(() => document.activeElement?.textContent ?? "");
const shownRoom = async () => (await program.ipc("get_bootstrap")).bootstrap.room;

before(async () => {
  mkdirSync(artifacts, { recursive: true });
  // Every public name reaches this test's own site, which publishes nothing.
  site = await startHttpsSite("example.org", {});
  program = await startProgram({ args: ["--test-hooks"], env: site.programEnv });
  // Three worlds; the last one created is the last opened and holds the box to find.
  await program.ipc("create_world", {
    name: "Atelier",
    gridWidth: 20,
    gridDepth: 20,
  });
  cellar = (
    await program.ipc("create_world", {
      name: "Cellar",
      gridWidth: 40,
      gridDepth: 40,
    })
  ).bootstrap.room;
  box = await createFolderBoxOnFreeCell(program, "Quarterly reports", cellar.id, 30, 30);
  assert.ok(box, "the box was placed");
  browser = await openBrowser();
  page = await firstPageCollectingErrors(browser, consoleErrors);
  pageCalls(page);
  page.on("request", (request) => {
    if (!request.url().startsWith(new URL(program.url).origin)) outsideRequests.push(request.url());
  });
  await page.goto(program.url);
});

let second;
let site;
after(async () => {
  await browser?.close();
  await second?.stop();
  await program?.stop();
  await site?.stop();
});

describe("the start-up picker", () => {
  it("chooses with the arrows, Home and End, the focus following, and opens with Enter", async () => {
    await page.locator(".vt-picker .vt-world").first().waitFor({ timeout: STATE_WAIT_MS });
    assert.equal(await chosenWorld(), "Cellar", "the last opened world is chosen first");
    const steps = [
      ["Home", "My room"],
      ["ArrowUp", "Cellar"],
      ["ArrowLeft", "Atelier"],
      ["End", "Cellar"],
      ["ArrowRight", "My room"],
      ["ArrowDown", "Atelier"],
      ["ArrowLeft", "My room"],
      ["ArrowLeft", "Cellar"],
    ];
    for (const [key, expected] of steps) {
      await page.keyboard.press(key);
      assert.equal(await chosenWorld(), expected, `${key} chooses ${expected}`);
      assert.match(await focusedText(), new RegExp(`^${expected}`), `the focus follows ${key}`);
    }
    writeFileSync(join(artifacts, "quick-search-picker.png"), await page.screenshot());
    await page.keyboard.press("Enter");
    await page.locator("canvas").first().waitFor({ timeout: STATE_WAIT_MS });
    await pageCalls(page).answered();
    assert.equal((await shownRoom()).id, cellar.id);
  });
});

describe("quick search", () => {
  it("F3 → part of a box name → Enter: the player stands in front of the box and it opens", async () => {
    await page.keyboard.press("F3");
    await dialog().waitFor({ timeout: STATE_WAIT_MS });
    assert.equal(await page.evaluate(() => document.activeElement?.getAttribute("type")), "search");
    await field().pressSequentially("rterly rep");
    const first = page.locator('.vt-search-result[aria-selected="true"]');
    await first.waitFor({ timeout: STATE_WAIT_MS });
    assert.equal(await first.getAttribute("data-result-id"), `box:${box.id}`);
    assert.match(await first.textContent(), /Quarterly reports/);
    assert.match(await first.textContent(), /Cellar · available/);
    writeFileSync(join(artifacts, "quick-search-results.png"), await page.screenshot());
    await page.keyboard.press("Enter");
    await waitFor(async () => (await dialog().count()) === 0, STATE_WAIT_MS, "the dialog to close");
    await page.locator("[data-folder-focus]").waitFor({ state: "attached", timeout: STATE_WAIT_MS });
    // The player's stored pose: beside the box (its centre is about half a cell inside its cell).
    const centre = {
      x: box.gridX + 0.5 - cellar.gridWidth / 2,
      z: box.gridZ + 0.5 - cellar.gridDepth / 2,
    };
    const room = await waitFor(
      async () => {
        const r = await shownRoom();
        return Math.hypot(r.playerX - centre.x, r.playerZ - centre.z) < 3 ? r : null;
      },
      STATE_WAIT_MS,
      "the saved pose in front of the box",
    );
    assert.ok(Math.hypot(room.playerX - centre.x, room.playerZ - centre.z) > 1, "not inside the box");
    await drawnFrame(page);
    writeFileSync(join(artifacts, "quick-search-box-opened.png"), await page.screenshot());
  });

  it("offers a typed public address as an internet world and fetches nothing", async () => {
    await page.keyboard.press("F3");
    await dialog().waitFor({ timeout: STATE_WAIT_MS });
    await field().fill("example.org");
    const first = page.locator('.vt-search-result[aria-selected="true"]');
    await first.waitFor({ timeout: STATE_WAIT_MS });
    assert.match(await first.textContent(), /Online 3D/);
    assert.match(await first.textContent(), /Open example\.org/);
    assert.match(await first.textContent(), /https:\/\/example\.org\/index\.vantarel · public read-only/);
    writeFileSync(join(artifacts, "quick-search-address.png"), await page.screenshot());
    for (const local of ["localhost:8080", "127.0.0.1", "user@example.org", "example.org/#top"]) {
      await field().fill(local);
      await pageCalls(page).answered();
      assert.equal(await page.locator(".vt-search-result", { hasText: "Online 3D" }).count(), 0, local);
    }
    assert.deepEqual(site.requests, [], "typing contacts no address");
    await field().fill("example.org");
    await page.keyboard.press("Enter");
    await waitFor(async () => (await dialog().count()) === 0, STATE_WAIT_MS, "the dialog to close");
    const blocked = page.locator(".vt-internet-blocked");
    await blocked.waitFor({ timeout: STATE_WAIT_MS });
    assert.equal(site.requests[0], "/index.vantarel", "the address's world package is asked for first");
    writeFileSync(join(artifacts, "quick-search-address-blocked.png"), await page.screenshot());
    await blocked.locator("button", { hasText: "Return to the local world" }).click();
    await page.locator(".vt-status").waitFor({ state: "attached", timeout: STATE_WAIT_MS });
    await releaseLookOnceLocked(page);
    assert.deepEqual(outsideRequests, [], "the page itself contacts no address");
  });

  it("tells when nothing matches, and Escape closes", async () => {
    await page.keyboard.press("F3");
    await dialog().waitFor({ timeout: STATE_WAIT_MS });
    await field().fill("zzqq");
    await page.getByText("No accessible item in this world matches “zzqq”.").waitFor({ timeout: STATE_WAIT_MS });
    writeFileSync(join(artifacts, "quick-search-nothing.png"), await page.screenshot());
    await page.keyboard.press("Escape");
    await waitFor(async () => (await dialog().count()) === 0, STATE_WAIT_MS, "Escape to close the dialog");
    assert.deepEqual(consoleErrors, []);
  });
});

describe("a second device on the same workspace", () => {
  let other;
  it("sees the first device's presence and publishes its own arrival", async () => {
    const first = await program.ipc("get_device_presence_settings");
    assert.equal(first.sharePresence, true, "presence is shared by default");
    await program.ipc("publish_portable_workspace_session", { worldId: cellar.id });
    // The first device's worlds reach the workspace folder with its next synchronisation; run it now.
    await program.ipc("synchronize_portable_workspace");
    // The second device: its own data folder, the first device's Documents (and so its workspace folder).
    const home = mkdtempSync(join(tmpdir(), "vantarel-e2e-second-"));
    symlinkSync(program.documentsDir, join(home, "documents"));
    second = await startProgram({ home, args: ["--test-hooks"] });
    other = await browser.context.newPage();
    pageCalls(other);
    other.on("pageerror", (error) => consoleErrors.push(`second page: ${error.message}`));
    await other.goto(second.url);
    const cellarRow = other.locator(".vt-picker .vt-world", {
      hasText: "Cellar",
    });
    await cellarRow.waitFor({ timeout: STATE_WAIT_MS }).catch(async (failure) => {
      const index = await second.ipc("get_startup_index").catch((error) => error.message);
      throw new Error(
        `${failure.message}\nthe second page shows: ${(await other.locator("body").innerText()).slice(0, 600)}` +
          `\nthe second core lists: ${JSON.stringify(index?.worlds ?? index)}; workspace ${JSON.stringify(index?.workspace)}`,
      );
    });
    await cellarRow.click();
    await other.locator(".vt-picker button.vt-primary").click();
    await other.locator("canvas").first().waitFor({ timeout: STATE_WAIT_MS });
    await drawnFrame(other);
    const seenByFirst = await waitFor(
      async () =>
        (await program.ipc("list_device_presence")).devices.find(
          (d) => d.activeWorldId === cellar.id && d.status === "active",
        ),
      STATE_WAIT_MS,
      "the second device's arrival in the first device's list",
    );
    const pose = (await second.ipc("get_bootstrap")).bootstrap.room;
    assert.ok(Math.hypot(seenByFirst.x - pose.playerX, seenByFirst.z - pose.playerZ) < 1.5, "at its arrival place");
    const seenBySecond = (await second.ipc("list_device_presence")).devices;
    assert.ok(seenBySecond.some((d) => d.deviceName === first.deviceName && d.activeWorldId === cellar.id));
    // The second device goes to the box by quick search too and stands where the first one stands, facing
    // it; stepping back, it sees the first one's avatar between itself and the box.
    await other.keyboard.press("F3");
    await other.getByRole("searchbox", { name: "Search the current Vantarel context" }).fill("quarterly");
    await other.keyboard.press("Enter");
    await other.locator("[data-folder-focus]").waitFor({ state: "attached", timeout: STATE_WAIT_MS });
    await drawnFrame(other);
    // Walking back for a second is the step; then the pose it reached is saved.
    await other.keyboard.down("KeyS");
    await other.waitForTimeout(1000);
    await other.keyboard.up("KeyS");
    await savedRoom(other, second);
    writeFileSync(join(artifacts, "quick-search-second-device.png"), await other.screenshot());
    // Enter on the opened box closes it again (Q does nothing while a box is open).
    await other.keyboard.press("Enter");
    await other.locator("[data-folder-focus]").waitFor({ state: "detached", timeout: STATE_WAIT_MS });
  });

  it("saves its presence settings on the settings page", async () => {
    const mine = await second.ipc("get_device_presence_settings");
    await other.keyboard.press("KeyI");
    const card = other.locator('section[aria-label="This device"]');
    await card.waitFor({ timeout: STATE_WAIT_MS });
    await card.getByText(`Local device ${mine.deviceIdShort}`).waitFor({ timeout: STATE_WAIT_MS });
    assert.equal(await card.locator('input[name="deviceName"]').inputValue(), mine.deviceName);
    await card.locator('input[name="deviceName"]').fill("  Studio desk ");
    await card.locator('input[name="sharePresence"]').uncheck();
    await card.getByRole("button", { name: "Save device presence" }).click();
    await other
      .locator(".vt-notices", { hasText: "Device presence settings saved." })
      .waitFor({ timeout: STATE_WAIT_MS });
    const saved = await second.ipc("get_device_presence_settings");
    assert.equal(saved.deviceName, "Studio desk");
    assert.equal(saved.sharePresence, false);
    writeFileSync(join(artifacts, "quick-search-presence-saved.png"), await other.screenshot());
    await other.keyboard.press("KeyI");
  });

  it("continues the first device's session from the world selector", async () => {
    const first = await program.ipc("get_device_presence_settings");
    await other.keyboard.press("KeyQ");
    const sessions = other.locator('section[aria-label="Continue from another device"]');
    await sessions.waitFor({ timeout: STATE_WAIT_MS });
    const row = sessions.locator("li", { hasText: first.deviceName });
    assert.match(await row.textContent(), /Cellar · 1 open screens · /);
    writeFileSync(join(artifacts, "quick-search-continue.png"), await other.screenshot());
    await row.getByRole("button", { name: "Continue safely" }).click();
    await other
      .locator(".vt-notices", {
        hasText: "The other device session was restored safely.",
      })
      .waitFor({ timeout: STATE_WAIT_MS });
    await waitFor(
      async () => (await other.locator('[data-panel="worldSelector"]').count()) === 0,
      STATE_WAIT_MS,
      "closed",
    );
    await other.getByRole("button", { name: "Open items (1)" }).waitFor({ timeout: STATE_WAIT_MS });
    writeFileSync(join(artifacts, "quick-search-continued.png"), await other.screenshot());
    assert.deepEqual(consoleErrors, []);
  });
});

describe("quick search across worlds", () => {
  it("F3 → part of another world's name → Enter opens that world", async () => {
    await page.bringToFront();
    await page.keyboard.press("F3");
    await dialog().waitFor({ timeout: STATE_WAIT_MS });
    await field().fill("atel");
    const first = page.locator('.vt-search-result[aria-selected="true"]');
    await first.waitFor({ timeout: STATE_WAIT_MS });
    assert.match(await first.textContent(), /World.*Atelier.*Local world/);
    await page.keyboard.press("Enter");
    await waitFor(async () => (await shownRoom()).name === "Atelier", STATE_WAIT_MS, "Atelier to open");
    await page.locator(".vt-notices", { hasText: "You are now in Atelier." }).waitFor({ timeout: STATE_WAIT_MS });
    await drawnFrame(page);
    writeFileSync(join(artifacts, "quick-search-world.png"), await page.screenshot());
    assert.deepEqual(consoleErrors, []);
  });
});

describe("quick search for a poster", () => {
  it("F3 → part of a poster's title → Enter: the player stands before the poster and it launches", async () => {
    // Back to the first world, whose inner north wall gets a display poster.
    await page.keyboard.press("F3");
    await field().fill("my ro");
    await page
      .locator('.vt-search-result[aria-selected="true"]', { hasText: "My room" })
      .waitFor({ timeout: STATE_WAIT_MS });
    await page.keyboard.press("Enter");
    await waitFor(async () => (await shownRoom()).name === "My room", STATE_WAIT_MS, "My room to open");
    const b = (await program.ipc("get_bootstrap")).bootstrap;
    const wall = b.floorPlan.segments.find((s) => s.id.endsWith(":segment:north-2"));
    assert.ok(wall, "the room has an inner north wall");
    const poster = await hangPoster(program, wall, {
      kind: "display",
      title: "Harvest festival",
      body: "Apples and pears in the yard.",
    });
    // The page learns of the new poster as a user's would: the next time the world opens.
    await page.reload();
    await page.locator(".vt-picker button.vt-primary").click();
    await page.locator("canvas").first().waitFor({ timeout: STATE_WAIT_MS });
    await drawnFrame(page);

    await page.keyboard.press("F3");
    await dialog().waitFor({ timeout: STATE_WAIT_MS });
    await field().pressSequentially("vest fest");
    const first = page.locator('.vt-search-result[aria-selected="true"]');
    await first.waitFor({ timeout: STATE_WAIT_MS });
    assert.equal(await first.getAttribute("data-result-id"), `poster:${poster.id}`);
    assert.match(await first.textContent(), /Poster.*Harvest festival.*My room · /);
    writeFileSync(join(artifacts, "quick-search-poster-result.png"), await page.screenshot());
    await page.keyboard.press("Enter");
    await waitFor(async () => (await dialog().count()) === 0, STATE_WAIT_MS, "the dialog to close");
    const viewer = page.getByRole("dialog", { name: "Poster viewer" });
    await viewer.waitFor({ timeout: STATE_WAIT_MS });
    assert.match(await viewer.innerText(), /Harvest festival/);
    assert.match(await viewer.innerText(), /Apples and pears in the yard\./);
    // The stored pose: 1.4 m in front of the poster's middle, on its side of the wall.
    const wallZ = wall.gridZ - b.room.gridDepth / 2;
    const middleX = wall.gridX + 0.5 - b.room.gridWidth / 2;
    const room = await waitFor(
      async () => {
        const r = await shownRoom();
        return Math.hypot(r.playerX - middleX, r.playerZ - (wallZ + 1.4)) < 0.3 ? r : null;
      },
      STATE_WAIT_MS,
      "the saved pose in front of the poster",
    );
    assert.ok(Math.abs(room.playerYaw) < 0.05, `facing the wall (yaw ${room.playerYaw})`);
    await drawnFrame(page);
    writeFileSync(join(artifacts, "quick-search-poster-launched.png"), await page.screenshot());
    await page.keyboard.press("Escape");
    await viewer.waitFor({ state: "detached", timeout: STATE_WAIT_MS });
    assert.deepEqual(consoleErrors, []);
  });
});
