// A wall poster as the room draws it: where it hangs, how it is painted, the media of its source, and
// its picture, artwork and video settings.

import type { PaintedPoster } from "../posterPainter";
import type { PosterOnWall } from "../posterLayout";
import type { MediaPoster } from "./usePosterMedia";
import type { WallVideoSettings } from "./WallVideo";

export interface RoomPoster extends PosterOnWall, PaintedPoster, MediaPoster {
  revision?: number;
  /** The poster's picture in the media scheme (an internet world's poster artwork). */
  mediaUrl?: string | null;
  /** The stored artwork, fetched as a data URL when the poster is drawn. */
  assetId?: string | null;
  videoSettings?: WallVideoSettings | null;
}
