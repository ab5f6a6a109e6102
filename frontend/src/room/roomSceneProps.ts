// What the room scene is given: the world and the preferences, what the views around it hold (the
// selection, the carried object, the open folder and screens) and the callbacks of every part of it.

import type { CarryCallbacks } from "./scene/carryProps";
import type { RemoteDevice } from "./scene/Avatars";
import type { ExternalDropPlacement, ExternalDropRequest } from "./scene/ExternalDrops";
import type { UnpackedBox } from "./scene/FolderView";
import type { SourceRelationLine } from "./scene/RelationLines";
import type { RoomSurface, SurfaceCallbacks } from "./scene/SpatialSurfaces";
import type { TeleportRequest, WalkerCallbacks } from "./scene/walkerProps";
import type { DrawnSurface } from "./spatialSurfaces";
import type { RoomPreferences, RoomWorldView } from "./types";

export interface RoomSceneProps extends WalkerCallbacks, CarryCallbacks, SurfaceCallbacks {
  /** The world the core delivers (room, boxes, floor plan). */
  world: RoomWorldView;
  /** The user's preferences; until they are loaded the medium preset and default speeds stand in. */
  preferences?: RoomPreferences | null;
  readOnly?: boolean;
  ariaLabel?: string;
  overlayOpen?: boolean;
  allowMovementWhenOverlayOpen?: boolean;
  allowFieldOfViewZoomWhenOverlayOpen?: boolean;
  /** While a video player is active, looking, walking and zooming work as if no overlay were open. */
  activeYouTubePosterId?: string | null;
  /** While set, walking, keyboard turning and clicks are off. */
  busyId?: string | null;
  /** Hears what each drawn frame cost, in milliseconds. */
  onFrameCost?(costMs: number): void;
  /** While true, the room keeps drawing (its frames are being timed). */
  measureFrames?: boolean;
  selectedId?: string | null;
  selectedCabinetId?: string | null;
  /** The box or container the user carries through the room (after a menu's Move). */
  carryBoxId?: string | null;
  carryCabinetId?: string | null;
  cleanupSelectedIds?: readonly string[];
  /** Folder relations to draw (while the user shows them). */
  sourceRelations?: readonly SourceRelationLine[];
  /** A file drop waiting for its place (withheld by the view while drops are blocked). */
  externalDropRequest?: ExternalDropRequest | null;
  onExternalDropPlacement?: ExternalDropPlacement;
  unlockedDoorIds?: ReadonlySet<string> | readonly string[];
  /** Moves the walker each time its id changes. */
  teleportRequest?: TeleportRequest | null;
  /** Each increase above 0 enters look mode on the next animation frame. */
  resumeLookRequest?: number;
  /** The return portal box of an internet world. */
  returnPortalId?: string | null;
  /** Other devices in this world, drawn as avatars. */
  remoteDevices?: readonly RemoteDevice[];
  /** The landing cell of new managed arrivals, when there is one. */
  incomingLanding?: { gridX: number; gridZ: number } | null;
  /** The opened box with the shown page of its folder. */
  unpacked?: UnpackedBox | null;
  /** Open items standing in the room as screens. */
  surfaces?: readonly RoomSurface[];
  /** The screens of open local videos, by poster id: the poster's video plays there. */
  videoSurfaces?: ReadonlyMap<string, DrawnSurface>;
  /** The screens that show their poster (pictures, SVG posters), by poster id. */
  posterSurfaces?: ReadonlyMap<string, DrawnSurface>;
  /** The last picture of each open program's window, by poster id, shown on its program poster. */
  appPortalPreviews?: ReadonlyMap<string, string>;
}
