// The interface and the core agree on what they say to each other: the interface's command list names
// the core's commands with the core's argument keys and undo flags, and every message the core can
// answer has an entry in each catalog.
import { before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { join } from "node:path";

import { loadInterfaceModule } from "../support/interfaceModules.js";
import { repositoryRoot } from "../support/program.js";

const binary = process.env.VANTAREL_BINARY ?? join(repositoryRoot, "build/ci/src/vantarel");
const printed = (flag) => JSON.parse(execFileSync(binary, [flag], { encoding: "utf8", timeout: 30000 }));

let coreCommands;
let interfaceCommands;
let coreMessages;
let english;
let dutch;

before(async () => {
  coreCommands = new Map(printed("--command-table").commands.map((command) => [command.name, command]));
  coreMessages = printed("--messages").messages;
  const { COMMANDS } = await loadInterfaceModule("src/client/commandList.ts");
  interfaceCommands = new Map(Object.values(COMMANDS).map((command) => [command.name, command]));
  // Every English text: the first screens' and the other screens', in catalog order.
  english = {
    ...(await loadInterfaceModule("src/client/catalogs/en.ts")).enCatalog,
    ...(await loadInterfaceModule("src/client/catalogs/enScreens.ts")).enScreensCatalog,
  };
  dutch = (await loadInterfaceModule("src/client/catalogs/nl.ts")).nlCatalog;
});

describe("the interface's command list", () => {
  it("names exactly the core's commands", () => {
    const missing = [...coreCommands.keys()].filter((name) => !interfaceCommands.has(name));
    const unknown = [...interfaceCommands.keys()].filter((name) => !coreCommands.has(name));
    assert.deepEqual({ missing, unknown }, { missing: [], unknown: [] });
  });

  it("sends each command the core's argument keys, null only where the core takes it", () => {
    const differences = [];
    for (const [name, core] of coreCommands) {
      const described = interfaceCommands.get(name);
      if (!described) continue;
      const coreArguments = Object.fromEntries(core.arguments.map((argument) => [argument.key, argument.nullable]));
      const interfaceArguments = Object.fromEntries(
        Object.entries(described.arguments).map(([key, type]) => [key, type.nullable]),
      );
      for (const key of new Set([...Object.keys(coreArguments), ...Object.keys(interfaceArguments)])) {
        if (coreArguments[key] !== interfaceArguments[key]) {
          differences.push(
            `${name}.${key}: core ${coreArguments[key] ?? "absent"}, interface ${interfaceArguments[key] ?? "absent"}`,
          );
        }
      }
    }
    assert.deepEqual(differences, []);
  });

  it("marks as undoable exactly the commands the core marks", () => {
    const differences = [...coreCommands.values()]
      .filter((core) => interfaceCommands.has(core.name) && interfaceCommands.get(core.name).undoable !== core.undoable)
      .map((core) => `${core.name}: core ${core.undoable}`);
    assert.deepEqual(differences, []);
  });
});

describe("the catalogs", () => {
  it("hold every message the core can answer, in English and in Dutch", () => {
    const keyOf = new Map();
    for (const [key, text] of Object.entries(english)) if (!keyOf.has(text)) keyOf.set(text, key);
    const untranslated = [];
    for (const message of coreMessages) {
      const key = keyOf.get(message);
      if (key === undefined) untranslated.push(`no English entry: ${message}`);
      else if (typeof dutch[key] !== "string" || dutch[key].trim() === "") untranslated.push(`no Dutch entry: ${key}`);
    }
    assert.deepEqual(untranslated, []);
  });

  it("keep a message's places in its Dutch text", () => {
    const places = (text) =>
      [...text.matchAll(/\{(\w+)\}/g)]
        .map((m) => m[1])
        .sort()
        .join();
    const differing = coreMessages
      .filter((message) => /\{\w+\}/.test(message))
      .map((message) => Object.entries(english).find(([, text]) => text === message)?.[0])
      .filter((key) => key !== undefined && places(english[key]) !== places(dutch[key] ?? ""));
    assert.deepEqual(differing, []);
  });
});
