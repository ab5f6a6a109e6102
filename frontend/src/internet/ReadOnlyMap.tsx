// The read-only map of a public world: the plan renderer without editing, the entry point and the player,
// zoom by keys, buttons and wheel, and panning. Nothing on it can be activated.

import { useEffect, useLayoutEffect, useRef, useState } from "react";

import { isKeyOf } from "../common/keyTable";
import { useTexts } from "../common/texts";
import { PlanView } from "../plan/PlanView";
import { CELL_UNITS } from "../plan/planShapes";
import "../plan/plan.css";
import type { PlayerPose } from "../room/types";
import type { InternetSession } from "./types";
import type { InternetViewerController, KeyPress } from "./viewerController";
import { MAP_ZOOM, stepMapZoom } from "./viewerRules";

const SCROLL_STEP_PX = 64;

export interface ReadOnlyMapProps {
  session: InternetSession;
  pose: PlayerPose | null;
  labelsEnabled: boolean;
  onClose(): void;
  /** The viewer's one key listener, which hands the map its keys while it is open. */
  keys: Pick<InternetViewerController, "takeMapKeys">;
}

const SCROLL: Readonly<Record<string, [number, number]>> = {
  ArrowLeft: [-SCROLL_STEP_PX, 0],
  ArrowRight: [SCROLL_STEP_PX, 0],
  ArrowUp: [0, -SCROLL_STEP_PX],
  ArrowDown: [0, SCROLL_STEP_PX],
};

export function ReadOnlyMap({ session, pose, labelsEnabled, onClose, keys }: ReadOnlyMapProps) {
  const { t } = useTexts();
  const [zoom, setZoom] = useState<number>(MAP_ZOOM.initial);
  const scroller = useRef<HTMLDivElement>(null);
  const drag = useRef<{ x: number; y: number; left: number; top: number } | null>(null);
  const back = useRef<HTMLButtonElement>(null);
  const { room, floorPlan } = session;
  const w = floorPlan.gridWidth || room.gridWidth;
  const d = floorPlan.gridDepth || room.gridDepth;
  const player = pose ? { x: pose.x + w / 2, z: pose.z + d / 2, yaw: pose.yaw } : null;

  useEffect(() => back.current?.focus(), []);

  // The player stays centred whenever the zoom or the player's place changes.
  useLayoutEffect(() => {
    const view = scroller.current;
    if (!view || !player) return;
    const scale = CELL_UNITS * zoom;
    view.scrollLeft = Math.max(0, player.x * scale - view.clientWidth / 2);
    view.scrollTop = Math.max(0, player.z * scale - view.clientHeight / 2);
  }, [zoom, player?.x, player?.z]); // eslint-disable-line react-hooks/exhaustive-deps

  // The zoom and scroll keys, typed on the map (the focus inside it).
  const map = useRef<HTMLElement>(null);
  useEffect(
    () =>
      keys.takeMapKeys((key: KeyPress) => {
        const view = scroller.current;
        if (key.ctrl || key.meta || !map.current?.contains(document.activeElement)) return false;
        if (!key.shift && isKeyOf("viewer", "mapZoomOut", key.code)) setZoom((z) => stepMapZoom(z, -1));
        else if (!key.shift && isKeyOf("viewer", "mapZoomIn", key.code)) setZoom((z) => stepMapZoom(z, 1));
        else if (isKeyOf("viewer", "mapScroll", key.code) && SCROLL[key.code] && view) {
          view.scrollLeft += SCROLL[key.code]![0];
          view.scrollTop += SCROLL[key.code]![1];
        } else return false;
        return true;
      }),
    [keys],
  );

  return (
    <div className="vt-dialog-backdrop vt-internet-map-backdrop">
      <section
        className="vt-internet-map"
        role="dialog"
        aria-modal="true"
        aria-label={t("onlineFloorPlan.readOnlyFloorPlan")}
        ref={map}
      >
        <header className="vt-help-head">
          <div>
            <p className="vt-eyebrow">{t("onlineFloorPlan.publicWorld")}</p>
            <h1>{t("onlineFloorPlan.readOnlyFloorPlan")}</h1>
            <p className="vt-internet-map-size">
              {w} × {d} {t("floorPlanEditor.m")}
            </p>
          </div>
          <div className="vt-actions">
            <button
              type="button"
              aria-label={t("onlineFloorPlan.zoomFloorPlanOut")}
              onClick={() => setZoom((z) => stepMapZoom(z, -1))}
            >
              −
            </button>
            <output className="vt-internet-map-zoom" data-zoom={zoom}>
              {Math.round(zoom * 100)}%
            </output>
            <button
              type="button"
              aria-label={t("onlineFloorPlan.zoomFloorPlanIn")}
              onClick={() => setZoom((z) => stepMapZoom(z, 1))}
            >
              +
            </button>
            <button ref={back} type="button" className="vt-primary" onClick={onClose}>
              {t("onlineFloorPlan.backToNumberD")} (M)
            </button>
          </div>
        </header>
        <p className="vt-internet-map-note">{t("onlineFloorPlan.overviewOnlyNoEditingTeleportingOpeningOrLink")}</p>
        <div
          ref={scroller}
          className="vt-internet-map-view"
          tabIndex={0}
          aria-label={t("onlineFloorPlan.readOnlyPublicWorldMap")}
          onWheel={(event) => setZoom((z) => stepMapZoom(z, event.deltaY < 0 ? 1 : -1))}
          onPointerDown={(event) => {
            if (event.button !== 0 || !scroller.current) return;
            drag.current = {
              x: event.clientX,
              y: event.clientY,
              left: scroller.current.scrollLeft,
              top: scroller.current.scrollTop,
            };
          }}
          onPointerMove={(event) => {
            const from = drag.current;
            if (!from || !scroller.current) return;
            scroller.current.scrollLeft = from.left - (event.clientX - from.x);
            scroller.current.scrollTop = from.top - (event.clientY - from.y);
          }}
          onPointerUp={() => (drag.current = null)}
          onPointerLeave={() => (drag.current = null)}
        >
          <PlanView
            world={room}
            plan={floorPlan}
            boxes={session.boxes}
            zoom={zoom}
            visible={{ minX: 0, minZ: 0, maxX: w, maxZ: d }}
            editable={false}
            labelsEnabled={labelsEnabled}
            arrival={{ x: room.entryX + w / 2, z: room.entryZ + d / 2, yaw: room.entryYaw }}
            player={player}
          />
        </div>
      </section>
    </div>
  );
}
