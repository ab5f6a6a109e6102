import { defineConfig } from "vitest/config";
import react from "@vitejs/plugin-react";

// Both hosts serve the build from the root of the app's own origin. Nothing is inlined as a data: or
// blob: script, and no inline script is emitted, so the page runs under the content policy the hosts
// send (scripts from 'self' only).
const libraries: { name: string; test: RegExp }[] = [
  { name: "react", test: /node_modules[\\/](react|react-dom|scheduler)[\\/]/ },
  // Declared before the scene binding, which would otherwise take the shared state library along as
  // its dependency and make the picker load the 3D code.
  { name: "store", test: /node_modules[\\/]zustand[\\/]/ },
  { name: "three", test: /node_modules[\\/]three[\\/]/ },
  { name: "scene-binding", test: /node_modules[\\/]@react-three[\\/]/ },
  // The command client with the English catalog; the Dutch catalog stays a chunk of its own, loaded on
  // first use.
  { name: "client", test: /src[\\/]client[\\/](?!catalogs[\\/]nl)/ },
];

// The scene binding's canvas registers every export of three.js as an element, which keeps all of three.js
// in the bundle; its import resolves to the classes the room names instead (src/room/scene/threeElements.ts).
const sceneElements = decodeURIComponent(new URL("./src/room/scene/threeElements.ts", import.meta.url).pathname);
const canvasModule = /@react-three[\\/]fiber[\\/]dist[\\/]react-three-fiber\.esm\.js$/;
let canvasRedirected = false;
const roomElementsOnly = {
  name: "room-elements-only",
  apply: "build" as const,
  enforce: "pre" as const,
  buildStart() {
    canvasRedirected = false;
  },
  resolveId(source: string, importer: string | undefined) {
    if (source !== "three" || !importer || !canvasModule.test(importer)) return null;
    canvasRedirected = true;
    return sceneElements;
  },
  // A renamed canvas module would silently bring all of three.js back.
  buildEnd(this: { getModuleIds(): IterableIterator<string>; error(message: string): never }) {
    const bindingBuilt = [...this.getModuleIds()].some((id) => /@react-three[\\/]fiber[\\/]/.test(id));
    if (bindingBuilt && !canvasRedirected)
      this.error("the scene binding's canvas module was not found: update canvasModule in vite.config.ts");
  },
};

export default defineConfig({
  base: "/",
  plugins: [roomElementsOnly, react()],
  server: { port: 1420, strictPort: true },
  build: {
    outDir: "dist",
    emptyOutDir: true,
    assetsInlineLimit: 0,
    modulePreload: { polyfill: false },
    sourcemap: false,
    target: "es2022",
    // The 3D engine alone is larger than the default warning size.
    chunkSizeWarningLimit: 1200,
    rolldownOptions: {
      output: {
        codeSplitting: { groups: libraries },
      },
    },
  },
  test: {
    // Plain Node; a file that needs a document says so on its first line (`// @vitest-environment
    // jsdom`): a document for every file was most of the suite's time.
    environment: "node",
    include: ["src/**/*.test.ts", "src/**/*.test.tsx"],
  },
});
