// What the room soon needs but its first frame does not draw waits for that frame to be on the screen,
// so that the room's first frame asks for no more code than it draws. The room reports the frame once; a
// task queued after it runs at once.

let shown = false;
const waiting: (() => void)[] = [];

/** Runs `task` once the room's first frame is on the screen (at once if it already is). */
export function afterFirstRoomFrame(task: () => void): void {
  if (shown) task();
  else waiting.push(task);
}

/** The room's first frame is on the screen: runs what waited for it. */
export function firstRoomFrameShown(): void {
  if (shown) return;
  shown = true;
  for (const task of waiting.splice(0)) task();
}
