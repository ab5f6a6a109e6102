// The desktop's opener refusing, as on a desktop where xdg-open finds no program: a picture the room
// cannot show, and a file of a type nothing knows, found with quick search and opened with Enter, are
// handed to xdg-open, which exits with status 3. The room says in the user's words that no program
// opens such files, never claims success, and offers "Show in the file manager": that asks the file
// manager over D-Bus to select the file, and opens its folder where no file manager answers there.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { chmodSync, existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";

import { encodePng } from "../support/png.js";
import { startProgram } from "../support/program.js";
import {
  STATE_WAIT_MS,
  artifacts,
  createFileBoxOnFreeCell,
  entriesNamed,
  openBySearch,
  waitFor,
  openRoomPage,
  leaveRoom,
  releaseLook,
} from "../support/room.js";

const PICTURE = "beach.png";
const UNKNOWN = "measurements.xyz";
const refusal = (extension) => `No program on this system opens .${extension} files.`;

let program;
let browser;
let page;
let stubs;
let picture;
let unknown;
const asked = (name) => (existsSync(join(stubs, name)) ? readFileSync(join(stubs, name), "utf8") : "");
const consoleErrors = [];

before(async () => {
  mkdirSync(artifacts, { recursive: true });
  // xdg-open as this test sees it: it writes down what it was asked to open and fails, as it does when
  // "no method available" is found.
  stubs = mkdtempSync(join(tmpdir(), "vantarel-e2e-refusing-opener-"));
  writeFileSync(
    join(stubs, "xdg-open"),
    `#!/bin/sh\nprintf '%s\\n' "$1" >> "${join(stubs, "opened.txt")}"\n[ -d "$1" ] && exit 0\necho "xdg-open: no method available for opening '$1'" >&2\nexit 3\n`,
  );
  chmodSync(join(stubs, "xdg-open"), 0o755);
  // The desktop's bus as this test sees it: it writes down the call, and answers as a file manager
  // would, or, once "no-file-manager" exists, as a bus without one.
  writeFileSync(
    join(stubs, "gdbus"),
    `#!/bin/sh\nprintf '%s\\n' "$*" >> "${join(stubs, "bus.txt")}"\n[ -e "${join(stubs, "no-file-manager")}" ] && exit 1\nexit 0\n`,
  );
  chmodSync(join(stubs, "gdbus"), 0o755);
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
  const other = await createFileBoxOnFreeCell(program, UNKNOWN, room.id, 6, 2);
  assert.ok(other, "the unknown file's box was placed");
  [unknown] = entriesNamed(program.documentsDir, UNKNOWN);
  writeFileSync(unknown, Buffer.from([0, 1, 2, 3, 0xff, 0xfe, 0x80]));
  ({ browser, page } = await openRoomPage(program, consoleErrors));
});

after(async () => {
  await leaveRoom({ browser, program });
  if (stubs) rmSync(stubs, { recursive: true, force: true });
});

const offer = (extension) => page.locator(".vt-notices [role='alert']", { hasText: refusal(extension) });

describe("an opener that fails", () => {
  it("is said in the user's words, never as success", async () => {
    await openBySearch(page, "beach", PICTURE);
    await offer("png").waitFor({ timeout: STATE_WAIT_MS });
    writeFileSync(join(artifacts, "desktop-opener-refused.png"), await page.screenshot());
    assert.doesNotMatch(await page.locator(".vt-notices").innerText(), /was opened with its default/);
    const opened = await waitFor(() => asked("opened.txt"), STATE_WAIT_MS, "the opener's call");
    assert.match(opened.trim(), new RegExp(`${PICTURE}$`));
    await releaseLook(page);
    await offer("png").getByRole("button", { name: "Close" }).click();
    await offer("png").waitFor({ state: "detached", timeout: STATE_WAIT_MS });
  });

  it("a file of a type nothing opens offers to show it, selected, in the file manager", async () => {
    await openBySearch(page, "measurements", UNKNOWN);
    await offer("xyz").waitFor({ timeout: STATE_WAIT_MS });
    const text = await page.locator(".vt-notices").innerText();
    assert.doesNotMatch(text, /session state|was opened with its default/);
    await waitFor(() => asked("opened.txt").trim().endsWith(UNKNOWN), STATE_WAIT_MS, "the opener tried the file");
    writeFileSync(join(artifacts, "desktop-opener-unknown-type.png"), await page.screenshot());

    await releaseLook(page);
    await offer("xyz").getByRole("button", { name: "Show in the file manager" }).click();
    const call = await waitFor(() => asked("bus.txt"), STATE_WAIT_MS, "the file manager's call");
    assert.match(call, /org\.freedesktop\.FileManager1\.ShowItems/);
    assert.ok(call.includes(`['file://${unknown}']`), call);
    await offer("xyz").waitFor({ state: "detached", timeout: STATE_WAIT_MS });
  });

  it("without a file manager on the bus, the folder that holds the file opens", async () => {
    writeFileSync(join(stubs, "no-file-manager"), "");
    await openBySearch(page, "measurements", UNKNOWN);
    await offer("xyz").waitFor({ timeout: STATE_WAIT_MS });
    await releaseLook(page);
    await offer("xyz").getByRole("button", { name: "Show in the file manager" }).click();
    await waitFor(
      () => asked("opened.txt").trim().split("\n").at(-1) === dirname(unknown),
      STATE_WAIT_MS,
      "the folder handed to the opener",
    );
    await offer("xyz").waitFor({ state: "detached", timeout: STATE_WAIT_MS });
  });

  it("logs no errors on the console", () => {
    assert.deepEqual(consoleErrors, []);
  });
});
