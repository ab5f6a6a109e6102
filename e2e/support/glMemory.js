// What a page holds in WebGL, counted at the context's own calls (so it does not take the 3D engine's word
// for it): the textures, buffers, renderbuffers and framebuffers made and not yet deleted, with the bytes
// their storage takes (every level and face; four bytes a texel, sixteen or eight for float formats, times
// the samples of a multisampled renderbuffer). Install with `context.addInitScript(trackGlMemory)`, read
// with `page.evaluate(() => window.__glMemory())`, which also tells the cube maps from the other textures.

export function trackGlMemory() {
  const kinds = ["textures", "buffers", "renderbuffers", "framebuffers"];
  const live = Object.fromEntries(kinds.map((kind) => [kind, new Map()]));
  const state = new WeakMap();
  const of = (gl) => {
    if (!state.has(gl)) state.set(gl, { unit: 0, textures: new Map(), buffers: new Map(), renderbuffer: null });
    return state.get(gl);
  };
  const prototype = WebGL2RenderingContext.prototype;
  const wrap = (name, after) => {
    const original = prototype[name];
    prototype[name] = function (...args) {
      const result = original.apply(this, args);
      after.call(this, result, ...args);
      return result;
    };
  };
  const made = (kind) => (object) => object && live[kind].set(object, new Map());
  const gone = (kind) => (_, object) => object && live[kind].delete(object);
  for (const [create, remove, kind] of [
    ["createTexture", "deleteTexture", "textures"],
    ["createBuffer", "deleteBuffer", "buffers"],
    ["createRenderbuffer", "deleteRenderbuffer", "renderbuffers"],
    ["createFramebuffer", "deleteFramebuffer", "framebuffers"],
  ]) {
    wrap(create, made(kind));
    wrap(remove, gone(kind));
  }
  const G = WebGL2RenderingContext;
  const texelBytes = (format) =>
    [G.RGBA32F, G.RGB32F, G.RG32F].includes(format) ? 16 : [G.RGBA16F, G.RGB16F].includes(format) ? 8 : 4;
  const isFace = (target) => target >= G.TEXTURE_CUBE_MAP_POSITIVE_X && target <= G.TEXTURE_CUBE_MAP_NEGATIVE_Z;
  const bound = (gl, target) => of(gl).textures.get(`${of(gl).unit}:${isFace(target) ? G.TEXTURE_CUBE_MAP : target}`);
  const store = (kind, object, key, bytes) => live[kind].get(object)?.set(key, bytes);
  wrap("activeTexture", function (_, unit) {
    of(this).unit = unit;
  });
  const cubes = new WeakSet();
  wrap("bindTexture", function (_, target, texture) {
    of(this).textures.set(`${of(this).unit}:${target}`, texture);
    if (texture && target === G.TEXTURE_CUBE_MAP) cubes.add(texture);
  });
  wrap("bindBuffer", function (_, target, buffer) {
    of(this).buffers.set(target, buffer);
  });
  wrap("bindRenderbuffer", function (_, __, renderbuffer) {
    of(this).renderbuffer = renderbuffer;
  });
  wrap("texImage2D", function (_, target, level, format, ...rest) {
    // (target, level, internalformat, width, height, border, format, type, …) or (…, format, type, source)
    const [width, height] =
      typeof rest[0] === "number" && rest.length >= 5 ? rest : [rest[2]?.width ?? 0, rest[2]?.height ?? 0];
    store("textures", bound(this, target), `${target}:${level}`, width * height * texelBytes(format));
  });
  wrap("texImage3D", function (_, target, level, format, width, height, depth) {
    store("textures", bound(this, target), `${target}:${level}`, width * height * depth * texelBytes(format));
  });
  wrap("texStorage2D", function (_, target, levels, format, width, height) {
    const faces = target === G.TEXTURE_CUBE_MAP ? 6 : 1;
    for (let level = 0; level < levels; level += 1) {
      const bytes = Math.max(1, width >> level) * Math.max(1, height >> level) * texelBytes(format) * faces;
      store("textures", bound(this, target), `${target}:${level}`, bytes);
    }
  });
  wrap("texStorage3D", function (_, target, levels, format, width, height, depth) {
    for (let level = 0; level < levels; level += 1) {
      const bytes = Math.max(1, width >> level) * Math.max(1, height >> level) * depth * texelBytes(format);
      store("textures", bound(this, target), `${target}:${level}`, bytes);
    }
  });
  wrap("generateMipmap", function (_, target) {
    const texture = bound(this, target);
    const levels = live.textures.get(texture);
    if (!levels) return;
    const base = [...levels.entries()].filter(([key]) => key.endsWith(":0")).reduce((sum, [, bytes]) => sum + bytes, 0);
    levels.set("mipmaps", Math.round(base / 3));
  });
  wrap("bufferData", function (_, target, data) {
    const bytes = typeof data === "number" ? data : (data?.byteLength ?? 0);
    store("buffers", of(this).buffers.get(target), "data", bytes);
  });
  const renderbufferStorage = (gl, samples, format, width, height) =>
    store("renderbuffers", of(gl).renderbuffer, "storage", width * height * texelBytes(format) * Math.max(1, samples));
  wrap("renderbufferStorage", function (_, __, format, width, height) {
    renderbufferStorage(this, 1, format, width, height);
  });
  wrap("renderbufferStorageMultisample", function (_, __, samples, format, width, height) {
    renderbufferStorage(this, samples, format, width, height);
  });
  const sum = (levels) => [...levels.values()].reduce((total, bytes) => total + bytes, 0);
  const tally = (entries) => ({
    count: entries.length,
    bytes: entries.reduce((total, levels) => total + sum(levels), 0),
  });
  const textures = (cube) => [...live.textures].filter(([texture]) => cubes.has(texture) === cube).map(([, l]) => l);
  // The cube maps apart from the other textures: a point light's shadows are drawn into them.
  window.__glMemory = () => ({
    ...Object.fromEntries(kinds.map((kind) => [kind, tally([...live[kind].values()])])),
    flatTextures: tally(textures(false)),
    cubeTextures: tally(textures(true)),
  });
  // The largest textures alive, for a reader who wants to know what holds the bytes.
  window.__glTextures = () => [...live.textures.values()].map(sum).sort((a, b) => b - a);
}

// The WebGL contexts a page made, held only weakly, so that the page's collector decides which are gone.
// Install with `context.addInitScript(trackWebGlContexts)`; `webGlContexts(page)` collects the page's garbage
// and counts them: `{ made, alive }`.
export function trackWebGlContexts() {
  const made = [];
  const getContext = HTMLCanvasElement.prototype.getContext;
  HTMLCanvasElement.prototype.getContext = function (kind, ...rest) {
    const context = getContext.call(this, kind, ...rest);
    if (String(kind).startsWith("webgl") && context && !made.some((ref) => ref.deref() === context))
      made.push(new WeakRef(context));
    return context;
  };
  window.__webGlContexts = () => ({ made: made.length, alive: made.filter((ref) => ref.deref()).length });
}

export async function webGlContexts(page) {
  const cdp = await page.context().newCDPSession(page);
  await cdp.send("HeapProfiler.collectGarbage");
  await cdp.detach();
  return page.evaluate(() => window.__webGlContexts());
}
