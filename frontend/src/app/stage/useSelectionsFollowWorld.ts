import { useEffect, useMemo, type Dispatch } from "react";
import { useStore } from "zustand";

import { isLooseBox } from "../../room/placement";
import type { InterfaceStore } from "../../store/interfaceState";
import type { ViewAction } from "../../store/viewState";

/** A newly shown world starts without the old world's selections, menus and relations; changed boxes or
 *  containers prune the clean-up selection and close what refers to vanished objects. */
export function useSelectionsFollowWorld(
  store: InterfaceStore,
  dispatch: Dispatch<ViewAction>,
  shownWorldId: string | null,
): void {
  useEffect(() => {
    dispatch({ type: "worldChanged" });
  }, [shownWorldId, dispatch]);

  const boxes = useStore(store, (s) => s.boxes);
  const cabinets = useStore(store, (s) => s.floorPlan?.cabinets);
  const containers = useMemo(() => cabinets ?? [], [cabinets]);
  useEffect(() => {
    const boxIds = new Set(boxes.map((box) => box.id));
    const cabinetIds = new Set(containers.map((c) => c.id));
    const looseIds = new Set(boxes.filter((box) => isLooseBox(box, boxes, containers)).map((b) => b.id));
    dispatch({ type: "dataChanged", boxIds, cabinetIds, looseIds });
  }, [boxes, containers, dispatch]);
}
