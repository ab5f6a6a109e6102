// The call routine: one named command with one camelCase argument object, retried while the core is
// busy, failing only with the error record, and announcing when what can be undone may have changed.

import { bridge } from "./bridge";
import { CommandError, normaliseError } from "./errors";
import { report } from "./diagnostics";

export const UNDO_STATE_CHANGED_EVENT = "vantarel:undo-state-changed";

/** One wait per retry: a command refused as busy is tried at most eight times. */
export const BUSY_RETRY_DELAYS_MS: readonly number[] = [25, 50, 100, 200, 400, 800, 1000];

export const UNDO_RELEVANT_COMMANDS: ReadonlySet<string> = new Set([
  "add_storage_container", "add_floor_line", "add_plan_light", "add_wall_segments",
  "choose_and_import_world_package", "choose_and_register_file", "choose_and_register_folder",
  "choose_and_relink_source", "choose_wall_poster_artwork", "choose_program_wall_poster",
  "clear_floor_plan_drawing", "configure_door_lock", "convert_wall_to_door", "create_managed_file",
  "create_managed_file_box", "create_managed_folder", "create_managed_folder_box", "create_world", "copy_world",
  "duplicate_box_reference", "delete_world", "mount_box_on_wall", "move_box", "move_cabinet", "move_plan_light",
  "move_plan_segment", "move_managed_entry", "move_managed_boxes_into_box", "organize_boxes",
  "register_external_drop", "relink_external_drop", "remove_box_reference", "remove_cabinet", "remove_door_lock",
  "remove_floor_line", "remove_plan_light", "remove_plan_segment", "remove_wall_poster_artwork",
  "remove_wall_poster", "rename_managed_entry", "restore_world_backup", "update_managed_box_properties",
  "restore_source_wall_poster", "set_boundary_wall_colors", "set_ceiling_surface", "set_field_of_view",
  "set_floor_surface", "set_lighting_preferences", "set_master_password", "set_sound_enabled", "set_walk_speed",
  "set_keyboard_look_speed", "set_video_playback_preferences", "set_world_entry_pose", "set_world_password",
  "set_door_portal", "toggle_wall_window", "delete_managed_entries", "delete_managed_box", "copy_managed_box",
  "copy_external_box_to_managed", "copy_managed_entries", "create_zip_from_managed_box",
  "extract_managed_entries_to_world", "extract_zip_to_managed_box", "undo_last_action", "unpack_box_permanently",
  "synchronize_managed_root", "update_box_appearance", "open_source_in_explorer", "update_door_label",
  "update_wall_poster_appearance", "update_straight_wall_color", "update_straight_wall_colors",
  "upsert_wall_poster",
]);

export function announceUndoStateChanged(): void {
  if (typeof window !== "undefined") window.dispatchEvent(new Event(UNDO_STATE_CHANGED_EVENT));
}

const wait = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

async function invokeOnce(command: string, args: object | undefined): Promise<unknown> {
  const b = bridge();
  if (!b) throw new Error("The Vantarel core is not reachable from this page.");
  return b.invoke(command, args);
}

/** Resolves with the command's result as the bridge parsed it, or rejects with a `CommandError`. */
export async function call<T = unknown>(command: string, args?: object): Promise<T> {
  for (let attempt = 0; ; attempt += 1) {
    let failure: unknown;
    try {
      const result = await invokeOnce(command, args);
      if (UNDO_RELEVANT_COMMANDS.has(command)) announceUndoStateChanged();
      return result as T;
    } catch (caught) {
      failure = caught;
    }
    const error: CommandError = normaliseError(failure);
    const delay = BUSY_RETRY_DELAYS_MS[attempt];
    if (error.code === "busy" && delay !== undefined) {
      await wait(delay);
      continue;
    }
    report("frontend.ipc", command, failure);
    throw error;
  }
}
