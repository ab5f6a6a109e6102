// The program a user installs: the release build's Debian package (cpack), unpacked into a temporary root
// as dpkg would lay it out, checked by lintian and the desktop tools, and its optimised program walked as
// a new user would: the picker, the room, a walk, a new managed folder from the room menu, Ctrl+Z, then
// Ctrl+C in its terminal; started again, it keeps what the walk left. VANTAREL_RELEASE_BUILD names the
// release build folder (build/release by default), built with its program.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { execFileSync, spawnSync } from "node:child_process";
import { mkdirSync, mkdtempSync, readdirSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

import { openBrowser } from "../support/browser.js";
import { repositoryRoot, startProgram } from "../support/program.js";
import {
  STATE_WAIT_MS,
  artifacts,
  entriesNamed,
  openNewFolderDialog,
  openWorld,
  openWorldAt,
  waitFor,
  drawnFrame,
} from "../support/room.js";

const APP_ID = "app.vantarel.Vantarel";
const FOLDER = "Release notes";
const build = process.env.VANTAREL_RELEASE_BUILD ?? join(repositoryRoot, "build/release");

let work;
let packageFile;
let root;
let browser;
let page;

const run = (program, args) => spawnSync(program, args, { encoding: "utf8", maxBuffer: 64 * 1024 * 1024 });
const installed = (...parts) => join(root, "usr", ...parts);

before(() => {
  mkdirSync(artifacts, { recursive: true });
  work = mkdtempSync(join(tmpdir(), "vantarel-package-"));
  const made = run("cpack", ["--config", join(build, "CPackConfig.cmake"), "-B", join(work, "out")]);
  assert.equal(made.status, 0, `cpack failed:\n${made.stdout}${made.stderr}`);
  const name = readdirSync(join(work, "out")).find((file) => file.endsWith(".deb"));
  assert.ok(name, "cpack made a .deb");
  packageFile = join(work, "out", name);
  root = join(work, "root");
  execFileSync("dpkg", ["-x", packageFile, root]);
});

after(async () => {
  await browser?.close();
  if (work) rmSync(work, { recursive: true, force: true });
});

describe("the Debian package", () => {
  it("installs the program, its companions, desktop entry, icons, metainfo and manual page; lintian finds no error", () => {
    const files = run("dpkg-deb", ["--contents", packageFile]).stdout;
    for (const path of [
      "./usr/bin/vantarel",
      "./usr/lib/vantarel/libvantarel-desktop.so",
      "./usr/lib/vantarel/vantarel-page-reader",
      `./usr/share/applications/${APP_ID}.desktop`,
      `./usr/share/icons/hicolor/scalable/apps/${APP_ID}.svg`,
      `./usr/share/icons/hicolor/48x48/apps/${APP_ID}.png`,
      `./usr/share/metainfo/${APP_ID}.metainfo.xml`,
      "./usr/share/man/man1/vantarel.1.gz",
      "./usr/share/doc/vantarel/copyright",
    ]) {
      assert.match(files, new RegExp(` ${path.replaceAll(".", "\\.")}(\n| ->)`), `the package holds ${path}`);
    }
    // dpkg-shlibdeps named the libraries' packages.
    const depends = run("dpkg-deb", ["--field", packageFile, "Depends"]).stdout;
    for (const library of ["libc6", "libsqlite3-0", "libwebkit2gtk-4.1-0", "libgtk-3-0"]) {
      assert.match(depends, new RegExp(`\\b${library}\\b`), `Depends names ${library}: ${depends}`);
    }

    const entry = run("desktop-file-validate", [installed("share/applications", `${APP_ID}.desktop`)]);
    assert.equal(entry.status, 0, `desktop-file-validate:\n${entry.stdout}${entry.stderr}`);
    const metainfo = run("appstreamcli", [
      "validate",
      "--no-net",
      installed("share/metainfo", `${APP_ID}.metainfo.xml`),
    ]);
    assert.equal(metainfo.status, 0, `appstreamcli validate:\n${metainfo.stdout}${metainfo.stderr}`);

    const lint = run("lintian", ["--no-tag-display-limit", packageFile]);
    const report = `${lint.stdout}${lint.stderr}`;
    writeFileSync(join(artifacts, "lintian.txt"), report);
    const errors = report.split("\n").filter((line) => line.startsWith("E: "));
    assert.deepEqual(errors, [], report);
    const warnings = report.split("\n").filter((line) => line.startsWith("W: "));
    console.log(`lintian: no errors, ${warnings.length} warnings${warnings.length ? `:\n${warnings.join("\n")}` : ""}`);
  });

  it("starts from where it is installed and loads its desktop module from there", async () => {
    // Without a display the program serves on the loopback host, after loading the module that would
    // have opened the window: it says so when it cannot find or load it.
    const program = await startProgram({ binary: installed("bin/vantarel"), serve: false });
    try {
      assert.doesNotMatch(program.output(), /could not load its desktop host/);
    } finally {
      await program.stop();
    }
  });
});

describe("the installed optimised program, as a new user walks it", () => {
  it("picker → room → walk → a new managed folder → Ctrl+Z → Ctrl+C; started again, it kept the walk's state", async () => {
    const home = mkdtempSync(join(work, "home-"));
    let program = await startProgram({ binary: installed("bin/vantarel"), home });
    const bootstrap = async () => (await program.ipc("get_bootstrap")).bootstrap;
    browser = await openBrowser();
    page = browser.context.pages()[0] ?? (await browser.context.newPage());
    await page.goto(program.url);
    await openWorld(page);
    writeFileSync(join(artifacts, "release-room.png"), await page.screenshot());

    const start = (await bootstrap()).room;
    await page.mouse.click(640, 400);
    // W held until the saved pose has moved half a metre, however slowly the machine draws.
    await page.keyboard.down("KeyW");
    try {
      await waitFor(
        async () => {
          const now = (await bootstrap()).room;
          return Math.hypot(now.playerX - start.playerX, now.playerZ - start.playerZ) > 0.5;
        },
        STATE_WAIT_MS,
        "the walked pose to be saved",
      );
    } finally {
      await page.keyboard.up("KeyW");
    }

    // The floor's menu: a new folder in the workspace, with its box.
    const pose = { x: 0, z: 10, yaw: 0 };
    await openWorldAt(page, program, pose);
    const create = await openNewFolderDialog(page);
    await create.locator("input").fill(FOLDER);
    await create.getByRole("button", { name: "Create folder" }).click();
    await page
      .locator(".vt-notices")
      .getByText(new RegExp(`${FOLDER} was created in the active Vantarel workspace`))
      .waitFor({ timeout: STATE_WAIT_MS });
    const folders = () => entriesNamed(program.documentsDir, FOLDER, { foldersOnly: true });
    assert.equal(folders().length, 1, "the folder exists on disk");
    assert.ok((await bootstrap()).boxes.some((box) => box.name === FOLDER && box.managed));
    await drawnFrame(page);
    writeFileSync(join(artifacts, "release-folder-created.png"), await page.screenshot());

    await page.mouse.click(640, 400);
    await page.keyboard.press("Control+KeyZ");
    await waitFor(async () => folders().length === 0, STATE_WAIT_MS, "the folder to be removed");
    await waitFor(
      async () => !(await bootstrap()).boxes.some((box) => box.name === FOLDER),
      STATE_WAIT_MS,
      "its box to go",
    );
    const left = (await bootstrap()).room;

    // Ctrl+C in the terminal that started it.
    process.kill(program.pid, "SIGINT");
    await waitFor(
      async () => {
        try {
          process.kill(program.pid, 0);
          return false;
        } catch {
          return true;
        }
      },
      STATE_WAIT_MS,
      "the program to end",
    );
    await program.stop();

    program = await startProgram({ binary: installed("bin/vantarel"), home });
    try {
      await page.goto(program.url);
      await openWorld(page);
      const again = await bootstrap();
      assert.ok(!again.boxes.some((box) => box.name === FOLDER), "the undone folder's box stays gone");
      assert.equal(folders().length, 0);
      assert.ok(Math.hypot(again.room.playerX - left.playerX, again.room.playerZ - left.playerZ) < 0.01);
      writeFileSync(join(artifacts, "release-started-again.png"), await page.screenshot());
    } finally {
      await program.stop();
      rmSync(home, { recursive: true, force: true });
    }
  });
});
