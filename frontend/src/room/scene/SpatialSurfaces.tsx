// Open items as screens in the room: each stands at its transform with an invisible plane that takes
// presses and the wheel; the pages of their readers and players are laid into that plane every frame;
// a screen is moved by a move session, shown by its preview until it is placed.

import { useMemo } from "react";
import * as THREE from "three";
import { OverlayTracker } from "./SurfaceOverlayTracker";
import { SurfaceMoves } from "./SurfaceMoves";
import type { RoomSurface, SurfacesProps } from "./surfaceTypes";

export type { RoomSurface, SurfaceCallbacks } from "./surfaceTypes";

function SurfaceHitPlane({ surface }: { surface: RoomSurface }) {
  const t = surface.drawn;
  const userData = useMemo(
    () => ({ kind: "surface", surfaceItemId: surface.id, wheelTargetId: surface.wheelTargetId ?? null }),
    [surface.id, surface.wheelTargetId],
  );
  return (
    <group position={[t.x, t.y, t.z]} rotation={[0, t.rotationY, 0]} scale={t.scale}>
      <mesh userData={userData}>
        <planeGeometry args={[t.width, t.height]} />
        <meshBasicMaterial visible={false} side={THREE.DoubleSide} />
      </mesh>
    </group>
  );
}

export function SpatialSurfaces({ surfaces, world, busy, callbacks }: SurfacesProps) {
  return (
    <>
      {surfaces.map((surface) => (
        <SurfaceHitPlane key={surface.id} surface={surface} />
      ))}
      <OverlayTracker surfaces={surfaces} />
      <SurfaceMoves surfaces={surfaces} world={world} busy={busy} callbacks={callbacks} />
    </>
  );
}
