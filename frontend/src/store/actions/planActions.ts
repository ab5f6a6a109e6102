// The floor plan, storage containers and wall posters of the shown world (busy tag "plan" unless noted).

import { graphicsProfileName } from "../../room/graphicsPresets";
import { normaliseStoreError } from "../errors";
import type {
  DoorLockDto,
  FloorPlanDto,
  PlanSegmentDto,
  StorageContainerDto,
  WallPosterDto,
  WorldDto,
} from "../records";
import type { SoundCue } from "../services";
import type { BusyTag, InterfaceState } from "../interfaceState";
import { failAfterStatusRefresh, shownPlan, type ActionContext } from "./context";
import {
  planList,
  removePostersOn,
  replaceById,
  repostPoster,
  upsertById,
  withPlanList,
  withoutIds,
  type Identified,
  type PlanList,
} from "./merge";
import { withWorld } from "./worldActions";
import type { PlanActions } from "../actionInterfaces";

// A storage container's footprint: an organizer box covers 4 × 4 cells, a cabinet 4 × 1.
export function containerOrigin(
  gridX: number,
  gridZ: number,
  kind: string,
  plan: { gridWidth: number; gridDepth: number },
) {
  const depth = kind === "box" ? 4 : 1;
  const clamp = (value: number, max: number) => Math.max(0, Math.min(value, max));
  return {
    gridX: clamp(gridX - 2, plan.gridWidth - 4),
    gridZ: clamp(gridZ - Math.floor(depth / 2), plan.gridDepth - depth),
  };
}

const containerLabel = (kind: string) => (kind === "box" ? "organizer box" : "cabinet");

