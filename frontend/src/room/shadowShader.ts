// The point-light shadow lookup, reshaped for a renderer that shades every pixel on the CPU. The engine's
// filter takes five samples on a golden-angle (Vogel) disc turned by a per-pixel noise angle, computing a
// square root, a sine and a cosine for each. Here the disc is worked out once and turned with one sine and
// one cosine per pixel (the same five directions), and the two samples farthest apart are read first:
// where both are wholly lit or wholly shadowed the pixel is taken to lie away from a shadow edge and gets
// their value (an edge thinner than the pair's spread, about two and a half texels, can be missed); the
// other pixels read all five and average them as the engine does.

import * as THREE from "three";

const GOLDEN_ANGLE = 2.399963229728653;
export const POINT_SHADOW_SAMPLES = 5;
/** The two samples read first: the pair farthest apart on the five-sample disc. */
export const FIRST_PAIR: readonly [number, number] = [3, 4];

/** The unturned disc: sample i at radius √((i + ½)/n) and angle i × the golden angle. */
export function vogelDisc(samples: number): Array<[number, number]> {
  const disc: Array<[number, number]> = [];
  for (let i = 0; i < samples; i += 1) {
    const r = Math.sqrt((i + 0.5) / samples);
    const theta = i * GOLDEN_ANGLE;
    disc.push([Math.cos(theta) * r, Math.sin(theta) * r]);
  }
  return disc;
}

const FUNCTION = "float getPointShadow( samplerCubeShadow";
const BLOCK_START = "shadow = 0.0;";
const BLOCK_END = "shadow *= 0.2;";

function glslVec2([x, y]: [number, number]): string {
  return `vec2( ${x.toFixed(9)}, ${y.toFixed(9)} )`;
}

function samplingBlock(): string {
  const taps = vogelDisc(POINT_SHADOW_SAMPLES).map(
    (offset) =>
      `pointShadowTap( shadowMap, bd3D, tangent, bitangent, discTurn * ${glslVec2(offset)}, texelSize, depthA, depthB )`,
  );
  const [firstIndex, secondIndex] = FIRST_PAIR;
  const rest = taps.filter((_, i) => !FIRST_PAIR.includes(i));
  return [
    "float phiCos = cos( phi );",
    "float phiSin = sin( phi );",
    "mat2 discTurn = mat2( phiCos, phiSin, - phiSin, phiCos );",
    `float first = ${taps[firstIndex]};`,
    `float second = ${taps[secondIndex]};`,
    "if ( first == second && ( first == 0.0 || first == 1.0 ) ) {",
    "\tshadow = first;",
    "} else {",
    `\tshadow = ( first + second + ${rest.join(" + ")} ) * ${(1 / POINT_SHADOW_SAMPLES).toFixed(1)};`,
    "}",
  ].join("\n\t\t\t");
}

// One sample of the cube map: the direction moved across the disc, compared at its own face depth.
const TAP_FUNCTION = `
	float pointShadowTap( samplerCubeShadow shadowMap, vec3 bd3D, vec3 tangent, vec3 bitangent, vec2 offset, float texelSize, float depthA, float depthB ) {
		vec3 direction = bd3D + ( tangent * offset.x + bitangent * offset.y ) * texelSize;
		vec3 absDirection = abs( direction );
		float dp = depthA + depthB / max( max( absDirection.x, absDirection.y ), absDirection.z );
		return texture( shadowMap, vec4( direction, dp ) );
	}

	`;

/**
 * The shadow chunk with the point-light sampling rewritten, or the chunk unchanged when it is not the
 * shape this rewrite knows (another engine version).
 */
export function withPointShadowEarlyOut(chunk: string): string {
  const start = chunk.indexOf(FUNCTION);
  if (start < 0) return chunk;
  const next = chunk.indexOf("float getPointShadow(", start + 1);
  const end = next < 0 ? chunk.length : next;
  const from = chunk.indexOf(BLOCK_START, start);
  const to = chunk.indexOf(BLOCK_END, start);
  if (from < 0 || to < from || to > end) return chunk;
  const body = chunk.slice(from, to);
  if (
    !body.includes(`vogelDiskSample( i, ${POINT_SHADOW_SAMPLES}, phi )`) ||
    !body.includes("texture( shadowMap, vec4( direction, dp ) )")
  )
    return chunk;
  return (
    chunk.slice(0, start) +
    TAP_FUNCTION +
    chunk.slice(start, from) +
    samplingBlock() +
    chunk.slice(to + BLOCK_END.length)
  );
}

let installed = false;

/** Puts the rewritten chunk in place once, before the first material compiles. */
export function installPointShadowSampling(): void {
  if (installed) return;
  installed = true;
  const chunks = THREE.ShaderChunk as unknown as Record<string, string>;
  const chunk = chunks.shadowmap_pars_fragment;
  if (chunk) chunks.shadowmap_pars_fragment = withPointShadowEarlyOut(chunk);
}
