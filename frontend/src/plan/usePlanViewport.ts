// The floor plan editor's viewport: the zoom that fits the world on opening, the player centred, zoom by
// wheel and keys around an anchor, panning by keys, and the range of cells in view. Its key listener is
// the plan's one: a focused box's keys, the grid's Enter, Escape, the zoom and the scroll keys.

import { useCallback, useEffect, useLayoutEffect, useRef, useState } from "react";

import { isKeyOf } from "../common/keyTable";
import { isEditableTarget } from "../room/geometry";
import {
  anchoredEdge,
  editorPan,
  editorZoom,
  editorZoomStep,
  fittedZoom,
  FIRST_VISIBLE_CELLS,
  planPlacement,
  visibleCells,
  wheelZoom,
} from "../room/planEditing";
import type { SoundCue } from "../store/services";
import { planBoxOfKey } from "./PlanBoxes";
import { CELL_UNITS, type CellRange } from "./planShapes";

/** What a key does to the box that has the focus. */
export type PlanBoxKey = "selectBox" | "openBox";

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
  /** Enter in the grid: the editor opens the selected box. */
  onOpenSelected(): void;
  /** Space or Enter on the box that has the focus (in place of the grid's Enter). */
  onBoxKey(action: PlanBoxKey, boxId: string): void;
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
  onOpenSelected,
  onBoxKey,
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
  // Space around the plan inside the scrolled area: it lets a zoom hold its anchor still where scrolling
  // alone cannot, as while the plan is smaller than the view.
  const [space, setSpace] = useState<PlanSpace>(NO_SPACE);
  const spaceRef = useRef(space);
  spaceRef.current = space;

  const measure = useCallback(() => {
    const el = viewport.current;
    if (!el) return;
    const { left, top } = spaceRef.current;
    setVisible(
      visibleCells(
        el.scrollLeft - left,
        el.scrollTop - top,
        el.clientWidth,
        el.clientHeight,
        CELL_UNITS * zoomRef.current,
        w,
        d,
      ),
    );
  }, [w, d]);

  // The layout that puts the plan's corner at (edgeX, edgeY) in the view at `scale`, applied once the plan
  // is drawn at that size: applied earlier, the viewport would cut the scroll to the old size.
  const pending = useRef<{ corner: Corner; scroll: Corner; space: PlanSpace } | null>(null);
  // The corner last placed, unrounded, with the scroll the viewport kept of it: while the viewport is
  // still scrolled there, the next zoom starts from the unrounded corner, so that rounding never adds up.
  const placed = useRef<{ corner: Corner; scroll: Corner } | null>(null);
  const placeCorner = (edgeX: number, edgeY: number, scale: number) => {
    const el = viewport.current;
    if (!el) return;
    const x = planPlacement(edgeX, el.clientWidth, w * CELL_UNITS * scale);
    const y = planPlacement(edgeY, el.clientHeight, d * CELL_UNITS * scale);
    const next = { left: x.before, right: x.after, top: y.before, bottom: y.after };
    pending.current = { corner: { left: edgeX, top: edgeY }, scroll: { left: x.scroll, top: y.scroll }, space: next };
    setSpace(next);
  };
  /** Where the plan's corner is in the view now, or will be once a pending layout is applied. */
  const cornerNow = (): Corner => {
    if (pending.current) return pending.current.corner;
    const el = viewport.current;
    const left = el?.scrollLeft ?? 0;
    const top = el?.scrollTop ?? 0;
    const last = placed.current;
    if (last && last.scroll.left === left && last.scroll.top === top) return last.corner;
    return { left: spaceRef.current.left - left, top: spaceRef.current.top - top };
  };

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
    placeCorner(Math.min(0, el.clientWidth / 2 - px), Math.min(0, el.clientHeight / 2 - pz), zoomRef.current);
    // The placement depends on the zoom read here, not on a new render.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [player.x, player.z, w, d, measure]);

  useEffect(() => {
    window.addEventListener("resize", measure);
    return () => window.removeEventListener("resize", measure);
  }, [measure]);

  // Zoom steps that come before the last one is drawn chain on its pending layout.
  const zoomTo = (next: number, anchorX: number, anchorY: number) => {
    const el = viewport.current;
    const old = zoomRef.current;
    if (next === old || !el) return;
    const corner = cornerNow();
    placeCorner(anchoredEdge(corner.left, anchorX, old, next), anchoredEdge(corner.top, anchorY, old, next), next);
    zoomRef.current = next;
    onZoomChange(next);
    playCue("zoom");
  };
  useLayoutEffect(() => {
    const el = viewport.current;
    const next = pending.current;
    if (el && next) {
      pending.current = null;
      el.scrollLeft = next.scroll.left;
      el.scrollTop = next.scroll.top;
      placed.current = { corner: next.corner, scroll: { left: el.scrollLeft, top: el.scrollTop } };
    }
    measure();
  }, [zoom, space, measure]);

  // The page itself must not scroll with the wheel, so the listener is not passive.
  useEffect(() => {
    const el = viewport.current;
    if (!el) return;
    const onWheel = (event: WheelEvent) => {
      event.preventDefault();
      // The anchor is measured from the scrolled area's corner, inside the viewport's border.
      const r = el.getBoundingClientRect();
      zoomTo(
        wheelZoom(zoomRef.current, event.deltaY),
        event.clientX - r.left - el.clientLeft,
        event.clientY - r.top - el.clientTop,
      );
    };
    el.addEventListener("wheel", onWheel, { passive: false });
    return () => el.removeEventListener("wheel", onWheel);
  });

  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      const inGrid = event.target instanceof Node && viewport.current?.contains(event.target);
      const boxAction = inGrid && planBoxOfKey(event) !== null ? boxKeyAction(event) : null;
      if (boxAction) {
        event.preventDefault();
        onBoxKey(boxAction, planBoxOfKey(event)!);
        return;
      }
      if (inGrid && isKeyOf("plan", "openSelected", event.code) && !isEditableTarget(event.target)) {
        onOpenSelected();
        return;
      }
      if (event.defaultPrevented) return;
      if (isKeyOf("plan", "cancel", event.code)) {
        event.preventDefault();
        onEscape();
        return;
      }
      if (isEditableTarget(event.target)) return;
      const el = viewport.current;
      if (!el) return;
      const step = isKeyOf("plan", "zoom", event.code) ? editorZoomStep(event) : 0;
      if (step !== 0) {
        event.preventDefault();
        zoomTo(editorZoom(zoomRef.current, step), el.clientWidth / 2, el.clientHeight / 2);
        return;
      }
      const pan =
        !event.ctrlKey && !event.altKey && !event.metaKey && isKeyOf("plan", "scroll", event.code)
          ? editorPan(event.code)
          : null;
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
      left: Math.max(0, space.left + cx * cell - el.clientWidth / 2),
      top: Math.max(0, space.top + cz * cell - el.clientHeight / 2),
      behavior: "smooth",
    });
  };

  const planStyle = {
    width: "max-content",
    padding: `${space.top}px ${space.right}px ${space.bottom}px ${space.left}px`,
  };
  return { viewport, visible, measure, scrollToCentre, planStyle };
}

// Space and Enter without a modifier, pressed afresh; any other key goes on to the grid's keys.
function boxKeyAction(event: KeyboardEvent): PlanBoxKey | null {
  if (event.ctrlKey || event.altKey || event.metaKey || event.shiftKey || event.repeat) return null;
  if (isKeyOf("plan", "selectBox", event.code)) return "selectBox";
  return isKeyOf("plan", "openBox", event.code) ? "openBox" : null;
}

interface PlanSpace {
  left: number;
  right: number;
  top: number;
  bottom: number;
}
interface Corner {
  left: number;
  top: number;
}
const NO_SPACE: PlanSpace = { left: 0, right: 0, top: 0, bottom: 0 };
