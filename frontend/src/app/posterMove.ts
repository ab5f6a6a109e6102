// Moving a poster to another stretch of wall re-anchors it and keeps everything else as it was: the core
// takes the anchor, side and span together with the whole presentation.

import type { WallPosterDto } from "../store/records";

const PRESENTATION = [
  "title",
  "body",
  "badge",
  "altText",
  "style",
  "frame",
  "imageFit",
  "textAlign",
  "heightMeters",
  "verticalCenterMeters",
  "backgroundColor",
  "textColor",
  "accentColor",
] as const;

export function posterMoveInput(poster: WallPosterDto, segmentId: string, side: string, span: number) {
  const kept = poster as unknown as Record<string, unknown>;
  const input: Record<string, unknown> & { posterId: string } = {
    posterId: poster.id,
    expectedRevision: poster.revision,
    anchorSegmentId: segmentId,
    side,
    spanCells: span,
  };
  for (const member of PRESENTATION) input[member] = kept[member] ?? null;
  if (kept.videoSettings) input.videoSettings = kept.videoSettings;
  return input;
}
