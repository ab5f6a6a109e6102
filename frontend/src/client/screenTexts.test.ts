// @vitest-environment jsdom
import { expect, it } from "vitest";

import { applyLanguage, loadLanguage, translate, translateMessage } from "./catalog";
import { enScreensCatalog } from "./catalogs/enScreens";
import { nlCatalog } from "./catalogs/nl";

// This file has its own module state, in which no screen has loaded the screens' texts yet.
it("keeps the screens' texts out of the start, and loads them with Dutch for the core's messages", async () => {
  expect(translate("startupWorldPicker.title")).toBe("Choose a world");
  expect(translate("graphicsSettings.chunks", { count: 1 })).toBe("graphicsSettings.chunks");
  await loadLanguage("nl");
  const message = enScreensCatalog["runtime.error.thereIsNoCompletedVantarelActionToUndo"];
  expect(translateMessage(message)).toBe(nlCatalog["runtime.error.thereIsNoCompletedVantarelActionToUndo"]);
  expect(applyLanguage("en")).toBe("en");
  expect(translate("graphicsSettings.chunks", { count: 1 })).toBe("1 chunk");
  expect(translateMessage(message)).toBe(message);
});
