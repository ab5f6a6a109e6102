// What a wall poster's face shows and how its frame looks: the texture source chosen in order (a
// program's last window picture, the prepared Markdown, image or PDF media, the picture address, the stored artwork, else the painted
// poster alone), and the frame's size, depth and finish by the poster's frame.

import { posterImageAddressAllowed } from "./posterImages";

export interface PosterMedia {
  kind: string;
  name?: string;
  mimeType?: string;
  mediaId?: string | null;
  mediaUrl?: string | null;
  document?: { content?: string | null } | null;
}

export interface TexturedPoster {
  kind: string;
  mediaUrl?: string | null;
  assetId?: string | null;
  sourceMediaKind?: string | null;
}

export type PosterTextureSource =
  | { kind: "program"; address: string }
  | { kind: "markdown"; document: string }
  | { kind: "image"; address: string }
  | { kind: "pdf"; address: string }
  | { kind: "picture"; address: string }
  | { kind: "artwork" }
  | { kind: "painted" };

/** Whether an address is one of the local-source scheme's two forms (`vantarel-source://localhost/…`, or
 *  `http://vantarel-source.localhost/…`, which the loopback host serves on its own port). */
export function isLocalSourceAddress(address: string | null | undefined): boolean {
  if (!address || !posterImageAddressAllowed(address)) return false;
  const url = new URL(address);
  return (
    (url.protocol === "vantarel-source:" && url.host === "localhost") ||
    (url.protocol === "http:" && url.hostname === "vantarel-source.localhost")
  );
}

/** A document's text, whichever member the core filled. */
export function mediaDocumentText(media: PosterMedia | null | undefined): string | null {
  const text = media?.document?.content;
  return typeof text === "string" ? text : null;
}

/** The first of the poster's texture sources that applies; a program poster whose window went back to
 *  the world shows that window's last picture (a PNG data URL) first. */
export function posterTextureSource(
  poster: TexturedPoster,
  media: PosterMedia | null,
  programPreview: string | null = null,
): PosterTextureSource {
  if (poster.kind === "program" && programPreview?.startsWith("data:image/png;base64,"))
    return { kind: "program", address: programPreview };
  if (media) {
    const text = mediaDocumentText(media);
    if (media.kind === "markdown" && text !== null) return { kind: "markdown", document: text };
    if ((media.kind === "image" || media.kind === "svg") && isLocalSourceAddress(media.mediaUrl))
      return { kind: "image", address: media.mediaUrl! };
    if (media.kind === "pdf" && isLocalSourceAddress(media.mediaUrl)) return { kind: "pdf", address: media.mediaUrl! };
  }
  if (poster.mediaUrl && posterImageAddressAllowed(poster.mediaUrl))
    return { kind: "picture", address: poster.mediaUrl };
  if (poster.assetId) return { kind: "artwork" };
  return { kind: "painted" };
}

/** Faces showing a picture of their own let transparent parts show the wall. */
export function textureIsAlphaTested(source: PosterTextureSource): boolean {
  return source.kind === "image" || source.kind === "pdf" || source.kind === "program";
}

/** Whether the poster shows a source box's media, drawn without a frame. */
export function hasSourceMedia(poster: TexturedPoster): boolean {
  return poster.kind === "source" && (poster.sourceMediaKind ?? "none") !== "none";
}

export interface FrameLook {
  /** Border around the face on each side, in metres. */
  border: number;
  depth: number;
  color: string;
  metalness: number;
  roughness: number;
  /** Emissive glow in the frame colour, 0 for none. */
  glow: number;
}

/** The frame behind a poster face: a lightbox glows in the accent colour, a gallery frame is light metal. */
export function frameLook(frame: string | undefined, accentColor: string | undefined): FrameLook {
  const border = frame === "none" ? 0.025 : frame === "slim" ? 0.055 : 0.1;
  if (frame === "lightbox")
    return { border, depth: 0.1, color: accentColor || "#2563EB", metalness: 0.08, roughness: 0.72, glow: 0.3 };
  if (frame === "gallery") return { border, depth: 0.065, color: "#e5e7eb", metalness: 0.42, roughness: 0.32, glow: 0 };
  return { border, depth: 0.065, color: "#111827", metalness: 0.08, roughness: 0.72, glow: 0 };
}

/** What a poster's texture depends on: the program preview, the poster, its artwork and media, the
 *  document's start and the size. A texture is painted or loaded again only when this changes. */
export function posterTextureKey(
  poster: { id: string; revision?: number; assetId?: string | null; mediaUrl?: string | null },
  media: PosterMedia | null,
  size: { width: number; height: number },
  preview: string | null,
): string {
  const text = media?.document?.content ?? "";
  return [
    preview ? `${preview.length}:${preview.slice(-32)}` : "",
    poster.id,
    poster.revision ?? 0,
    poster.assetId ?? "",
    poster.mediaUrl ?? "",
    media?.mediaId ?? "",
    media?.mediaUrl ?? "",
    text.length,
    text.slice(0, 64),
    size.width,
    size.height,
  ].join("\u0000");
}
