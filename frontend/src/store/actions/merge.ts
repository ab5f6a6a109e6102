// Merge rules for results the core returns: records replace their namesakes in place, new ones are
// appended, and wall posters leave with the wall sections they hang on.

import type { BoxDto, FloorPlanDto, SourceStatusDto, WallPosterDto } from "../records";

export interface Identified {
  id: string;
  [member: string]: unknown;
}

export type PlanList = "segments" | "floorLines" | "lights" | "doorLocks" | "wallPosters" | "cabinets";

// The list's elements as the caller's record; a list the core left out reads as empty.
export function planList<T extends { id: string } = Identified>(plan: FloorPlanDto, list: PlanList): T[] {
  const value = plan[list];
  return Array.isArray(value) ? (value as unknown as T[]) : [];
}

export function withPlanList(plan: FloorPlanDto, list: PlanList, elements: unknown[]): FloorPlanDto {
  return { ...plan, [list]: elements };
}

export function replaceById<T extends { id: string }>(list: T[], record: T): T[] {
  return list.map((element) => (element.id === record.id ? record : element));
}

// The records come as the core wrote them, so one that reads the same is the same.
function sameRecord(a: unknown, b: unknown): boolean {
  return a === b || JSON.stringify(a) === JSON.stringify(b);
}

// Matches are replaced in place; records without a match are appended in their incoming order. A list
// nothing changed stays the same list (and each record that reads the same its old record), so what is
// drawn from it is not rebuilt.
export function upsertById<T extends { id: string }>(list: T[], incoming: T[]): T[] {
  if (incoming.length === 0) return list;
  const byId = new Map(incoming.map((record) => [record.id, record]));
  let changed = false;
  const merged = list.map((element) => {
    const record = byId.get(element.id);
    if (record === undefined || sameRecord(record, element)) return element;
    changed = true;
    return record;
  });
  const present = new Set(list.map((element) => element.id));
  const added = incoming.filter((record) => !present.has(record.id));
  return changed || added.length > 0 ? [...merged, ...added] : list;
}

export function withoutIds<T extends { id: string }>(list: T[], ids: Iterable<string>): T[] {
  const drop = new Set(ids);
  if (drop.size === 0) return list;
  const kept = list.filter((element) => !drop.has(element.id));
  return kept.length === list.length ? list : kept;
}

// The shown world without the boxes and wall posters a removal took out.
export function withoutRemovedObjects(
  state: { boxes: BoxDto[]; floorPlan: FloorPlanDto | null },
  boxIds: Iterable<string>,
  posterIds: Iterable<string>,
): { boxes: BoxDto[]; floorPlan: FloorPlanDto | null } {
  const floorPlan = state.floorPlan
    ? withPlanList(
        state.floorPlan,
        "wallPosters",
        withoutIds(planList<WallPosterDto>(state.floorPlan, "wallPosters"), posterIds),
      )
    : null;
  return { boxes: withoutIds(state.boxes, boxIds), floorPlan };
}

// A saved or re-presented poster moves to the end of the list.
export function repostPoster(plan: FloorPlanDto, poster: WallPosterDto): FloorPlanDto {
  const posters = planList<WallPosterDto>(plan, "wallPosters").filter((p) => p.id !== poster.id);
  return withPlanList(plan, "wallPosters", [...posters, poster]);
}

export function removePostersOn(plan: FloorPlanDto, segmentIds: string[]): FloorPlanDto {
  const segments = new Set(segmentIds);
  const kept = planList<WallPosterDto>(plan, "wallPosters").filter(
    (poster) =>
      !(poster.segmentId !== undefined && segments.has(poster.segmentId)) &&
      !(poster.coveredSegmentIds ?? []).some((id) => segments.has(id)),
  );
  return withPlanList(plan, "wallPosters", kept);
}

// Each status replaces that of the box with the id and of the source box of the poster with the id.
export function applySourceStatuses(
  boxes: BoxDto[],
  plan: FloorPlanDto | null,
  statuses: SourceStatusDto[],
): { boxes: BoxDto[]; floorPlan: FloorPlanDto | null } {
  const byId = new Map(statuses.map((entry) => [entry.referenceId, entry.status]));
  let boxesChanged = false;
  const nextBoxes = boxes.map((box) => {
    const status = byId.get(box.id);
    if (status === undefined || box.status === status) return box;
    boxesChanged = true;
    return { ...box, status };
  });
  const shownBoxes = boxesChanged ? nextBoxes : boxes;
  if (!plan) return { boxes: shownBoxes, floorPlan: plan };
  let postersChanged = false;
  const posters = planList<WallPosterDto>(plan, "wallPosters").map((poster) => {
    const status = byId.get(poster.id);
    if (status === undefined || !poster.sourceBox || poster.sourceBox.status === status) return poster;
    postersChanged = true;
    return { ...poster, sourceBox: { ...poster.sourceBox, status } };
  });
  return { boxes: shownBoxes, floorPlan: postersChanged ? withPlanList(plan, "wallPosters", posters) : plan };
}
