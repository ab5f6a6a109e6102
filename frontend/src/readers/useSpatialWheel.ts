// A reader hanging in the room is steered by the wheel the room forwards while the crosshair is on it.

import { useEffect, useRef } from "react";

import { INTERFACE_EVENTS } from "../client";
import { spatialWheelDetail, type SpatialWheelDetail } from "../room/spatialSurfaces";

/** Calls `onWheel` for each forwarded wheel event aimed at `targetId`; events of another shape are
 *  ignored. */
export function useSpatialWheel(targetId: string | null | undefined, onWheel: (detail: SpatialWheelDetail) => void) {
  const handler = useRef(onWheel);
  handler.current = onWheel;
  useEffect(() => {
    if (!targetId) return;
    const listen = (event: Event) => {
      const detail = spatialWheelDetail((event as CustomEvent).detail);
      if (detail && detail.targetId === targetId) handler.current(detail);
    };
    window.addEventListener(INTERFACE_EVENTS.spatialDocumentWheel, listen);
    return () => window.removeEventListener(INTERFACE_EVENTS.spatialDocumentWheel, listen);
  }, [targetId]);
}
