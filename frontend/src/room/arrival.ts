import type { PlayerPose } from "../client/records";

export type WalkableTest = (x: number, z: number) => boolean;

// The place the player arrives at: the wished pose when it is walkable, else the nearest walkable
// point on square rings of growing radius around it (one metre apart), keeping the wished yaw.
export function arrivalPose(
  wished: PlayerPose | null,
  gridWidth: number,
  gridDepth: number,
  walkable: WalkableTest,
): PlayerPose {
  const start = wished ?? { x: 0, z: Math.min(10, gridDepth / 2 - 1), yaw: 0 };
  const maxRadius = Math.ceil(Math.max(gridWidth, gridDepth) / 2);
  for (let n = 0; n <= maxRadius; n += 1) {
    for (let i = -n; i <= n; i += 1) {
      for (let a = -n; a <= n; a += 1) {
        if (Math.abs(i) < n && Math.abs(a) < n) continue;
        const x = start.x + i;
        const z = start.z + a;
        if (walkable(x, z)) return { x, z, yaw: start.yaw };
      }
    }
  }
  return { x: 0, z: 0, yaw: 0 };
}
