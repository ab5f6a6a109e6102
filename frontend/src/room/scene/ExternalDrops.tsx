// A file or folder dropped from the desktop: the room answers once per drop where it lands (the new
// item's place under the drop point), which unavailable box it was dropped on (to relink), or nothing
// when the point lies outside the room's canvas.

import { useThree } from "@react-three/fiber";
import { useEffect, useRef } from "react";
import { defaultPlacement, type PlacementWorld } from "../placement";
import { pickAt, rayAt } from "./picking";

export interface ExternalDropRequest {
  dropId: string;
  clientX: number;
  clientY: number;
}

export type ExternalDropPlacement = (
  dropId: string,
  placement: { gridX: number; gridY: number; gridZ: number } | null,
  unavailableBoxId: string | null,
) => void;

export function ExternalDrops({
  request,
  world,
  onPlacement,
}: {
  request: ExternalDropRequest | null;
  world: PlacementWorld;
  onPlacement?: ExternalDropPlacement;
}) {
  const { gl, camera, scene } = useThree();
  const answered = useRef<string | null>(null);
  const latest = useRef({ world, onPlacement });
  latest.current = { world, onPlacement };

  useEffect(() => {
    if (!request || answered.current === request.dropId) return;
    answered.current = request.dropId;
    const { world: current, onPlacement: answer } = latest.current;
    const rect = gl.domElement.getBoundingClientRect();
    const { clientX, clientY } = request;
    const inside =
      Number.isFinite(clientX) &&
      Number.isFinite(clientY) &&
      clientX >= rect.left &&
      clientX <= rect.right &&
      clientY >= rect.top &&
      clientY <= rect.bottom &&
      rect.width > 0 &&
      rect.height > 0;
    if (!inside) return answer?.(request.dropId, null, null);
    const x = ((clientX - rect.left) / rect.width) * 2 - 1;
    const y = -(((clientY - rect.top) / rect.height) * 2 - 1);
    const target = pickAt(scene, camera, x, y);
    if (target?.kind === "box") {
      const box = current.boxes.find((b) => b.id === target.id);
      if (box && box.status !== undefined && box.status !== "available") return answer?.(request.dropId, null, box.id);
    }
    answer?.(request.dropId, defaultPlacement(rayAt(camera, x, y), current), null);
  }, [request, gl, camera, scene]);

  return null;
}
