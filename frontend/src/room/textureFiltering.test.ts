import { describe, expect, it } from "vitest";
import { anisotropyLimit } from "./textureFiltering";

describe("anisotropy limit", () => {
  // Renderer names as browsers report them: Chromium names ANGLE's back end, WebKit hides every driver.
  it.each([
    ["llvmpipe (LLVM 15.0.6, 256 bits)", 1],
    ["ANGLE (Mesa, llvmpipe (LLVM 15.0.6, 256 bits), OpenGL 4.5 (Core Profile) Mesa 22.3.6)", 1],
    ["Apple GPU", 1],
    ["WebKit WebGL", 1],
    ["Mozilla", 1],
    [null, 1],
    ["ANGLE (Google, Vulkan 1.3.0 (SwiftShader Device (Subzero) (0x0000C0DE)), SwiftShader driver)", null],
    ["ANGLE (Intel, Mesa Intel(R) UHD Graphics 620 (KBL GT2), OpenGL 4.6)", null],
    ["AMD Radeon RX 6600 (radeonsi, navi23, LLVM 15.0.6, DRM 3.49, 6.1.0-18-amd64)", null],
  ] as const)("%s: %s", (name, limit) => {
    expect(anisotropyLimit(name)).toBe(limit);
  });
});
