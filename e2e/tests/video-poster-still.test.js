// A video poster gets its still through the program's one HTTPS client. The program runs with its test
// hooks pointed at an HTTPS server of this test on 127.0.0.2 (every name resolves there, trusted through
// a certificate made here); saving a website poster of a video brings the still as the poster's artwork,
// and an image host that answers with something else leaves the poster saved without one. (The room
// draws no wall posters yet, so there is no browser view of the still to take.)
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { createServer } from "node:https";
import { tmpdir } from "node:os";
import { join } from "node:path";

import { startProgram } from "../support/program.js";

const STILL_PATH = "/vi/dQw4w9WgXcQ/hqdefault.jpg";
// A baseline JPEG of 480 x 360: start of image, one frame header, end of image.
const JPEG = Buffer.from([
  0xff, 0xd8, 0xff, 0xc0, 0x00, 0x0b, 8, 0x01, 0x68, 0x01, 0xe0, 0x01, 0x01, 0x11, 0x00, 0xff, 0xd9,
]);

describe("video poster still", () => {
  let folder;
  let server;
  let program;
  let answer = { status: 200, type: "image/jpeg", body: JPEG };
  const requests = [];

  before(async () => {
    folder = mkdtempSync(join(tmpdir(), "vantarel-still-"));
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
        "/CN=i.ytimg.com",
        "-addext",
        "subjectAltName=DNS:i.ytimg.com",
      ],
      { stdio: "ignore" },
    );
    server = createServer({ key: readFileSync(key), cert: readFileSync(certificate) }, (request, response) => {
      requests.push({ url: request.url, headers: request.headers });
      response.writeHead(answer.status, { "Content-Type": answer.type });
      response.end(answer.body);
    });
    await new Promise((resolveListen) => server.listen(0, "127.0.0.2", resolveListen));
    program = await startProgram({
      args: ["--test-hooks"],
      env: { VANTAREL_TEST_HTTPS_CA_FILE: certificate, VANTAREL_TEST_HTTPS_PORT: String(server.address().port) },
    });
  });

  after(async () => {
    await program?.stop();
    await new Promise((resolveClose) => (server ? server.close(resolveClose) : resolveClose()));
    if (folder) rmSync(folder, { recursive: true, force: true });
  });

  async function saveVideoPoster(title) {
    const state = await program.ipc("get_bootstrap");
    // Each poster on a wall segment of its own.
    const walls = state.bootstrap.floorPlan.segments.filter((segment) => segment.kind === "wall");
    const anchor = walls[requests.length];
    return program.ipc("upsert_wall_poster", {
      input: {
        anchorSegmentId: anchor.id,
        side: "positive",
        spanCells: 1,
        kind: "website",
        title,
        style: "classic",
        frame: "slim",
        imageFit: "cover",
        textAlign: "center",
        heightMeters: 1.0,
        verticalCenterMeters: 1.6,
        backgroundColor: "#172033",
        textColor: "#f8fafc",
        accentColor: "#E6B84A",
        websiteUrl: "https://www.youtube.com/watch?v=dQw4w9WgXcQ",
      },
    });
  }

  it("fetches the still once through the guarded client and keeps it as the poster's artwork", async () => {
    const poster = await saveVideoPoster("Launch day");
    assert.notEqual(poster.assetId, null);
    assert.equal(poster.altText, "Thumbnail for Launch day on YouTube");
    assert.equal(requests.length, 1);
    assert.equal(requests[0].url, STILL_PATH);
    assert.equal(requests[0].headers["user-agent"], "Vantarel/0.1.207");
    assert.equal(requests[0].headers.accept, "image/jpeg");
    assert.equal(requests[0].headers["accept-encoding"], undefined);

    const shown = await program.ipc("get_bootstrap");
    assert.ok(shown.bootstrap.floorPlan.wallPosters.some((p) => p.id === poster.id && p.assetId === poster.assetId));
  });

  it("saves the poster without a still when the image host answers with something else", async () => {
    answer = { status: 200, type: "text/html", body: Buffer.from("<html>no</html>") };
    const poster = await saveVideoPoster("Second");
    assert.equal(poster.assetId, null);
    assert.equal(requests.length, 2);
  });
});
