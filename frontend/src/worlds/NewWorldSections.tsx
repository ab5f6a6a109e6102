// The ways to a new world: import a package, create one of a chosen size from the template, or build one
// from a folder.

import { useState } from "react";
import { useStore } from "zustand";

import { useTexts } from "../common/texts";
import { sameWorldName } from "../common/worldsApart";
import type { InterfaceStore } from "../store/interfaceState";
import { Field, submitted } from "./worldFields";
import {
  newWorldProblem,
  WORLD_NAME_RULE,
  WORLD_SIZE_MAX,
  WORLD_SIZE_MIN,
  WORLD_SIZE_RULE,
  worldSize,
} from "./worldForms";

export function NewWorldSections({
  store,
  busy,
  enterBy,
  opened,
}: {
  store: InterfaceStore;
  busy: boolean;
  enterBy(action: () => Promise<boolean>): Promise<boolean>;
  opened(done: boolean): void;
}) {
  const { t, message } = useTexts();
  const [newName, setNewName] = useState("");
  const [width, setWidth] = useState("200");
  const [depth, setDepth] = useState("200");
  const [building, setBuilding] = useState(false);
  const widthValue = worldSize(width);
  const depthValue = worldSize(depth);
  const newWorldFault = newWorldProblem(newName, width, depth);
  const createAllowed = !busy && !building && newWorldFault === null;
  // Two worlds may share a name; the form says so before a second one is made.
  const worlds = useStore(store, (state) => state.rooms);
  const nameTaken = newName.trim() !== "" && worlds.some((world) => sameWorldName(world.name, newName));
  return (
    <>
      <section aria-label={t("worldSelector.importAWorldPackage")}>
        <h2>{t("worldSelector.importAWorldPackage")}</h2>
        <p>
          {message(
            "Import always creates and opens a new, unprotected world. Included folders and files become managed copies inside",
          )}{" "}
          <strong>{message("Vantarel workspace")}</strong>
          {message(
            "; existing worlds and external sources are never overwritten. Placeholder objects stay visible but receive no local file access.",
          )}
        </p>
        <button
          type="button"
          disabled={busy}
          onClick={() => void enterBy(() => store.getState().importWorldPackage()).then(opened)}
        >
          {t("worldSelector.importVantarelOrWorldJson")}
        </button>
      </section>

      <form
        className="vt-worlds-new"
        aria-label={t("worldSelector.newWorld")}
        onSubmit={submitted(() => {
          if (!createAllowed || widthValue === null || depthValue === null) return;
          void enterBy(() => store.getState().createWorld(newName, widthValue, depthValue)).then(opened);
        })}
      >
        <h2>{t("worldSelector.newWorld")}</h2>
        <Field
          label={t("worldSelector.worldName")}
          value={newName}
          onChange={setNewName}
          problem={newWorldFault === "name" ? message(WORLD_NAME_RULE) : null}
        />
        {nameTaken && (
          <p className="vt-hint" role="status">
            {t("worldSelector.aWorldOfThisNameExists", { value0: newName.trim() })}
          </p>
        )}
        <Field
          label={t("worldSelector.widthMetres")}
          type="number"
          value={width}
          onChange={setWidth}
          extra={{ min: WORLD_SIZE_MIN, max: WORLD_SIZE_MAX, step: 1 }}
          problem={newWorldFault === "size" && widthValue === null ? message(WORLD_SIZE_RULE) : null}
        />
        <Field
          label={t("worldSelector.depthMetres")}
          type="number"
          value={depth}
          onChange={setDepth}
          extra={{ min: WORLD_SIZE_MIN, max: WORLD_SIZE_MAX, step: 1 }}
          problem={newWorldFault === "size" && widthValue !== null ? message(WORLD_SIZE_RULE) : null}
        />
        <p>
          {t("worldSelector.chooseEachDimensionBetween")}
          {WORLD_SIZE_MIN}
          {t("worldSelector.and")}
          {WORLD_SIZE_MAX}
          {message(
            " metres. A new world uses the bundled default-world-template.vantarel: its configured room, floor plan, lights, containers, and starter source objects are created for you.",
          )}
        </p>
        <button type="submit" className="vt-primary" disabled={!createAllowed}>
          {t("worldSelector.create")}
        </button>
      </form>

      <section aria-label={t("worldSelector.newWorldFromFolder")}>
        <h2>{t("worldSelector.newWorldFromFolder")}</h2>
        <p>
          {message(
            "Choose an existing folder. Vantarel will build a new world from its structure without moving, renaming, copying, or changing the original files.",
          )}
        </p>
        <button
          type="button"
          disabled={busy || building}
          onClick={() => {
            setBuilding(true);
            void enterBy(() => store.getState().createWorldFromFolder())
              .then(opened)
              .finally(() => setBuilding(false));
          }}
        >
          {building ? t("worldSelector.buildingWorld") : t("worldSelector.chooseFolderAndBuildWorld")}
        </button>
      </section>
    </>
  );
}
