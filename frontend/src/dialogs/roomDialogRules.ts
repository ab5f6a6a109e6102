// The rules of the room dialogs, apart from their views: the poster studio's values, limits, presets and
// the record it saves; the free wall faces a poster may cover; the door dialog's values and the order in
// which it saves them; the surface pickers' choices.

import type { DoorLockDto, PlanSegmentDto, WallPosterDto } from "../store/records";

export type WallSide = "negative" | "positive";

/** The catalog key of a side's label: north/south along x, west/east along z. */
export function sideLabelKey(orientation: string, side: WallSide): string {
  if (orientation === "horizontal") return side === "negative" ? "roomDialogs.northSide" : "roomDialogs.southSide";
  return side === "negative" ? "roomDialogs.westSide" : "roomDialogs.eastSide";
}

// ---------------------------------------------------------------------------------------------------
// Surfaces

export const FLOOR_MATERIAL_CHOICES = [
  { id: "solid", key: "roomDialogs.floorMaterial.solid", swatch: null },
  { id: "concrete", key: "roomDialogs.floorMaterial.concrete", swatch: "#A8A29E" },
  { id: "wood", key: "roomDialogs.floorMaterial.wood", swatch: "#A16207" },
  { id: "tiles", key: "roomDialogs.floorMaterial.tiles", swatch: "#D6D3D1" },
  { id: "carpet", key: "roomDialogs.floorMaterial.carpet", swatch: "#8B6F63" },
  { id: "rubber", key: "roomDialogs.floorMaterial.rubber", swatch: "#3F3F46" },
  { id: "grass", key: "roomDialogs.floorMaterial.grass", swatch: "#3F7D3A" },
] as const;

export const CEILING_STYLE_CHOICES = [
  { id: "smooth", key: "roomDialogs.ceilingStyle.smooth" },
  { id: "office_grid", key: "roomDialogs.ceilingStyle.officeGrid" },
  { id: "industrial_concrete", key: "roomDialogs.ceilingStyle.industrialConcrete" },
  { id: "wood_slats", key: "roomDialogs.ceilingStyle.woodSlats" },
  { id: "technical_metal", key: "roomDialogs.ceilingStyle.technicalMetal" },
  { id: "acoustic_panels", key: "roomDialogs.ceilingStyle.acousticPanels" },
] as const;

// ---------------------------------------------------------------------------------------------------
// Posters

export const MAX_POSTER_FACES = 8;
export const POSTER_KINDS = ["display", "website", "internet_world", "terminal", "program"] as const;
export const POSTER_STYLES = ["classic", "cinematic", "editorial", "neon", "graffiti"] as const;
export const POSTER_FRAMES = ["none", "slim", "gallery", "lightbox"] as const;
export const POSTER_FITS = ["cover", "contain"] as const;
export const POSTER_ALIGNMENTS = ["left", "center", "right"] as const;
export const VIDEO_ASPECTS = ["source", "16_9", "4_3", "21_9"] as const;

export const POSTER_PRESETS = [
  { id: "card", faces: 1, heightMeters: 2.2, verticalCenterMeters: 2.7 },
  { id: "hero", faces: 3, heightMeters: 3.2, verticalCenterMeters: 2.7 },
  { id: "panorama", faces: 6, heightMeters: 2.8, verticalCenterMeters: 2.8 },
  { id: "mural", faces: 8, heightMeters: 5, verticalCenterMeters: 2.7 },
] as const;
export type PosterPreset = (typeof POSTER_PRESETS)[number];

export const POSTER_LIMITS = { title: 80, body: 480, badge: 40, altText: 160 } as const;

export interface PosterValues {
  kind: string;
  title: string;
  body: string;
  badge: string;
  style: string;
  frame: string;
  imageFit: string;
  textAlign: string;
  heightMeters: number;
  verticalCenterMeters: number;
  faces: number;
  backgroundColor: string;
  textColor: string;
  accentColor: string;
  altText: string;
  websiteUrl: string;
  internetTargetUrl: string;
  videoVolume: number;
  videoRepeat: boolean;
  videoAutoplay: boolean;
  videoAspectRatio: string;
}

