// The four graphics profiles as the settings page stores them, for the tests that set or compare them.
const toggles = (on) => ({
  labelsEnabled: on,
  postersEnabled: on,
  transparencyEnabled: on,
  decorationsEnabled: on,
  floorLinesEnabled: on,
});

export const GRAPHICS_PRESETS = {
  low: {
    renderDistanceChunks: 1,
    maxRenderedObjects: 500,
    frameRateLimit: 30,
    resolutionScalePercent: 50,
    antiAliasing: false,
    maxShadowLights: 0,
    shadowResolution: 256,
    ...toggles(false),
  },
  medium: {
    renderDistanceChunks: 3,
    maxRenderedObjects: null,
    frameRateLimit: 60,
    resolutionScalePercent: 100,
    antiAliasing: true,
    maxShadowLights: 4,
    shadowResolution: 512,
    ...toggles(true),
  },
  high: {
    renderDistanceChunks: 5,
    maxRenderedObjects: 10000,
    frameRateLimit: 90,
    resolutionScalePercent: 125,
    antiAliasing: true,
    maxShadowLights: 4,
    shadowResolution: 1024,
    ...toggles(true),
  },
  ultra: {
    renderDistanceChunks: 7,
    maxRenderedObjects: null,
    frameRateLimit: null,
    resolutionScalePercent: 150,
    antiAliasing: true,
    maxShadowLights: 8,
    shadowResolution: 1024,
    ...toggles(true),
  },
};

// A page's init script that makes the room cost `msPerMegapixel` of page time per million pixels it draws
// on the screen, as a software renderer does (given to `page.addInitScript` with the cost).
export function slowRoomRenderer(msPerMegapixel) {
  const clear = WebGL2RenderingContext.prototype.clear;
  WebGL2RenderingContext.prototype.clear = function (mask) {
    const onScreen = this.getParameter(this.FRAMEBUFFER_BINDING) === null;
    // A page may hold the slowness back until it sets window.slowRoom (false until then).
    if (window.slowRoom !== false && this.canvas.id === "vantarel-scene" && onScreen && mask & this.COLOR_BUFFER_BIT) {
      const end = performance.now() + (msPerMegapixel * this.drawingBufferWidth * this.drawingBufferHeight) / 1e6;
      while (performance.now() < end);
    }
    return clear.call(this, mask);
  };
}