export function planActions(ctx: ActionContext): PlanActions {
  const { get, set, services, notice, cue } = ctx;

  // Runs only while a floor plan is shown; the change is applied to the plan current when it arrives.
  function onPlan<T>(tag: BusyTag, refused: T, run: (plan: { room: WorldDto; floorPlan: FloorPlanDto }) => Promise<T>) {
    const shown = shownPlan(get());
    if (!shown) return Promise.resolve(refused);
    return ctx.guarded(tag, refused, () => run(shown));
  }
  const editPlan = (
    change: (plan: FloorPlanDto, state: InterfaceState) => FloorPlanDto,
    extra: Partial<InterfaceState> = {},
  ) => set((state) => (state.floorPlan ? { floorPlan: change(state.floorPlan, state), ...extra } : extra));
  const finish = (sound: SoundCue, template: string, values?: Record<string, string | number>) => {
    cue(sound);
    return notice(template, values);
  };

  const simple = (
    send: () => Promise<unknown>,
    sound: SoundCue,
    template: string,
    change: (plan: FloorPlanDto, result: unknown) => FloorPlanDto,
    tag: BusyTag = "plan",
  ) =>
    onPlan(tag, false, async () => {
      const result = await send();
      editPlan((plan) => change(plan, result), { notice: finish(sound, template) });
      return true;
    });

  const posterTitle = (poster: WallPosterDto) => ({ title: String(poster.title ?? "") });

  return {
    addWalls(segments) {
      if (segments.length === 0) return Promise.resolve(false);
      return onPlan("plan", false, async ({ room }) => {
        const added = await services.client.addWallSegments({ roomId: room.id, segments });
        const template =
          added.length === 1 ? "{{count}} wall section was placed." : "{{count}} wall sections were placed.";
        editPlan((plan) => withPlanList(plan, "segments", [...planList(plan, "segments"), ...added]), {
          notice: finish("build", template, { count: added.length }),
        });
        return true;
      });
    },
    addStorageContainer(gridX, gridZ, kind) {
      return onPlan("storage-container", false, async ({ room, floorPlan }) => {
        const origin = containerOrigin(gridX, gridZ, kind, floorPlan);
        const container = await services.client.addStorageContainer({ roomId: room.id, ...origin, kind });
        const template =
          kind === "box" ? "The open 4 × 4 organizer box was placed." : "The open 4 × 4 cabinet was placed.";
        editPlan((plan) => withPlanList(plan, "cabinets", [...planList(plan, "cabinets"), container]), {
          notice: finish("build", template),
        });
        return true;
      });
    },
    organizeBoxes(selections, kind) {
      return onPlan("cleanup", false, async () => {
        const result = await services.client.organizeBoxes({
          selections: selections.map(({ id, revision }) => ({ id, revision })),
          kind,
        });
        const template =
          kind === "box"
            ? "{{count}} objects were placed in a new organizer box."
            : "{{count}} objects were placed in a new cabinet.";
        const text = finish("build", template, { count: result.boxes.length });
        set((state) => ({
          boxes: upsertById(state.boxes, result.boxes),
          floorPlan: state.floorPlan
            ? withPlanList(state.floorPlan, "cabinets", [...planList(state.floorPlan, "cabinets"), result.container])
            : null,
          selectedId: null,
          notice: text,
        }));
        return true;
      });
    },
    moveCabinet(id, gridX, gridZ, rotationQuarterTurns, revision) {
      return onPlan(id, false, async () => {
        const result = await services.client.moveCabinet({
          id,
          gridX,
          gridZ,
          rotationQuarterTurns,
          revision,
        });
        const label = services.translateMessage(containerLabel(result.container.kind));
        const count = result.boxes.length;
        const template =
          count === 0
            ? "The empty {{label}} was moved."
            : count === 1
              ? "The {{label}} and {{count}} object were moved together."
              : "The {{label}} and {{count}} objects were moved together.";
        const text = finish("boxMove", template, { label, count });
        set((state) => ({
          boxes: upsertById(state.boxes, result.boxes),
          floorPlan: state.floorPlan
            ? withPlanList(
                state.floorPlan,
                "cabinets",
                replaceById(planList(state.floorPlan, "cabinets"), result.container),
              )
            : null,
          notice: text,
        }));
        return true;
      });
    },
    removeCabinet(id, revision) {
      const container = get().floorPlan
        ? planList<StorageContainerDto>(get().floorPlan as FloorPlanDto, "cabinets").find((c) => c.id === id)
        : undefined;
      const label = services.translateMessage(containerLabel(container?.kind ?? "cabinet"));
      return onPlan(id, false, async () => {
        await services.client.removeCabinet({ id, revision });
        editPlan((plan) => withPlanList(plan, "cabinets", withoutIds(planList(plan, "cabinets"), [id])), {
          notice: finish("delete", "The empty {{label}} was removed.", { label }),
        });
        return true;
      });
    },
    convertWallToDoor(id, revision) {
      return simple(
        () => services.client.convertWallToDoor({ id, revision }),
        "build",
        "Two wall sections were converted into one wide door.",
        (plan, result) => {
          const change = result as { segmentsUpsert: PlanSegmentDto[]; removedSegmentIds: string[] };
          const segments = upsertById(
            withoutIds(planList<PlanSegmentDto>(plan, "segments"), change.removedSegmentIds),
            change.segmentsUpsert,
          );
          return removePostersOn(withPlanList(plan, "segments", segments), [id, ...change.removedSegmentIds]);
        },
      );
    },
    toggleWallWindow(id, revision) {
      return onPlan("plan", false, async () => {
        const segment = await services.client.toggleWallWindow({ id, revision });
        const isWindow = segment.kind === "window";
        editPlan(
          (plan) => {
            const next = withPlanList(plan, "segments", replaceById(planList(plan, "segments"), segment));
            return isWindow ? removePostersOn(next, [segment.id]) : next;
          },
          {
            notice: finish(
              "build",
              isWindow ? "The wall section was converted into a window." : "The window is a closed wall again.",
            ),
          },
        );
        return true;
      });
    },
    updateWallColor(id, side, color) {
      return simple(
        () => services.client.updateStraightWallColor({ id, side, color }),
        "success",
        "The color of this side of the straight wall was saved.",
        (plan, result) =>
          withPlanList(plan, "segments", upsertById(planList(plan, "segments"), result as PlanSegmentDto[])),
      );
    },
    updateWallColors(id, negativeColor, positiveColor) {
      return simple(
        () => services.client.updateStraightWallColors({ id, negativeColor, positiveColor }),
        "success",
        "The inside and outside of the straight wall were saved.",
        (plan, result) =>
          withPlanList(plan, "segments", upsertById(planList(plan, "segments"), result as PlanSegmentDto[])),
      );
    },
    updateDoorLabel(id, label, revision) {
      return simple(
        () => services.client.updateDoorLabel({ id, label, revision }),
        "success",
        "The text above the door was saved.",
        (plan, result) =>
          withPlanList(plan, "segments", replaceById(planList(plan, "segments"), result as PlanSegmentDto)),
      );
    },
    setDoorPortal(id, targetRoomId, internetTargetUrl, revision) {
      return onPlan("plan", false, async () => {
        const segment = await services.client.setDoorPortal({ id, targetRoomId, internetTargetUrl, revision });
        const target = targetRoomId ? get().rooms.find((room) => room.id === targetRoomId) : undefined;
        const text = internetTargetUrl
          ? finish("success", "This door is now a portal to a public internet world.")
          : target
            ? finish("success", "This door is now a portal to {{name}}.", { name: target.name })
            : finish("success", "The portal destination was removed.");
        editPlan((plan) => withPlanList(plan, "segments", replaceById(planList(plan, "segments"), segment)), {
          notice: text,
        });
        return true;
      });
    },
    configureDoorLock(segmentId, lockedSide, question, answer, timeoutSeconds, masterPassword) {
      return onPlan("plan", false, async () => {
        const lock = await services.client.configureDoorLock({
          segmentId,
          lockedSide,
          question,
          answer,
          timeoutSeconds,
          masterPassword,
        });
        editPlan(
          (plan) => {
            const locks = (plan.doorLocks as DoorLockDto[] | undefined) ?? [];
            return { ...plan, doorLocks: [...locks.filter((l) => l.segmentId !== segmentId), lock] } as FloorPlanDto;
          },
          { notice: finish("success", "The door lock was stored in encrypted form.") },
        );
        return true;
      });
    },
    async verifyDoorAnswer(segmentId, answer) {
      try {
        return await services.client.verifyDoorAnswer({ segmentId, answer });
      } catch (failure) {
        set({ error: normaliseStoreError(failure) });
        return false;
      }
    },
    async revealDoorAnswer(segmentId, masterPassword) {
      try {
        return await services.client.revealDoorAnswer({ segmentId, masterPassword });
      } catch (failure) {
        set({ error: normaliseStoreError(failure) });
        return null;
      }
    },
    removeDoorLock(segmentId, masterPassword) {
      return simple(
        () => services.client.removeDoorLock({ segmentId, masterPassword }),
        "delete",
        "The door lock was removed.",
        (plan) =>
          ({
            ...plan,
            doorLocks: ((plan.doorLocks as DoorLockDto[] | undefined) ?? []).filter((l) => l.segmentId !== segmentId),
          }) as FloorPlanDto,
      );
    },
    removeSegment(id, revision) {
      return simple(
        () => services.client.removePlanSegment({ id, revision }),
        "delete",
        "The element was removed from the floor plan.",
        (plan) => removePostersOn(withPlanList(plan, "segments", withoutIds(planList(plan, "segments"), [id])), [id]),
      );
    },
    moveSegment(id, gridX, gridZ, revision) {
      return onPlan("plan", false, async () => {
        const segment = await services.client.movePlanSegment({ id, gridX, gridZ, revision });
        const template =
          segment.kind === "window"
            ? "The window was moved on the floor plan."
            : "The door was moved on the floor plan.";
        editPlan((plan) => withPlanList(plan, "segments", replaceById(planList(plan, "segments"), segment)), {
          notice: finish("boxMove", template),
        });
        return true;
      });
    },
    clearFloorPlanDrawing() {
      return onPlan("plan", false, async ({ room, floorPlan }) => {
        const pick = (name: PlanList) =>
          planList<Identified & { revision?: number }>(floorPlan, name).map(({ id, revision }) => ({ id, revision }));
        await services.client.clearFloorPlanDrawing({
          roomId: room.id,
          segments: pick("segments"),
          lights: pick("lights"),
          floorLines: pick("floorLines"),
        });
        const text = finish("delete", "All walls, doors, windows, floor lines, and lights were cleared.");
        set((state) =>
          state.room?.id === room.id && state.floorPlan
            ? {
                floorPlan: {
                  ...state.floorPlan,
                  segments: [],
                  floorLines: [],
                  lights: [],
                  doorLocks: [],
                  wallPosters: [],
                },
                notice: text,
              }
            : {},
        );
        return true;
      });
    },
    addLight(gridX, gridZ) {
      return onPlan("plan", false, async ({ room }) => {
        const light = await services.client.addPlanLight({ roomId: room.id, gridX, gridZ });
        editPlan((plan) => withPlanList(plan, "lights", [...planList(plan, "lights"), light]), {
          notice: finish("build", "The light was placed."),
        });
        return true;
      });
    },
    removeLight(id, revision) {
      return simple(
        () => services.client.removePlanLight({ id, revision }),
        "delete",
        "The light was removed from the floor plan.",
        (plan) => withPlanList(plan, "lights", withoutIds(planList(plan, "lights"), [id])),
      );
    },
    moveLight(id, gridX, gridZ, revision) {
      return simple(
        () => services.client.movePlanLight({ id, gridX, gridZ, revision }),
        "boxMove",
        "The ceiling light was moved on the floor plan.",
        (plan, result) => withPlanList(plan, "lights", replaceById(planList(plan, "lights"), result as Identified)),
      );
    },
    addFloorLine(startGridX, startGridZ, endGridX, endGridZ, color) {
      return onPlan("plan", false, async ({ room }) => {
        const line = await services.client.addFloorLine({
          roomId: room.id,
          startGridX,
          startGridZ,
          endGridX,
          endGridZ,
          color,
        });
        editPlan((plan) => withPlanList(plan, "floorLines", [...planList(plan, "floorLines"), line]), {
          notice: finish("build", "The floor line was saved."),
        });
        return true;
      });
    },
    removeFloorLine(id, revision) {
      return simple(
        () => services.client.removeFloorLine({ id, revision }),
        "delete",
        "The floor line was removed.",
        (plan) => withPlanList(plan, "floorLines", withoutIds(planList(plan, "floorLines"), [id])),
      );
    },
    setWorldEntryPose(x, z, yaw) {
      const room = get().room;
      if (!room) return Promise.resolve(false);
      return ctx.guarded("plan", false, async () => {
        const world = await services.client.setWorldEntryPose({ roomId: room.id, x, z, yaw, revision: room.revision });
        set({ ...withWorld(ctx, world), notice: finish("success", "The portal arrival point has been saved.") });
        return true;
      });
    },
    saveWallPoster(input) {
      return onPlan<WallPosterDto | null>("plan", null, async () => {
        const poster =
          input.kind === "program"
            ? await services.client.chooseProgramWallPoster({
                input: { ...input, websiteUrl: null, internetTargetUrl: null },
              })
            : await services.client.upsertWallPoster({
                input: {
                  ...input,
                  websiteUrl: input.websiteUrl ?? null,
                  internetTargetUrl: input.internetTargetUrl ?? null,
                },
              });
        if (poster === null || poster === undefined) return null;
        // Graphics that leave posters out say so where the poster would have shown.
        const graphics = get().preferences?.graphics;
        const hidden = graphics?.postersEnabled === false;
        editPlan((plan) => repostPoster(plan, poster), {
          notice: hidden
            ? finish(
                "success",
                "“{{title}}” is saved, but the {{profile}} graphics leave posters out: Settings → Graphic rendering shows them.",
                {
                  ...posterTitle(poster),
                  // Of the profiles, only Low leaves posters out; any other record doing so is a custom one.
                  profile: services.translateMessage(
                    graphicsProfileName(graphics) === "low" ? "graphicsFit.profileLow" : "graphicsFit.profileCustom",
                  ),
                },
              )
            : finish("success", "“{{title}}” is now displayed on the wall.", posterTitle(poster)),
        });
        return poster;
      });
    },
    updateSourceWallPosterAppearance(input) {
      return onPlan<WallPosterDto | null>(input.posterId, null, async () => {
        const poster = await services.client.updateSourceWallPosterAppearance({ input });
        editPlan((plan) => repostPoster(plan, poster), {
          notice: finish("success", "“{{title}}” has a new wall presentation.", posterTitle(poster)),
        });
        return poster;
      });
    },
    choosePosterArtwork(posterId, expectedRevision) {
      return onPlan<WallPosterDto | null>(posterId, null, async () => {
        const poster = await services.client.choosePosterArtwork({ posterId, expectedRevision });
        if (poster === null || poster === undefined) {
          set({ notice: notice("Artwork selection was canceled.") });
          return null;
        }
        editPlan((plan) => repostPoster(plan, poster), {
          notice: finish("success", "Artwork was added to “{{title}}”.", posterTitle(poster)),
        });
        return poster;
      });
    },
    removePosterArtwork(posterId, expectedRevision) {
      return onPlan(posterId, false, async () => {
        const poster = await services.client.removePosterArtwork({ posterId, expectedRevision });
        editPlan((plan) => repostPoster(plan, poster), {
          notice: finish("delete", "Artwork was removed from “{{title}}”.", posterTitle(poster)),
        });
        return true;
      });
    },
    removeWallPoster(poster) {
      return simple(
        () => services.client.removeWallPoster({ id: poster.id, revision: poster.revision }),
        "delete",
        "The wall poster has been removed.",
        (plan) => withPlanList(plan, "wallPosters", withoutIds(planList(plan, "wallPosters"), [poster.id])),
      );
    },
    async launchWallPoster(id) {
      const state = get();
      if (state.loading || state.busyId !== null) return false;
      set({ busyId: id, error: null, notice: "" });
      try {
        await services.client.launchWallPoster({ id });
        set({ notice: notice("The shortcut has been opened.") });
        return true;
      } catch (failure) {
        return await failAfterStatusRefresh(ctx, failure);
      } finally {
        set({ busyId: null });
      }
    },
    async saveWallPosterDocumentScroll(posterId, ratio) {
      if (!Number.isFinite(ratio) || !get().floorPlan) return false;
      const scrollRatio = Math.min(1, Math.max(0, ratio));
      editPlan((plan) =>
        withPlanList(
          plan,
          "wallPosters",
          planList<WallPosterDto>(plan, "wallPosters").map((p) =>
            p.id === posterId ? { ...p, documentScrollRatio: scrollRatio } : p,
          ),
        ),
      );
      try {
        await services.client.saveWallPosterDocumentScroll({ posterId, scrollRatio });
        return true;
      } catch (failure) {
        set({ error: normaliseStoreError(failure) });
        return false;
      }
    },
    mountBoxOnWall(boxId, segmentId, side, rotationQuarterTurns, revision) {
      return onPlan(boxId, false, async () => {
        const poster = await services.client.mountBoxOnWall({ boxId, segmentId, side, rotationQuarterTurns, revision });
        const text = finish("success", "“{{title}}” is now a wall shortcut.", posterTitle(poster));
        set((state) => ({
          boxes: withoutIds(state.boxes, [boxId]),
          selectedId: state.selectedId === boxId ? null : state.selectedId,
          floorPlan: state.floorPlan
            ? withPlanList(state.floorPlan, "wallPosters", [...planList(state.floorPlan, "wallPosters"), poster])
            : null,
          notice: text,
        }));
        return true;
      });
    },
    restoreSourceWallPoster(posterId, gridX, gridY, gridZ, revision) {
      return onPlan(posterId, false, async () => {
        const box = await services.client.restoreSourceWallPoster({ posterId, gridX, gridY, gridZ, revision });
        const template =
          box.sourceKind === "file"
            ? "“{{name}}” is a file in the world again."
            : "“{{name}}” is a box in the world again.";
        const text = finish("boxCreate", template, { name: box.name });
        set((state) => ({
          boxes: [...state.boxes, box],
          selectedId: box.id,
          floorPlan: state.floorPlan
            ? withPlanList(
                state.floorPlan,
                "wallPosters",
                withoutIds(planList(state.floorPlan, "wallPosters"), [posterId]),
              )
            : null,
          notice: text,
        }));
        return true;
      });
    },
  };
}
