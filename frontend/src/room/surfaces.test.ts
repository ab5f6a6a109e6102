import { describe, expect, it } from "vitest";
import { ceilingTexturePixels, floorTexturePixels, texelHash } from "./surfaces";

const texel = (data: Uint8Array, x: number, y: number, size: number) => [
  ...data.slice((y * size + x) * 4, (y * size + x) * 4 + 4),
];

describe("surface textures", () => {
  it("hashes texels with 32-bit integer arithmetic into 0..255", () => {
    // (0 + 101·4)·374761393 ^ (0 + 47·4)·668265263, times 1274126177, xor-shifted by 13, low 8 bits.
    let h = Math.imul(404, 374761393) ^ Math.imul(188, 668265263);
    h = Math.imul(h, 1274126177);
    expect(texelHash(0, 0, 4)).toBe((h ^ (h >>> 13)) & 255);
    for (let i = 0; i < 200; i += 1) expect(texelHash(i * 7, i * 13, 5)).toBeGreaterThanOrEqual(0);
  });

  it("lays tiles with grout on the first two texels of each row and column", () => {
    const tiles = floorTexturePixels("tiles");
    expect(texel(tiles, 0, 5, 64)).toEqual([112, 112, 112, 255]);
    expect(texel(tiles, 17, 1, 64)).toEqual([112, 112, 112, 255]);
    const [r, g, b] = texel(tiles, 5, 5, 64);
    expect(r! - g!).toBe(3);
    expect(r! - b!).toBe(7);
  });

  it("draws wood seams on the first two rows of each plank, offset by 32 on odd planks", () => {
    const wood = floorTexturePixels("wood");
    expect(texel(wood, 10, 17, 64)).toEqual([74, 48, 30, 255]);
    expect(texel(wood, 32, 20, 64)).toEqual([74, 48, 30, 255]);
    expect(texel(wood, 32, 4, 64)).not.toEqual([74, 48, 30, 255]);
  });

  it("gives office grid rails their colour and bump", () => {
    const { color, bump } = ceilingTexturePixels("office_grid");
    expect(texel(color, 1, 40, 128)).toEqual([112, 116, 119, 255]);
    expect(bump[40 * 128 + 1]).toBe(58);
  });
});
