// The anchor of the room's frame-rate bench: the room drawn by plain three.js (plain/plainRoom.ts), without
// React, the scene binding or the application, so that it draws the same pixels and does each frame only
// what drawing needs.
//
// The scene comes from `window.__anchorScene` ({ world, preferences, pose }), set before the page loads
// (the bench passes the application's own world and its canvas size); without it the default-shaped world of defaultRoom.ts
// stands in (?boxes=N, ?preset=…). Holding PageUp turns the view as the room does; `drawnFrames` on the
// canvas counts the frames drawn, as the room's canvas does.

import { DEFAULT_GRAPHICS, GRAPHICS_PRESETS, type GraphicsPresetName } from "../graphicsPresets";
import type { GraphicsPreferences, PlayerPose, RoomPreferences, RoomWorldView } from "../types";
import { defaultRoomWorld } from "../plain/defaultRoom";
import { buildPlainRoom } from "../plain/plainRoom";

interface AnchorScene {
  world: RoomWorldView;
  preferences?: Partial<RoomPreferences>;
  pose?: PlayerPose;
  /** The canvas size in CSS pixels, that of the room's canvas being compared (else the window's). */
  size?: { width: number; height: number };
}

const query = new URLSearchParams(location.search);
const injected = (window as unknown as { __anchorScene?: AnchorScene }).__anchorScene;
const preset = GRAPHICS_PRESETS[(query.get("preset") ?? "medium") as GraphicsPresetName] ?? DEFAULT_GRAPHICS;
const world = injected?.world ?? defaultRoomWorld(Number(query.get("boxes") ?? 2));
const graphics: GraphicsPreferences = { ...preset, ...(injected?.preferences?.graphics ?? {}) };
const preferences = injected?.preferences ?? {};
const pose: PlayerPose = injected?.pose ?? { x: Number(query.get("x") ?? 0), z: Number(query.get("z") ?? 10), yaw: 0 };
const size = injected?.size ?? { width: window.innerWidth, height: window.innerHeight };

const room = buildPlainRoom({ world, graphics, preferences, pose, size });
const { canvas, view } = room;
document.body.appendChild(canvas);

// The frame: the turn, then the room's drawing.
const held = new Set<string>();
window.addEventListener("keydown", (event) => held.add(event.code));
window.addEventListener("keyup", (event) => held.delete(event.code));
const keyboardLookSpeed = preferences.keyboardLookSpeed ?? 1.8;
let drawn = 0;
let last = performance.now();
let requested = false;
Object.defineProperty(canvas, "drawnFrames", { get: () => drawn });

function frame(now: number) {
  requested = false;
  const dt = Math.min(Math.max((now - last) / 1000, 0), 0.05);
  last = now;
  const turn = Math.sign((held.has("PageUp") ? 1 : 0) - (held.has("PageDown") ? 1 : 0));
  view.yaw += turn * keyboardLookSpeed * dt;
  pose.yaw = view.yaw;
  room.draw();
  drawn += 1;
  // Like the room, the page draws while a key is held and rests otherwise.
  if (held.size > 0) request();
}

function request() {
  if (requested) return;
  requested = true;
  requestAnimationFrame(frame);
}

window.addEventListener("keydown", request);
request();
