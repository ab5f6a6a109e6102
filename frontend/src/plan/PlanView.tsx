// The top view of a world as SVG, in grid cells (one cell one unit). The same drawing serves the editor
// (editable: elements answer presses) and read-only maps. Grid lines and objects are drawn only within the
// visible cells; walls, doors, windows, floor lines and lights always.

import { memo, type KeyboardEvent as ReactKeyboardEvent, type PointerEvent as ReactPointerEvent } from "react";

import { boxFootprint, containerFootprint, segmentSpan } from "../room/geometry";
import type { WallSection } from "../room/planEditing";
import type { FloorLineDto, PlanLightDto } from "../client/records";
import type { BoxDto, FloorPlanDto, PlanSegmentDto, WorldDto } from "../store/records";
import { doorLabelPlacements, LABEL_OFFSET } from "./doorLabels";

export const CELL_UNITS = 20;

export interface CellRange {
  minX: number;
  minZ: number;
  maxX: number;
  maxZ: number;
}

export interface PlanPreview {
  wall?: { sections: readonly WallSection[]; invalid: readonly boolean[] };
  floorLine?: { x1: number; z1: number; x2: number; z2: number; color: string };
}

export interface PlanElementHandlers {
  onSegmentPress?(segment: PlanSegmentDto, event: ReactPointerEvent): void;
  onLightPress?(light: PlanLightDto, event: ReactPointerEvent): void;
  onFloorLinePress?(line: FloorLineDto, event: ReactPointerEvent): void;
  onArrivalPress?(event: ReactPointerEvent): void;
  onIncomingPress?(event: ReactPointerEvent): void;
  onBoxClick?(box: BoxDto): void;
  onBoxOpen?(box: BoxDto): void;
  /** The box the pointer entered (with its square's lower right corner on the page), or null on leaving. */
  onBoxHover?(hovered: { box: BoxDto; clientX: number; clientY: number } | null): void;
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

const within = (x: number, z: number, w: number, d: number, r: CellRange) =>
  x < r.maxX && x + w > r.minX && z < r.maxZ && z + d > r.minZ;

function GridLines({ range }: { range: CellRange }) {
  const lines = [];
  for (let x = range.minX; x <= range.maxX; x += 1)
    lines.push(
      <line
        key={`x${x}`}
        x1={x}
        y1={range.minZ}
        x2={x}
        y2={range.maxZ}
        className={x % 5 === 0 ? "vt-plan-grid5" : "vt-plan-grid"}
      />,
    );
  for (let z = range.minZ; z <= range.maxZ; z += 1)
    lines.push(
      <line
        key={`z${z}`}
        x1={range.minX}
        y1={z}
        x2={range.maxX}
        y2={z}
        className={z % 5 === 0 ? "vt-plan-grid5" : "vt-plan-grid"}
      />,
    );
  return <g aria-hidden="true">{lines}</g>;
}

function Pointer({ x, z, yaw, className }: { x: number; z: number; yaw: number; className: string }) {
  // The room's yaw 0 looks towards negative z (north, up on the plan).
  const deg = (-yaw * 180) / Math.PI;
  return (
    <g transform={`translate(${x} ${z}) rotate(${deg})`} className={className}>
      <polygon points="0,-0.6 0.4,0.4 0,0.15 -0.4,0.4" />
    </g>
  );
}

function segmentLine(s: { gridX: number; gridZ: number; orientation: string; span?: number | null }) {
  const span = segmentSpan(s);
  return s.orientation === "horizontal"
    ? { x1: s.gridX, y1: s.gridZ, x2: s.gridX + span, y2: s.gridZ }
    : { x1: s.gridX, y1: s.gridZ, x2: s.gridX, y2: s.gridZ + span };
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
  // Handled here, so that the editor's own Enter on the selected box does not open it a second time.
  const boxKey = (box: BoxDto, event: ReactKeyboardEvent) => {
    if (event.ctrlKey || event.altKey || event.metaKey || event.shiftKey || event.repeat) return;
    if (event.code === "Space") props.onBoxClick?.(box);
    else if (event.code === "Enter" || event.code === "NumpadEnter") props.onBoxOpen?.(box);
    else return;
    event.preventDefault();
    event.stopPropagation();
  };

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
      {boxes
        .filter((box) => {
          const f = boxFootprint(box.size, box.rotationQuarterTurns);
          return box.id === props.selectedBoxId || within(box.gridX, box.gridZ, f.x, f.z, visible);
        })
        .map((box) => {
          const f = boxFootprint(box.size, box.rotationQuarterTurns);
          return (
            <rect
              key={box.id}
              x={box.gridX + 0.08}
              y={box.gridZ + 0.08}
              width={f.x - 0.16}
              height={f.z - 0.16}
              fill={box.color}
              className={box.id === props.selectedBoxId ? "vt-plan-box vt-selected" : "vt-plan-box"}
              data-box={box.name}
              // In the editor a box takes the keyboard focus: Space selects it, Enter opens it.
              tabIndex={props.onBoxClick ? 0 : undefined}
              role={props.onBoxClick ? "button" : undefined}
              aria-label={props.onBoxClick ? box.name : undefined}
              onKeyDown={props.onBoxClick ? (event) => boxKey(box, event) : undefined}
              onClick={props.onBoxClick ? () => props.onBoxClick!(box) : undefined}
              onPointerEnter={
                props.onBoxHover
                  ? (event) => {
                      const r = event.currentTarget.getBoundingClientRect();
                      props.onBoxHover!({ box, clientX: r.right, clientY: r.bottom });
                    }
                  : undefined
              }
              onPointerLeave={props.onBoxHover ? () => props.onBoxHover!(null) : undefined}
              onDoubleClick={
                props.onBoxOpen
                  ? (event) => {
                      event.stopPropagation();
                      props.onBoxOpen!(box);
                    }
                  : undefined
              }
            >
              <title>{box.name}</title>
            </rect>
          );
        })}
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
      {segments.map((s) => {
        const l = segmentLine(s);
        const horizontal = s.orientation === "horizontal";
        const off = 0.09;
        return (
          <g
            key={s.id}
            className={`vt-plan-segment vt-plan-${s.kind}${s.portalTargetRoomId || s.internetTargetUrl ? " vt-plan-portal" : ""}`}
            data-segment={s.id}
            data-kind={s.kind}
            onPointerDown={press(props.onSegmentPress && ((e) => props.onSegmentPress!(s, e)))}
          >
            <title>{props.segmentTitle ? props.segmentTitle(s) : s.kind}</title>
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
      })}
      {segments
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
        })}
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
