#include "commands/command_table.hpp"

#include <array>
#include <cstdint>
#include <vector>

#include "commands/boxes/placement/box_commands.hpp"
#include "commands/boxes/sources/source_commands.hpp"
#include "commands/containers/container_commands.hpp"
#include "commands/content/folders/folder_commands.hpp"
#include "commands/content/media/media_commands.hpp"
#include "commands/content/opening/open_commands.hpp"
#include "commands/content/startup/startup_commands.hpp"
#include "commands/floor_plan/door_locks/door_lock_commands.hpp"
#include "commands/floor_plan/elements/element_commands.hpp"
#include "commands/floor_plan/segments/segment_commands.hpp"
#include "commands/floor_plan/surfaces/surface_commands.hpp"
#include "commands/internet/internet_commands.hpp"
#include "commands/managed/managed_commands.hpp"
#include "commands/managed_sync/sync_commands.hpp"
#include "commands/native/native_commands.hpp"
#include "commands/native/web_link_commands.hpp"
#include "commands/packages/export/export_commands.hpp"
#include "commands/posters/artwork/artwork_commands.hpp"
#include "commands/posters/removal/removal_commands.hpp"
#include "commands/posters/saving/saving_commands.hpp"
#include "commands/posters/walls/poster_commands.hpp"
#include "commands/preferences/preference_commands.hpp"
#include "commands/session/closing/window_closing_commands.hpp"
#include "commands/session/diagnostics/frontend_diagnostic_commands.hpp"
#include "commands/session/drafts/draft_commands.hpp"
#include "commands/session/items/workspace_item_commands.hpp"
#include "commands/session/publication/session_publication_commands.hpp"
#include "commands/session/sources/item_source_commands.hpp"
#include "commands/session/undo/undo_commands.hpp"
#include "commands/workspace/presence_commands.hpp"
#include "commands/workspace/workspace_folder_commands.hpp"
#include "commands/workspace/workspace_sync_commands.hpp"
#include "commands/worlds/import/world_package_import_command.hpp"
#include "commands/worlds/poses/pose_commands.hpp"
#include "commands/worlds/removal/world_removal_commands.hpp"
#include "commands/worlds/switching/world_commands.hpp"