/** The poster record as the studio reads it (the core's record with its optional members named). */
export type StudioPoster = WallPosterDto & {
  kind?: string;
  side?: WallSide;
  body?: string | null;
  badge?: string | null;
  altText?: string | null;
  style?: string;
  frame?: string;
  imageFit?: string;
  textAlign?: string;
  heightMeters?: number;
  verticalCenterMeters?: number;
  backgroundColor?: string;
  textColor?: string;
  accentColor?: string;
  websiteUrl?: string | null;
  internetTargetUrl?: string | null;
  assetId?: string | null;
  mediaUrl?: string | null;
  sourceMediaKind?: string | null;
  programLinked?: boolean;
  videoSettings?: { volume?: number; repeat?: boolean; autoplay?: boolean; aspectRatio?: string } | null;
};

const round = (value: number) => Math.round(value * 1e6) / 1e6;

/** The centres a poster of this height may take: the poster hangs between 0.2 and 5.2 metres above the
 *  floor, as the core checks it, in binary floating point (centre − height / 2 ≥ 0.2 and
 *  centre + height / 2 ≤ 5.2). A bound rounded to the micrometre can miss that sum by a hair (0.6 − 0.4
 *  is 0.19999999999999996), so each bound steps inwards a micrometre at a time until the sum holds. */
export function centreRange(heightMeters: number): { min: number; max: number } {
  const half = heightMeters / 2;
  let min = round(0.2 + half);
  while (min - half < 0.2) min = round(min + 1e-6);
  let max = round(5.2 - half);
  while (max + half > 5.2) max = round(max - 1e-6);
  return { min, max };
}

export function clampCentre(centre: number, heightMeters: number): number {
  const { min, max } = centreRange(heightMeters);
  if (!Number.isFinite(centre)) return min;
  return round(Math.min(max, Math.max(min, centre)));
}

/** A new height, with the centre moved at once into what that height allows. */
export function withHeight(values: PosterValues, heightMeters: number): PosterValues {
  return { ...values, heightMeters, verticalCenterMeters: clampCentre(values.verticalCenterMeters, heightMeters) };
}

/** The count that limits the face choice and the presets: the free count (or the current faces when
 *  nothing is free), between 1 and 8. */
export function faceLimit(freeFaces: number, currentFaces: number): number {
  const count = freeFaces > 0 ? freeFaces : currentFaces;
  return Math.max(1, Math.min(MAX_POSTER_FACES, Math.floor(count)));
}

export function presetAllowed(preset: PosterPreset, limit: number): boolean {
  return preset.faces <= limit;
}

export function applyPreset(values: PosterValues, preset: PosterPreset): PosterValues {
  return {
    ...values,
    faces: preset.faces,
    heightMeters: preset.heightMeters,
    verticalCenterMeters: preset.verticalCenterMeters,
  };
}

/** A mounted source poster that shows its file itself on the wall. */
export function isDirectSurface(poster: StudioPoster | null): boolean {
  return poster?.kind === "source" && (poster.sourceMediaKind ?? "none") !== "none";
}

