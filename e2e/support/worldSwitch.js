// Two worlds to switch between as a user makes them: the first world opened, and the world "Choose folder
// and build world" makes of a Documents folder of three folders with two files each; and a switch by
// Enter on a world's button in the world selector.
import assert from "node:assert/strict";
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";

import { firstRoomFrame, openPanelByKey, openWorld, releaseLook, roomAtRest, waitFor } from "./room.js";
import { STATE_WAIT_MS } from "./waits.js";

/** Fills Documents before the page opens; opens the first world, then builds one of Documents. */
export async function openFirstAndBuiltWorlds(page, program) {
  await openWorld(page);
  await firstRoomFrame(page, STATE_WAIT_MS);
  const first = (await program.ipc("get_bootstrap")).bootstrap.room.name;
  await releaseLook(page);
  await openPanelByKey(page, "KeyQ", "worldSelector");
  await page.locator("button", { hasText: "Choose folder and build world" }).click();
  const chooser = page.locator(".vt-page-chooser");
  await waitFor(
    async () => (await chooser.locator(".vt-page-chooser-location").innerText()) === program.documentsDir,
    STATE_WAIT_MS,
    "the chooser at Documents",
  );
  await chooser.locator(".vt-actions button", { hasText: "Choose folder" }).click();
  const built = await waitFor(
    async () => {
      const { room } = (await program.ipc("get_bootstrap")).bootstrap;
      return room.name !== first ? room.name : null;
    },
    STATE_WAIT_MS,
    "the world built from Documents",
  );
  return { first, built };
}

/** The Documents folder the built world is made of. */
export function fillDocuments(program) {
  for (const folder of ["Letters", "Photos", "Recipes"]) {
    mkdirSync(join(program.documentsDir, folder), { recursive: true });
    for (const file of ["one.txt", "two.txt"]) writeFileSync(join(program.documentsDir, folder, file), `${folder}\n`);
  }
}

/**
 * Watches, from now, for the notice of a switch to `name`; the returned wait ends once the room has drawn a
 * frame after that notice. The notice comes in the same change as the world, so the page notes the frame
 * count as the notice enters the document, before any frame of the world can be drawn: the room draws a
 * new world once, and a frame count read after the notice was seen (a busy machine may see it late) could
 * already hold that frame.
 */
export async function watchSwitchNotice(page, name) {
  const text = `You are now in ${name}.`;
  await page.evaluate((text) => {
    const notices = () => (document.querySelector(".vt-notices")?.textContent ?? "").split(text).length - 1;
    const before = notices();
    const watch = (window.__switchNotice = { frames: null });
    const observer = new MutationObserver(() => {
      if (notices() <= before) return;
      watch.frames = document.getElementById("vantarel-scene")?.drawnFrames ?? 0;
      observer.disconnect();
    });
    observer.observe(document.body, { childList: true, subtree: true, characterData: true });
  }, text);
  return () =>
    waitFor(
      () =>
        page.evaluate(() => {
          const { frames } = window.__switchNotice;
          return frames !== null && document.getElementById("vantarel-scene")?.drawnFrames > frames;
        }),
      STATE_WAIT_MS,
      `the notice "${text}" and a frame after it`,
    );
}

/** Enter on the world's button in the selector; then the notice of the switch and a frame drawn after it
 * (and, with `atRest`, the room at rest). */
export async function switchFromSelector(page, program, name, { atRest = false } = {}) {
  await releaseLook(page);
  await openPanelByKey(page, "KeyQ", "worldSelector");
  const button = page.locator(`li[data-world="${name}"] button.vt-worlds-open`);
  await button.waitFor({ timeout: STATE_WAIT_MS });
  await waitFor(() => button.isEnabled(), STATE_WAIT_MS, `the button of ${name} to be ready`);
  await button.focus();
  const shown = await watchSwitchNotice(page, name);
  await page.keyboard.press("Enter");
  await shown();
  if (atRest) await roomAtRest(page);
  assert.equal((await program.ipc("get_bootstrap")).bootstrap.room.name, name);
}
