// Wall posters: a frame and a painted face where each poster hangs; both carry the poster for picking, so
// that a double-click on one launches it.

import { useEffect, useMemo, useState } from "react";
import * as THREE from "three";

import { posterLayout, type PosterLayout, type PosterOnWall } from "../posterLayout";
import { loadPosterImage, loadQueue } from "../posterImages";
import { paintPosterCanvas, posterCanvasSize, type PaintedPoster, type PosterImage } from "../posterPainter";

export { posterCanvasSize };
import type { PlanSegment } from "../types";

export interface RoomPoster extends PosterOnWall, PaintedPoster {
  revision?: number;
  /** The poster's picture in the media scheme (an internet world's poster artwork). */
  mediaUrl?: string | null;
}

// Poster pictures of every room load through one queue, two at a time.
const pictureLoads = loadQueue(2);

/** The poster's picture once it has loaded; none while it loads, when it fails or without one. */
function usePosterPicture(address: string | null | undefined): PosterImage | null {
  const [picture, setPicture] = useState<{ address: string; image: PosterImage } | null>(null);
  useEffect(() => {
    if (!address) return;
    let live = true;
    void pictureLoads(
      () => loadPosterImage(address),
      () => live,
    ).then((image) => {
      if (live && image) setPicture({ address, image });
    });
    return () => {
      live = false;
    };
  }, [address]);
  return picture && picture.address === address ? picture.image : null;
}

function paintPoster(poster: RoomPoster, layout: PosterLayout): THREE.CanvasTexture | null {
  const size = posterCanvasSize(layout.width, layout.height);
  const canvas = document.createElement("canvas");
  canvas.width = size.width;
  canvas.height = size.height;
  const context = canvas.getContext("2d");
  if (!context) return null;
  paintPosterCanvas(context, size.width, size.height, poster);
  const texture = new THREE.CanvasTexture(canvas);
  texture.colorSpace = THREE.SRGBColorSpace;
  return texture;
}

function Poster({ poster, layout }: { poster: RoomPoster; layout: PosterLayout }) {
  const picture = usePosterPicture(poster.mediaUrl);
  const texture = useMemo(
    () => paintPoster({ ...poster, image: picture }, layout),
    // Repainted when what it shows changes.
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [poster.id, poster.revision, layout.width, layout.height, picture],
  );
  useEffect(() => () => texture?.dispose(), [texture]);
  const frame = 0.1;
  const pick = { kind: "poster", posterId: poster.id, segmentId: poster.segmentId };
  return (
    <group position={[layout.x, layout.y, layout.z]} rotation={[0, layout.rotationY, 0]}>
      <mesh position={[0, 0, -0.0325]} userData={pick}>
        <boxGeometry args={[layout.width + 2 * frame, layout.height + 2 * frame, 0.065]} />
        <meshStandardMaterial color="#111827" metalness={0.08} roughness={0.72} />
      </mesh>
      <mesh position={[0, 0, 0.004]} userData={pick}>
        <planeGeometry args={[layout.width, layout.height]} />
        <meshBasicMaterial map={texture} toneMapped={false} polygonOffset polygonOffsetFactor={-1} />
      </mesh>
    </group>
  );
}

export function WallPosters({
  posters,
  segments,
  gridWidth,
  gridDepth,
}: {
  posters: readonly RoomPoster[];
  segments: readonly PlanSegment[];
  gridWidth: number;
  gridDepth: number;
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
        <Poster key={poster.id} poster={poster} layout={layout} />
      ))}
    </group>
  );
}
