// A public site for the program's internet worlds, and a world package it can publish. The site is an
// HTTPS server of the test on 127.0.0.2 with a certificate made here; `programEnv` points a program
// started with `--test-hooks` at it (every name resolves to the server; the certificate is the only one
// trusted).
import { execFileSync } from "node:child_process";
import { createHash } from "node:crypto";
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { createServer } from "node:https";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";

import { encodePng } from "./png.js";
import { gardenWorld } from "./worldPackage.js";

// An HTTPS server of the test on 127.0.0.2 for `host`, with a certificate made here; `handle(request,
// response)` answers every request. `programEnv` points a program started with `--test-hooks` at it.
export async function startTestHttpsServer(host, handle) {
  const folder = mkdtempSync(join(tmpdir(), "vantarel-https-site-"));
  const key = join(folder, "key.pem");
  const certificate = join(folder, "certificate.pem");
  execFileSync(
    "openssl",
    [
      "req",
      "-x509",
      "-newkey",
      "ec",
      "-pkeyopt",
      "ec_paramgen_curve:P-256",
      "-nodes",
      "-keyout",
      key,
      "-out",
      certificate,
      "-days",
      "1",
      "-subj",
      `/CN=${host}`,
      "-addext",
      `subjectAltName=DNS:${host}`,
    ],
    { stdio: "ignore" },
  );
  const server = createServer({ key: readFileSync(key), cert: readFileSync(certificate) }, handle);
  await new Promise((resolveListen) => server.listen(0, "127.0.0.2", resolveListen));
  return {
    programEnv: { VANTAREL_TEST_HTTPS_CA_FILE: certificate, VANTAREL_TEST_HTTPS_PORT: String(server.address().port) },
    async stop() {
      await new Promise((resolveClose) => server.close(resolveClose));
      rmSync(folder, { recursive: true, force: true });
    },
  };
}

// `routes` maps a request target ("/garden/index.vantarel") to { type, body, delayMs }; anything else is
// a 404. A route with `delayMs` answers its head at once and its body that much later.
// Every requested target is kept in `requests`.
export async function startHttpsSite(host, routes) {
  const requests = [];
  const site = await startTestHttpsServer(host, (request, response) => {
    requests.push(request.url);
    const route = routes[request.url];
    if (route) {
      response.writeHead(200, { "Content-Type": route.type });
      if (route.delayMs) {
        const timer = setTimeout(() => response.end(route.body), route.delayMs);
        response.on("close", () => clearTimeout(timer));
      } else response.end(route.body);
    } else {
      response.writeHead(404, { "Content-Type": "text/plain" });
      response.end("missing");
    }
  });
  return { requests, ...site };
}

// The package file of `world` with the garden's notes and `files` ({ "assets/posters/a.png": bytes }).
function writePackage(folder, name, world, files = {}) {
  const source = join(folder, `${name}-tree`);
  const notes = join(source, "content", "notes", "Garden notes");
  mkdirSync(join(notes, "Seeds"), { recursive: true });
  mkdirSync(join(notes, "Empty"));
  writeFileSync(join(source, "world.json"), JSON.stringify(world, null, 2));
  writeFileSync(join(notes, "plants.txt"), "Tomatoes by the south wall.\n");
  writeFileSync(join(notes, "Seeds", "beans.txt"), "Runner beans.\n");
  for (const [path, bytes] of Object.entries(files)) {
    mkdirSync(dirname(join(source, path)), { recursive: true });
    writeFileSync(join(source, path), bytes);
  }
  const archive = join(folder, `${name}.vantarel`);
  execFileSync(
    "zip",
    [
      "-q",
      "-X",
      "-r",
      archive,
      ...["world.json", "content", "assets"].filter((entry) => existsSync(join(source, entry))),
    ],
    { cwd: source },
  );
  return readFileSync(archive);
}