export function initialPosterValues(poster: StudioPoster | null, newTitle: string): PosterValues {
  const video = poster?.videoSettings ?? null;
  const direct = isDirectSurface(poster);
  return {
    kind: poster?.kind ?? "display",
    title: poster ? String(poster.title ?? "") : newTitle,
    body: poster?.body ?? "",
    badge: poster?.badge ?? "",
    style: poster?.style ?? "cinematic",
    frame: direct ? "none" : (poster?.frame ?? "lightbox"),
    imageFit: direct ? "contain" : (poster?.imageFit ?? "cover"),
    textAlign: poster?.textAlign ?? "left",
    heightMeters: poster?.heightMeters ?? 3.2,
    verticalCenterMeters: poster?.verticalCenterMeters ?? 2.7,
    faces: Math.max(1, poster?.coveredSegmentIds?.length ?? 1),
    backgroundColor: poster?.backgroundColor ?? "#0F172A",
    textColor: poster?.textColor ?? "#F8FAFC",
    accentColor: poster?.accentColor ?? "#38BDF8",
    altText: poster?.altText ?? "",
    websiteUrl: poster?.websiteUrl || "https://",
    internetTargetUrl: poster?.internetTargetUrl ?? "",
    videoVolume: video?.volume ?? 0,
    videoRepeat: video?.repeat ?? false,
    videoAutoplay: video?.autoplay ?? false,
    videoAspectRatio: video?.aspectRatio ?? "source",
  };
}

/** Whether the preview may draw artwork from this address: the wall's own rule. */
export { posterImageAddressAllowed as artworkAddressAllowed } from "../room/posterImages";

/** An absolute address, as a URL field accepts it ("https://" alone is none). */
export function isAbsoluteAddress(text: string): boolean {
  try {
    return new URL(text.trim()).host !== "";
  } catch {
    return false;
  }
}

const orNull = (text: string) => (text.trim() === "" ? null : text.trim());

/** Why the studio's values cannot be saved yet (a catalog key), or null. */
export function posterProblem(values: PosterValues, poster: StudioPoster | null): string | null {
  if (values.title.trim() === "" || values.title.length > POSTER_LIMITS.title) return "roomDialogs.posterTitle";
  if (values.kind === "website" && !isAbsoluteAddress(values.websiteUrl)) return "roomDialogs.websiteOrYouTubeURL";
  if (values.kind === "internet_world" && values.internetTargetUrl.trim() === "")
    return "roomDialogs.publicWorldAddress";
  if (poster?.assetId && !isDirectSurface(poster) && values.altText.trim() === "")
    return "roomDialogs.artworkDescription";
  return null;
}

/** Where the poster hangs: its own anchor, or the clicked segment for a new poster. */
export interface PosterPlace {
  anchorSegmentId: string;
  side: WallSide;
}

/** The input of `upsert_wall_poster` (or `choose_program_wall_poster`) for a non-source poster. */
export function posterSaveInput(values: PosterValues, poster: StudioPoster | null, place: PosterPlace) {
  return {
    ...(poster ? { posterId: poster.id, expectedRevision: poster.revision } : {}),
    accentColor: values.accentColor,
    altText: orNull(values.altText),
    backgroundColor: values.backgroundColor,
    badge: orNull(values.badge),
    body: orNull(values.body),
    frame: values.frame,
    heightMeters: values.heightMeters,
    imageFit: values.imageFit,
    style: values.style,
    textAlign: values.textAlign,
    textColor: values.textColor,
    title: values.title,
    verticalCenterMeters: clampCentre(values.verticalCenterMeters, values.heightMeters),
    anchorSegmentId: place.anchorSegmentId,
    kind: values.kind,
    side: place.side,
    spanCells: values.faces,
    websiteUrl: values.kind === "website" ? values.websiteUrl.trim() : null,
    internetTargetUrl: values.kind === "internet_world" ? values.internetTargetUrl.trim() : null,
  };
}

/** The input of `update_wall_poster_appearance` for a mounted source poster. */
export function sourceAppearanceInput(values: PosterValues, poster: StudioPoster, place: PosterPlace) {
  const direct = isDirectSurface(poster);
  return {
    posterId: poster.id,
    expectedRevision: poster.revision,
    anchorSegmentId: place.anchorSegmentId,
    side: place.side,
    spanCells: values.faces,
    title: values.title,
    body: direct ? (poster.body ?? null) : orNull(values.body),
    badge: direct ? (poster.badge ?? null) : orNull(values.badge),
    altText: direct ? (poster.altText ?? null) : orNull(values.altText),
    style: values.style,
    frame: direct ? "none" : values.frame,
    imageFit: direct ? "contain" : values.imageFit,
    textAlign: values.textAlign,
    heightMeters: values.heightMeters,
    verticalCenterMeters: clampCentre(values.verticalCenterMeters, values.heightMeters),
    backgroundColor: values.backgroundColor,
    textColor: values.textColor,
    accentColor: values.accentColor,
    ...(poster.sourceMediaKind === "video"
      ? {
          videoSettings: {
            aspectRatio: values.videoAspectRatio,
            autoplay: values.videoAutoplay,
            repeat: values.videoRepeat,
            volume: values.videoVolume,
          },
        }
      : {}),
  };
}

