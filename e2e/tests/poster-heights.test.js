// The Poster Studio offers a poster's centre only where the core accepts it: for every height its height
// field offers (0.8 to 5 m in steps of 0.1), the lowest and the highest centre the studio moves to when the
// height changes are the bounds of its centre field, and the core stores a poster at each of them. The
// lowest place of a 0.8 m poster, saved from the studio, is stored without a refusal.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";

import { openBrowser } from "../support/browser.js";
import { startProgram } from "../support/program.js";
import {
  STATE_WAIT_MS,
  artifacts,
  drawnFrame,
  openPosterStudioOnInnerWall,
  pageCalls,
  waitFor,
} from "../support/room.js";

let program;
let browser;
let page;
const pageErrors = [];

const bootstrap = async () => (await program.ipc("get_bootstrap")).bootstrap;
const studio = () => page.locator('[role=dialog][aria-label="Poster Studio"]');
const field = (name) => studio().locator(`input[name=${name}]`);
// The heights the height field offers: its minimum, then steps of 0.1 up to its maximum, as typed.
const HEIGHTS = Array.from({ length: 43 }, (_, i) => String((8 + i) / 10));

before(async () => {
  mkdirSync(artifacts, { recursive: true });
  program = await startProgram({ args: ["--test-hooks"] });
  browser = await openBrowser();
  page = browser.context.pages()[0] ?? (await browser.context.newPage());
  page.on("pageerror", (error) => pageErrors.push(error.message));
  pageCalls(page);
});

after(async () => {
  await browser?.close();
  await program?.stop();
});

describe("a poster's height and centre", () => {
  it("are offered only where the core stores the poster, the lowest place included", async () => {
    const b = await bootstrap();
    const other = b.floorPlan.segments.find((s) => s.id.endsWith(":segment:north-20"));
    assert.ok(other, "the room has an inner north wall");
    await openPosterStudioOnInnerWall(page, program, b);
    await field("title").fill("Low notice");

    // What the studio offers at each height: the centre it moves to from far below (or above) the
    // range, which must be the bound its centre field gives.
    const offered = [];
    for (const [from, bound] of [
      ["0.2", "min"],
      ["5.2", "max"],
    ]) {
      for (const height of HEIGHTS) {
        await field("verticalCenterMeters").fill(from);
        await field("heightMeters").fill(height);
        const centre = await field("verticalCenterMeters").inputValue();
        assert.equal(centre, await field("verticalCenterMeters").getAttribute(bound), `height ${height}`);
        offered.push({ height: Number(height), centre: Number(centre) });
      }
    }
    assert.equal(offered.length, 86);

    // The core stores a poster at every offered place.
    const input = (place) => ({
      input: {
        anchorSegmentId: other.id,
        side: "positive",
        spanCells: 1,
        kind: "display",
        title: "Every height",
        style: "classic",
        frame: "slim",
        imageFit: "cover",
        textAlign: "center",
        backgroundColor: "#172033",
        textColor: "#f8fafc",
        accentColor: "#E6B84A",
        ...place,
      },
    });
    let poster = await program.ipc("upsert_wall_poster", input({ heightMeters: 1.0, verticalCenterMeters: 2.0 }));
    const refused = [];
    for (const { height, centre } of offered) {
      try {
        poster = await program.ipc(
          "upsert_wall_poster",
          input({
            posterId: poster.id,
            expectedRevision: poster.revision,
            heightMeters: height,
            verticalCenterMeters: centre,
          }),
        );
      } catch (error) {
        refused.push(`${height} m at ${centre} m: ${error.message}`);
      }
    }
    assert.deepEqual(refused, []);

    // The lowest place of the smallest poster, saved from the studio as a user does.
    await field("verticalCenterMeters").fill("0.2");
    await field("heightMeters").fill("0.8");
    await drawnFrame(page);
    writeFileSync(join(artifacts, "poster-lowest-place.png"), await page.screenshot());
    await studio().getByRole("button", { name: "Save and close" }).click();
    await waitFor(async () => (await studio().count()) === 0, STATE_WAIT_MS, "the studio to close");
    const saved = (await bootstrap()).floorPlan.wallPosters.find((p) => p.title === "Low notice");
    assert.ok(saved, "the poster is stored");
    assert.equal(saved.heightMeters, 0.8);
    assert.ok(saved.verticalCenterMeters - saved.heightMeters / 2 >= 0.2, `${saved.verticalCenterMeters}`);
    assert.ok(saved.verticalCenterMeters < 0.61, "at its lowest place");
    await pageCalls(page).answered();
    assert.deepEqual(pageErrors, []);
  });
});
