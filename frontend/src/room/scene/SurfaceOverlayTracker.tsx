// The pages of the readers and players on the room's screens, laid into their screens' planes every frame.

import { useFrame, useThree } from "@react-three/fiber";
import { useEffect, useMemo } from "react";
import * as THREE from "three";
import { useRenderScheduler } from "../sceneSettings";
import { overlayLayout, overlayStacking } from "../spatialSurfaces";
import { cameraCssTransform, focalPixels, objectCssMatrix, surfaceOverlayLayer } from "../surfaceOverlays";
import type { RoomSurface } from "./surfaceTypes";

/** Puts every registered page into its screen's plane, hides those behind other objects and stacks the
 *  nearest on top. */
export function OverlayTracker({ surfaces }: { surfaces: readonly RoomSurface[] }) {
  const { camera, scene, gl } = useThree();
  const scheduler = useRenderScheduler();
  useEffect(() => surfaceOverlayLayer.subscribe(() => scheduler.requestRender()), [scheduler]);
  const byId = useMemo(() => new Map(surfaces.map((s) => [s.id, s])), [surfaces]);
  const matrix = useMemo(() => new THREE.Matrix4(), []);
  const raycaster = useMemo(() => new THREE.Raycaster(), []);
  const centre = useMemo(() => new THREE.Vector3(), []);
  useFrame(() => {
    const { root, camera: cameraElement, pages } = surfaceOverlayLayer;
    if (!root || !cameraElement) return;
    const rect = gl.domElement.getBoundingClientRect();
    const width = rect.width;
    const height = rect.height;
    Object.assign(root.style, {
      left: `${rect.left}px`,
      top: `${rect.top}px`,
      width: `${width}px`,
      height: `${height}px`,
    });
    camera.updateMatrixWorld();
    const focal = focalPixels(camera.projectionMatrix.elements, height);
    root.style.perspective = `${focal}px`;
    cameraElement.style.width = `${width}px`;
    cameraElement.style.height = `${height}px`;
    cameraElement.style.transform = cameraCssTransform(camera.matrixWorldInverse.elements, focal, width, height);
    const shown: { page: HTMLElement; distance: number }[] = [];
    for (const [id, page] of pages) {
      const surface = byId.get(id);
      if (!surface) {
        page.style.visibility = "hidden";
        continue;
      }
      // Laid out at the screen's own size, drawn at its drawn size.
      const t = surface.drawn;
      const layout = overlayLayout(t.width, t.height);
      const scale = layout.scale * t.scale;
      matrix.compose(
        new THREE.Vector3(t.x, t.y, t.z),
        new THREE.Quaternion().setFromEuler(new THREE.Euler(0, t.rotationY, 0)),
        new THREE.Vector3(scale, scale, scale),
      );
      page.style.width = `${layout.pixelWidth}px`;
      page.style.height = `${layout.pixelHeight}px`;
      page.style.transform = objectCssMatrix(matrix.elements, layout.pixelWidth, layout.pixelHeight);
      // Seen from behind, or with something standing in front of it, the page is hidden.
      centre.set(t.x, t.y, t.z);
      const toCamera = camera.position.clone().sub(centre);
      const facing = toCamera.dot(new THREE.Vector3(Math.sin(t.rotationY), 0, Math.cos(t.rotationY))) > 0;
      const distance = toCamera.length();
      raycaster.set(camera.position, centre.clone().sub(camera.position).normalize());
      raycaster.far = Math.max(0, distance - 0.05);
      const blocked = raycaster
        .intersectObject(scene, true)
        .some((hit) => hit.object.userData.kind !== "surface" && !hit.object.userData.surfacePreview);
      const visible = facing && !blocked;
      page.style.visibility = visible ? "visible" : "hidden";
      if (visible) shown.push({ page, distance });
    }
    shown.sort((a, b) => a.distance - b.distance);
    const order = overlayStacking(shown.length);
    shown.forEach(({ page }, i) => (page.style.zIndex = String(order[i])));
  });
  return null;
}
