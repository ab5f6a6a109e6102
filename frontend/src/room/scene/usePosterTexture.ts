// The texture of a poster's face: the painted poster (or the Markdown page) at once, replaced by the
// loaded picture, program window or PDF page when it comes; textures are built through one queue.

import { useEffect, useMemo, useState } from "react";
import * as THREE from "three";
import { client } from "../../client";
import { paintMarkdownPage } from "../markdownPage";
import type { PosterLayout } from "../posterLayout";
import { loadPosterImage, loadQueue } from "../posterImages";
import { fittedImageRect, paintPosterCanvas, posterCanvasSize, type PosterImage } from "../posterPainter";
import {
  posterTextureKey,
  posterTextureSource,
  textureIsAlphaTested,
  type PosterMedia,
  type PosterTextureSource,
} from "../posterTexture";
import type { RoomPoster } from "./roomPoster";

// Image and PDF textures of every room are built through one queue, two at a time.
const textureJobs = loadQueue(2);

function canvasOfSize(width: number, height: number): [HTMLCanvasElement, CanvasRenderingContext2D] | null {
  const canvas = document.createElement("canvas");
  canvas.width = width;
  canvas.height = height;
  const context = canvas.getContext("2d");
  return context ? [canvas, context] : null;
}

function painted(poster: RoomPoster, layout: PosterLayout, image: PosterImage | null): HTMLCanvasElement | null {
  const size = posterCanvasSize(layout.width, layout.height);
  const made = canvasOfSize(size.width, size.height);
  if (!made) return null;
  paintPosterCanvas(made[1], size.width, size.height, { ...poster, image });
  return made[0];
}

/** The picture alone, fitted as the poster asks, on a transparent canvas of the poster's shape. */
function pictureCanvas(image: PosterImage, layout: PosterLayout, fit: string | undefined): HTMLCanvasElement | null {
  const size = posterCanvasSize(layout.width, layout.height);
  const made = canvasOfSize(size.width, size.height);
  if (!made) return null;
  const place = fittedImageRect(image, size.width, size.height, fit);
  made[1].drawImage(image.source, place.x, place.y, place.width, place.height);
  return made[0];
}

async function artworkImage(posterId: string): Promise<PosterImage | null> {
  const address = await client.getPosterArtwork({ posterId }).catch(() => null);
  return address ? loadPosterImage(address) : null;
}

/** The canvas of a source that needs loading; null when it fails (the painted poster stays). */
async function loadedCanvas(
  source: PosterTextureSource,
  poster: RoomPoster,
  layout: PosterLayout,
  live: () => boolean,
): Promise<HTMLCanvasElement | null> {
  switch (source.kind) {
    case "image": {
      const image = await loadPosterImage(source.address);
      return image && live() ? pictureCanvas(image, layout, poster.imageFit) : null;
    }
    case "program": {
      // The window's picture whole, whatever the poster's own fit.
      const image = await loadPosterImage(source.address);
      return image && live() ? pictureCanvas(image, layout, "contain") : null;
    }
    case "pdf": {
      const { renderPdfFirstPageToWallCanvas } = await import("../pdfWallPreview");
      return renderPdfFirstPageToWallCanvas(
        source.address,
        { widthMeters: layout.width, heightMeters: layout.height },
        () => !live(),
      );
    }
    case "picture": {
      const image = await loadPosterImage(source.address);
      return image && live() ? painted(poster, layout, image) : null;
    }
    case "artwork": {
      const image = await artworkImage(poster.id);
      return image && live() ? painted(poster, layout, image) : null;
    }
    default:
      return null;
  }
}

export function usePosterTexture(
  poster: RoomPoster,
  layout: PosterLayout,
  media: PosterMedia | null,
  preview: string | null,
) {
  const source = useMemo(() => posterTextureSource(poster, media, preview), [poster, media, preview]);
  const key = posterTextureKey(poster, media, layout, preview);
  // The painted poster (or the Markdown page) stands at once; loaded textures replace it when they come.
  const base = useMemo(() => {
    if (source.kind === "markdown") {
      const size = posterCanvasSize(layout.width, layout.height);
      const made = canvasOfSize(size.width, size.height);
      if (!made) return null;
      paintMarkdownPage(made[1], size.width, size.height, source.document, poster);
      return made[0];
    }
    return painted(poster, layout, null);
    // Repainted only when the key changes.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [key, source.kind]);
  const [loaded, setLoaded] = useState<{ key: string; canvas: HTMLCanvasElement } | null>(null);
  useEffect(() => {
    if (source.kind === "markdown" || source.kind === "painted") return;
    let live = true;
    const alive = () => live;
    void textureJobs(() => loadedCanvas(source, poster, layout, alive), alive).then((canvas) => {
      if (live && canvas) setLoaded({ key, canvas });
    });
    return () => {
      live = false;
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [key, source.kind]);
  const canvas = loaded && loaded.key === key ? loaded.canvas : base;
  const alphaTested = canvas !== base && textureIsAlphaTested(source);
  const texture = useMemo(() => {
    if (!canvas) return null;
    const made = new THREE.CanvasTexture(canvas);
    made.colorSpace = THREE.SRGBColorSpace;
    return made;
  }, [canvas]);
  useEffect(() => () => texture?.dispose(), [texture]);
  return { texture, alphaTested };
}
