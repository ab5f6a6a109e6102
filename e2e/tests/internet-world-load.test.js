// Opening an internet world as the interface does: the page calls `load_internet_world` with a fresh
// request identifier for a site's folder address, `get_internet_folder_view` for the box the world shows
// and `load_internet_world_chunks` for the chunks it stands in. The program runs with its test hooks pointed at an HTTPS server of this test on 127.0.0.2
// (every name resolves there, trusted through a certificate made here); the site publishes its
// "index.vantarel" package, built here with the zip tool. Local commands are refused while the world is
// open and allowed again once the page has left it.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

import { openBrowser } from "../support/browser.js";
import { startHttpsSite, writeGardenPackage } from "../support/publicSite.js";
import { startProgram } from "../support/program.js";
import { STATE_WAIT_MS, artifacts } from "../support/room.js";

const SITE = "site.test";

describe("opening an internet world", () => {
  let folder;
  let site;
  let program;
  let browser;
  let page;
  let requests = [];

  before(async () => {
    mkdirSync(artifacts, { recursive: true });
    folder = mkdtempSync(join(tmpdir(), "vantarel-internet-e2e-"));
    site = await startHttpsSite(SITE, {
      "/garden/index.vantarel": { type: "application/zip", body: writeGardenPackage(folder) },
    });
    requests = site.requests;
    program = await startProgram({ args: ["--test-hooks"], env: site.programEnv });
    browser = await openBrowser();
    page = browser.context.pages()[0] ?? (await browser.context.newPage());
    await page.goto(program.url);
    await page.locator(".vt-picker").waitFor({ timeout: STATE_WAIT_MS });
  });

  after(async () => {
    await browser?.close();
    await program?.stop();
    await site?.stop();
    if (folder) rmSync(folder, { recursive: true, force: true });
  });

  // A command sent the way the interface's loopback bridge sends it, from the page.
  const invoke = (command, args) =>
    page.evaluate(
      async ({ command, args, token }) => {
        const response = await fetch(`/ipc/${command}`, {
          method: "POST",
          headers: { "Content-Type": "application/json", "X-Vantarel-Token": token },
          body: JSON.stringify(args),
        });
        return response.json();
      },
      { command, args, token: program.token },
    );

  it("opens the site's package, browses its box and leaves it", async () => {
    const loaded = await invoke("load_internet_world", { requestId: crypto.randomUUID(), url: `${SITE}/garden/` });
    assert.ok(loaded.ok, JSON.stringify(loaded.err));
    const view = loaded.ok;
    assert.deepEqual(requests, ["/garden/index.vantarel"]);
    assert.equal(view.profile, "web");
    assert.equal(view.room.name, "Public garden");
    assert.equal(view.sandboxed, true);
    const box = view.boxes.find((b) => b.name === "Garden notes");
    assert.ok(box, "the box of the included folder stands in the world");
    assert.ok(view.boxes.some((b) => b.id === view.returnPortalId && b.name === "Return portal"));
    const source = view.sources.find((s) => s.objectId === box.id);
    assert.equal(source.sourceKind, "directory");

    const listed = await invoke("get_internet_folder_view", {
      sessionId: view.sessionId,
      objectId: box.id,
      directoryId: source.rootEntryId,
      page: 0,
    });
    assert.ok(listed.ok, JSON.stringify(listed.err));
    assert.deepEqual(
      listed.ok.folders.map((f) => f.name),
      ["Empty", "Seeds"],
    );
    assert.deepEqual(
      listed.ok.files.map((f) => f.name),
      ["plants.txt"],
    );

    // Walking into the world's chunks again gives the same boxes, the return portal among them.
    const chunks = await invoke("load_internet_world_chunks", {
      sessionId: view.sessionId,
      chunkIds: view.loadedChunkIds,
    });
    assert.ok(chunks.ok, JSON.stringify(chunks.err));
    assert.deepEqual(chunks.ok.chunkIds, view.loadedChunkIds);
    assert.deepEqual(chunks.ok.boxes.map((b) => b.id).sort(), view.boxes.map((b) => b.id).sort());
    assert.deepEqual(chunks.ok.sources, view.sources);

    const blocked = await invoke("get_startup_index", {});
    assert.equal(
      blocked.err?.message,
      "Local Vantarel data and native actions are unavailable while an internet world is active.",
    );

    // What the page was given, shown as plain text for the picture.
    await page.evaluate(
      ({ view, listed }) => {
        const panel = document.createElement("pre");
        panel.id = "internet-world-load";
        panel.style.cssText =
          "position:fixed;inset:24px;z-index:99999;background:#fff;color:#111;font:14px monospace;padding:16px";
        panel.textContent = [
          `${view.room.name} (${view.sourceUrl})`,
          `boxes: ${view.boxes.map((b) => b.name).join(", ")}`,
          `${listed.breadcrumbs.map((c) => c.name).join(" / ")}:`,
          ...listed.folders.map((f) => `  [${f.name}]`),
          ...listed.files.map((f) => `  ${f.name} (${f.sizeBytes} bytes)`),
        ].join("\n");
        document.body.append(panel);
      },
      { view, listed: listed.ok },
    );
    writeFileSync(join(artifacts, "internet-world-load.png"), await page.screenshot());

    const closed = await invoke("close_internet_world", { sessionId: view.sessionId });
    assert.ok("ok" in closed, JSON.stringify(closed.err));
    const allowed = await invoke("get_startup_index", {});
    assert.ok(allowed.ok, JSON.stringify(allowed.err));
  });
});
