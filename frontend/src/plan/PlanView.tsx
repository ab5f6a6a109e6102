// The top view of a world as SVG, in grid cells (one cell one unit). The same drawing serves the editor
// (editable: elements answer presses) and read-only maps. Grid lines and objects are drawn only within the
// visible cells; walls, doors, windows, floor lines and lights always.

import { memo, type PointerEvent as ReactPointerEvent } from "react";

import { containerFootprint } from "../room/geometry";
import type { WallSection } from "../room/planEditing";
import type { FloorLineDto, PlanLightDto } from "../client/records";
import type { BoxDto, FloorPlanDto, PlanSegmentDto, WorldDto } from "../store/records";
import { doorLabelPlacements } from "./doorLabels";
import { PlanBoxes, type PlanBoxHandlers } from "./PlanBoxes";
import { DoorLabels, PlanSegments } from "./PlanSegments";
import { CELL_UNITS, GridLines, Pointer, segmentLine, within, type CellRange } from "./planShapes";

export interface PlanPreview {
  wall?: { sections: readonly WallSection[]; invalid: readonly boolean[] };
  floorLine?: { x1: number; z1: number; x2: number; z2: number; color: string };
}

export interface PlanElementHandlers extends PlanBoxHandlers {
  onSegmentPress?(segment: PlanSegmentDto, event: ReactPointerEvent): void;
  onLightPress?(light: PlanLightDto, event: ReactPointerEvent): void;
  onFloorLinePress?(line: FloorLineDto, event: ReactPointerEvent): void;
  onArrivalPress?(event: ReactPointerEvent): void;
  onIncomingPress?(event: ReactPointerEvent): void;
}

export interface PlanViewProps extends PlanElementHandlers {
  world: WorldDto;
  plan: FloorPlanDto;
  boxes: readonly BoxDto[];
  zoom: number;
  visible: CellRange;
  editable: boolean;
  labelsEnabled: boolean;
  selectedBoxId?: string | null;
  /** Moved positions of the element being dragged, shown in place of its stored one. */
  dragged?: { id: string; gridX: number; gridZ: number } | null;
  arrival?: { x: number; z: number; yaw: number } | null;
  /** The landing cell of incoming items, drawn only in the home world. */
  incoming?: { gridX: number; gridZ: number } | null;
  player?: { x: number; z: number; yaw: number } | null;
  preview?: PlanPreview;
  segmentTitle?(segment: PlanSegmentDto): string;
}

export const PlanView = memo(function PlanView(props: PlanViewProps) {
  const { world, plan, boxes, zoom, visible, editable, labelsEnabled, dragged, preview } = props;
  const w = plan.gridWidth || world.gridWidth;
  const d = plan.gridDepth || world.gridDepth;
  const at = <T extends { id: string; gridX: number; gridZ: number }>(item: T): T =>
    dragged && dragged.id === item.id ? { ...item, gridX: dragged.gridX, gridZ: dragged.gridZ } : item;
  const segments = (plan.segments ?? []).map(at);
  const lights = (plan.lights ?? []).map(at);
  const labels = labelsEnabled
    ? doorLabelPlacements({ gridWidth: w, gridDepth: d, segments, lights, cabinets: plan.cabinets }, boxes)
    : new Map();
  const press = (handler: ((event: ReactPointerEvent) => void) | undefined) =>
    editable && handler
      ? (event: ReactPointerEvent) => {
          if (event.button !== 0) return;
          event.stopPropagation();
          handler(event);
        }
      : undefined;
  const b = 0.08; // boundary colour band
  return (
    <svg
      className="vt-plan"
      width={w * CELL_UNITS * zoom}
      height={d * CELL_UNITS * zoom}
      viewBox={`0 0 ${w} ${d}`}
      data-editable={editable ? "true" : "false"}
    >
      <rect x={0} y={0} width={w} height={d} fill={world.floorColor} className="vt-plan-floor" />
      <GridLines range={visible} />
      {(plan.cabinets ?? [])
        .filter((c) => {
          const f = containerFootprint(c.kind, c.rotationQuarterTurns);
          return within(c.gridX, c.gridZ, f.x, f.z, visible);
        })
        .map((c) => {
          const f = containerFootprint(c.kind, c.rotationQuarterTurns);
          return <rect key={c.id} x={c.gridX} y={c.gridZ} width={f.x} height={f.z} className="vt-plan-cabinet" />;
        })}
      <PlanBoxes
        boxes={boxes}
        visible={visible}
        selectedBoxId={props.selectedBoxId}
        onBoxClick={props.onBoxClick}
        onBoxDoubleClick={props.onBoxDoubleClick}
        onBoxHover={props.onBoxHover}
      />
      {(plan.floorLines ?? []).map((line) => (
        <line
          key={line.id}
          x1={line.startGridX}
          y1={line.startGridZ}
          x2={line.endGridX}
          y2={line.endGridZ}
          stroke={line.color}
          className="vt-plan-floorline"
          onPointerDown={press(props.onFloorLinePress && ((e) => props.onFloorLinePress!(line, e)))}
        />
      ))}
      <g aria-hidden="true">
        <rect x={0} y={0} width={w} height={b} fill={world.boundaryNorthColor} />
        <rect x={0} y={d - b} width={w} height={b} fill={world.boundarySouthColor} />
        <rect x={0} y={0} width={b} height={d} fill={world.boundaryWestColor} />
        <rect x={w - b} y={0} width={b} height={d} fill={world.boundaryEastColor} />
      </g>
      <PlanSegments
        segments={segments}
        pressOf={(s) => press(props.onSegmentPress && ((e) => props.onSegmentPress!(s, e)))}
        segmentTitle={props.segmentTitle}
      />
      <DoorLabels segments={segments} labels={labels} />
      {lights.map((light) => (
        <circle
          key={light.id}
          cx={light.gridX}
          cy={light.gridZ}
          r={0.3}
          className="vt-plan-light"
          data-light={light.id}
          onPointerDown={press(props.onLightPress && ((e) => props.onLightPress!(light, e)))}
        />
      ))}
      {props.arrival && (
        <g onPointerDown={press(props.onArrivalPress)} className="vt-plan-arrival-hit">
          <Pointer {...props.arrival} className="vt-plan-arrival" />
        </g>
      )}
      {props.incoming && (
        <g
          className="vt-plan-incoming"
          transform={`translate(${props.incoming.gridX + 0.5} ${props.incoming.gridZ + 0.5})`}
          onPointerDown={press(props.onIncomingPress)}
        >
          <rect x={-0.45} y={-0.45} width={0.9} height={0.9} rx={0.15} />
          <text x={0} y={0}>
            IN
          </text>
        </g>
      )}
      {props.player && <Pointer {...props.player} className="vt-plan-player" />}
      {preview?.wall?.sections.map((s, i) => (
        <line
          key={`p${i}`}
          {...segmentLine(s)}
          className={preview.wall!.invalid[i] ? "vt-plan-preview vt-invalid" : "vt-plan-preview"}
        />
      ))}
      {preview?.floorLine && (
        <line
          x1={preview.floorLine.x1}
          y1={preview.floorLine.z1}
          x2={preview.floorLine.x2}
          y2={preview.floorLine.z2}
          stroke={preview.floorLine.color}
          className="vt-plan-preview-line"
        />
      )}
    </svg>
  );
});
