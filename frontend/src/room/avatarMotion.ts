// How the drawn pose of another device's avatar follows the reported one: by the fraction
// 1 − e^(−4 × frame seconds) per frame, the yaw along the shorter way round, until within 0.002.

export interface AvatarPose {
  x: number;
  z: number;
  yaw: number;
}

export const AVATAR_FOLLOW_RATE = 4;
export const AVATAR_SETTLE = 0.002;

/** The signed smallest turn from `from` to `to`, in −π..π. */
export function shortestTurn(from: number, to: number): number {
  const full = Math.PI * 2;
  let d = (to - from) % full;
  if (d > Math.PI) d -= full;
  if (d < -Math.PI) d += full;
  return d;
}

/** One frame of following; `settled` once every part is within the settle distance (then exact). */
export function followAvatar(
  drawn: AvatarPose,
  target: AvatarPose,
  frameSeconds: number,
): { pose: AvatarPose; settled: boolean } {
  const k = 1 - Math.exp(-AVATAR_FOLLOW_RATE * Math.max(0, Number.isFinite(frameSeconds) ? frameSeconds : 0));
  const turn = shortestTurn(drawn.yaw, target.yaw);
  const next = {
    x: drawn.x + (target.x - drawn.x) * k,
    z: drawn.z + (target.z - drawn.z) * k,
    yaw: drawn.yaw + turn * k,
  };
  const settled =
    Math.abs(target.x - next.x) < AVATAR_SETTLE &&
    Math.abs(target.z - next.z) < AVATAR_SETTLE &&
    Math.abs(shortestTurn(next.yaw, target.yaw)) < AVATAR_SETTLE;
  return { pose: settled ? { ...target } : next, settled };
}
