// Files dropped onto the window, end to end through the program: `--serve --test-hooks` opens
// `POST /test/drops`, which hands a drop to the core as the desktop window would. The page listens on
// the drop channel over the events socket, the dropped folder becomes a box in the active world, and the
// world's view lists it. Without the switch the endpoint does not exist.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

import { openBrowser } from "../support/browser.js";
import { repositoryRoot, startProgram } from "../support/program.js";
import { STATE_WAIT_MS } from "../support/room.js";

const artifacts = join(repositoryRoot, "build", "test-logs", "e2e");

async function post(program, path, body) {
  return fetch(program.origin + path, {
    method: "POST",
    headers: { "Content-Type": "application/json", "X-Vantarel-Token": program.token },
    body: JSON.stringify(body),
  });
}

describe("desktop drops", () => {
  let program;
  let browser;
  let page;
  let folder;

  before(async () => {
    mkdirSync(artifacts, { recursive: true });
    folder = mkdtempSync(join(tmpdir(), "vantarel-dropped-"));
    writeFileSync(join(folder, "notes.txt"), "dropped from the desktop\n");
    program = await startProgram({ args: ["--test-hooks"] });
    browser = await openBrowser();
    page = browser.context.pages()[0] ?? (await browser.context.newPage());
    await page.goto(program.url);
  });

  after(async () => {
    await browser?.close();
    await program?.stop();
    if (folder) rmSync(folder, { recursive: true, force: true });
  });

  it("has no drop endpoint without the switch", async () => {
    const plain = await startProgram();
    try {
      const response = await post(plain, "/test/drops", { paths: [folder], clientX: 1, clientY: 2 });
      assert.equal(response.status, 404);
      assert.equal((await post(plain, "/test/dialogs", [])).status, 404);
    } finally {
      await plain.stop();
    }
  });

  it("turns a dropped folder into a box of the active world", async () => {
    // The page subscribes on a channel of its own, as the interface does, and collects its messages.
    const subscription = await page.evaluate(
      async ({ origin, token }) => {
        window.__dropMessages = [];
        const socket = new WebSocket(origin.replace(/^http/, "ws") + "/events?token=" + token);
        await new Promise((resolve, reject) => {
          socket.onopen = resolve;
          socket.onerror = reject;
        });
        socket.onmessage = (event) => {
          const frame = JSON.parse(event.data);
          if (frame.channel === "drops") window.__dropMessages.push(frame.message);
        };
        window.__dropSocket = socket;
        const response = await fetch("/ipc/subscribe_external_drops", {
          method: "POST",
          headers: { "Content-Type": "application/json", "X-Vantarel-Token": token },
          body: JSON.stringify({ channel: { __channel: "drops" } }),
        });
        return (await response.json()).ok;
      },
      { origin: program.origin, token: program.token },
    );
    assert.match(subscription, /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);

    // Two items at once are refused on the channel; one folder is announced with its point.
    assert.equal((await post(program, "/test/drops", { paths: [folder, folder], clientX: 5, clientY: 6 })).status, 200);
    assert.equal((await post(program, "/test/drops", { paths: [folder], clientX: 300.5, clientY: 150 })).status, 200);
    await page.waitForFunction(() => window.__dropMessages.length >= 2, null, { timeout: STATE_WAIT_MS });
    const [rejected, dropped] = await page.evaluate(() => window.__dropMessages);
    assert.equal(rejected.kind, "rejected");
    assert.equal(rejected.error.code, "validation");
    assert.equal(rejected.error.message, "Drag one folder or one file at a time from the file manager.");
    assert.equal(dropped.kind, "dropped");
    assert.equal(dropped.clientX, 300.5);
    assert.equal(dropped.clientY, 150);

    const bootstrap = await program.ipc("get_bootstrap");
    const roomId = bootstrap.bootstrap.room.id;
    const box = await program.ipc("register_external_drop", {
      dropId: dropped.dropId,
      roomId,
      gridX: 2,
      gridY: 0,
      gridZ: 2,
    });
    assert.equal(box.gridX, 2);
    assert.equal(box.gridZ, 2);
    // A drop is handed over once.
    await assert.rejects(
      program.ipc("register_external_drop", { dropId: dropped.dropId, roomId, gridX: 3, gridY: 0, gridZ: 3 }),
      (error) => error.record?.message === "This drag action expired. Drag the folder or file again.",
    );

    writeFileSync(join(artifacts, "dropped-folder.png"), await page.screenshot());
    const shown = await program.ipc("get_bootstrap");
    assert.ok(
      shown.bootstrap.boxes.some((b) => b.id === box.id),
      "the new box belongs to the shown world",
    );
  });
});
