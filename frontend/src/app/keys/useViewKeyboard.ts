import type { KeyAction } from "../keyMap";
import { useKeyCommands, type KeyCommandOptions } from "./useKeyCommands";
import { useViewKeys, type ViewKeyOptions } from "./useViewKeys";

export type ViewKeyboardOptions = KeyCommandOptions & Omit<ViewKeyOptions, "runKey" | "organize">;

/** The view's keyboard: the key table's actions and the listener that runs them. Returns the action
 *  runner, for the controls that do what a key does (the floor plan's undo). */
export function useViewKeyboard(options: ViewKeyboardOptions): (action: KeyAction) => void {
  const runKey = useKeyCommands(options);
  useViewKeys({ ...options, runKey, organize: options.commands.organize });
  return runKey;
}
