// The room's renderer and its WebGL context, made while the picker is idle. Mesa's software renderer sets up
// much of its work per context and never takes it from the shader cache: the first mipmap generation
// compiles its code for that context (about 60 ms bare, over 100 ms on a label's upload). The room's
// first frame pays that in whichever context it draws in, so the context it will draw in is made and
// warmed before the click, and the room's canvas takes it when it mounts. Where it cannot (the context
// was lost, the room wants other attributes), the room makes its own as it would without it.

import * as THREE from "three";
import { DEFAULT_GRAPHICS } from "./graphicsPresets";
import { limitAnisotropy } from "./textureFiltering";

/** The attributes the room's canvas asks of its context; fixed when the context is made. */
export interface RoomContextAttributes {
  antialias: boolean;
}

export function roomRendererParameters(attributes: RoomContextAttributes): THREE.WebGLRendererParameters {
  return { antialias: attributes.antialias, alpha: false, powerPreference: "high-performance" };
}

/** The page's performance mark once the renderer is made and warmed (a profile, or a test, can wait for it). */
export const ROOM_RENDERER_READY_MARK = "vantarel:room-renderer-ready";

let early: { renderer: THREE.WebGLRenderer; attributes: RoomContextAttributes } | null = null;
// Once a room has asked, a renderer made later would wait for nothing.
let asked = false;

/** Has the context generate a name plate's mipmaps as the labels' uploads do (the driver's code for it depends
 *  on the texture's format and on whether its sides are powers of two, so it is a plate's size). */
function warmMipmaps(renderer: THREE.WebGLRenderer): void {
  const canvas = document.createElement("canvas");
  canvas.width = 768;
  canvas.height = 144;
  const texture = new THREE.CanvasTexture(canvas);
  texture.colorSpace = THREE.SRGBColorSpace;
  texture.anisotropy = 4;
  renderer.initTexture(texture);
  texture.dispose();
  canvas.width = 0;
  canvas.height = 0;
}

/** Makes the room's renderer ahead of the first room, with the default graphics' attributes; once. */
export function prepareRoomRenderer(): void {
  if (early || asked) return;
  let renderer: THREE.WebGLRenderer | null = null;
  try {
    const attributes = { antialias: DEFAULT_GRAPHICS.antiAliasing };
    renderer = new THREE.WebGLRenderer(roomRendererParameters(attributes));
    limitAnisotropy(renderer);
    warmMipmaps(renderer);
    early = { renderer, attributes };
    performance.mark(ROOM_RENDERER_READY_MARK);
  } catch {
    // No WebGL here: the room says so itself when it opens.
    renderer?.dispose();
  }
}

/**
 * The renderer made ahead, put in the place of `canvas` (the element the scene binding made), or null
 * where there is none or it does not fit; the caller then makes its own. Handed out once.
 */
export function takeRoomRenderer(
  canvas: HTMLCanvasElement,
  attributes: RoomContextAttributes,
): THREE.WebGLRenderer | null {
  const made = early;
  early = null;
  asked = true;
  if (!made) return null;
  const { renderer } = made;
  if (made.attributes.antialias !== attributes.antialias || renderer.getContext().isContextLost()) {
    renderer.dispose();
    renderer.forceContextLoss();
    return null;
  }
  // The binding's own canvas stays in the document, hidden and without a context, so that what it keeps
  // of it (its size and its removal) holds; the room's canvas stands before it.
  const own = renderer.domElement;
  own.style.display = "block";
  canvas.before(own);
  canvas.style.display = "none";
  return renderer;
}
