// A small world package as a user would receive one: "Garden room" with three walls, a light and a box
// for the included folder "Garden notes" holding one text file, zipped as "garden.vantarel".
import { execFileSync } from "node:child_process";
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";

// The one file the package carries, as it must arrive.
export const GARDEN_NOTE = { path: join("notes", "Garden notes", "plants.txt"), text: "Tomatoes by the south wall.\n" };

const wall = (key, gridX, gridZ) => ({
  key,
  gridX,
  gridZ,
  orientation: "horizontal",
  kind: "wall",
  span: 1,
  color: "#C0C0C0",
  negativeColor: "#C0C0C0",
  positiveColor: "#C0C0C0",
  label: null,
  portalTargetWorldName: null,
  internetTargetUrl: null,
});

// The world of a version-3 package: one included folder shown by a box; `more` adds or replaces members.
export function gardenWorld(more = {}) {
  return {
    format: "vantarel.world-package",
    formatVersion: 3,
    exportedAtUtcMs: 0,
    contentMode: "with_sources",
    world: {
      name: "Public garden",
      gridWidth: 24,
      gridDepth: 24,
      ceilingColor: "#F2EFE8",
      floorColor: "#8A7B66",
      boundaryNorthColor: "#D8D2C4",
      boundarySouthColor: "#D8D2C4",
      boundaryWestColor: "#D8D2C4",
      boundaryEastColor: "#D8D2C4",
      entryPose: { x: 0, z: 6, yaw: 0 },
      resumePose: { x: 0, z: 6, yaw: 0 },
      sources: [{ key: "notes", displayName: "Notes", kind: "directory", archivePath: "content/notes/Garden notes" }],
      objects: [
        {
          key: "notes-box",
          sourceKey: "notes",
          name: "Garden notes",
          color: "#2F7664",
          size: "normal",
          gridX: 12,
          gridY: 0,
          gridZ: 12,
          rotationQuarterTurns: 0,
          mounted: null,
        },
      ],
      segments: [],
      floorLines: [],
      lights: [{ key: "l1", gridX: 12, gridZ: 12 }],
      storageContainers: [],
      wallPosters: [],
      doorLocks: [],
      posterAssets: [],
      ...more,
    },
    omissions: {
      worldPasswordExcluded: false,
      doorLockAnswersExcluded: false,
      nativeProgramTargetsExcluded: false,
      crossWorldPortalsRequireRelink: false,
    },
  };
}

// A version-3 package: one included folder shown by a box in front of a short wall, and a light.
export function writeGardenPackage(folder, name = "Garden room") {
  const world = gardenWorld({
    name,
    segments: [wall("w1", 11, 10), wall("w2", 12, 10), wall("w3", 13, 10)],
  });
  const source = join(folder, "tree");
  // A legacy package keeps each source below a folder named after its key.
  mkdirSync(join(source, "content", "notes", "Garden notes"), { recursive: true });
  writeFileSync(join(source, "world.json"), JSON.stringify(world, null, 2));
  writeFileSync(join(source, "content", GARDEN_NOTE.path), GARDEN_NOTE.text);
  const archive = join(folder, "garden.vantarel");
  execFileSync("zip", ["-q", "-X", "-r", archive, "world.json", "content"], { cwd: source });
  return archive;
}
