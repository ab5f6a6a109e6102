// How much anisotropic filtering the room may ask of the graphics driver. The labels ask for 4, which
// keeps their text sharp when seen at an angle. Mesa's software renderer, llvmpipe (what a machine
// without a usable graphics card draws with), filters anisotropically by visiting every texel of the
// pixel's footprint, bounded by nothing the page asks: a name plate seen almost edge-on gives a few
// pixels a footprint of millions of texels, one of its threads spends seconds to minutes on one tile,
// and the room shows no new frame meanwhile. Where the renderer is llvmpipe, or the browser does not say
// which driver draws (WebKit calls every one "Apple GPU"), textures are filtered trilinearly instead.

import type * as THREE from "three";

// What browsers report in place of the driver's name: WebKit's unmasked and masked renderer strings and
// Firefox's masked one.
const HIDDEN_DRIVER = /^(apple gpu|webkit webgl|webkit|mozilla)$/i;

/** The highest anisotropy to ask of the renderer of this name, or null where the driver's own holds. */
export function anisotropyLimit(rendererName: string | null): number | null {
  if (rendererName === null || HIDDEN_DRIVER.test(rendererName.trim()) || /llvmpipe/i.test(rendererName)) return 1;
  return null;
}

// The driver's own name where the browser tells it.
function rendererName(gl: WebGLRenderingContext | WebGL2RenderingContext): string | null {
  const info = gl.getExtension("WEBGL_debug_renderer_info");
  const name: unknown = gl.getParameter(info ? info.UNMASKED_RENDERER_WEBGL : gl.RENDERER);
  return typeof name === "string" ? name : null;
}

// The renderers already held: the room's renderer made ahead is held when it is made and met again when
// the room's canvas takes it.
const limited = new WeakSet<THREE.WebGLRenderer>();

/** Holds every texture the renderer uploads within the driver's safe anisotropy; call it before the first frame. */
export function limitAnisotropy(renderer: THREE.WebGLRenderer): void {
  if (limited.has(renderer)) return;
  limited.add(renderer);
  const limit = anisotropyLimit(rendererName(renderer.getContext()));
  if (limit === null) return;
  const driverMaximum = renderer.capabilities.getMaxAnisotropy();
  // three.js clamps each texture's anisotropy to this value when it sets the texture's parameters.
  renderer.capabilities.getMaxAnisotropy = () => Math.min(limit, driverMaximum);
}
