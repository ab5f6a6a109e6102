import { describe, expect, it } from "vitest";
import * as THREE from "three";
import { FIRST_PAIR, POINT_SHADOW_SAMPLES, vogelDisc, withPointShadowEarlyOut } from "./shadowShader";

const engineChunk = (THREE.ShaderChunk as unknown as Record<string, string>).shadowmap_pars_fragment ?? "";

function pointShadowFunction(chunk: string): string {
  const start = chunk.indexOf("float getPointShadow( samplerCubeShadow");
  return chunk.slice(start, chunk.indexOf("float getPointShadow(", start + 1));
}

describe("point-light shadow lookup", () => {
  it("rewrites the installed engine's point-light sampling and leaves the rest of the chunk alone", () => {
    const rewritten = withPointShadowEarlyOut(engineChunk);
    const before = pointShadowFunction(engineChunk);
    const after = pointShadowFunction(rewritten);
    expect(before).toContain("vogelDiskSample( i, 5, phi )");
    expect(after).not.toContain("vogelDiskSample");
    expect(after.match(/pointShadowTap\(/g)).toHaveLength(POINT_SHADOW_SAMPLES);
    expect(rewritten).toContain("float pointShadowTap( samplerCubeShadow shadowMap");
    // Before the added sampling helper and after the point-light function, the chunk is the engine's.
    const engineStart = engineChunk.indexOf("float getPointShadow( samplerCubeShadow");
    const prefix = engineChunk.slice(0, engineStart).trimEnd();
    expect(rewritten.startsWith(prefix)).toBe(true);
    const suffix = engineChunk.slice(engineStart + before.length);
    expect(rewritten.endsWith(suffix)).toBe(true);
  });

  it("turns the fixed disc into the engine's per-sample directions for any noise angle", () => {
    const disc = vogelDisc(POINT_SHADOW_SAMPLES);
    for (const phi of [0, 0.7, 2.9, 6.2]) {
      disc.forEach(([x, y], i) => {
        const r = Math.sqrt((i + 0.5) / POINT_SHADOW_SAMPLES);
        const theta = i * 2.399963229728653 + phi;
        // discTurn = mat2(c, s, -s, c) in column order.
        const c = Math.cos(phi);
        const s = Math.sin(phi);
        expect(c * x - s * y).toBeCloseTo(Math.cos(theta) * r, 9);
        expect(s * x + c * y).toBeCloseTo(Math.sin(theta) * r, 9);
      });
    }
  });

  it("reads first the two samples farthest apart", () => {
    const disc = vogelDisc(POINT_SHADOW_SAMPLES);
    const distance = (a: number, b: number) => {
      const [ax, az] = disc[a] ?? [0, 0];
      const [bx, bz] = disc[b] ?? [0, 0];
      return Math.hypot(ax - bx, az - bz);
    };
    const widest = Math.max(...disc.flatMap((_, a) => disc.map((__, b) => (a < b ? distance(a, b) : 0))));
    expect(distance(...FIRST_PAIR)).toBe(widest);
  });

  it("leaves a chunk of another shape unchanged", () => {
    const other = "float getPointShadow( samplerCubeShadow shadowMap ) { shadow = 0.0; shadow *= 0.2; }";
    expect(withPointShadowEarlyOut(other)).toBe(other);
    expect(withPointShadowEarlyOut("")).toBe("");
  });
});