/** The faces a poster covers: its covered segments, else its anchor. */
export function posterFaces(poster: Pick<WallPosterDto, "segmentId" | "coveredSegmentIds">): readonly string[] {
  return poster.coveredSegmentIds?.length ? poster.coveredSegmentIds : [poster.segmentId];
}

/** The poster on that side of a segment: anchored there or covering it. */
export function posterOnFace<P extends WallPosterDto & { side?: string }>(
  posters: readonly P[],
  segmentId: string,
  side: WallSide,
): P | null {
  return posters.find((p) => p.side === side && posterFaces(p).includes(segmentId)) ?? null;
}

type FaceSegment = Pick<PlanSegmentDto, "id" | "gridX" | "gridZ" | "orientation" | "kind" | "span" | "boundarySide">;

const isInnerFace = (boundary: string, side: WallSide) =>
  (side === "positive") === (boundary === "north" || boundary === "west");

/** How many faces a poster may cover from this anchor on this side, at most 8: consecutive single wall
 *  cells of one run along growing x or z whose side no other poster holds. 0 when the anchor itself
 *  cannot carry one (a window, a door, the outside of an outer wall, a face another poster holds). */
export function freeWallFaces(
  segments: readonly FaceSegment[],
  posters: readonly (WallPosterDto & { side?: string })[],
  anchorId: string,
  side: WallSide,
  ignorePosterId: string | null,
): number {
  const anchor = segments.find((s) => s.id === anchorId);
  if (!anchor) return 0;
  const boundary = anchor.boundarySide ?? null;
  if (boundary && !isInnerFace(boundary, side)) return 0;
  const horizontal = anchor.orientation === "horizontal";
  const held = new Set(
    posters.filter((p) => p.side === side && p.id !== ignorePosterId).flatMap((p) => [...posterFaces(p)]),
  );
  const cells = new Map<number, FaceSegment>();
  for (const s of segments) {
    if (s.orientation !== anchor.orientation || (s.boundarySide ?? null) !== boundary) continue;
    if ((horizontal ? s.gridZ : s.gridX) !== (horizontal ? anchor.gridZ : anchor.gridX)) continue;
    cells.set(horizontal ? s.gridX : s.gridZ, s);
  }
  const start = horizontal ? anchor.gridX : anchor.gridZ;
  let count = 0;
  while (count < MAX_POSTER_FACES) {
    const cell = cells.get(start + count);
    if (!cell || cell.kind !== "wall" || (cell.span ?? 1) !== 1 || held.has(cell.id)) break;
    count += 1;
  }
  return count;
}

// ---------------------------------------------------------------------------------------------------
// Doors

export const DOOR_LIMITS = { label: 60, question: 160, code: 160, minMinutes: 1, maxMinutes: 1440 } as const;

export type DoorDestination = "none" | "local" | "internet";

export interface DoorValues {
  label: string;
  destination: DoorDestination;
  targetRoomId: string;
  internetTargetUrl: string;
  lockOn: boolean;
  lockedSide: WallSide;
  question: string;
  code: string;
  minutes: number;
  masterPassword: string;
}

