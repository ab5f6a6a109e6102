// The frames the page drew, counted on every animation frame and read by measure.mjs as
// `window.__roomBench.count`.

export function exposeFrameCounter(): void {
  const frames = { count: 0 };
  const tick = () => {
    frames.count += 1;
    requestAnimationFrame(tick);
  };
  requestAnimationFrame(tick);
  (window as unknown as { __roomBench: typeof frames }).__roomBench = frames;
}
