// What the walker is given: the room it walks in, the user's speeds, what covers the room, the requests
// of the views around it, and the callbacks its keys, clicks and steps call.

import type { DoorSide, PlanSegment, PlayerPose } from "../types";
import type { PlacementWorld } from "../placement";
import type { WalkMap } from "../walkability";
import type { DoorState } from "../walker";

export interface TeleportRequest {
  id: string | number;
  pose: PlayerPose;
  /** The view's pitch after the move; kept when absent. */
  pitch?: number;
}

export interface WalkerCallbacks {
  onPlayerPoseChange?: (pose: PlayerPose) => void;
  onFieldOfViewChange?: (fieldOfView: number) => void;
  onDoorBlocked?: (segmentId: string) => void;
  onDoorDoubleClick?: (segmentId: string) => void;
  onPortalEnter?: (roomId: string) => void;
  onInternetPortalEnter?: (url: string) => void;
  onGroundDoubleClick?: (pose: PlayerPose) => void;
  onCrosshairTargetChange?: (name: string | null) => void;
  /** The id of the box under the crosshair, for the room's own emphasis. */
  onCrosshairBoxChange?: (boxId: string | null) => void;
  onSelect?: (boxId: string | null) => void;
  onSelectCabinet?: (cabinetId: string | null) => void;
  onToggleCleanupSelection?: (boxId: string) => void;
  /** Shift+click on an entry of a managed folder view. */
  onToggleManagedEntrySelection?: (entryId: string) => void;
  /** A click on an entry of the opened box: the box's keys act on it from now on. */
  onFocusFolderEntry?: (entryId: string, entryKind: "directory" | "file") => void;
  /** A double-click on a box, a folder or file entry of the opened box, or a wall poster. */
  onOpen?: (boxId: string) => void;
  onOpenFolderEntry?: (entryId: string) => void;
  onOpenFileEntry?: (entryId: string) => void;
  onLaunchPoster?: (posterId: string) => void;
  /** A right click or the context key on a box, a container, the floor (with the new item's place) or an
   *  entry of the folder view. */
  onContext?: (target: ContextTarget) => void;
  /** A right click or the context key on a wall, window or door segment, with the side it was seen from. */
  onSegmentClick?: (segmentId: string, side: DoorSide) => void;
  /** The same on a wall poster. */
  onPosterContext?: (posterId: string) => void;
  /** The same on the ceiling. */
  onCeilingClick?: () => void;
  /** B or K: an organiser box or a cabinet at the crosshair's cell. */
  onAddStorageContainer?: (placement: NewItemPlacement, kind: "box" | "cabinet") => void;
  /** F or N: a new managed folder or file at the crosshair's cell (the core picks the numbered name). */
  onAddManagedItem?: (placement: NewItemPlacement, kind: "directory" | "file") => void;
}

export type NewItemPlacement = { gridX: number; gridY: number; gridZ: number };

export type ContextTarget =
  | { target: "box"; boxId: string }
  | { target: "cabinet"; cabinetId: string }
  | { target: "floor"; placement: { gridX: number; gridY: number; gridZ: number } }
  | { target: "managedEntry"; entryId: string; entryKind: "directory" | "file" };

export interface WalkerControllerProps extends WalkerCallbacks {
  roomId: string;
  gridWidth: number;
  gridDepth: number;
  doors: readonly PlanSegment[];
  /** Every wall, window and door segment, for the side a segment is seen from. */
  segments: readonly PlanSegment[];
  locks: ReadonlyMap<string, DoorSide>;
  unlockedDoorIds: ReadonlySet<string>;
  walkMap: WalkMap;
  boxNames: ReadonlyMap<string, string>;
  doorStates: Map<string, DoorState>;
  /** The walker's floor pose, shared with the walker shadow. */
  pose: PlayerPose;
  /** What outlives a rebuilt canvas: the requests already carried out. */
  memory: WalkerMemory;
  walkSpeed: number;
  keyboardLookSpeed: number;
  fieldOfView: number;
  overlayOpen: boolean;
  allowMovementWhenOverlayOpen: boolean;
  allowFieldOfViewZoomWhenOverlayOpen: boolean;
  videoActive: boolean;
  busy: boolean;
  teleportRequest: TeleportRequest | null;
  resumeLookRequest: number;
  readOnly: boolean;
  selectedId: string | null;
  selectedCabinetId?: string | null;
  /** The entry of the opened box that has the keyboard focus (Tab or a click), for the context key. */
  focusedEntry: { entryId: string; entryKind: "directory" | "file" } | null;
  /** The return portal box of an internet world, which Tab skips. */
  returnPortalId: string | null;
  /** The drawn boxes in list order with their bounding spheres, for Tab selection. */
  boxSpheres: readonly { id: string; x: number; y: number; z: number; radius: number }[];
  /** While a box or container is carried, a click drops it instead of selecting. */
  carrying: boolean;
  /** What new items are placed among. */
  placementWorld: PlacementWorld;
  /** Objects are selected for clean-up (B and K then organise them through the clean-up bar). */
  cleanupSelection: boolean;
  /** A box's folder view is open (F and N then make entries in it). */
  folderViewOpen: boolean;
}

export interface WalkerMemory {
  lastTeleport: string | number | null;
  lastResume: number;
}
