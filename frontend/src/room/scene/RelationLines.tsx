// Dashed lines between folder boxes and the boxes of what lies inside them, drawn over everything.

import { useThree } from "@react-three/fiber";
import { useEffect, useMemo } from "react";
import { Line2 } from "three/examples/jsm/lines/Line2.js";
import { LineGeometry } from "three/examples/jsm/lines/LineGeometry.js";
import { LineMaterial } from "three/examples/jsm/lines/LineMaterial.js";
import { BOX_LEVEL_HEIGHT, boxExtent } from "../geometry";
import type { RoomBox } from "../types";
import { boxPlacement } from "./boxMeshes";

export interface SourceRelationLine {
  parentBoxId: string;
  childBoxId: string;
}

/** The four points of a relation's line: above both tops, arched between them. */
export function relationPoints(
  parent: RoomBox,
  child: RoomBox,
  gridWidth: number,
  gridDepth: number,
): [number, number, number][] {
  const a = boxPlacement(parent, gridWidth, gridDepth);
  const b = boxPlacement(child, gridWidth, gridDepth);
  const topA = (parent.gridY + boxExtent(parent.size).levels) * BOX_LEVEL_HEIGHT;
  const topB = (child.gridY + boxExtent(child.size).levels) * BOX_LEVEL_HEIGHT;
  const arch = Math.max(topA, topB) + 0.9 + Math.min(2.4, 0.07 * Math.hypot(b.x - a.x, b.z - a.z));
  const at = (t: number): [number, number, number] => [a.x + (b.x - a.x) * t, arch, a.z + (b.z - a.z) * t];
  return [[a.x, topA + 0.14, a.z], at(0.34), at(0.66), [b.x, topB + 0.14, b.z]];
}

export function RelationLines({
  relations,
  boxes,
  gridWidth,
  gridDepth,
}: {
  relations: readonly SourceRelationLine[];
  boxes: readonly RoomBox[];
  gridWidth: number;
  gridDepth: number;
}) {
  const size = useThree((state) => state.size);
  const material = useMemo(
    () =>
      new LineMaterial({
        color: 0x5eead4,
        linewidth: 2.2,
        dashed: true,
        dashSize: 0.28,
        gapSize: 0.16,
        transparent: true,
        opacity: 0.9,
        depthTest: false,
      }),
    [],
  );
  useEffect(() => {
    material.resolution.set(size.width, size.height);
  }, [material, size.width, size.height]);
  useEffect(() => () => material.dispose(), [material]);

  const lines = useMemo(() => {
    const byId = new Map(boxes.map((box) => [box.id, box]));
    const made: Line2[] = [];
    for (const relation of relations) {
      const parent = byId.get(relation.parentBoxId);
      const child = byId.get(relation.childBoxId);
      if (!parent || !child) continue;
      const geometry = new LineGeometry();
      geometry.setPositions(relationPoints(parent, child, gridWidth, gridDepth).flat());
      const line = new Line2(geometry, material);
      line.computeLineDistances();
      line.renderOrder = 10;
      line.raycast = () => undefined;
      made.push(line);
    }
    return made;
  }, [relations, boxes, gridWidth, gridDepth, material]);
  useEffect(() => () => lines.forEach((line) => line.geometry.dispose()), [lines]);

  return (
    <group name="relation-lines" userData={{ relationCount: lines.length }}>
      {lines.map((line, i) => (
        <primitive key={i} object={line} />
      ))}
    </group>
  );
}
