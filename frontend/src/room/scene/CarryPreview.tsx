// What the carried object would do where it is aimed: the outline of the managed folder box it would go
// into, the plane on the wall it would be mounted on or hang on, the ghost of the box or container at the
// place it would take, or the light at its new place; red, with a cross and a caption, where it may not go.
// Each is a group named "carry-preview" whose data says what it shows.

import * as THREE from "three";
import { translate, translateMessage } from "../../client";
import {
  BOX_LEVEL_HEIGHT,
  WALL_HEIGHT,
  boxExtent,
  boxFootprint,
  containerFootprint,
  footprintCentre,
} from "../geometry";
import type { SegmentSide } from "../geometry";
import type { ContainerPreview, DraggablePoster } from "../carrying";
import type { BoxPreview, LightPreview, PosterMovePreview, WallMountPreview } from "../placement";
import { posterLayout } from "../posterLayout";
import type { PlanSegment, RoomBox, StorageContainer } from "../types";
import { BlockedCross, BoxGhost, UNIT_BOX } from "./CarryGhosts";
import { WorldLabel } from "./WorldLabel";

const CABINET_HEIGHT = 4 * BOX_LEVEL_HEIGHT;
/** The wall-mount preview stands 5 m high around the middle of the wall. */
const MOUNT_PREVIEW_HEIGHT = 5;
const MOUNT_PREVIEW_CENTRE = 2.7;
/** The wall-target preview stands this high when the moving object has no height of its own. */
const WALL_PREVIEW_DEFAULT_HEIGHT = 2.2;

/** The plane on a stretch of wall that shows where a box would be mounted or a poster would hang, green
 *  where it may go and red where it may not, centred 2.7 m up. */
function WallTargetPlane({
  segmentId,
  cellIds,
  side,
  valid,
  height,
  walls,
  gridWidth,
  gridDepth,
  reason,
}: {
  segmentId: string;
  cellIds: string[];
  side: SegmentSide;
  valid: boolean;
  height: number;
  walls: readonly PlanSegment[];
  gridWidth: number;
  gridDepth: number;
  reason: string;
}) {
  const layout = posterLayout(
    {
      id: "wall-target-preview",
      segmentId: cellIds[0] ?? segmentId,
      coveredSegmentIds: cellIds,
      side,
      heightMeters: height,
      verticalCenterMeters: MOUNT_PREVIEW_CENTRE,
    },
    new Map(walls.map((s) => [s.id, s])),
    gridWidth,
    gridDepth,
  );
  if (!layout) return null;
  return (
    <group name="carry-preview" userData={{ preview: { valid, reason, segmentId, cellIds } }}>
      <mesh position={[layout.x, layout.y, layout.z]} rotation={[0, layout.rotationY, 0]} raycast={() => null}>
        <planeGeometry args={[layout.width, layout.height]} />
        <meshBasicMaterial
          color={valid ? "#34d399" : "#ef4444"}
          transparent
          opacity={0.58}
          depthWrite={false}
          side={THREE.DoubleSide}
        />
      </mesh>
    </group>
  );
}

export interface CarryPreviewProps {
  /** The carried box, or the box a dragged source poster stands for. */
  carriedBox: RoomBox | null;
  carriedContainer: StorageContainer | null;
  draggedPoster: DraggablePoster | null;
  dragLightId: string | null;
  /** The managed folder box the carried box would go into. */
  moveTarget: RoomBox | undefined;
  mountPreview: WallMountPreview | null;
  posterTarget: PosterMovePreview | null;
  boxPreview: BoxPreview | null;
  lightPreview: LightPreview | null;
  containerPreview: ContainerPreview | null;
  walls: readonly PlanSegment[];
  gridWidth: number;
  gridDepth: number;
}