export function initialDoorValues(door: PlanSegmentDto, lock: DoorLockDto | null): DoorValues {
  return {
    label: door.label ?? "",
    destination: door.internetTargetUrl ? "internet" : door.portalTargetRoomId ? "local" : "none",
    targetRoomId: door.portalTargetRoomId ?? "",
    internetTargetUrl: door.internetTargetUrl ?? "",
    lockOn: lock !== null,
    lockedSide: lock?.lockedSide ?? "positive",
    question: lock?.question ?? "",
    code: "",
    minutes: lock ? Math.max(1, Math.round(lock.timeoutSeconds / 60)) : 5,
    masterPassword: "",
  };
}

/** What "Save portal destination" sends: a local world, a public address, or no destination. */
export function doorPortalTarget(values: DoorValues): {
  targetRoomId: string | null;
  internetTargetUrl: string | null;
} {
  if (values.destination === "local" && values.targetRoomId)
    return { targetRoomId: values.targetRoomId, internetTargetUrl: null };
  if (values.destination === "internet" && values.internetTargetUrl.trim())
    return { targetRoomId: null, internetTargetUrl: values.internetTargetUrl.trim() };
  return { targetRoomId: null, internetTargetUrl: null };
}

/** Why the door form cannot be saved (a catalog key), or null. Checked before anything is sent. */
export function doorProblem(values: DoorValues, lock: DoorLockDto | null, masterConfigured: boolean): string | null {
  if (values.label.length > DOOR_LIMITS.label) return "roomDialogs.textAboveTheDoor";
  if (!values.lockOn) return lock && values.masterPassword === "" ? "roomDialogs.masterPasswordToRemoveTheLock" : null;
  if (!masterConfigured) return "roomDialogs.configureAMasterPasswordFirst";
  const minutes = values.minutes;
  if (!Number.isInteger(minutes) || minutes < DOOR_LIMITS.minMinutes || minutes > DOOR_LIMITS.maxMinutes)
    return "roomDialogs.unlockDurationInMinutes";
  if (values.question.length > DOOR_LIMITS.question) return "roomDialogs.questionAtTheDoor";
  if (values.code.length > DOOR_LIMITS.code) return "roomDialogs.doorCode";
  if (!lock) {
    if (values.question.trim() === "") return "roomDialogs.questionAtTheDoor";
    if (values.code === "") return "roomDialogs.doorCode";
  }
  if (!lock || values.code !== "") {
    if (values.masterPassword === "") return "roomDialogs.masterPasswordForConfirmation";
    return null;
  }
  // An existing lock without a new code: a changed side, question or duration cannot be stored, and
  // would otherwise be dropped while the dialog reports success.
  const changed =
    values.lockedSide !== lock.lockedSide ||
    values.question !== lock.question ||
    values.minutes !== Math.max(1, Math.round(lock.timeoutSeconds / 60));
  return changed ? "roomDialogs.enterANewDoorCodeIfYouAlso" : null;
}

export interface DoorSaveActions {
  updateDoorLabel(id: string, label: string | null, revision: number): Promise<boolean>;
  removeDoorLock(segmentId: string, masterPassword: string): Promise<boolean>;
  configureDoorLock(
    segmentId: string,
    lockedSide: string,
    question: string,
    answer: string,
    timeoutSeconds: number,
    masterPassword: string,
  ): Promise<boolean>;
}

/** "Save door settings": the text above the door first, then the lock; stops at the first failure.
 *  Resolves true when the dialog may close. */
export async function saveDoorSettings(
  door: Pick<PlanSegmentDto, "id" | "revision">,
  lock: DoorLockDto | null,
  values: DoorValues,
  actions: DoorSaveActions,
): Promise<boolean> {
  const label = values.label.trim() === "" ? null : values.label.trim();
  if (!(await actions.updateDoorLabel(door.id, label, door.revision))) return false;
  if (!values.lockOn) return lock ? actions.removeDoorLock(door.id, values.masterPassword) : true;
  if (lock && values.code === "") return true;
  return actions.configureDoorLock(
    door.id,
    values.lockedSide,
    values.question,
    values.code,
    values.minutes * 60,
    values.masterPassword,
  );
}
