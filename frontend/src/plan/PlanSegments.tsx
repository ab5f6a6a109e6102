// The plan's walls, doors and windows (a wall with its two side colours), and the door labels placed
// beside them.

import type { PointerEvent as ReactPointerEvent } from "react";

import { segmentSpan } from "../room/geometry";
import type { PlanSegmentDto } from "../store/records";
import { LABEL_OFFSET, type LabelPlacement } from "./doorLabels";
import { segmentLine } from "./planShapes";

type Press = ((event: ReactPointerEvent) => void) | undefined;

export function PlanSegments({
  segments,
  pressOf,
  segmentTitle,
}: {
  segments: readonly PlanSegmentDto[];
  /** The press handler of a segment, or none where the plan answers no presses. */
  pressOf(segment: PlanSegmentDto): Press;
  segmentTitle?(segment: PlanSegmentDto): string;
}) {
  return segments.map((s) => {
    const l = segmentLine(s);
    const horizontal = s.orientation === "horizontal";
    const off = 0.09;
    return (
      <g
        key={s.id}
        className={`vt-plan-segment vt-plan-${s.kind}${s.portalTargetRoomId || s.internetTargetUrl ? " vt-plan-portal" : ""}`}
        data-segment={s.id}
        data-kind={s.kind}
        onPointerDown={pressOf(s)}
      >
        <title>{segmentTitle ? segmentTitle(s) : s.kind}</title>
        {s.kind !== "door" && (
          <>
            <line
              {...l}
              transform={horizontal ? `translate(0 ${-off})` : `translate(${-off} 0)`}
              stroke={s.negativeColor}
              className="vt-plan-side"
            />
            <line
              {...l}
              transform={horizontal ? `translate(0 ${off})` : `translate(${off} 0)`}
              stroke={s.positiveColor}
              className="vt-plan-side"
            />
          </>
        )}
        <line {...l} className="vt-plan-line" />
        <line {...l} className="vt-plan-hit" />
      </g>
    );
  });
}

export function DoorLabels({
  segments,
  labels,
}: {
  segments: readonly PlanSegmentDto[];
  labels: ReadonlyMap<string, LabelPlacement>;
}) {
  return segments
    .filter((s) => labels.has(s.id))
    .map((s) => {
      const p = labels.get(s.id)!;
      const span = segmentSpan(s);
      const sign = p.side === "negative" ? -1 : 1;
      const horizontal = s.orientation === "horizontal";
      const x = horizontal ? s.gridX + span / 2 : s.gridX + sign * LABEL_OFFSET;
      const z = horizontal ? s.gridZ + sign * LABEL_OFFSET : s.gridZ + span / 2;
      return (
        <text
          key={`label-${s.id}`}
          x={x}
          y={z}
          className="vt-plan-label"
          aria-label={p.fullText}
          data-door-label={s.id}
          data-side={p.side}
          transform={horizontal ? undefined : `rotate(-90 ${x} ${z})`}
        >
          <title>{p.fullText}</title>
          {p.displayText}
        </text>
      );
    });
}
