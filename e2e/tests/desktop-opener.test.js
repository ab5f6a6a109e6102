// The desktop's opener refusing, as on a desktop where xdg-open finds no program: a picture the room
// cannot show is handed to xdg-open, which exits with status 3, and the room says it could not be opened
// instead of claiming success.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { chmodSync, existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

import { encodePng } from "../support/png.js";
import { startProgram } from "../support/program.js";
import {
  STATE_WAIT_MS,
  artifacts,
  createFileBoxOnFreeCell,
  entriesNamed,
  waitFor,
  openRoomPage,
  leaveRoom,
} from "../support/room.js";

const PICTURE = "beach.png";
const REFUSAL = "The system could not open the file with its default program.";

let program;
let browser;
let page;
let stubs;
let picture;
const consoleErrors = [];

before(async () => {
  mkdirSync(artifacts, { recursive: true });
  // xdg-open as this test sees it: it writes down what it was asked to open and fails, as it does when
  // "no method available" is found.
  stubs = mkdtempSync(join(tmpdir(), "vantarel-e2e-refusing-opener-"));
  writeFileSync(
    join(stubs, "xdg-open"),
    `#!/bin/sh\nprintf '%s\\n' "$1" >> "${join(stubs, "opened.txt")}"\necho "xdg-open: no method available for opening '$1'" >&2\nexit 3\n`,
  );
  chmodSync(join(stubs, "xdg-open"), 0o755);
  program = await startProgram({ args: ["--test-hooks"], env: { PATH: `${stubs}:${process.env.PATH}` } });
  const { room } = (await program.ipc("get_bootstrap")).bootstrap;
  const box = await createFileBoxOnFreeCell(program, PICTURE, room.id, 2, 2);
  assert.ok(box, "the picture's box was placed");
  [picture] = entriesNamed(program.documentsDir, PICTURE);
  assert.ok(picture, "the picture lies below the Documents folder");
  writeFileSync(
    picture,
    encodePng(16, 16, () => [30, 144, 255]),
  );
  ({ browser, page } = await openRoomPage(program, consoleErrors));
});

after(async () => {
  await leaveRoom({ browser, program });
  if (stubs) rmSync(stubs, { recursive: true, force: true });
});

describe("an opener that fails", () => {
  it("is shown as the file's opening failure, never as success", async () => {
    await page.keyboard.press("F3");
    await page.getByRole("searchbox", { name: "Search the current Vantarel context" }).pressSequentially("beach");
    await page
      .locator('.vt-search-result[aria-selected="true"]', { hasText: PICTURE })
      .waitFor({ timeout: STATE_WAIT_MS });
    await page.keyboard.press("Enter");
    const notice = page.locator(".vt-notices", { hasText: REFUSAL });
    await notice.waitFor({ timeout: STATE_WAIT_MS });
    writeFileSync(join(artifacts, "desktop-opener-refused.png"), await page.screenshot());
    assert.doesNotMatch(await page.locator(".vt-notices").innerText(), /was opened with its default/);
    const asked = await waitFor(
      () => existsSync(join(stubs, "opened.txt")) && readFileSync(join(stubs, "opened.txt"), "utf8"),
      STATE_WAIT_MS,
      "the opener's call",
    );
    assert.match(asked.trim(), new RegExp(`${PICTURE}$`));
  });
});
