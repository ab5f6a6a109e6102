// Mounts the room on a default-shaped world for the frame-rate bench (see measure.mjs). The query string
// picks the preset (?preset=low|medium|high|ultra), the number of boxes (?boxes=N), the floor material
// (?floor=…), the ceiling style (?ceiling=…), member overrides (?graphics={json}) and the pose (?x=&z=&yaw=).

import { createRoot } from "react-dom/client";
import { RoomScene } from "../RoomScene";
import { GRAPHICS_PRESETS, type GraphicsPresetName } from "../graphicsPresets";
import type { CeilingStyle, FloorMaterial, GraphicsPreferences } from "../types";
import { defaultRoomWorld } from "../plain/defaultRoom";
import { exposeFrameCounter } from "./frameCounter";

const query = new URLSearchParams(location.search);
const preset = (query.get("preset") ?? "medium") as GraphicsPresetName;
const overrides = JSON.parse(query.get("graphics") ?? "{}") as Partial<GraphicsPreferences>;
const world = defaultRoomWorld(Number(query.get("boxes") ?? 2));
world.room.floorMaterial = (query.get("floor") ?? "solid") as FloorMaterial;
world.room.ceilingStyle = (query.get("ceiling") ?? "smooth") as CeilingStyle;

exposeFrameCounter();

const element = document.getElementById("bench");
if (element) {
  createRoot(element).render(
    <RoomScene
      world={world}
      preferences={{
        walkSpeed: 8.5,
        keyboardLookSpeed: 1.8,
        fieldOfView: 72,
        lightingMode: "manual",
        lightBrightness: 1,
        latitude: 52.37,
        longitude: 4.9,
        graphics: { ...(GRAPHICS_PRESETS[preset] ?? GRAPHICS_PRESETS.medium), ...overrides },
      }}
      teleportRequest={{
        id: 1,
        pose: { x: Number(query.get("x") ?? 0), z: Number(query.get("z") ?? 10), yaw: Number(query.get("yaw") ?? 0) },
      }}
    />,
  );
}
