// The built room: its light, floor and ceiling, merged walls and window panes, doors, ceiling lights and
// floor lines. These parts redraw only when their own inputs change, not whenever the walker's chunk or
// culling point moves on.

import { memo } from "react";
import type { RoomLightLevels } from "../lighting";
import { useGraphics } from "../sceneSettings";
import { ceilingLook } from "../surfaces";
import type { PlanSegment, RoomWorldView } from "../types";
import type { DoorState } from "../walker";
import { CeilingLights } from "./CeilingLights";
import { Doors } from "./Doors";
import { FloorLines, GridLines } from "./FloorMarks";
import { Lighting } from "./Lighting";
import type { ShadowInvalidation } from "./ShadowUpdates";
import { Ceiling, Floor } from "./Surfaces";
import { Walls, WindowPanes } from "./Walls";

const MemoFloor = memo(Floor);
const MemoCeiling = memo(Ceiling);
const MemoWalls = memo(Walls);
const MemoWindowPanes = memo(WindowPanes);
const MemoDoors = memo(Doors);
const MemoCeilingLights = memo(CeilingLights);
const MemoGridLines = memo(GridLines);
const MemoFloorLines = memo(FloorLines);

export function RoomStructure({
  world,
  segments,
  doors,
  doorStates,
  daylight,
  factor,
  levels,
  shadowInvalidation,
}: {
  world: RoomWorldView;
  segments: readonly PlanSegment[];
  doors: readonly PlanSegment[];
  doorStates: Map<string, DoorState>;
  daylight: number;
  /** The ceiling lights' brightness factor. */
  factor: number;
  levels: RoomLightLevels;
  shadowInvalidation: ShadowInvalidation;
}) {
  const graphics = useGraphics();
  const { room, floorPlan } = world;
  const gridWidth = room.gridWidth;
  const gridDepth = room.gridDepth;
  return (
    <>
      <Lighting daylight={daylight} />
      <MemoFloor gridWidth={gridWidth} gridDepth={gridDepth} color={room.floorColor} material={room.floorMaterial} />
      <MemoCeiling gridWidth={gridWidth} gridDepth={gridDepth} color={room.ceilingColor} style={room.ceilingStyle} />
      <MemoWalls segments={segments} gridWidth={gridWidth} gridDepth={gridDepth} />
      <MemoWindowPanes
        segments={segments}
        gridWidth={gridWidth}
        gridDepth={gridDepth}
        exteriorColor={levels.windowExterior}
        daylight={daylight}
        transparent={graphics.transparencyEnabled}
      />
      <MemoDoors
        doors={doors}
        gridWidth={gridWidth}
        gridDepth={gridDepth}
        states={doorStates}
        decorations={graphics.decorationsEnabled}
        labels={graphics.labelsEnabled}
      />
      <MemoCeilingLights
        lights={floorPlan.lights}
        gridWidth={gridWidth}
        gridDepth={gridDepth}
        fixture={ceilingLook(room.ceilingStyle).fixture}
        factor={factor}
        maxShadowLights={graphics.maxShadowLights}
        shadowResolution={graphics.shadowResolution}
        shadowInvalidation={shadowInvalidation}
      />
      {graphics.floorLinesEnabled && (
        <>
          <MemoGridLines gridWidth={gridWidth} gridDepth={gridDepth} />
          <MemoFloorLines lines={floorPlan.floorLines} gridWidth={gridWidth} gridDepth={gridDepth} />
        </>
      )}
    </>
  );
}
