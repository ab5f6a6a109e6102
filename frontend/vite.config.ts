import { defineConfig } from "vitest/config";
import react from "@vitejs/plugin-react";

import { enCatalog } from "./src/client/catalogs/en.ts";
import { enScreensCatalog } from "./src/client/catalogs/enScreens.ts";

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
  // The command client with the first screens' English texts; the other screens' English texts and the
  // Dutch catalog stay chunks of their own, loaded with the screens or on first use, and so do the colour
  // field and the number and date formats, which only forms and panels show.
  {
    name: "client",
    test: /src[\\/]client[\\/](?!catalogs[\\/](nl|enScreens)\.ts$|screenTexts\.ts$|HexColorInput\.tsx$|hexColor\.ts$|localeFormat\.ts$)/,
  },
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

// The screens' English texts load with the screens that show them: whatever a lazily loaded screen brings
// with it that names one of those texts (its key, the start of its key, or its English text where
// placeholders are filled) must bring screenTexts.ts too, so the texts are in place before it draws. The
// start-up set names none of them: a text the first screens show belongs in en.ts.
const screenTextsModule = /src[\\/]client[\\/]screenTexts\.ts$/;
const catalogModule = /src[\\/]client[\\/]catalogs[\\/]/;
const firstTexts = new Set<string>(Object.values(enCatalog));
const screenTexts: Readonly<Record<string, string>> = enScreensCatalog;
const screenKeys = Object.keys(screenTexts);
const screenKeySet = new Set(screenKeys);
const filledScreenTexts = new Set(
  Object.values(screenTexts).filter((text) => text.includes("{{") && !firstTexts.has(text)),
);
type SyntaxNode = { type?: string; value?: unknown; quasis?: { value: { cooked: string | null } }[] };
function stringsOf(tree: unknown, found: Set<string>): void {
  if (Array.isArray(tree)) {
    for (const item of tree) stringsOf(item, found);
    return;
  }
  if (!tree || typeof tree !== "object") return;
  const node = tree as SyntaxNode;
  if (node.type === "Literal" && typeof node.value === "string") found.add(node.value);
  if (node.type === "TemplateLiteral") for (const quasi of node.quasis ?? []) found.add(quasi.value.cooked ?? "");
  for (const value of Object.values(node)) if (value && typeof value === "object") stringsOf(value, found);
}
function namesScreenText(text: string): boolean {
  if (screenKeySet.has(text) || filledScreenTexts.has(text)) return true;
  return /^[A-Za-z]+(\.[A-Za-z0-9_]+)*\.$/.test(text) && screenKeys.some((key) => key.startsWith(text));
}
interface BuiltChunk {
  type: string;
  fileName: string;
  code?: string;
  imports?: string[];
  moduleIds?: string[];
  isEntry?: boolean;
  isDynamicEntry?: boolean;
}
const screenTextsWithTheirScreens = {
  name: "screen-texts-with-their-screens",
  apply: "build" as const,
  generateBundle(
    this: { parse(code: string): unknown; error(message: string): never },
    _options: unknown,
    bundle: Record<string, BuiltChunk>,
  ) {
    const chunks = new Map(
      Object.values(bundle)
        .filter((item) => item.type === "chunk")
        .map((c) => [c.fileName, c]),
    );
    const named = new Map<string, string[]>();
    const namedBy = (chunk: BuiltChunk): string[] => {
      let texts = named.get(chunk.fileName);
      if (!texts) {
        texts = [];
        if (!(chunk.moduleIds ?? []).every((id) => catalogModule.test(id))) {
          const found = new Set<string>();
          stringsOf(this.parse(chunk.code ?? ""), found);
          texts = [...found].filter(namesScreenText);
        }
        named.set(chunk.fileName, texts);
      }
      return texts;
    };
    const closure = (start: BuiltChunk): BuiltChunk[] => {
      const seen = new Map<string, BuiltChunk>();
      const visit = (chunk: BuiltChunk | undefined) => {
        if (!chunk || seen.has(chunk.fileName)) return;
        seen.set(chunk.fileName, chunk);
        for (const next of chunk.imports ?? []) visit(chunks.get(next));
      };
      visit(start);
      return [...seen.values()];
    };
    const offending: string[] = [];
    for (const entry of chunks.values()) {
      if (!entry.isEntry && !entry.isDynamicEntry) continue;
      const loaded = closure(entry);
      if (loaded.some((chunk) => (chunk.moduleIds ?? []).some((id) => screenTextsModule.test(id)))) continue;
      const texts = loaded.flatMap(namedBy);
      if (texts.length > 0) offending.push(`${entry.fileName}: ${texts.slice(0, 6).join(", ")}`);
    }
    if (offending.length > 0)
      this.error(
        "these entries show screen texts without loading them (import src/client/screenTexts.ts in the " +
          "lazily loaded screen, or move a text the first screens show to src/client/catalogs/en.ts):\n  " +
          offending.join("\n  "),
      );
  },
};

export default defineConfig({
  base: "/",
  plugins: [roomElementsOnly, react(), screenTextsWithTheirScreens],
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
      // The application, and the page the desktop host draws the default room's shader programs with.
      input: { index: "index.html", shaderWarmup: "shader-warmup.html" },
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
