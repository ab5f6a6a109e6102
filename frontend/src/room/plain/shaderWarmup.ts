// The page the desktop host opens in a hidden view of its own (so in a web process of its own) as the
// window's first page loads: it draws the default room from the arrival pose, then turned a quarter at a
// time, which makes the graphics driver compile every shader program a first arrival there draws. A
// software driver compiles each program when it first draws with it, up to about 200 ms apiece, and keeps
// the result in its shader cache on disk; the room's own canvas then finds them there. Drawn in another
// process, none of it waits on the picker or the click on "Open world", though it shares the processor
// with them; a click before it is done compiles what is left itself. The title says when it is done (the
// host's src/shell/gtk/gtk_shell.cpp waits for the same text).
import { DEFAULT_GRAPHICS } from "../graphicsPresets";
import type { PlayerPose, RoomWorldView } from "../types";
import { defaultRoomWorld } from "./defaultRoom";
import { buildPlainRoom } from "./plainRoom";

export const WARMUP_DONE_TITLE = "shader warm-up done";

/** The default world as a new user's first start opens it: its second box stands for a file. */
export function warmupWorld(): RoomWorldView {
  const world = defaultRoomWorld();
  world.boxes = world.boxes.map((box, i) => (i === 1 ? { ...box, sourceKind: "file" } : box));
  return world;
}

/**
 * Draws the room at the arrival pose with every label in view shown, whatever its distance (the room shows
 * a label from within its distance, and its first frame draws one from farther), then turned a quarter at
 * a time; reads a pixel so that the drawing is done.
 */
export function warmUp(): void {
  const pose: PlayerPose = { x: 0, z: 10, yaw: 0 };
  const size = { width: Math.max(1, window.innerWidth), height: Math.max(1, window.innerHeight) };
  const room = buildPlainRoom({ world: warmupWorld(), graphics: DEFAULT_GRAPHICS, preferences: {}, pose, size });
  try {
    room.draw({ everyLabel: true });
    for (let quarter = 1; quarter < 4; quarter += 1) {
      pose.yaw = (quarter * Math.PI) / 2;
      room.view.yaw = pose.yaw;
      room.draw();
    }
    const gl = room.renderer.getContext();
    gl.readPixels(0, 0, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, new Uint8Array(4));
  } finally {
    room.renderer.dispose();
    room.renderer.forceContextLoss();
  }
}

try {
  warmUp();
} finally {
  document.title = WARMUP_DONE_TITLE;
}
