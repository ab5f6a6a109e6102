// Work the page can do once it has nothing else to do: on the browser's idle callback, or within a second
// where the page never idles; on a short timer where the browser has no idle callback.

export function whenIdle(task: () => void): void {
  if (typeof requestIdleCallback === "function") requestIdleCallback(task, { timeout: 1000 });
  else setTimeout(task, 200);
}
