// A label is made ready to draw as soon as it holds its texture: its texture uploaded and its program
// linked then, while the walker comes within its distance, rather than in the frame that first turns it
// into view. Turning in place then draws labels that are all ready, as a page that builds them up front
// does; its first sight of a label otherwise paid an upload with mipmaps (and, for the first label of a
// kind, a program link) inside the frame.

import { useThree } from "@react-three/fiber";
import { useLayoutEffect, type RefObject } from "react";
import type * as THREE from "three";

export function usePreparedLabel(object: RefObject<THREE.Object3D | null>, texture: THREE.Texture | null): void {
  const renderer = useThree((state) => state.gl);
  const scene = useThree((state) => state.scene);
  const camera = useThree((state) => state.camera);
  useLayoutEffect(() => {
    const target = object.current;
    if (!texture || !target) return;
    // A texture shared with a label already drawn is uploaded once; three.js skips it here.
    renderer.initTexture(texture);
    // Against the scene's lights, so the program gets the key the frame looks it up by.
    renderer.compile(target, camera, scene);
  }, [renderer, scene, camera, object, texture]);
}
