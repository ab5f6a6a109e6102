// The command table's second half: managed files, the workspace, packages, internet worlds and the
// native integration.
#include "commands/command_table_entries.hpp"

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

namespace vantarel::commands::table {

void add_workspace_and_native_commands(std::vector<CommandSpec>& t) {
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
    t.push_back(task("list_boxes_showing_managed_entries", Guarded, none,
                     body<&list_boxes_showing_managed_entries_arm>("boxId", "selections")));
    t.push_back(undoable(task("delete_managed_entries_with_boxes", Guarded, none,
                              body<&delete_managed_entries_with_boxes_arm>("boxId", "selections", "boxes"))));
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
    t.push_back(
        answering_at_once(task("get_undo_status", Guarded, none, body<&get_undo_status>()), &get_undo_status_at_once));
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
}

}  // namespace vantarel::commands::table
