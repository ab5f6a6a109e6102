// Wall posters: a frame and a face where each drawn poster hangs; both carry the poster for picking, so
// that a double-click on one launches it. The face shows the source poster's prepared media (a Markdown
// page, an image or a PDF's first page), else the painted poster with its picture or stored artwork; a
// program poster shows its window's last picture while its item is open. The screen of a poster's open
// item shows the poster too.

import { useMemo } from "react";

import { posterLayout, type PosterLayout } from "../posterLayout";
import { posterCanvasSize } from "../posterPainter";
import { frameLook, hasSourceMedia, isLocalSourceAddress, type PosterMedia } from "../posterTexture";
import type { DrawnSurface } from "../spatialSurfaces";
import type { PlanSegment } from "../types";
import type { RoomPoster } from "./roomPoster";
import { usePosterMedia } from "./usePosterMedia";
import { usePosterTexture } from "./usePosterTexture";
import { WallVideo } from "./WallVideo";

export { posterCanvasSize };
export type { RoomPoster } from "./roomPoster";

/** The poster at a screen's size on the screen of its open item: behind a local video the painted
 *  poster, on the screen of a picture or an SVG poster the poster texture. */
function SurfaceFace({
  poster,
  surface,
  media,
}: {
  poster: RoomPoster;
  surface: DrawnSurface;
  media: PosterMedia | null;
}) {
  const layout = useMemo(
    () => ({ x: 0, y: 0, z: 0, rotationY: 0, width: surface.width, height: surface.height }) as PosterLayout,
    [surface.width, surface.height],
  );
  const { texture, alphaTested } = usePosterTexture(poster, layout, media, null);
  return (
    <group position={[surface.x, surface.y, surface.z]} rotation={[0, surface.rotationY, 0]} scale={surface.scale}>
      <mesh raycast={() => null}>
        <planeGeometry args={[surface.width, surface.height]} />
        <meshBasicMaterial
          key={alphaTested ? "alpha" : "solid"}
          map={texture}
          toneMapped={false}
          alphaTest={alphaTested ? 0.01 : 0}
        />
      </mesh>
    </group>
  );
}

function Poster({
  poster,
  layout,
  localMediaEnabled,
  transparent,
  roomId,
  videoSurface,
  posterSurface,
  preview,
}: {
  poster: RoomPoster;
  layout: PosterLayout;
  localMediaEnabled: boolean;
  transparent: boolean;
  roomId: string | null;
  videoSurface: DrawnSurface | null;
  posterSurface: DrawnSurface | null;
  preview: string | null;
}) {
  const media = usePosterMedia(poster, localMediaEnabled);
  const { texture, alphaTested } = usePosterTexture(poster, layout, media, preview);
  const video = media?.kind === "video" && isLocalSourceAddress(media.mediaUrl) ? media : null;
  const frame = frameLook(poster.frame, poster.accentColor);
  const framed = !hasSourceMedia(poster);
  // The poster of a source box that is not there is drawn faint.
  const faint = transparent && poster.kind === "source" && (poster.sourceBox?.status ?? "available") !== "available";
  const pick = { kind: "poster", posterId: poster.id, segmentId: poster.segmentId };
  const face = (
    <group position={[layout.x, layout.y, layout.z]} rotation={[0, layout.rotationY, 0]}>
      {framed && (
        <mesh position={[0, 0, -frame.depth / 2]} userData={pick}>
          <boxGeometry args={[layout.width + 2 * frame.border, layout.height + 2 * frame.border, frame.depth]} />
          <meshStandardMaterial
            color={frame.color}
            metalness={frame.metalness}
            roughness={frame.roughness}
            emissive={frame.glow > 0 ? frame.color : "#000000"}
            emissiveIntensity={frame.glow}
            transparent={faint}
            opacity={faint ? 0.32 : 1}
          />
        </mesh>
      )}
      <mesh position={[0, 0, 0.004]} userData={pick}>
        <planeGeometry args={[layout.width, layout.height]} />
        <meshBasicMaterial
          key={alphaTested ? "alpha" : "solid"}
          map={texture}
          toneMapped={false}
          polygonOffset
          polygonOffsetFactor={-1}
          alphaTest={alphaTested ? 0.01 : 0}
          transparent={faint}
          opacity={faint ? 0.32 : 1}
        />
      </mesh>
    </group>
  );
  // One video element per poster: it plays on the poster's face, or on the screen of its open item, and
  // moving between the two keeps it playing.
  const place = videoSurface
    ? { x: videoSurface.x, y: videoSurface.y, z: videoSurface.z, rotationY: videoSurface.rotationY }
    : layout;
  const scale = videoSurface?.scale ?? 1;
  const size = videoSurface ?? layout;
  return (
    <>
      {face}
      {video && videoSurface ? <SurfaceFace poster={poster} surface={videoSurface} media={null} /> : null}
      {posterSurface ? <SurfaceFace poster={poster} surface={posterSurface} media={media} /> : null}
      {video ? (
        <group position={[place.x, place.y, place.z]} rotation={[0, place.rotationY, 0]} scale={scale}>
          <WallVideo
            videoId={poster.id}
            address={video.mediaUrl!}
            roomId={roomId}
            width={size.width}
            height={size.height}
            settings={poster.videoSettings}
          />
        </group>
      ) : null}
    </>
  );
}

export function WallPosters({
  posters,
  segments,
  gridWidth,
  gridDepth,
  localMediaEnabled,
  transparent,
  roomId,
  videoSurfaces,
  posterSurfaces,
  programPreviews,
}: {
  /** The posters to draw (the room culls the rest). */
  posters: readonly RoomPoster[];
  segments: readonly PlanSegment[];
  gridWidth: number;
  gridDepth: number;
  /** Source posters prepare their media only outside read-only worlds. */
  localMediaEnabled: boolean;
  transparent: boolean;
  /** The room the posters hang in, for the wall videos' active-room rule. */
  roomId: string | null;
  /** Where open local videos stand, by poster id; such a poster's video plays on that screen. */
  videoSurfaces?: ReadonlyMap<string, DrawnSurface>;
  /** Where open pictures and SVG posters stand, by poster id: their screens show the poster. */
  posterSurfaces?: ReadonlyMap<string, DrawnSurface>;
  /** Program posters' last window pictures, by poster id. */
  programPreviews?: ReadonlyMap<string, string>;
}) {
  const byId = useMemo(() => new Map(segments.map((s) => [s.id, s])), [segments]);
  const placed = useMemo(
    () =>
      posters
        .map((poster) => ({ poster, layout: posterLayout(poster, byId, gridWidth, gridDepth) }))
        .filter((entry): entry is { poster: RoomPoster; layout: PosterLayout } => entry.layout !== null),
    [posters, byId, gridWidth, gridDepth],
  );

  return (
    <group>
      {placed.map(({ poster, layout }) => (
        <Poster
          key={poster.id}
          poster={poster}
          layout={layout}
          localMediaEnabled={localMediaEnabled}
          transparent={transparent}
          roomId={roomId}
          videoSurface={videoSurfaces?.get(poster.id) ?? null}
          posterSurface={posterSurfaces?.get(poster.id) ?? null}
          preview={programPreviews?.get(poster.id) ?? null}
        />
      ))}
    </group>
  );
}
