// What the view's keys, the context card's menus and the object keys do, built together from the view's
// parts: the code the room's first frame never runs, loaded as one file (useRoomCommands.ts).

import { keyCommands, type KeyCommandOptions } from "../keys/keyCommands";
import type { KeyAction } from "../keyMap";
import type { OverlayActions } from "../menuItems";
import { boxCommands, type BoxCommandOptions, type BoxCommands } from "./boxCommands";
import { overlayActions, type OverlayActionOptions } from "./overlayActions";

export type RoomCommandOptions = BoxCommandOptions & OverlayActionOptions & KeyCommandOptions;

export interface RoomCommands {
  commands: BoxCommands;
  overlayActions: OverlayActions;
  runKey(action: KeyAction): void;
}

export function roomCommands(options: RoomCommandOptions): RoomCommands {
  const commands = boxCommands(options);
  return {
    commands,
    overlayActions: overlayActions(options, commands),
    runKey: keyCommands(options, commands),
  };
}