export function CarryPreview({
  carriedBox,
  carriedContainer,
  draggedPoster,
  dragLightId,
  moveTarget,
  mountPreview,
  posterTarget,
  boxPreview,
  lightPreview,
  containerPreview,
  walls,
  gridWidth,
  gridDepth,
}: CarryPreviewProps) {
  if (carriedBox && moveTarget) {
    const footprint = boxFootprint(moveTarget.size, moveTarget.rotationQuarterTurns);
    const levels = boxExtent(moveTarget.size).levels;
    const centre = footprintCentre(moveTarget.gridX, moveTarget.gridZ, footprint.x, footprint.z, gridWidth, gridDepth);
    return (
      <group name="carry-preview" userData={{ preview: { valid: true, reason: "moveInto", targetId: moveTarget.id } }}>
        <lineSegments
          position={[centre.x, (moveTarget.gridY + levels / 2) * BOX_LEVEL_HEIGHT, centre.z]}
          scale={[footprint.x * 1.025, levels * BOX_LEVEL_HEIGHT * 1.025, footprint.z * 1.025]}
          raycast={() => null}
        >
          <edgesGeometry args={[UNIT_BOX]} />
          <lineBasicMaterial color="#fff7d1" />
        </lineSegments>
      </group>
    );
  }
  if (carriedBox && mountPreview && !draggedPoster)
    return (
      <WallTargetPlane
        segmentId={mountPreview.segmentId}
        cellIds={mountPreview.cellIds}
        side={mountPreview.side}
        valid={mountPreview.valid}
        height={MOUNT_PREVIEW_HEIGHT}
        walls={walls}
        gridWidth={gridWidth}
        gridDepth={gridDepth}
        reason="wallMount"
      />
    );
  if (draggedPoster && posterTarget)
    return (
      <WallTargetPlane
        segmentId={posterTarget.segmentId}
        cellIds={posterTarget.cellIds.length ? posterTarget.cellIds : [posterTarget.segmentId]}
        side={posterTarget.side}
        valid={posterTarget.valid}
        height={draggedPoster.heightMeters ?? WALL_PREVIEW_DEFAULT_HEIGHT}
        walls={walls}
        gridWidth={gridWidth}
        gridDepth={gridDepth}
        reason="posterMove"
      />
    );
  if (carriedBox && boxPreview) {
    const footprint = boxFootprint(carriedBox.size, boxPreview.rotationQuarterTurns);
    const centre = footprintCentre(boxPreview.gridX, boxPreview.gridZ, footprint.x, footprint.z, gridWidth, gridDepth);
    const top = (boxPreview.gridY + boxExtent(carriedBox.size).levels) * BOX_LEVEL_HEIGHT;
    return (
      <group name="carry-preview" userData={{ preview: { valid: boxPreview.valid, reason: boxPreview.reason } }}>
        <BoxGhost
          box={carriedBox}
          at={boxPreview}
          valid={boxPreview.valid}
          gridWidth={gridWidth}
          gridDepth={gridDepth}
        />
        <WorldLabel
          position={[centre.x, top + 0.3, centre.z]}
          eyebrow={translate(
            carriedBox.sourceKind === "file"
              ? boxPreview.valid
                ? "scene.roomScene.filePREVIEW"
                : "scene.roomScene.blockedFILE"
              : boxPreview.valid
                ? "scene.roomScene.movePREVIEW"
                : "scene.roomScene.blocked",
          )}
          title={boxPreview.valid ? carriedBox.name : translateMessage("The box cannot be placed here")}
          emphasised
        />
      </group>
    );
  }
  if (dragLightId && lightPreview) {
    const x = lightPreview.gridX - gridWidth / 2;
    const z = lightPreview.gridZ - gridDepth / 2;
    const colour = lightPreview.valid ? "#FEF08A" : "#EF4444";
    return (
      <group name="carry-preview" userData={{ preview: { valid: lightPreview.valid, reason: "light" } }}>
        <mesh position={[x, WALL_HEIGHT - 0.06, z]} raycast={() => null}>
          <cylinderGeometry args={[0.42, 0.42, 0.1, 28]} />
          <meshStandardMaterial
            color={colour}
            emissive={colour}
            emissiveIntensity={0.6}
            transparent
            opacity={0.62}
            depthWrite={false}
          />
        </mesh>
      </group>
    );
  }
  if (carriedContainer && containerPreview) {
    const footprint = containerFootprint(carriedContainer.kind, containerPreview.rotationQuarterTurns);
    const centre = footprintCentre(
      containerPreview.gridX,
      containerPreview.gridZ,
      footprint.x,
      footprint.z,
      gridWidth,
      gridDepth,
    );
    const height = carriedContainer.kind === "cabinet" ? CABINET_HEIGHT : 0.52;
    const colour = containerPreview.valid ? "#806346" : "#EF4444";
    return (
      <group name="carry-preview">
        <mesh
          position={[centre.x, height / 2, centre.z]}
          scale={[footprint.x, height, footprint.z]}
          raycast={() => null}
        >
          <boxGeometry />
          <meshStandardMaterial color={colour} transparent opacity={0.38} depthWrite={false} />
        </mesh>
        {containerPreview.contents.map((box) => (
          <BoxGhost key={box.id} box={box} at={box} valid gridWidth={gridWidth} gridDepth={gridDepth} />
        ))}
        {!containerPreview.valid && (
          <group position={[centre.x, 0, centre.z]}>
            <BlockedCross sizeX={footprint.x} sizeZ={footprint.z} y={0.03} />
          </group>
        )}
        {!containerPreview.valid && (
          <WorldLabel
            position={[centre.x, height + 0.3, centre.z]}
            title={translate("scene.roomScene.theValueCannotBePlacedHere", {
              value0: translate(carriedContainer.kind === "box" ? "common.organizerBox" : "common.cabinet"),
            })}
            emphasised
          />
        )}
      </group>
    );
  }
  return null;
}