namespace vantarel::commands {

namespace {

using namespace dispatch;

constexpr auto Guarded = StateAccess::LocalAccessGuard;
constexpr auto Preference = StateAccess::PreferenceGuard;
constexpr auto NoState = StateAccess::None;

constexpr std::uint16_t none = 0;
constexpr std::uint16_t only(Injected object) { return static_cast<std::uint16_t>(object); }
// The objects of a command that switches or reloads the world: it records the world in the world-load
// gate and ends the terminal and program-window sessions first.
constexpr std::uint16_t kWorldSwitch = Injected::WorldLoad | Injected::Terminals | Injected::NativeAppPortals;

CommandSpec task(std::string_view name, StateAccess access, std::uint16_t injected, CommandBinding bound) {
    return CommandSpec{name, RunMode::Task, access, injected, std::move(bound.arguments), bound.body, false, false};
}
CommandSpec main_thread(std::string_view name, StateAccess access, std::uint16_t injected, CommandBinding bound) {
    return CommandSpec{name, RunMode::MainThread, access, injected, std::move(bound.arguments), bound.body, false,
                       false};
}

// A command that stays callable while an internet world is active.
CommandSpec in_internet_worlds(CommandSpec spec) {
    spec.allowed_in_internet_world = true;
    return spec;
}
// A command after whose success what can be undone may have changed: a labelled change, the undo itself,
// or one whose side effects replace the undo entry. (A world built from a folder is not one: it changes
// the undo entry only when the user did not cancel, which its answer tells.)
CommandSpec undoable(CommandSpec spec) {
    spec.undoable = true;
    return spec;
}
// A command the page calls while a dialog it draws itself is open (the loopback host's dialogs).
CommandSpec serving_page_dialogs(CommandSpec spec) {
    spec.serves_page_dialogs = true;
    return spec;
}

std::vector<CommandSpec> build_table() {
    std::vector<CommandSpec> t;
    t.reserve(170);

    // Application shell.
    t.push_back(in_internet_worlds(
        main_thread("record_frontend_diagnostic", NoState, only(Injected::Diagnostics),
                    body<&record_frontend_diagnostic_arm>("origin", "context", "message", "details", "backtrace"))));

    // Floor plan editing.
    t.push_back(undoable(task("add_wall_segments", Guarded, none, body<&add_wall_segments>("roomId", "segments"))));
    t.push_back(undoable(
        task("move_plan_segment", Guarded, none, body<&move_plan_segment>("id", "gridX", "gridZ", "revision"))));
    t.push_back(undoable(task("remove_plan_segment", Guarded, none, body<&remove_plan_segment>("id", "revision"))));
    t.push_back(undoable(task("clear_floor_plan_drawing", Guarded, none,
                              body<&clear_floor_plan_drawing>("roomId", "segments", "lights", "floorLines"))));
    t.push_back(undoable(task("convert_wall_to_door", Guarded, none, body<&convert_wall_to_door>("id", "revision"))));
    t.push_back(undoable(task("toggle_wall_window", Guarded, none, body<&toggle_wall_window>("id", "revision"))));
    t.push_back(
        undoable(task("update_door_label", Guarded, none, body<&update_door_label>("id", "label", "revision"))));
    t.push_back(undoable(task("set_door_portal", Guarded, none,
                              body<&set_door_portal>("id", "targetRoomId", "internetTargetUrl", "revision"))));
    t.push_back(undoable(task("configure_door_lock", Guarded, none,
                              body<&configure_door_lock_arm>("segmentId", "lockedSide", "question", "answer",
                                                             "timeoutSeconds", "masterPassword"))));
    t.push_back(
        task("reveal_door_answer", Guarded, none, body<&reveal_door_answer_arm>("segmentId", "masterPassword")));
    t.push_back(
        undoable(task("remove_door_lock", Guarded, none, body<&remove_door_lock_arm>("segmentId", "masterPassword"))));
    t.push_back(task("verify_door_answer", Guarded, none, body<&verify_door_answer_arm>("segmentId", "answer")));
    t.push_back(undoable(
        task("set_master_password", Guarded, none, body<&set_master_password_arm>("currentPassword", "newPassword"))));
    t.push_back(undoable(task("set_world_password", Guarded, none,
                              body<&set_world_password_arm>("roomId", "currentPassword", "newPassword", "revision"))));
    t.push_back(undoable(
        task("update_straight_wall_color", Guarded, none, body<&update_straight_wall_color>("id", "side", "color"))));
    t.push_back(undoable(task("update_straight_wall_colors", Guarded, none,
                              body<&update_straight_wall_colors>("id", "negativeColor", "positiveColor"))));
    t.push_back(undoable(task(
        "set_boundary_wall_colors", Guarded, none,
        body<&set_boundary_wall_colors>("roomId", "northColor", "southColor", "westColor", "eastColor", "revision"))));
    t.push_back(undoable(task("set_ceiling_surface", Guarded, none,
                              body<&set_ceiling_surface>("roomId", "color", "ceilingStyle", "revision"))));
    t.push_back(undoable(task("set_floor_surface", Guarded, none,
                              body<&set_floor_surface>("roomId", "color", "floorMaterial", "revision"))));
    t.push_back(undoable(task("add_plan_light", Guarded, none, body<&add_plan_light>("roomId", "gridX", "gridZ"))));
    t.push_back(
        undoable(task("move_plan_light", Guarded, none, body<&move_plan_light>("id", "gridX", "gridZ", "revision"))));
    t.push_back(undoable(task("remove_plan_light", Guarded, none, body<&remove_plan_light>("id", "revision"))));
    t.push_back(
        undoable(task("add_floor_line", Guarded, none,
                      body<&add_floor_line>("roomId", "startGridX", "startGridZ", "endGridX", "endGridZ", "color"))));
    t.push_back(undoable(task("remove_floor_line", Guarded, none, body<&remove_floor_line>("id", "revision"))));

    // Sources and boxes.
    t.push_back(undoable(task("choose_and_register_folder", Guarded, only(Injected::Application),
                              body<&choose_and_register_folder>("roomId", "gridX", "gridY", "gridZ"))));
    t.push_back(undoable(task("choose_and_register_file", Guarded, only(Injected::Application),
                              body<&choose_and_register_file>("roomId", "gridX", "gridY", "gridZ"))));
    t.push_back(undoable(
        task("choose_and_relink_source", Guarded, only(Injected::Application), body<&choose_and_relink_source>("id"))));
    t.push_back(undoable(task("register_external_drop", Guarded, only(Injected::Broker),
                              body<&register_external_drop>("dropId", "roomId", "gridX", "gridY", "gridZ"))));
    t.push_back(undoable(
        task("relink_external_drop", Guarded, only(Injected::Broker), body<&relink_external_drop>("dropId", "id"))));
    t.push_back(undoable(task("move_box", Guarded, none,
                              body<&move_box>("id", "gridX", "gridY", "gridZ", "rotationQuarterTurns", "revision"))));
    t.push_back(
        undoable(task("mount_box_on_wall", Guarded, none,
                      body<&mount_box_on_wall>("boxId", "segmentId", "side", "rotationQuarterTurns", "revision"))));
    t.push_back(undoable(task("update_box_appearance", Guarded, none,
                              body<&update_box_appearance>("id", "name", "color", "size", "revision"))));
    t.push_back(task("refresh_source_statuses", Guarded, none, body<&refresh_source_statuses>("referenceIds")));
    t.push_back(
        undoable(task("unpack_box_permanently", Guarded, none, body<&unpack_box_permanently>("id", "revision"))));

    // Wall posters.
    t.push_back(undoable(task("upsert_wall_poster", Guarded, Injected::Terminals | Injected::NativeAppPortals,
                              body<&upsert_wall_poster>("input"))));
    t.push_back(
        undoable(task("update_wall_poster_appearance", Guarded, none, body<&update_wall_poster_appearance>("input"))));
    t.push_back(undoable(task("choose_program_wall_poster", Guarded,
                              Injected::Application | Injected::Terminals | Injected::NativeAppPortals,
                              body<&choose_program_wall_poster>("input"))));
    t.push_back(undoable(task("choose_wall_poster_artwork", Guarded, only(Injected::Application),
                              body<&choose_wall_poster_artwork>("posterId", "expectedRevision"))));
    t.push_back(undoable(task("remove_wall_poster_artwork", Guarded, none,
                              body<&remove_wall_poster_artwork>("posterId", "expectedRevision"))));
    t.push_back(
        task("get_wall_poster_artwork_data_url", Guarded, none, body<&get_wall_poster_artwork_data_url>("posterId")));
    t.push_back(undoable(task("remove_wall_poster", Guarded, Injected::Terminals | Injected::NativeAppPortals,
                              body<&remove_wall_poster>("id", "revision"))));
    t.push_back(undoable(task("restore_source_wall_poster", Guarded, none,
                              body<&restore_source_wall_poster>("posterId", "gridX", "gridY", "gridZ", "revision"))));
    t.push_back(task("launch_wall_poster", Guarded, only(Injected::Application), body<&launch_wall_poster>("id")));
    t.push_back(task("save_wall_poster_document_scroll", Guarded, none,
                     body<&save_wall_poster_document_scroll>("posterId", "scrollRatio")));

    // Worlds, preferences and storage containers.
    t.push_back(task("get_world", Guarded, kWorldSwitch, body<&get_world>("roomId", "password")));
    t.push_back(
        undoable(task("create_world", Guarded, kWorldSwitch, body<&create_world>("name", "gridWidth", "gridDepth"))));
    t.push_back(undoable(task("copy_world", Guarded, kWorldSwitch, body<&copy_world>("roomId", "name", "password"))));
    t.push_back(undoable(task("delete_world", Guarded, Injected::Terminals | Injected::NativeAppPortals,
                              body<&delete_world>("roomId", "password", "revision"))));
    t.push_back(task("choose_and_create_world_from_folder", Guarded, kWorldSwitch | Injected::Application,
                     body<&choose_and_create_world_from_folder>()));
    t.push_back(undoable(task("set_world_entry_pose", Guarded, none,
                              body<&set_world_entry_pose>("roomId", "x", "z", "yaw", "revision"))));
    t.push_back(task("save_player_pose", Guarded, none, body<&save_player_pose>("roomId", "x", "z", "yaw")));
    t.push_back(in_internet_worlds(task("set_language", Preference, none, body<&set_language>("language"))));
    t.push_back(in_internet_worlds(
        task("set_appearance_theme", Preference, none, body<&set_appearance_theme>("appearanceTheme"))));
    t.push_back(
        undoable(in_internet_worlds(task("set_walk_speed", Preference, none, body<&set_walk_speed>("walkSpeed")))));
    t.push_back(undoable(in_internet_worlds(
        task("set_keyboard_look_speed", Preference, none, body<&set_keyboard_look_speed>("keyboardLookSpeed")))));
    t.push_back(undoable(
        in_internet_worlds(task("set_field_of_view", Preference, none, body<&set_field_of_view>("fieldOfView")))));
    t.push_back(undoable(
        in_internet_worlds(task("set_sound_enabled", Preference, none, body<&set_sound_enabled>("soundEnabled")))));
    t.push_back(undoable(in_internet_worlds(task(
        "set_lighting_preferences", Preference, none,
        body<&set_lighting_preferences>("lightingMode", "lightBrightness", "locationName", "latitude", "longitude")))));
    t.push_back(undoable(task("set_video_playback_preferences", Guarded, none,
                              body<&set_video_playback_preferences>(
                                  "pauseVideosOutOfView", "pauseVideosOutsideActiveRoom", "maxActiveVideos"))));
    t.push_back(in_internet_worlds(
        task("set_graphics_preferences", Preference, none, body<&set_graphics_preferences>("graphics"))));
    t.push_back(undoable(task("add_storage_container", Guarded, none,
                              body<&add_storage_container>("roomId", "gridX", "gridZ", "kind"))));
    t.push_back(undoable(task("move_cabinet", Guarded, none,
                              body<&move_cabinet>("id", "gridX", "gridZ", "rotationQuarterTurns", "revision"))));
    t.push_back(undoable(task("remove_cabinet", Guarded, none, body<&remove_cabinet>("id", "revision"))));
    t.push_back(undoable(task("organize_boxes", Guarded, none, body<&organize_boxes>("selections", "kind"))));

    // Content access.
    t.push_back(task("get_startup_index", Guarded, none, body<&get_startup_index_arm>()));
    t.push_back(task("get_bootstrap", Guarded, only(Injected::WorldLoad), body<&get_bootstrap_arm>()));
    t.push_back(task("get_folder_view", Guarded, none, body<&get_folder_view>("boxId", "directoryId", "page")));
    t.push_back(task("read_folder_document", Guarded, none, body<&read_folder_document>("boxId", "fileId")));
    t.push_back(task("read_source_document", Guarded, none, body<&read_source_document>("id")));
    t.push_back(task("save_text_document", Guarded, none, body<&save_text_document>("editSessionId", "content")));
    t.push_back(task("open_file", Guarded, only(Injected::Application), body<&open_file_arm>("boxId", "fileId")));
    t.push_back(task("open_directory_in_explorer", Guarded, only(Injected::Application),
                     body<&open_directory_in_explorer_arm>("boxId", "directoryId")));
    t.push_back(task("open_source", Guarded, only(Injected::Application), body<&open_source_arm>("id")));
    t.push_back(undoable(task("open_source_in_explorer", Guarded, only(Injected::Application),
                              body<&open_source_in_explorer_arm>("id"))));
    t.push_back(task("show_source_location", Guarded, only(Injected::Application),
                     body<&show_source_location_arm>("id", "title", "copyLabel", "closeLabel")));
    // The opener waits for the desktop's answer, so the commands that open something run as tasks.
    t.push_back(task("open_document_link", Guarded, only(Injected::Application), body<&open_document_link_arm>("url")));
    t.push_back(task("get_source_relations", Guarded, none, body<&get_source_relations_arm>("referenceIds")));
    t.push_back(task("get_source_box_properties", Guarded, none, body<&get_source_box_properties_arm>("boxId")));
    t.push_back(task("get_managed_box_properties", Guarded, none, body<&get_managed_box_properties_arm>("boxId")));
    t.push_back(task("get_managed_entry_properties", Guarded, none,
                     body<&get_managed_entry_properties_arm>("boxId", "entryId", "kind")));
    t.push_back(
        task("prepare_folder_pdf", Guarded, only(Injected::Media), body<&prepare_folder_pdf>("boxId", "fileId")));
    t.push_back(task("prepare_source_pdf", Guarded, only(Injected::Media), body<&prepare_source_pdf>("id")));
    t.push_back(task("prepare_workspace_pdf", Guarded, only(Injected::Media), body<&prepare_workspace_pdf>("itemId")));
    t.push_back(task("prepare_wall_poster_media", Guarded, only(Injected::Media),
                     body<&prepare_wall_poster_media>("posterId")));
    t.push_back(in_internet_worlds(
        main_thread("release_source_media", NoState, only(Injected::Media), body<&release_media_arm>("mediaId"))));
    t.push_back(in_internet_worlds(
        main_thread("release_wall_poster_media", NoState, only(Injected::Media), body<&release_media_arm>("mediaId"))));

    // Managed file commands.
    t.push_back(undoable(task("create_managed_folder", Guarded, none,
                              body<&create_managed_folder_arm>("boxId", "directoryId", "name"))));
    t.push_back(undoable(task("create_managed_file", Guarded, none,
                              body<&create_managed_file_arm>("boxId", "directoryId", "name", "content"))));
    t.push_back(task("create_numbered_managed_entry", Guarded, none,
                     body<&create_numbered_managed_entry_arm>("boxId", "directoryId", "kind")));
    t.push_back(undoable(task("create_managed_folder_box", Guarded, none,
                              body<&create_managed_folder_box_arm>("name", "roomId", "gridX", "gridY", "gridZ"))));
    t.push_back(undoable(task("create_managed_file_box", Guarded, none,
                              body<&create_managed_file_box_arm>("name", "roomId", "gridX", "gridY", "gridZ"))));
    t.push_back(undoable(task("rename_managed_entry", Guarded, none,
                              body<&rename_managed_entry_arm>("boxId", "entryId", "kind", "newName"))));
    t.push_back(undoable(task("move_managed_entry", Guarded, none,
                              body<&move_managed_entry_arm>("boxId", "entryId", "kind", "destinationDirectoryId"))));
    t.push_back(undoable(task("move_managed_boxes_into_box", Guarded, none,
                              body<&move_managed_boxes_into_box_arm>("selections", "destinationBoxId"))));
    t.push_back(
        undoable(task("duplicate_box_reference", Guarded, none, body<&duplicate_box_reference_arm>("id", "revision"))));
    t.push_back(undoable(task("delete_managed_box", Guarded, none, body<&delete_managed_box_arm>("id", "revision"))));
    t.push_back(
        undoable(task("remove_box_reference", Guarded, none, body<&remove_box_reference_arm>("id", "revision"))));
    t.push_back(undoable(task("copy_managed_box", Guarded, none, body<&copy_managed_box_arm>("id", "revision"))));
    t.push_back(undoable(task("copy_external_box_to_managed", Guarded, none,
                              body<&copy_external_box_to_managed_arm>("id", "revision"))));
    t.push_back(undoable(
        task("extract_zip_to_managed_box", Guarded, none, body<&extract_zip_to_managed_box_arm>("id", "revision"))));
    t.push_back(undoable(
        task("create_zip_from_managed_box", Guarded, none, body<&create_zip_from_managed_box_arm>("id", "revision"))));
    t.push_back(undoable(
        task("delete_managed_entries", Guarded, none, body<&delete_managed_entries_arm>("boxId", "selections"))));
    t.push_back(undoable(task("extract_managed_entries_to_world", Guarded, none,
                              body<&extract_managed_entries_to_world_arm>("boxId", "selections"))));
    t.push_back(
        undoable(task("copy_managed_entries", Guarded, none, body<&copy_managed_entries_arm>("boxId", "selections"))));
    t.push_back(undoable(task("update_managed_box_properties", Guarded, none,
                              body<&update_managed_box_properties_arm>("id", "name", "color", "size", "revision"))));
    t.push_back(
        undoable(task("synchronize_managed_root", Guarded, none, body<&synchronize_managed_root>("forceRescan"))));

    // Managed root synchronisation.
    t.push_back(task("set_managed_sync_config", Guarded, none,
                     body<&set_managed_sync_config>("homeRoomId", "landingGridX", "landingGridZ", "revision")));
    t.push_back(task("acknowledge_managed_new_items", Guarded, none,
                     body<&acknowledge_managed_new_items>("boxId", "acknowledgedCount")));

    // Workspace sessions.
    t.push_back(task("load_workspace_session", Guarded, none, body<&load_workspace_session>("worldId")));
    t.push_back(task("create_workspace_item", Guarded, none, body<&create_workspace_item>("input")));
    t.push_back(task("update_workspace_item", Guarded, none, body<&update_workspace_item>("input")));
    t.push_back(task("update_workspace_transform", Guarded, none, body<&update_workspace_transform>("input")));
    t.push_back(task("focus_workspace_item", Guarded, none, body<&focus_workspace_item>("worldId", "itemId")));
    t.push_back(task("close_workspace_item", Guarded, Injected::Terminals | Injected::NativeAppPortals,
                     body<&close_workspace_item>("itemId", "expectedRevision")));
    t.push_back(
        task("set_max_open_workspace_items", Guarded, none, body<&set_max_open_workspace_items>("maxOpenItems")));
    t.push_back(task("open_workspace_item_with_default_program", Guarded, only(Injected::Application),
                     body<&open_workspace_item_with_default_program>("itemId")));
    t.push_back(task("read_workspace_text_document", Guarded, none, body<&read_workspace_text_document>("itemId")));
    t.push_back(
        task("load_workspace_recovery_drafts", Guarded, none, body<&load_workspace_recovery_drafts>("worldId")));
    t.push_back(task("save_workspace_recovery_draft", Guarded, none,
                     body<&save_workspace_recovery_draft>("workspaceItemId", "editSessionId", "content")));
    t.push_back(task("save_workspace_recovery_draft_as", Guarded, only(Injected::Application),
                     body<&save_workspace_recovery_draft_as>("workspaceItemId")));
    t.push_back(task("discard_workspace_recovery_draft", Guarded, none,
                     body<&discard_workspace_recovery_draft>("workspaceItemId")));
    t.push_back(task("locate_workspace_source", Guarded, only(Injected::Application),
                     body<&locate_workspace_source>("boxId", "sourceKind", "title")));
    t.push_back(task("publish_portable_workspace_session", Guarded, none,
                     body<&publish_portable_workspace_session>("worldId")));
    t.push_back(task("resume_portable_workspace_session", Guarded, none,
                     body<&resume_portable_workspace_session>("sessionRef", "worldId")));
    t.push_back(task("synchronize_portable_workspace", Guarded, none, body<&synchronize_portable_workspace>()));
    t.push_back(task("get_undo_status", Guarded, none, body<&get_undo_status>()));
    t.push_back(undoable(task("undo_last_action", Guarded, kWorldSwitch, body<&undo_last_action>())));
    t.push_back(in_internet_worlds(task("close_application_window", StateAccess::LocalStateDirect,
                                        Injected::WorldLoad | Injected::LocalAccessGate | Injected::RemoteWorld |
                                            Injected::Terminals | Injected::NativeAppPortals,
                                        body<&close_application_window>())));

    // Portable workspace.
    constexpr std::uint16_t kWorkspaceChoice =
        Injected::Selections | Injected::Application | Injected::PortableWorkspace;
    t.push_back(main_thread("choose_workspace_folder", NoState, kWorkspaceChoice,
                            body<&choose_workspace_folder_arm>("mode", "title")));
    t.push_back(main_thread("activate_workspace_selection", NoState, kWorkspaceChoice,
                            body<&activate_workspace_selection_arm>("selectionId", "confirmNonEmpty")));
    t.push_back(
        task("open_workspace_folder", Guarded, only(Injected::Application), body<&open_workspace_folder_arm>()));
    constexpr std::uint16_t kPresence = only(Injected::PortableWorkspace);
    t.push_back(main_thread("list_device_presence", Guarded, kPresence, body<&list_device_presence_arm>()));
    t.push_back(main_thread("update_device_presence", Guarded, kPresence, body<&update_device_presence_arm>("input")));
    t.push_back(
        main_thread("get_device_presence_settings", Guarded, kPresence, body<&get_device_presence_settings_arm>()));
    t.push_back(main_thread("update_device_presence_settings", Guarded, kPresence,
                            body<&update_device_presence_settings_arm>("deviceName", "sharePresence")));
    t.push_back(
        main_thread("list_portable_sessions", Guarded, kPresence, body<&list_portable_sessions_arm>("worldId")));

    // World packages and backups.
    t.push_back(undoable(task("choose_and_import_world_package", Guarded, kWorldSwitch | Injected::Application,
                              body<&choose_and_import_world_package>())));
    t.push_back(task("choose_and_export_world_package", Guarded, only(Injected::Application),
                     body<&choose_and_export_world_package>("roomId", "password", "includeSources", "includeGuide")));
    t.push_back(task("list_world_backups", Guarded, none, body<&list_world_backups>()));
    t.push_back(undoable(task("restore_world_backup", Guarded, kWorldSwitch,
                              body<&restore_world_backup>("backupId", "name", "password"))));

    // Internet worlds: beside an internet world, without the local-access guard.
    t.push_back(in_internet_worlds(task("load_internet_world", NoState,
                                        Injected::RemoteWorld | Injected::Terminals | Injected::NativeAppPortals,
                                        body<&load_internet_world>("requestId", "url"))));
    t.push_back(in_internet_worlds(task("load_internet_world_chunks", NoState, only(Injected::RemoteWorld),
                                        body<&load_internet_world_chunks>("sessionId", "chunkIds"))));
    t.push_back(in_internet_worlds(task("cancel_internet_world_load", NoState, only(Injected::RemoteWorld),
                                        body<&cancel_internet_world_load>("requestId"))));
    t.push_back(in_internet_worlds(
        task("close_internet_world", NoState, only(Injected::RemoteWorld), body<&close_internet_world>("sessionId"))));
    t.push_back(
        in_internet_worlds(task("get_internet_folder_view", NoState, only(Injected::RemoteWorld),
                                body<&get_internet_folder_view>("sessionId", "objectId", "directoryId", "page"))));
    t.push_back(in_internet_worlds(task("get_internet_content", NoState, only(Injected::RemoteWorld),
                                        body<&get_internet_content>("sessionId", "objectId", "entryId"))));
    constexpr std::uint16_t kInternetSave = Injected::RemoteWorld | Injected::Application;
    t.push_back(
        in_internet_worlds(task("choose_and_download_internet_content", NoState, kInternetSave,
                                body<&choose_and_download_internet_content>("sessionId", "objectId", "entryId"))));
    t.push_back(in_internet_worlds(task("choose_and_download_internet_website_source", NoState, kInternetSave,
                                        body<&choose_and_download_internet_website_source>("sessionId"))));
    t.push_back(in_internet_worlds(task("choose_and_download_internet_website_world", NoState, kInternetSave,
                                        body<&choose_and_download_internet_website_world>("sessionId"))));
    t.push_back(
        in_internet_worlds(task("open_internet_website_page", NoState, Injected::RemoteWorld | Injected::Application,
                                body<&open_internet_website_page_arm>("sessionId"))));

    // Native integration.
    t.push_back(task("terminal_open", Guarded, only(Injected::Terminals),
                     body<&terminal_open>("posterId", "cols", "rows", "confirmSafety", "channel")));
    t.push_back(main_thread("terminal_write", Guarded, only(Injected::Terminals),
                            body<&terminal_write_arm>("sessionId", "data")));
    t.push_back(main_thread("terminal_resize", Guarded, only(Injected::Terminals),
                            body<&terminal_resize_arm>("sessionId", "cols", "rows")));
    t.push_back(main_thread("terminal_restart", Guarded, only(Injected::Terminals),
                            body<&terminal_restart_arm>("sessionId", "cols", "rows")));
    t.push_back(
        main_thread("terminal_stop", Guarded, only(Injected::Terminals), body<&terminal_stop_arm>("sessionId")));
    t.push_back(task("native_app_portal_open", Guarded, Injected::NativeAppPortals | Injected::Application,
                     body<&native_app_portal_open>("posterId", "bounds")));
    t.push_back(main_thread("native_app_portal_redock", Guarded, only(Injected::NativeAppPortals),
                            body<&native_app_portal_redock_arm>("sessionId", "bounds")));
    t.push_back(main_thread("native_app_portal_resume", Guarded, only(Injected::NativeAppPortals),
                            body<&native_app_portal_resume_arm>("sessionId", "bounds")));
    t.push_back(task("native_app_portal_return_to_world", Guarded, only(Injected::NativeAppPortals),
                     body<&native_app_portal_return_to_world>("sessionId")));
    t.push_back(task("native_app_portal_detach", Guarded, only(Injected::NativeAppPortals),
                     body<&native_app_portal_detach>("sessionId")));
    t.push_back(task("native_app_portal_close_program", Guarded, only(Injected::NativeAppPortals),
                     body<&native_app_portal_close_program>("sessionId")));
    t.push_back(main_thread("native_app_portal_abandon", Guarded, only(Injected::NativeAppPortals),
                            body<&native_app_portal_abandon_arm>("sessionId")));
    t.push_back(in_internet_worlds(main_thread("subscribe_external_drops", NoState, only(Injected::Broker),
                                               body<&subscribe_external_drops_arm>("channel"))));
    t.push_back(in_internet_worlds(main_thread("unsubscribe_external_drops", NoState, only(Injected::Broker),
                                               body<&unsubscribe_external_drops_arm>("subscriptionId"))));
    t.push_back(in_internet_worlds(main_thread("cancel_external_drop", NoState, only(Injected::Broker),
                                               body<&cancel_external_drop_arm>("dropId"))));
    // The page's own dialogs: tasks, so that a dialog waiting on the dispatcher thread is answered.
    t.push_back(serving_page_dialogs(in_internet_worlds(
        task("list_folder", NoState, only(Injected::Application), body<&list_folder_arm>("path", "showHidden")))));
    t.push_back(
        serving_page_dialogs(in_internet_worlds(task("answer_dialog", NoState, only(Injected::Application),
                                                     body<&answer_dialog_arm>("requestId", "path", "button")))));
    t.push_back(in_internet_worlds(
        main_thread("set_native_look_mode", NoState, none, body<&set_native_look_mode_arm>("active"))));
    t.push_back(
        in_internet_worlds(main_thread("recenter_native_look", NoState, none, body<&recenter_native_look_arm>())));

    return t;
}

constexpr std::size_t kLongestName = 43;

struct Index {
    std::vector<CommandSpec> table = build_table();
    // The entries of each name length, so a lookup compares only names of the caller's length.
    std::array<std::vector<const CommandSpec*>, kLongestName + 1> by_length;

    Index() {
        for (const CommandSpec& spec : table) {
            if (spec.name.size() <= kLongestName) by_length[spec.name.size()].push_back(&spec);
        }
    }
};

const Index& index() {
    static const Index built;
    return built;
}

}  // namespace

const std::vector<CommandSpec>& command_table() { return index().table; }

const CommandSpec* find_command(std::string_view name) {
    if (name.size() > kLongestName) return nullptr;
    for (const CommandSpec* spec : index().by_length[name.size()]) {
        if (spec->name == name) return spec;
    }
    return nullptr;
}

}  // namespace vantarel::commands
