// Loads modules of the interface's source that hold data only (the command list, the catalogs) into this
// process, by compiling each with the interface's own TypeScript compiler. Such a module may import types
// and nothing else, which the compiler erases.
import { createRequire } from "node:module";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { pathToFileURL } from "node:url";

import { repositoryRoot } from "./program.js";

const frontend = join(repositoryRoot, "frontend");
const typescript = createRequire(join(frontend, "package.json"))("typescript");

export async function loadInterfaceModule(relativePath) {
  const source = readFileSync(join(frontend, relativePath), "utf8");
  const { outputText } = typescript.transpileModule(source, {
    compilerOptions: { module: typescript.ModuleKind.ESNext, target: typescript.ScriptTarget.ES2022 },
    fileName: relativePath,
  });
  if (/^\s*import\s[^"']*["']/m.test(outputText.replace(/^\s*import\s+type\b.*$/gm, ""))) {
    throw new Error(`${relativePath} imports code at run time; only data modules can be loaded here`);
  }
  const folder = mkdtempSync(join(tmpdir(), "vantarel-interface-"));
  try {
    const file = join(folder, "module.mjs");
    writeFileSync(file, outputText);
    return await import(pathToFileURL(file).href);
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
}
