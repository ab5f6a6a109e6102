// A world shaped like the default "My room": a 200 × 200 grid with a walled 30 × 30 room in its middle,
// one door, one ceiling light and two boxes.

import type { PlanSegment, RoomBox, RoomWorldView } from "../types";

const WALL = "#98A497";

function wall(
  id: string,
  gridX: number,
  gridZ: number,
  orientation: PlanSegment["orientation"],
  kind: PlanSegment["kind"] = "wall",
  span = 1,
): PlanSegment {
  return {
    id,
    gridX,
    gridZ,
    orientation,
    kind,
    span,
    color: WALL,
    negativeColor: WALL,
    positiveColor: WALL,
    label: null,
    revision: 1,
  };
}

export function defaultRoomWorld(boxCount = 2): RoomWorldView {
  const segments: PlanSegment[] = [];
  for (let i = 0; i < 30; i += 1) {
    const x = 85 + i;
    if (x === 99) segments.push(wall("door", 99, 85, "horizontal", "door", 2));
    else if (x !== 100) segments.push(wall(`north-${i}`, x, 85, "horizontal"));
    segments.push(wall(`south-${i}`, x, 115, "horizontal"));
    segments.push(wall(`west-${i}`, 85, 85 + i, "vertical"));
    segments.push(wall(`east-${i}`, 115, 85 + i, "vertical"));
  }
  const boxes: RoomBox[] = [
    {
      id: "getting-started",
      name: "Getting started",
      color: "#2F7664",
      size: "normal",
      gridX: 90,
      gridY: 0,
      gridZ: 95,
      rotationQuarterTurns: 0,
    },
    {
      id: "import-help",
      name: "Import help",
      color: "#2F7664",
      size: "normal",
      gridX: 108,
      gridY: 0,
      gridZ: 95,
      rotationQuarterTurns: 0,
    },
  ];
  for (let i = boxes.length; i < boxCount; i += 1) {
    boxes.push({
      id: `box-${i}`,
      name: `Folder ${i}`,
      color: "#7a5c2f",
      size: "normal",
      gridX: 2 + ((i * 7) % 196),
      gridY: 0,
      gridZ: 2 + ((Math.floor(i / 28) * 3) % 196),
      rotationQuarterTurns: 0,
    });
  }
  return {
    room: {
      id: "room",
      gridWidth: 200,
      gridDepth: 200,
      ceilingColor: "#C7C4BC",
      ceilingStyle: "smooth",
      floorColor: "#B8B4AB",
      floorMaterial: "solid",
      boundaryNorthColor: "#D8D4CC",
      boundarySouthColor: "#D8D4CC",
      boundaryWestColor: "#D8D4CC",
      boundaryEastColor: "#D8D4CC",
    },
    boxes,
    floorPlan: {
      roomId: "room",
      gridWidth: 200,
      gridDepth: 200,
      segments,
      doorLocks: [],
      lights: [{ id: "central-light", gridX: 100, gridZ: 100 }],
      floorLines: [],
      cabinets: [],
    },
  };
}