// A version-3 package written below `folder`: one included folder with two files and an empty folder, shown
// by a box. With `doorTo` the world also has a door to that address 4 m east of where the player arrives
// (beside the return portal), looking at it.
export function writeGardenPackage(folder, { name = "Public garden", doorTo = null } = {}) {
  const entryYaw = doorTo ? -Math.PI / 2 : 0;
  const door = {
    key: "door-east",
    gridX: 16,
    gridZ: 16,
    orientation: "vertical",
    kind: "door",
    span: 2,
    color: "#6E5238",
    negativeColor: "#D8D2C4",
    positiveColor: "#D8D2C4",
    label: null,
    portalTargetWorldName: null,
    internetTargetUrl: doorTo,
  };
  const world = gardenWorld({
    name,
    entryPose: { x: 0, z: 6, yaw: entryYaw },
    resumePose: { x: 0, z: 6, yaw: entryYaw },
    segments: doorTo ? [door] : [],
  });
  return writePackage(folder, "index", world);
}

// A long public world, 24 × 128 cells: four chunks of 32 cells along z, so that its visitor arrives with
// one neighbourhood of chunks and walks into the next. The player arrives in the second chunk, six cells
// before its border, looking down the avenue (+z); a wall of one bright magenta stands across it in the
// fourth chunk, the one the arrival neighbourhood leaves out. One light per chunk.
export const AVENUE = { gridDepth: 128, chunkCells: 32, entryCellZ: 58, wallGridZ: 100 };
export function writeAvenuePackage(folder) {
  const magenta = "#FF00FF";
  const entryZ = AVENUE.entryCellZ - AVENUE.gridDepth / 2;
  const world = gardenWorld({
    name: "Public avenue",
    gridDepth: AVENUE.gridDepth,
    entryPose: { x: 0, z: entryZ, yaw: Math.PI },
    resumePose: { x: 0, z: entryZ, yaw: Math.PI },
    segments: [8, 9, 10, 11, 12, 13, 14, 15].map((gridX) => ({
      key: `far-wall-${gridX}`,
      gridX,
      gridZ: AVENUE.wallGridZ,
      orientation: "horizontal",
      kind: "wall",
      span: 1,
      color: magenta,
      negativeColor: magenta,
      positiveColor: magenta,
      label: null,
      portalTargetWorldName: null,
      internetTargetUrl: null,
    })),
    lights: [0, 1, 2, 3].map((chunk) => ({ key: `l${chunk}`, gridX: 12, gridZ: chunk * AVENUE.chunkCells + 8 })),
  });
  return writePackage(folder, "avenue", world);
}

// The garden with a wall three metres ahead of the arrival point whose face towards it carries an
// artwork poster, its picture (64 × 48) one bright green.
export const GALLERY_GREEN = [0, 255, 0];
export function writeGalleryPackage(folder) {
  const picture = encodePng(64, 48, () => GALLERY_GREEN);
  const wall = (key, gridX) => ({
    key,
    gridX,
    gridZ: 15,
    orientation: "horizontal",
    kind: "wall",
    span: 1,
    color: "#D8D2C4",
    negativeColor: "#D8D2C4",
    positiveColor: "#D8D2C4",
    label: null,
    portalTargetWorldName: null,
    internetTargetUrl: null,
  });
  const world = gardenWorld({
    name: "Public gallery",
    objects: [{ ...gardenWorld().world.objects[0], gridX: 3, gridZ: 3 }],
    segments: [wall("w1", 11), wall("w2", 12)],
    wallPosters: [
      {
        key: "p1",
        segmentKey: "w1",
        side: "positive",
        kind: "display",
        title: "Green field",
        websiteUrl: null,
        internetTargetUrl: null,
        requiresUserRelink: false,
        coveredSegmentKeys: ["w1", "w2"],
        presentation: {
          body: null,
          badge: null,
          style: "classic",
          frame: "none",
          imageFit: "cover",
          textAlign: "left",
          heightMeters: 2.0,
          verticalCenterMeters: 1.8,
          backgroundColor: "#3050A0",
          textColor: "#FFFFFF",
          accentColor: "#3050A0",
          assetKey: "art",
          imageAlt: "A green field",
        },
      },
    ],
    posterAssets: [
      {
        key: "art",
        archivePath: "assets/posters/field.png",
        mimeType: "image/png",
        sizeBytes: picture.length,
        sha256: createHash("sha256").update(picture).digest("hex"),
        widthPixels: 64,
        heightPixels: 48,
      },
    ],
  });
  return writePackage(folder, "gallery", world, { "assets/posters/field.png": picture });
}
