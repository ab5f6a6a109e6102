// The view's commands (the object keys, the context card's menu items and property forms, the key table's
// actions) offered before their code has loaded: the room's first frame runs none of them, so their code
// loads on the first command or once that frame is on the screen. A key or a click before then is taken
// at once and its command runs as soon as the code is there; a failed load is the store's error.

import { afterFirstRoomFrame } from "../../common/afterFirstFrame";
import { codeOnDemand, useDeferredCalls } from "../../common/deferredCalls";
import { normaliseStoreError } from "../../store/errors";
import type { OverlayActions } from "../menuItems";
import type { BoxCommands } from "./boxCommands";
import type { RoomCommandOptions, RoomCommands } from "./roomCommands";

const code = codeOnDemand(() => import("./roomCommands").then((module) => module.roomCommands));
afterFirstRoomFrame(() => void code.load().catch(() => undefined));

type Build = (typeof code)["loaded"] & {};

const BOX_COMMANDS: Record<keyof BoxCommands, true> = {
  saveAppearance: true,
  openInExplorer: true,
  unpack: true,
  removeContainer: true,
  organize: true,
  moveIntoManagedBox: true,
};
const OVERLAY_ACTIONS: Record<keyof OverlayActions, true> = {
  close: true,
  addFolder: true,
  addFile: true,
  addManaged: true,
  addContainer: true,
  carryBox: true,
  carryCabinet: true,
  removeCabinet: true,
  toggleCleanup: true,
  relink: true,
  duplicate: true,
  copy: true,
  openRename: true,
  zip: true,
  extractZip: true,
  inspect: true,
  openBox: true,
  explorer: true,
  unpack: true,
  remove: true,
  putIntoOpenedBox: true,
  saveProperties: true,
  showFullPath: true,
  readProperties: true,
  readManagedName: true,
  organize: true,
  clearCleanup: true,
};
const KEY_RUNNER: Record<"runKey", true> = { runKey: true };

const boxCommandsOf = (build: Build, options: RoomCommandOptions) => build(options).commands;
const overlayActionsOf = (build: Build, options: RoomCommandOptions) => build(options).overlayActions;
const keyRunnerOf = (build: Build, options: RoomCommandOptions): Pick<RoomCommands, "runKey"> => build(options);

export function useRoomCommands(options: RoomCommandOptions): RoomCommands {
  const failed = (failure: unknown) => options.store.setState({ error: normaliseStoreError(failure) });
  const commands = useDeferredCalls(code, BOX_COMMANDS, boxCommandsOf, options, failed);
  const overlayActions = useDeferredCalls(code, OVERLAY_ACTIONS, overlayActionsOf, options, failed);
  const { runKey } = useDeferredCalls(code, KEY_RUNNER, keyRunnerOf, options, failed);
  return { commands, overlayActions, runKey };
}
