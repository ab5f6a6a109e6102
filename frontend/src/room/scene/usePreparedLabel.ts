// A label's texture is uploaded as soon as the label holds it, while the walker comes within its distance,
// rather than in the frame that first turns the label into view: turning in place then draws labels that
// are all uploaded, as a page that builds them up front does, instead of paying an upload with mipmaps
// inside a frame for each label first seen. (Its program still links on first sight, as any object's:
// linking it for a label out of view would compile what the view does not draw.)

import { useThree } from "@react-three/fiber";
import { useLayoutEffect } from "react";
import type * as THREE from "three";

export function usePreparedLabel(texture: THREE.Texture | null): void {
  const renderer = useThree((state) => state.gl);
  useLayoutEffect(() => {
    // A texture shared with a label already drawn is uploaded once; three.js skips it here.
    if (texture) renderer.initTexture(texture);
  }, [renderer, texture]);
}
