// A reader's scroll position as a ratio, reported to its host half a second after scrolling stops, and at
// once when the reader closes, moves or unmounts with a report still pending.

import { useCallback, useEffect, useRef } from "react";

export const SCROLL_REPORT_DELAY_MS = 500;

export function useScrollReport(initialRatio: number, onScrollRatioChange: ((ratio: number) => void) | undefined) {
  const ratio = useRef(initialRatio);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);

  /** Reports a pending position now. */
  const flush = useCallback(() => {
    if (timer.current === null) return;
    clearTimeout(timer.current);
    timer.current = null;
    onScrollRatioChange?.(ratio.current);
  }, [onScrollRatioChange]);
  useEffect(() => () => flush(), [flush]);

  /** Reports the position once scrolling has rested. */
  const schedule = () => {
    if (timer.current !== null) clearTimeout(timer.current);
    timer.current = setTimeout(() => {
      timer.current = null;
      onScrollRatioChange?.(ratio.current);
    }, SCROLL_REPORT_DELAY_MS);
  };

  return { ratio, flush, schedule };
}
