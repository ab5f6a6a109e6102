// The floor plan editor's viewport: the zoom that fits the world on opening, the player centred, zoom by
// wheel and keys around an anchor, panning by keys, and the range of cells in view.

import { useCallback, useEffect, useLayoutEffect, useRef, useState } from "react";

import { isEditableTarget } from "../room/geometry";
import {
  anchoredScroll,
  editorPan,
  editorZoom,
  editorZoomStep,
  fittedZoom,
  FIRST_VISIBLE_CELLS,
  visibleCells,
  wheelZoom,
} from "../room/planEditing";
import type { SoundCue } from "../store/services";
import { CELL_UNITS, type CellRange } from "./planShapes";

export interface PlanViewportOptions {
  w: number;
  d: number;
  player: { x: number; z: number };
  zoom: number;
  /** A zoom chosen in this world before, kept on opening instead of the fitted one. */
  zoomKept: boolean;
  onZoomChange(zoom: number): void;
  playCue(cue: SoundCue): void;
  /** Escape: the editor ends what it is doing or closes. */
  onEscape(): void;
}

export function usePlanViewport({
  w,
  d,
  player,
  zoom,
  zoomKept,
  onZoomChange,
  playCue,
  onEscape,
}: PlanViewportOptions) {
  const viewport = useRef<HTMLDivElement>(null);
  const [visible, setVisible] = useState<CellRange>({
    minX: 0,
    minZ: 0,
    maxX: Math.min(w, FIRST_VISIBLE_CELLS),
    maxZ: Math.min(d, FIRST_VISIBLE_CELLS),
  });
  const zoomRef = useRef(zoom);
  zoomRef.current = zoom;

  const measure = useCallback(() => {
    const el = viewport.current;
    if (!el) return;
    setVisible(
      visibleCells(el.scrollLeft, el.scrollTop, el.clientWidth, el.clientHeight, CELL_UNITS * zoomRef.current, w, d),
    );
  }, [w, d]);

  // On the world's first opening: the whole world in view; later openings keep the zoom last used.
  useLayoutEffect(() => {
    const el = viewport.current;
    if (!el || zoomKept) return;
    const fit = fittedZoom(el.clientWidth, el.clientHeight, w, d, CELL_UNITS);
    if (fit === zoomRef.current) return;
    zoomRef.current = fit;
    onZoomChange(fit);
    // Once per opening: later size changes keep the zoom the user chose.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  // On opening and when the world's size or the player moves: the player in the middle of the view.
  useLayoutEffect(() => {
    const el = viewport.current;
    if (!el) return;
    const px = (player.x + w / 2) * CELL_UNITS * zoomRef.current;
    const pz = (player.z + d / 2) * CELL_UNITS * zoomRef.current;
    el.scrollLeft = Math.max(0, px - el.clientWidth / 2);
    el.scrollTop = Math.max(0, pz - el.clientHeight / 2);
    measure();
  }, [player.x, player.z, w, d, measure]);

  useEffect(() => {
    window.addEventListener("resize", measure);
    return () => window.removeEventListener("resize", measure);
  }, [measure]);

  // The scroll that keeps the zoom's anchor in place, set once the plan is drawn at the new size: set
  // earlier, the viewport would cut it to the old size. Zoom steps that come before that chain on it.
  const pendingScroll = useRef<{ left: number; top: number } | null>(null);
  const zoomTo = (next: number, anchorX: number, anchorY: number) => {
    const el = viewport.current;
    const old = zoomRef.current;
    if (next === old || !el) return;
    const from = pendingScroll.current ?? { left: el.scrollLeft, top: el.scrollTop };
    pendingScroll.current = {
      left: anchoredScroll(from.left, anchorX, old, next),
      top: anchoredScroll(from.top, anchorY, old, next),
    };
    zoomRef.current = next;
    onZoomChange(next);
    playCue("zoom");
  };
  useLayoutEffect(() => {
    const el = viewport.current;
    const scroll = pendingScroll.current;
    if (el && scroll) {
      pendingScroll.current = null;
      el.scrollLeft = scroll.left;
      el.scrollTop = scroll.top;
    }
    measure();
  }, [zoom, measure]);

  // The page itself must not scroll with the wheel, so the listener is not passive.
  useEffect(() => {
    const el = viewport.current;
    if (!el) return;
    const onWheel = (event: WheelEvent) => {
      event.preventDefault();
      const r = el.getBoundingClientRect();
      zoomTo(wheelZoom(zoomRef.current, event.deltaY), event.clientX - r.left, event.clientY - r.top);
    };
    el.addEventListener("wheel", onWheel, { passive: false });
    return () => el.removeEventListener("wheel", onWheel);
  });

  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.defaultPrevented) return;
      if (event.code === "Escape") {
        event.preventDefault();
        onEscape();
        return;
      }
      if (isEditableTarget(event.target)) return;
      const el = viewport.current;
      if (!el) return;
      const step = editorZoomStep(event);
      if (step !== 0) {
        event.preventDefault();
        zoomTo(editorZoom(zoomRef.current, step), el.clientWidth / 2, el.clientHeight / 2);
        return;
      }
      const pan = !event.ctrlKey && !event.altKey && !event.metaKey ? editorPan(event.code) : null;
      if (pan) {
        event.preventDefault();
        el.scrollLeft += pan.dx;
        el.scrollTop += pan.dy;
      }
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  });

  /** Scrolls smoothly so that the cell range's centre (in cells) is in the middle of the view. */
  const scrollToCentre = (cx: number, cz: number) => {
    const el = viewport.current;
    if (!el) return;
    const cell = CELL_UNITS * zoom;
    el.scrollTo({
      left: Math.max(0, cx * cell - el.clientWidth / 2),
      top: Math.max(0, cz * cell - el.clientHeight / 2),
      behavior: "smooth",
    });
  };

  return { viewport, visible, measure, scrollToCentre };
}
