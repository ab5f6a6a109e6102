// Where a docked program window goes: a 16:9 area centred in the window below the portal bar, or none when
// that leaves less than 320 × 240 pixels.

// A type, not an interface, so that it passes as the command's bounds record.
export type DockingBounds = {
  x: number;
  y: number;
  width: number;
  height: number;
};

export const MIN_DOCKING = { width: 320, height: 240 } as const;

export function dockingBounds(windowWidth: number, windowHeight: number, barBottom: number): DockingBounds | null {
  if (![windowWidth, windowHeight, barBottom].every(Number.isFinite) || windowWidth <= 0 || windowHeight <= 0)
    return null;
  const available = windowHeight - barBottom;
  if (available <= 0) return null;
  const width = Math.round(Math.min(0.6 * windowWidth, (0.62 * available * 16) / 9));
  const height = Math.round((width * 9) / 16);
  if (width < MIN_DOCKING.width || height < MIN_DOCKING.height) return null;
  return {
    x: Math.round((windowWidth - width) / 2),
    y: Math.round(barBottom + (available - height) / 2),
    width,
    height,
  };
}
