// The engine deletes a shader program as soon as no material uses it any more. A world switch disposes
// the left world's materials before the next world's are drawn, so every program the next world shares
// with it (most of them) was compiled again; a software driver spends up to about 200 ms on each. The
// renderer keeps each program it links for its own lifetime instead, up to a bound: a room needs a few
// dozen at most, and one with other lamps or shadows links new ones.

import type * as THREE from "three";

/** Programs kept per renderer; any linked after these are released as the engine does. */
export const KEPT_PROGRAMS = 48;

/** Has `renderer` keep the programs it links (each one use more, never given back); returns how many it holds. */
export function keepCompiledPrograms(renderer: THREE.WebGLRenderer, limit = KEPT_PROGRAMS): () => number {
  const kept = new Set<THREE.WebGLProgram>();
  const keepNew = () => {
    for (const program of renderer.info.programs ?? []) {
      if (kept.size >= limit) return;
      if (kept.has(program)) continue;
      kept.add(program);
      program.usedTimes += 1;
    }
  };
  const render = renderer.render.bind(renderer);
  renderer.render = (scene, camera) => {
    render(scene, camera);
    keepNew();
  };
  return () => kept.size;
}
