// A first start whose graphics the program has not chosen yet, drawn at full graphics: what the graphics
// fitting files begin with.
import { mkdirSync } from "node:fs";

import { firstPageCollectingErrors, openBrowser } from "./browser.js";
import { startProgram } from "./program.js";
import { artifacts } from "./room.js";

/** The program, a browser and its first page, which collects the page's errors into `consoleErrors`. */
export async function startUnchosenGraphics(consoleErrors) {
  mkdirSync(artifacts, { recursive: true });
  const program = await startProgram({ fullGraphics: true, unchosenGraphics: true });
  const browser = await openBrowser();
  const page = await firstPageCollectingErrors(browser, consoleErrors);
  return { program, browser, page };
}

/** The preferences the program holds now. */
export const storedPreferences = async (program) => (await program.ipc("get_bootstrap")).bootstrap.preferences;
