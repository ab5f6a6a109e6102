// The pages of the readers and players on the room's screens, laid into their screens' planes every frame.

import { useFrame, useThree } from "@react-three/fiber";
import { useEffect, useMemo } from "react";
import * as THREE from "three";
import { useRenderScheduler } from "../sceneSettings";
import { overlayLayout, overlayStacking } from "../spatialSurfaces";
import { cameraCssTransform, focalPixels, objectCssMatrix, surfaceOverlayLayer } from "../surfaceOverlays";
import type { RoomSurface } from "./surfaceTypes";

const nearestFirst = (a: { distance: number }, b: { distance: number }) => a.distance - b.distance;

/** Puts every registered page into its screen's plane, hides those behind other objects and stacks the
 *  nearest on top. */
export function OverlayTracker({ surfaces }: { surfaces: readonly RoomSurface[] }) {
  const { camera, scene, gl } = useThree();
  const scheduler = useRenderScheduler();
  useEffect(() => surfaceOverlayLayer.subscribe(() => scheduler.requestRender()), [scheduler]);
  const byId = useMemo(() => new Map(surfaces.map((s) => [s.id, s])), [surfaces]);
  // What every drawn frame works with, made once.
  const work = useMemo(
    () => ({
      matrix: new THREE.Matrix4(),
      raycaster: new THREE.Raycaster(),
      centre: new THREE.Vector3(),
      toCamera: new THREE.Vector3(),
      toCentre: new THREE.Vector3(),
      front: new THREE.Vector3(),
      position: new THREE.Vector3(),
      turn: new THREE.Quaternion(),
      yaw: new THREE.Euler(),
      size: new THREE.Vector3(),
      hits: [] as THREE.Intersection[],
      shown: [] as { page: HTMLElement; distance: number }[],
    }),
    [],
  );
  useFrame(() => {
    const { root, camera: cameraElement, pages } = surfaceOverlayLayer;
    if (!root || !cameraElement) return;
    const { matrix, raycaster, centre, toCamera, toCentre, front, hits, shown } = work;
    const rect = gl.domElement.getBoundingClientRect();
    const width = rect.width;
    const height = rect.height;
    root.style.left = `${rect.left}px`;
    root.style.top = `${rect.top}px`;
    root.style.width = `${width}px`;
    root.style.height = `${height}px`;
    camera.updateMatrixWorld();
    const focal = focalPixels(camera.projectionMatrix.elements, height);
    root.style.perspective = `${focal}px`;
    cameraElement.style.width = `${width}px`;
    cameraElement.style.height = `${height}px`;
    cameraElement.style.transform = cameraCssTransform(camera.matrixWorldInverse.elements, focal, width, height);
    shown.length = 0;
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
        work.position.set(t.x, t.y, t.z),
        work.turn.setFromEuler(work.yaw.set(0, t.rotationY, 0)),
        work.size.set(scale, scale, scale),
      );
      page.style.width = `${layout.pixelWidth}px`;
      page.style.height = `${layout.pixelHeight}px`;
      page.style.transform = objectCssMatrix(matrix.elements, layout.pixelWidth, layout.pixelHeight);
      // Seen from behind, or with something standing in front of it, the page is hidden.
      centre.set(t.x, t.y, t.z);
      toCamera.subVectors(camera.position, centre);
      const facing = toCamera.dot(front.set(Math.sin(t.rotationY), 0, Math.cos(t.rotationY))) > 0;
      const distance = toCamera.length();
      raycaster.set(camera.position, toCentre.subVectors(centre, camera.position).normalize());
      raycaster.far = Math.max(0, distance - 0.05);
      hits.length = 0;
      raycaster.intersectObject(scene, true, hits);
      let blocked = false;
      for (const hit of hits) {
        if (hit.object.userData.kind !== "surface" && !hit.object.userData.surfacePreview) blocked = true;
      }
      hits.length = 0;
      const visible = facing && !blocked;
      page.style.visibility = visible ? "visible" : "hidden";
      if (visible) shown.push({ page, distance });
    }
    shown.sort(nearestFirst);
    const order = overlayStacking(shown.length);
    for (let i = 0; i < shown.length; i += 1) (shown[i] as { page: HTMLElement }).page.style.zIndex = String(order[i]);
    shown.length = 0;
  });
  return null;
}
