/*
 * The command table is checked against hand-kept lists of names, so that adding, dropping or
 * reclassifying a command shows up as a failing test. kAllNames says which commands exist; the
 * sets after it say which run on the main thread, which may be called in an internet world, which
 * use the preference guard and which have a body. The tests walk command_table() and compare each
 * entry with those sets in both directions, then pin the totals. Further tests cover lookup by
 * name, argument keys and the commands answered at once. A new command therefore needs its name in
 * the right lists and new totals.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "commands/command_table.hpp"

namespace vantarel::commands {
namespace {

using namespace dispatch;

// The interface's commands as the interface calls them, by serving area.
const std::vector<std::string_view> kAllNames = {
    "record_frontend_diagnostic",
    // floor plan
    "add_floor_line",
    "add_plan_light",
    "add_wall_segments",
    "clear_floor_plan_drawing",
    "configure_door_lock",
    "convert_wall_to_door",
    "move_plan_light",
    "move_plan_segment",
    "remove_door_lock",
    "remove_floor_line",
    "remove_plan_light",
    "remove_plan_segment",
    "reveal_door_answer",
    "set_boundary_wall_colors",
    "set_ceiling_surface",
    "set_door_portal",
    "set_floor_surface",
    "set_master_password",
    "set_world_password",
    "toggle_wall_window",
    "update_door_label",
    "update_straight_wall_color",
    "update_straight_wall_colors",
    "verify_door_answer",
    // sources and boxes
    "choose_and_register_file",
    "choose_and_register_folder",
    "choose_and_relink_source",
    "mount_box_on_wall",
    "move_box",
    "refresh_source_statuses",
    "register_external_drop",
    "relink_external_drop",
    "unpack_box_permanently",
    "update_box_appearance",
    // wall posters
    "choose_program_wall_poster",
    "choose_wall_poster_artwork",
    "get_wall_poster_artwork_data_url",
    "launch_wall_poster",
    "remove_wall_poster",
    "remove_wall_poster_artwork",
    "restore_source_wall_poster",
    "save_wall_poster_document_scroll",
    "update_wall_poster_appearance",
    "upsert_wall_poster",
    // worlds, preferences, containers
    "add_storage_container",
    "choose_and_create_world_from_folder",
    "copy_world",
    "create_world",
    "delete_world",
    "get_world",
    "move_cabinet",
    "organize_boxes",
    "remove_cabinet",
    "save_player_pose",
    "set_appearance_theme",
    "set_field_of_view",
    "set_graphics_preferences",
    "fit_graphics_preferences",
    "set_keyboard_look_speed",
    "set_language",
    "set_lighting_preferences",
    "set_sound_enabled",
    "set_video_playback_preferences",
    "set_walk_speed",
    "set_world_entry_pose",
    // content access
    "get_bootstrap",
    "get_folder_view",
    "get_managed_box_properties",
    "get_managed_entry_properties",
    "get_source_box_properties",
    "get_source_relations",
    "get_startup_index",
    "open_directory_in_explorer",
    "open_document_link",
    "open_file",
    "open_source",
    "open_source_in_explorer",
    "prepare_folder_pdf",
    "reveal_file",
    "prepare_source_pdf",
    "prepare_wall_poster_media",
    "prepare_workspace_pdf",
    "read_folder_document",
    "read_source_document",
    "release_source_media",
    "release_wall_poster_media",
    "save_text_document",
    "show_source_location",
    // managed files
    "copy_external_box_to_managed",
    "copy_managed_box",
    "copy_managed_entries",
    "create_managed_file",
    "create_managed_file_box",
    "create_managed_folder",
    "create_managed_folder_box",
    "create_numbered_managed_entry",
    "create_zip_from_managed_box",
    "delete_managed_box",
    "delete_managed_entries",
    "delete_managed_entries_with_boxes",
    "duplicate_box_reference",
    "extract_managed_entries_to_world",
    "extract_zip_to_managed_box",
    "list_boxes_showing_managed_entries",
    "move_managed_boxes_into_box",
    "move_managed_entry",
    "remove_box_reference",
    "rename_managed_entry",
    "synchronize_managed_root",
    "update_managed_box_properties",
    // managed root synchronisation
    "acknowledge_managed_new_items",
    "set_managed_sync_config",
    // workspace sessions
    "close_application_window",
    "close_workspace_item",
    "create_workspace_item",
    "discard_workspace_recovery_draft",
    "focus_workspace_item",
    "get_undo_status",
    "load_workspace_recovery_drafts",
    "load_workspace_session",
    "locate_workspace_source",
    "open_workspace_item_with_default_program",
    "publish_portable_workspace_session",
    "read_workspace_text_document",
    "resume_portable_workspace_session",
    "save_workspace_recovery_draft",
    "save_workspace_recovery_draft_as",
    "set_max_open_workspace_items",
    "synchronize_portable_workspace",
    "undo_last_action",
    "update_workspace_item",
    "update_workspace_transform",
    // portable workspace
    "activate_workspace_selection",
    "choose_workspace_folder",
    "get_device_presence_settings",
    "list_device_presence",
    "list_portable_sessions",
    "open_workspace_folder",
    "update_device_presence",
    "update_device_presence_settings",
    // packages and backups
    "choose_and_import_world_package",
    "choose_and_export_world_package",
    "list_world_backups",
    "restore_world_backup",
    // internet worlds
    "cancel_internet_world_load",
    "choose_and_download_internet_content",
    "choose_and_download_internet_website_source",
    "choose_and_download_internet_website_world",
    "close_internet_world",
    "get_internet_content",
    "get_internet_folder_view",
    "load_internet_world",
    "load_internet_world_chunks",
    "open_internet_website_page",
    // native integration
    "cancel_external_drop",
    "native_app_portal_abandon",
    "native_app_portal_close_program",
    "native_app_portal_detach",
    "native_app_portal_open",
    "native_app_portal_redock",
    "native_app_portal_resume",
    "native_app_portal_return_to_world",
    "recenter_native_look",
    "set_native_look_mode",
    "list_folder",
    "answer_dialog",
    "subscribe_external_drops",
    "terminal_open",
    "terminal_resize",
    "terminal_restart",
    "terminal_stop",
    "terminal_write",
    "unsubscribe_external_drops",
};

// Commands that must have RunMode::MainThread; the test also fails if a name outside this set has
// that mode. A shared prefix does not decide membership: terminal_write, terminal_resize,
// terminal_restart and terminal_stop are here but terminal_open is not, and
// native_app_portal_open, native_app_portal_detach, native_app_portal_close_program and
// native_app_portal_return_to_world are left out while the other three portal commands are in.
// Changing the set also changes the expected total of 22.
const std::set<std::string_view> kMainThread = {
    "record_frontend_diagnostic",
    "release_source_media",
    "release_wall_poster_media",
    "activate_workspace_selection",
    "choose_workspace_folder",
    "get_device_presence_settings",
    "list_device_presence",
    "list_portable_sessions",
    "update_device_presence",
    "update_device_presence_settings",
    "cancel_external_drop",
    "native_app_portal_abandon",
    "native_app_portal_redock",
    "native_app_portal_resume",
    "recenter_native_look",
    "set_native_look_mode",
    "subscribe_external_drops",
    "terminal_resize",
    "terminal_restart",
    "terminal_stop",
    "terminal_write",
    "unsubscribe_external_drops",
};

// Commands whose allowed_in_internet_world flag must be set. For a command with RunMode::Task the
// choice also fixes its state access: on this list it must not use LocalAccessGuard, off the list
// it must. Moving such a command onto the list therefore raises the allowed total from 30 to 31
// and lowers the guarded total from 130 to 129. A main-thread command changes the allowed total
// alone.
const std::set<std::string_view> kAllowlist = {
    "record_frontend_diagnostic",
    "set_appearance_theme",
    "set_field_of_view",
    "set_graphics_preferences",
    "fit_graphics_preferences",
    "set_keyboard_look_speed",
    "set_language",
    "set_lighting_preferences",
    "set_sound_enabled",
    "set_walk_speed",
    "release_source_media",
    "release_wall_poster_media",
    "close_application_window",
    "cancel_internet_world_load",
    "choose_and_download_internet_content",
    "choose_and_download_internet_website_source",
    "choose_and_download_internet_website_world",
    "close_internet_world",
    "get_internet_content",
    "get_internet_folder_view",
    "load_internet_world",
    "load_internet_world_chunks",
    "open_internet_website_page",
    "cancel_external_drop",
    "recenter_native_look",
    "set_native_look_mode",
    "list_folder",
    "answer_dialog",
    "subscribe_external_drops",
    "unsubscribe_external_drops",
};

// Commands that must use StateAccess::PreferenceGuard, and no others may. All nine are also on
// kAllowlist, and they have to be: a task command off that list must have LocalAccessGuard, and an
// entry holds a single access value, so it could not meet both checks.
const std::set<std::string_view> kPreferenceGuarded = {
    "set_language",
    "set_appearance_theme",
    "set_walk_speed",
    "set_keyboard_look_speed",
    "set_field_of_view",
    "set_sound_enabled",
    "set_lighting_preferences",
    "set_graphics_preferences",
    "fit_graphics_preferences",
};

// Every command whose body is built in a later step answers `unsupported` until then. Remove a name here
// when its body lands; the test below fails until both agree.
const std::set<std::string_view> kCommandsWithBody = {
    "record_frontend_diagnostic",
    "load_internet_world",
    "load_internet_world_chunks",
    "cancel_internet_world_load",
    "close_internet_world",
    "get_internet_folder_view",
    "get_internet_content",
    "choose_and_download_internet_content",
    "choose_and_download_internet_website_source",
    "choose_and_download_internet_website_world",
    "terminal_open",
    "terminal_write",
    "terminal_resize",
    "terminal_restart",
    "terminal_stop",
    "list_world_backups",
    "restore_world_backup",
    "choose_and_export_world_package",
    "native_app_portal_redock",
    "native_app_portal_resume",
    "native_app_portal_abandon",
    "native_app_portal_open",
    "native_app_portal_return_to_world",
    "native_app_portal_detach",
    "native_app_portal_close_program",
    "subscribe_external_drops",
    "unsubscribe_external_drops",
    "cancel_external_drop",
    "set_native_look_mode",
    "list_folder",
    "answer_dialog",
    "recenter_native_look",
    "release_source_media",
    "release_wall_poster_media",
    "get_undo_status",
    "undo_last_action",
    "synchronize_portable_workspace",
    // Workspace sessions.
    "load_workspace_session",
    "create_workspace_item",
    "update_workspace_item",
    "update_workspace_transform",
    "focus_workspace_item",
    "close_workspace_item",
    "set_max_open_workspace_items",
    "open_workspace_item_with_default_program",
    "read_workspace_text_document",
    "load_workspace_recovery_drafts",
    "save_workspace_recovery_draft",
    "save_workspace_recovery_draft_as",
    "discard_workspace_recovery_draft",
    "locate_workspace_source",
    "publish_portable_workspace_session",
    "resume_portable_workspace_session",
    "close_application_window",
    "create_managed_folder",
    "create_managed_file",
    "create_numbered_managed_entry",
    "create_managed_folder_box",
    "create_managed_file_box",
    "copy_managed_box",
    "copy_managed_entries",
    "copy_external_box_to_managed",
    "extract_zip_to_managed_box",
    "create_zip_from_managed_box",
    "rename_managed_entry",
    "move_managed_entry",
    "update_managed_box_properties",
    "duplicate_box_reference",
    "move_managed_boxes_into_box",
    "extract_managed_entries_to_world",
    "delete_managed_box",
    "delete_managed_entries",
    "list_boxes_showing_managed_entries",
    "delete_managed_entries_with_boxes",
    "remove_box_reference",
    "synchronize_managed_root",
    "set_managed_sync_config",
    "acknowledge_managed_new_items",
    "choose_workspace_folder",
    "activate_workspace_selection",
    "open_workspace_folder",
    "list_device_presence",
    "update_device_presence",
    "get_device_presence_settings",
    "update_device_presence_settings",
    "list_portable_sessions",
    "open_document_link",
    "open_internet_website_page",
    // Floor plan editing and content access.
    "add_wall_segments",
    "clear_floor_plan_drawing",
    "configure_door_lock",
    "get_bootstrap",
    "get_folder_view",
    "get_managed_box_properties",
    "get_managed_entry_properties",
    "get_source_box_properties",
    "get_source_relations",
    "get_startup_index",
    "move_plan_segment",
    "open_directory_in_explorer",
    "open_file",
    "open_source",
    "open_source_in_explorer",
    "prepare_folder_pdf",
    "reveal_file",
    "prepare_source_pdf",
    "prepare_wall_poster_media",
    "prepare_workspace_pdf",
    "read_folder_document",
    "read_source_document",
    "remove_door_lock",
    "remove_plan_segment",
    "reveal_door_answer",
    "save_text_document",
    "set_boundary_wall_colors",
    "set_ceiling_surface",
    "set_door_portal",
    "set_floor_surface",
    "set_master_password",
    "set_world_password",
    "show_source_location",
    "update_door_label",
    "update_straight_wall_color",
    "update_straight_wall_colors",
    "verify_door_answer",
    // Floor plan: doors, windows, ceiling lights and floor lines.
    "convert_wall_to_door",
    "toggle_wall_window",
    "add_plan_light",
    "move_plan_light",
    "remove_plan_light",
    "add_floor_line",
    "remove_floor_line",
    // Boxes: moving, restyling and unpacking.
    "move_box",
    "update_box_appearance",
    "unpack_box_permanently",
    // Wall posters: appearance, mounting a box on a wall and back, launching.
    "update_wall_poster_appearance",
    "mount_box_on_wall",
    "restore_source_wall_poster",
    "launch_wall_poster",
    // Wall posters: removal, artwork and a mounted document's scroll position.
    "remove_wall_poster",
    "choose_wall_poster_artwork",
    "remove_wall_poster_artwork",
    "get_wall_poster_artwork_data_url",
    "save_wall_poster_document_scroll",
    // Wall posters: saving, program posters.
    "upsert_wall_poster",
    "choose_program_wall_poster",
    // Sources: registration, availability and relinking.
    "choose_and_register_folder",
    "choose_and_register_file",
    "register_external_drop",
    "refresh_source_statuses",
    "choose_and_relink_source",
    "relink_external_drop",
    // Worlds: deleting one, arrival and player poses; preferences.
    "delete_world",
    "set_world_entry_pose",
    "save_player_pose",
    "set_language",
    "set_appearance_theme",
    "set_walk_speed",
    "set_keyboard_look_speed",
    "set_field_of_view",
    "set_sound_enabled",
    "set_lighting_preferences",
    "set_video_playback_preferences",
    "set_graphics_preferences",
    "fit_graphics_preferences",
    // Storage containers.
    "add_storage_container",
    "move_cabinet",
    "remove_cabinet",
    "organize_boxes",
    // Worlds: opening, creating, copying and building one from a folder.
    "get_world",
    "create_world",
    "copy_world",
    "choose_and_create_world_from_folder",
    // World packages: import.
    "choose_and_import_world_package",
};

TEST(CommandTable, HoldsEachInterfaceCommandOnce) {
    // The size is checked before the set is built and again after. If a name were listed twice,
    // the vector could still have 174 elements while the set had fewer, and the second check would
    // catch it. The same total appears once more in the lookup test, so a new command changes it
    // in three places.
    ASSERT_EQ(kAllNames.size(), 174u);
    std::set<std::string_view> expected(kAllNames.begin(), kAllNames.end());
    ASSERT_EQ(expected.size(), 174u);

    std::set<std::string_view> actual;
    // Comparing sets alone would hide a command entered twice in the table, since the second
    // insert changes nothing. The result of insert reports it by name.
    for (const CommandSpec& spec : command_table()) {
        EXPECT_TRUE(actual.insert(spec.name).second) << "twice: " << spec.name;
    }
    // Equality works both ways: a listed command that the table lacks fails, and so does a table
    // entry that nobody listed.
    EXPECT_EQ(actual, expected);
}

TEST(CommandTable, RunModeAllowlistAndStateAccessFollowTheLists) {
    std::size_t main_thread = 0, allowed = 0, guarded_tasks = 0;
    for (const CommandSpec& spec : command_table()) {
        // The trace adds the command's name to failures inside the loop, which would otherwise
        // show only two differing flags.
        SCOPED_TRACE(std::string(spec.name));
        const bool is_main = kMainThread.count(spec.name) != 0;
        const bool is_allowed = kAllowlist.count(spec.name) != 0;
        // Comparing two booleans covers both mistakes at once: a listed command with another mode
        // and an unlisted one on the main thread. The allowlist check below works the same way.
        EXPECT_EQ(spec.mode == RunMode::MainThread, is_main);
        EXPECT_EQ(spec.allowed_in_internet_world, is_allowed);
        // A bool adds 0 or 1. The totals count table entries and not list entries, so a name in a
        // set that matches no command leaves its total short of the expected number.
        main_thread += is_main;
        allowed += is_allowed;

        if (spec.mode == RunMode::Task) {
            // A task command off the allowlist is also refused inside, should an internet world start
            // after it passed the gate; none on the allowlist goes through that guard.
            EXPECT_EQ(spec.access == StateAccess::LocalAccessGuard, !is_allowed);
            guarded_tasks += spec.access == StateAccess::LocalAccessGuard;
        }
        // These two checks apply to main-thread entries as well, whose access is not covered by
        // the branch above. Such an entry may have neither PreferenceGuard, as none of them is in
        // kPreferenceGuarded, nor LocalStateDirect, which belongs to close_application_window
        // alone.
        EXPECT_EQ(spec.access == StateAccess::PreferenceGuard, kPreferenceGuarded.count(spec.name) != 0);
        EXPECT_EQ(spec.access == StateAccess::LocalStateDirect, spec.name == "close_application_window");
    }
    EXPECT_EQ(main_thread, 22u);
    EXPECT_EQ(allowed, 30u);
    // The number follows from the lists: 174 commands less 22 on the main thread leaves 152. Of
    // the 30 allowed commands 8 run on the main thread, so 22 of those 152 are allowed and the
    // other 130 must be guarded.
    EXPECT_EQ(guarded_tasks, 130u);
    // Its name reads like the other preference setters, but it is in neither kPreferenceGuarded
    // nor kAllowlist. It is spelled out here so that it is not moved to the preference guard along
    // with them.
    EXPECT_EQ(find_command("set_video_playback_preferences")->access, StateAccess::LocalAccessGuard);
}

// The thread that receives a call answers it itself only through these entries' at-once bodies, which
// see no arguments and must never wait: task commands without arguments, each read of a cheap state.
TEST(CommandTable, OnlyTheListedTaskCommandsWithoutArgumentsAreAnsweredAtOnce) {
    // An entry gets into this set only if it meets the two checks at the end of the loop. The
    // comparison fails both for an at-once body on an unlisted command and for a listed command
    // that lost its own.
    const std::set<std::string_view> answered_at_once = {"get_undo_status"};
    for (const CommandSpec& spec : command_table()) {
        SCOPED_TRACE(std::string(spec.name));
        EXPECT_EQ(spec.at_once != nullptr, answered_at_once.count(spec.name) != 0);
        // Entries without an at-once body are free to have arguments and any mode, so the
        // remaining checks are skipped for them.
        if (spec.at_once == nullptr) continue;
        EXPECT_EQ(spec.mode, RunMode::Task);
        EXPECT_TRUE(spec.arguments.empty());
    }
}

TEST(CommandTable, ArgumentKeysAreUniqueCamelCaseNames) {
    for (const CommandSpec& spec : command_table()) {
        // A fresh set for each command: a key such as "id" may occur in many commands but only
        // once within one.
        std::set<std::string_view> keys;
        for (const ArgumentSpec& argument : spec.arguments) {
            SCOPED_TRACE(std::string(spec.name) + " " + std::string(argument.key));
            EXPECT_TRUE(keys.insert(argument.key).second);
            // This has to be an ASSERT, since reading argument.key[0] on an empty view is
            // undefined. It ends the whole test at the first empty key, where an EXPECT would
            // carry on into the next line.
            ASSERT_FALSE(argument.key.empty());
            // With the underscore check below, "dropId" passes, "DropId" fails on its first letter
            // and "drop_id" on the underscore.
            EXPECT_TRUE(argument.key[0] >= 'a' && argument.key[0] <= 'z');
            EXPECT_EQ(argument.key.find('_'), std::string_view::npos);
        }
    }
}

TEST(CommandTable, MatchIsExactAndCaseSensitive) {
    // Pointers are collected, not names, so two names that led to the same table entry would make
    // the set smaller than 174.
    std::set<const CommandSpec*> entries;
    for (std::string_view name : kAllNames) {
        // A null result stops the test here, before spec->name is read through it.
        const CommandSpec* spec = find_command(name);
        ASSERT_NE(spec, nullptr) << name;
        EXPECT_EQ(spec->name, name);
        entries.insert(spec);
    }
    EXPECT_EQ(entries.size(), 174u);

    // Each entry is one small step from a real name: another case, a space at either end, a letter
    // more or less, a lost underscore, or nothing at all. The explicit length 9 keeps the NUL in
    // the string; built from the literal alone it would end after "move_box" and match. The last
    // entry has 42 characters, as many as choose_and_download_internet_website_world, so its
    // length alone does not rule it out.
    const std::string near_misses[] = {
        "Move_box",
        "move_Box",
        "move_box ",
        " move_box",
        std::string("move_box\0", 9),
        "move_bo",
        "move_boxx",
        "movebox",
        "",
        "choose_and_download_internet_website_sourcex",
        "choose_and_download_internet_website_sourc",
    };
    for (const std::string& name : near_misses) EXPECT_EQ(find_command(name), nullptr) << name;

    // The two names that the near misses are derived from do resolve, so the nulls above come from
    // the altered spelling.
    EXPECT_NE(find_command("move_box"), nullptr);
    EXPECT_NE(find_command("choose_and_download_internet_website_source"), nullptr);
    auto by_length = [](const CommandSpec& a, const CommandSpec& b) { return a.name.size() < b.name.size(); };
    const auto& table = command_table();
    // "move_box" has 8 characters and "choose_and_download_internet_website_source" has 43.
    // Pinning both ends of the range makes a shorter or longer name fail here, which tells the
    // maintainer that the near misses above no longer sit at the edges of the table.
    EXPECT_EQ(std::min_element(table.begin(), table.end(), by_length)->name.size(), 8u);
    EXPECT_EQ(std::max_element(table.begin(), table.end(), by_length)->name.size(), 43u);
}

TEST(CommandTable, CommandsAwaitingTheirBodyAreListed) {
    std::set<std::string_view> expected;
    for (std::string_view name : kAllNames) {
        // A name absent from kCommandsWithBody is expected to have a null body, so giving a
        // command its body goes together with adding its name to that set. As the lists stand,
        // every name in kAllNames is in it and expected is empty.
        if (kCommandsWithBody.count(name) == 0) expected.insert(name);
    }
    std::set<std::string_view> without;
    for (const CommandSpec& spec : command_table())
        if (spec.body == nullptr) without.insert(spec.name);
    // Two loops are used in place of one set comparison so that each failure names the command and
    // says which way it disagrees. The first reports a command that has a body but is not listed
    // as having one, the second a command whose body is null although none was expected to be.
    for (std::string_view name : expected) EXPECT_TRUE(without.count(name)) << name << " has a body";
    for (std::string_view name : without) EXPECT_TRUE(expected.count(name)) << name << " has no body";
}

}  // namespace
}  // namespace vantarel::commands
