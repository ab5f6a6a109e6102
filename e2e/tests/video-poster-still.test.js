// A video poster gets its still through the program's one HTTPS client. The program runs with its test
// hooks pointed at an HTTPS server of this test on 127.0.0.2 (every name resolves there, trusted through
// a certificate made here); saving a website poster of a video brings the still as the poster's artwork,
// and an image host that answers with something else leaves the poster saved without one. (How the room
// draws a poster's artwork is wall-posters.test.js's.)
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";

import { programVersion, startProgram } from "../support/program.js";
import { startTestHttpsServer } from "../support/publicSite.js";

const STILL_PATH = "/vi/dQw4w9WgXcQ/hqdefault.jpg";
// A baseline JPEG of 480 x 360: start of image, one frame header, end of image.
const JPEG = Buffer.from([
  0xff, 0xd8, 0xff, 0xc0, 0x00, 0x0b, 8, 0x01, 0x68, 0x01, 0xe0, 0x01, 0x01, 0x11, 0x00, 0xff, 0xd9,
]);

describe("video poster still", () => {
  let site;
  let program;
  let answer = { status: 200, type: "image/jpeg", body: JPEG };
  const requests = [];

  before(async () => {
    site = await startTestHttpsServer("i.ytimg.com", (request, response) => {
      requests.push({ url: request.url, headers: request.headers });
      response.writeHead(answer.status, { "Content-Type": answer.type });
      response.end(answer.body);
    });
    program = await startProgram({ args: ["--test-hooks"], env: site.programEnv });
  });

  after(async () => {
    await program?.stop();
    await site?.stop();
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
    assert.equal(requests[0].headers["user-agent"], `Vantarel/${programVersion()}`);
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
