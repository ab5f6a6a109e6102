// Where a wall video shows on its poster: the largest rectangle of the chosen aspect that fits, and
// whether a point of the room is in view for the out-of-view pause.

export type VideoAspect = "16_9" | "4_3" | "21_9" | "source";

const ASPECTS: Readonly<Record<Exclude<VideoAspect, "source">, number>> = {
  "16_9": 16 / 9,
  "4_3": 4 / 3,
  "21_9": 21 / 9,
};

/** The video plane in a surface of width × height metres; "source" uses the video's own size (16:9 until
 *  it is known). */
export function videoPlaneSize(
  width: number,
  height: number,
  aspect: string | null | undefined,
  videoSize: { width: number; height: number } | null,
): { width: number; height: number } {
  const ratio =
    aspect && aspect in ASPECTS
      ? ASPECTS[aspect as keyof typeof ASPECTS]
      : videoSize && videoSize.width > 0 && videoSize.height > 0
        ? videoSize.width / videoSize.height
        : ASPECTS["16_9"];
  return width / height > ratio ? { width: height * ratio, height } : { width, height: width / ratio };
}

/** In view when the projected depth lies within −1..1 and both screen coordinates within −1.05..1.05. */
export function projectedInView(point: { x: number; y: number; z: number }): boolean {
  return (
    Math.abs(point.z) <= 1 &&
    Math.abs(point.x) <= 1.05 &&
    Math.abs(point.y) <= 1.05 &&
    [point.x, point.y, point.z].every(Number.isFinite)
  );
}
