#include "commands/command_table.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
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
#include "dispatch/argument_types.hpp"
#include "records/commands/presence.hpp"
#include "records/commands/selection_inputs.hpp"
#include "records/commands/wall_poster.hpp"
#include "records/commands/workspace_session.hpp"
#include "records/defaults/preferences.hpp"
#include "records/enums.hpp"

namespace vantarel::commands {

namespace {

using namespace dispatch;

using records::AppearanceTheme;
using records::BoxSize;
using records::CeilingStyle;
using records::DoorSide;
using records::FloorMaterial;
using records::LightingMode;
using records::ManagedEntryKind;
using records::SourceKind;
using records::StorageContainerKind;

using Text = std::string;
using OptText = std::optional<std::string>;
using Texts = std::vector<std::string>;
using I32 = std::int32_t;
using I64 = std::int64_t;
using U16 = TerminalExtent;
using U32 = std::uint32_t;
using U64 = std::uint64_t;
using F64 = double;
using Bool = bool;
using Bytes = std::vector<std::uint8_t>;

constexpr auto Guarded = StateAccess::LocalAccessGuard;
constexpr auto Preference = StateAccess::PreferenceGuard;
constexpr auto NoState = StateAccess::None;

constexpr std::uint16_t none = 0;
constexpr std::uint16_t only(Injected object) { return static_cast<std::uint16_t>(object); }
// The objects of a command that switches or reloads the world: it records the world in the world-load
// gate and ends the terminal and program-window sessions first.
constexpr std::uint16_t kWorldSwitch = Injected::WorldLoad | Injected::Terminals | Injected::NativeAppPortals;

CommandSpec task(std::string_view name, StateAccess access, std::uint16_t injected, std::vector<ArgumentSpec> arguments,
                 CommandBody body = nullptr) {
    return CommandSpec{name, RunMode::Task, access, injected, std::move(arguments), body, false, false};
}
CommandSpec main_thread(std::string_view name, StateAccess access, std::uint16_t injected,
                        std::vector<ArgumentSpec> arguments, CommandBody body = nullptr) {
    return CommandSpec{name, RunMode::MainThread, access, injected, std::move(arguments), body, false, false};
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

std::vector<CommandSpec> build_table() {
    std::vector<CommandSpec> t;
    t.reserve(170);

    // Application shell.
    t.push_back(in_internet_worlds(main_thread("record_frontend_diagnostic", NoState, only(Injected::Diagnostics),
                                               {arg<Text>("origin"), arg<Text>("context"), arg<Text>("message"),
                                                arg<OptText>("details"), arg<OptText>("backtrace")},
                                               &record_frontend_diagnostic_arm)));

    // Floor plan editing.
    t.push_back(undoable(task("add_wall_segments", Guarded, none,
                              {arg<Text>("roomId"), arg<std::vector<records::PlanSegmentInput>>("segments")},
                              &add_wall_segments)));
    t.push_back(undoable(task("move_plan_segment", Guarded, none,
                              {arg<Text>("id"), arg<I32>("gridX"), arg<I32>("gridZ"), arg<I64>("revision")},
                              &move_plan_segment)));
    t.push_back(undoable(
        task("remove_plan_segment", Guarded, none, {arg<Text>("id"), arg<I64>("revision")}, &remove_plan_segment)));
    t.push_back(undoable(task("clear_floor_plan_drawing", Guarded, none,
                              {arg<Text>("roomId"), arg<std::vector<records::PlanElementSelectionDto>>("segments"),
                               arg<std::vector<records::PlanElementSelectionDto>>("lights"),
                               arg<std::vector<records::PlanElementSelectionDto>>("floorLines")},
                              &clear_floor_plan_drawing)));
    t.push_back(undoable(
        task("convert_wall_to_door", Guarded, none, {arg<Text>("id"), arg<I64>("revision")}, &convert_wall_to_door)));
    t.push_back(undoable(
        task("toggle_wall_window", Guarded, none, {arg<Text>("id"), arg<I64>("revision")}, &toggle_wall_window)));
    t.push_back(undoable(task("update_door_label", Guarded, none,
                              {arg<Text>("id"), arg<OptText>("label"), arg<I64>("revision")}, &update_door_label)));
    t.push_back(undoable(
        task("set_door_portal", Guarded, none,
             {arg<Text>("id"), arg<OptText>("targetRoomId"), arg<OptText>("internetTargetUrl"), arg<I64>("revision")},
             &set_door_portal)));
    t.push_back(undoable(task("configure_door_lock", Guarded, none,
                              {arg<Text>("segmentId"), arg<DoorSide>("lockedSide"), arg<Text>("question"),
                               arg<Text>("answer"), arg<I32>("timeoutSeconds"), arg<Text>("masterPassword")},
                              &configure_door_lock_arm)));
    t.push_back(task("reveal_door_answer", Guarded, none, {arg<Text>("segmentId"), arg<Text>("masterPassword")},
                     &reveal_door_answer_arm));
    t.push_back(undoable(task("remove_door_lock", Guarded, none, {arg<Text>("segmentId"), arg<Text>("masterPassword")},
                              &remove_door_lock_arm)));
    t.push_back(task("verify_door_answer", Guarded, none, {arg<Text>("segmentId"), arg<Text>("answer")},
                     &verify_door_answer_arm));
    t.push_back(undoable(task("set_master_password", Guarded, none,
                              {arg<OptText>("currentPassword"), arg<Text>("newPassword")}, &set_master_password_arm)));
    t.push_back(undoable(
        task("set_world_password", Guarded, none,
             {arg<Text>("roomId"), arg<OptText>("currentPassword"), arg<OptText>("newPassword"), arg<I64>("revision")},
             &set_world_password_arm)));
    t.push_back(
        undoable(task("update_straight_wall_color", Guarded, none,
                      {arg<Text>("id"), arg<DoorSide>("side"), arg<Text>("color")}, &update_straight_wall_color)));
    t.push_back(undoable(task("update_straight_wall_colors", Guarded, none,
                              {arg<Text>("id"), arg<Text>("negativeColor"), arg<Text>("positiveColor")},
                              &update_straight_wall_colors)));
    t.push_back(undoable(task("set_boundary_wall_colors", Guarded, none,
                              {arg<Text>("roomId"), arg<Text>("northColor"), arg<Text>("southColor"),
                               arg<Text>("westColor"), arg<Text>("eastColor"), arg<I64>("revision")},
                              &set_boundary_wall_colors)));
    t.push_back(undoable(
        task("set_ceiling_surface", Guarded, none,
             {arg<Text>("roomId"), arg<Text>("color"), arg<CeilingStyle>("ceilingStyle"), arg<I64>("revision")},
             &set_ceiling_surface)));
    t.push_back(undoable(
        task("set_floor_surface", Guarded, none,
             {arg<Text>("roomId"), arg<Text>("color"), arg<FloorMaterial>("floorMaterial"), arg<I64>("revision")},
             &set_floor_surface)));
    t.push_back(undoable(task("add_plan_light", Guarded, none,
                              {arg<Text>("roomId"), arg<I32>("gridX"), arg<I32>("gridZ")}, &add_plan_light)));
    t.push_back(undoable(task("move_plan_light", Guarded, none,
                              {arg<Text>("id"), arg<I32>("gridX"), arg<I32>("gridZ"), arg<I64>("revision")},
                              &move_plan_light)));
    t.push_back(undoable(
        task("remove_plan_light", Guarded, none, {arg<Text>("id"), arg<I64>("revision")}, &remove_plan_light)));
    t.push_back(undoable(task("add_floor_line", Guarded, none,
                              {arg<Text>("roomId"), arg<I32>("startGridX"), arg<I32>("startGridZ"),
                               arg<I32>("endGridX"), arg<I32>("endGridZ"), arg<Text>("color")},
                              &add_floor_line)));
    t.push_back(undoable(
        task("remove_floor_line", Guarded, none, {arg<Text>("id"), arg<I64>("revision")}, &remove_floor_line)));

    // Sources and boxes.
    for (std::string_view name : {"choose_and_register_folder", "choose_and_register_file"}) {
        t.push_back(undoable(
            task(name, Guarded, only(Injected::Application),
                 {arg<Text>("roomId"), arg<I32>("gridX"), arg<I32>("gridY"), arg<I32>("gridZ")},
                 name == "choose_and_register_folder" ? &choose_and_register_folder : &choose_and_register_file)));
    }
    t.push_back(undoable(task("choose_and_relink_source", Guarded, only(Injected::Application), {arg<Text>("id")},
                              &choose_and_relink_source)));
    t.push_back(undoable(
        task("register_external_drop", Guarded, only(Injected::Broker),
             {arg<Text>("dropId"), arg<Text>("roomId"), arg<I32>("gridX"), arg<I32>("gridY"), arg<I32>("gridZ")},
             &register_external_drop)));
    t.push_back(undoable(task("relink_external_drop", Guarded, only(Injected::Broker),
                              {arg<Text>("dropId"), arg<Text>("id")}, &relink_external_drop)));
    t.push_back(undoable(task("move_box", Guarded, none,
                              {arg<Text>("id"), arg<I32>("gridX"), arg<I32>("gridY"), arg<I32>("gridZ"),
                               arg<I32>("rotationQuarterTurns"), arg<I64>("revision")},
                              &move_box)));
    t.push_back(undoable(task("mount_box_on_wall", Guarded, none,
                              {arg<Text>("boxId"), arg<Text>("segmentId"), arg<DoorSide>("side"),
                               arg<I32>("rotationQuarterTurns"), arg<I64>("revision")},
                              &mount_box_on_wall)));
    t.push_back(undoable(
        task("update_box_appearance", Guarded, none,
             {arg<Text>("id"), arg<Text>("name"), arg<Text>("color"), arg<BoxSize>("size"), arg<I64>("revision")},
             &update_box_appearance)));
    t.push_back(task("refresh_source_statuses", Guarded, none, {arg<Texts>("referenceIds")}, &refresh_source_statuses));
    t.push_back(undoable(task("unpack_box_permanently", Guarded, none, {arg<Text>("id"), arg<I64>("revision")},
                              &unpack_box_permanently)));

    // Wall posters.
    t.push_back(undoable(task("upsert_wall_poster", Guarded, Injected::Terminals | Injected::NativeAppPortals,
                              {arg<records::UpsertWallPosterInput>("input")}, &upsert_wall_poster)));
    t.push_back(
        undoable(task("update_wall_poster_appearance", Guarded, none,
                      {arg<records::UpdateWallPosterAppearanceInput>("input")}, &update_wall_poster_appearance)));
    t.push_back(undoable(task("choose_program_wall_poster", Guarded,
                              Injected::Application | Injected::Terminals | Injected::NativeAppPortals,
                              {arg<records::UpsertWallPosterInput>("input")}, &choose_program_wall_poster)));
    t.push_back(undoable(task("choose_wall_poster_artwork", Guarded, only(Injected::Application),
                              {arg<Text>("posterId"), arg<I64>("expectedRevision")}, &choose_wall_poster_artwork)));
    t.push_back(undoable(task("remove_wall_poster_artwork", Guarded, none,
                              {arg<Text>("posterId"), arg<I64>("expectedRevision")}, &remove_wall_poster_artwork)));
    t.push_back(task("get_wall_poster_artwork_data_url", Guarded, none, {arg<Text>("posterId")},
                     &get_wall_poster_artwork_data_url));
    t.push_back(undoable(task("remove_wall_poster", Guarded, Injected::Terminals | Injected::NativeAppPortals,
                              {arg<Text>("id"), arg<I64>("revision")}, &remove_wall_poster)));
    t.push_back(undoable(
        task("restore_source_wall_poster", Guarded, none,
             {arg<Text>("posterId"), arg<I32>("gridX"), arg<I32>("gridY"), arg<I32>("gridZ"), arg<I64>("revision")},
             &restore_source_wall_poster)));
    t.push_back(
        task("launch_wall_poster", Guarded, only(Injected::Application), {arg<Text>("id")}, &launch_wall_poster));
    t.push_back(task("save_wall_poster_document_scroll", Guarded, none,
                     {arg<Text>("posterId"), arg<F64>("scrollRatio")}, &save_wall_poster_document_scroll));

    // Worlds, preferences and storage containers.
    t.push_back(task("get_world", Guarded, kWorldSwitch, {arg<Text>("roomId"), arg<OptText>("password")}, &get_world));
    t.push_back(undoable(task("create_world", Guarded, kWorldSwitch,
                              {arg<Text>("name"), arg<I32>("gridWidth"), arg<I32>("gridDepth")}, &create_world)));
    t.push_back(undoable(task("copy_world", Guarded, kWorldSwitch,
                              {arg<Text>("roomId"), arg<Text>("name"), arg<OptText>("password")}, &copy_world)));
    t.push_back(undoable(task("delete_world", Guarded, Injected::Terminals | Injected::NativeAppPortals,
                              {arg<Text>("roomId"), arg<OptText>("password"), arg<I64>("revision")}, &delete_world)));
    t.push_back(task("choose_and_create_world_from_folder", Guarded, kWorldSwitch | Injected::Application, {},
                     &choose_and_create_world_from_folder));
    t.push_back(
        undoable(task("set_world_entry_pose", Guarded, none,
                      {arg<Text>("roomId"), arg<F64>("x"), arg<F64>("z"), arg<F64>("yaw"), arg<I64>("revision")},
                      &set_world_entry_pose)));
    t.push_back(task("save_player_pose", Guarded, none,
                     {arg<Text>("roomId"), arg<F64>("x"), arg<F64>("z"), arg<F64>("yaw")}, &save_player_pose));
    t.push_back(in_internet_worlds(task("set_language", Preference, none, {arg<Text>("language")}, &set_language)));
    t.push_back(in_internet_worlds(task("set_appearance_theme", Preference, none,
                                        {arg<AppearanceTheme>("appearanceTheme")}, &set_appearance_theme)));
    t.push_back(undoable(
        in_internet_worlds(task("set_walk_speed", Preference, none, {arg<F64>("walkSpeed")}, &set_walk_speed))));
    t.push_back(undoable(in_internet_worlds(
        task("set_keyboard_look_speed", Preference, none, {arg<F64>("keyboardLookSpeed")}, &set_keyboard_look_speed))));
    t.push_back(undoable(in_internet_worlds(
        task("set_field_of_view", Preference, none, {arg<F64>("fieldOfView")}, &set_field_of_view))));
    t.push_back(undoable(in_internet_worlds(
        task("set_sound_enabled", Preference, none, {arg<Bool>("soundEnabled")}, &set_sound_enabled))));
    t.push_back(
        undoable(in_internet_worlds(task("set_lighting_preferences", Preference, none,
                                         {arg<LightingMode>("lightingMode"), arg<F64>("lightBrightness"),
                                          arg<Text>("locationName"), arg<F64>("latitude"), arg<F64>("longitude")},
                                         &set_lighting_preferences))));
    t.push_back(undoable(task(
        "set_video_playback_preferences", Guarded, none,
        {arg<Bool>("pauseVideosOutOfView"), arg<Bool>("pauseVideosOutsideActiveRoom"), arg<I32>("maxActiveVideos")},
        &set_video_playback_preferences)));
    t.push_back(
        in_internet_worlds(task("set_graphics_preferences", Preference, none,
                                {arg<records::GraphicsPreferencesDto>("graphics")}, &set_graphics_preferences)));
    t.push_back(
        undoable(task("add_storage_container", Guarded, none,
                      {arg<Text>("roomId"), arg<I32>("gridX"), arg<I32>("gridZ"), arg<StorageContainerKind>("kind")},
                      &add_storage_container)));
    t.push_back(undoable(task(
        "move_cabinet", Guarded, none,
        {arg<Text>("id"), arg<I32>("gridX"), arg<I32>("gridZ"), arg<I32>("rotationQuarterTurns"), arg<I64>("revision")},
        &move_cabinet)));
    t.push_back(
        undoable(task("remove_cabinet", Guarded, none, {arg<Text>("id"), arg<I64>("revision")}, &remove_cabinet)));
    t.push_back(
        undoable(task("organize_boxes", Guarded, none,
                      {arg<std::vector<records::BoxSelectionDto>>("selections"), arg<StorageContainerKind>("kind")},
                      &organize_boxes)));

    // Content access.
    t.push_back(task("get_startup_index", Guarded, none, {}, &get_startup_index_arm));
    t.push_back(task("get_bootstrap", Guarded, only(Injected::WorldLoad), {}, &get_bootstrap_arm));
    t.push_back(task("get_folder_view", Guarded, none,
                     {arg<Text>("boxId"), arg<OptText>("directoryId"), arg<std::optional<U32>>("page")},
                     &get_folder_view));
    t.push_back(
        task("read_folder_document", Guarded, none, {arg<Text>("boxId"), arg<Text>("fileId")}, &read_folder_document));
    t.push_back(task("read_source_document", Guarded, none, {arg<Text>("id")}, &read_source_document));
    t.push_back(task("save_text_document", Guarded, none, {arg<Text>("editSessionId"), arg<Text>("content")},
                     &save_text_document));
    t.push_back(task("open_file", Guarded, only(Injected::Application), {arg<Text>("boxId"), arg<Text>("fileId")},
                     &open_file_arm));
    t.push_back(task("open_directory_in_explorer", Guarded, only(Injected::Application),
                     {arg<Text>("boxId"), arg<Text>("directoryId")}, &open_directory_in_explorer_arm));
    t.push_back(task("open_source", Guarded, only(Injected::Application), {arg<Text>("id")}, &open_source_arm));
    t.push_back(undoable(task("open_source_in_explorer", Guarded, only(Injected::Application), {arg<Text>("id")},
                              &open_source_in_explorer_arm)));
    t.push_back(task("show_source_location", Guarded, only(Injected::Application),
                     {arg<Text>("id"), arg<Text>("title"), arg<Text>("copyLabel"), arg<Text>("closeLabel")},
                     &show_source_location_arm));
    // The opener waits for the desktop's answer, so the commands that open something run as tasks.
    t.push_back(
        task("open_document_link", Guarded, only(Injected::Application), {arg<Text>("url")}, &open_document_link_arm));
    t.push_back(task("get_source_relations", Guarded, none, {arg<Texts>("referenceIds")}, &get_source_relations_arm));
    t.push_back(task("get_source_box_properties", Guarded, none, {arg<Text>("boxId")}, &get_source_box_properties_arm));
    t.push_back(
        task("get_managed_box_properties", Guarded, none, {arg<Text>("boxId")}, &get_managed_box_properties_arm));
    t.push_back(task("get_managed_entry_properties", Guarded, none,
                     {arg<Text>("boxId"), arg<Text>("entryId"), arg<ManagedEntryKind>("kind")},
                     &get_managed_entry_properties_arm));
    t.push_back(task("prepare_folder_pdf", Guarded, only(Injected::Media), {arg<Text>("boxId"), arg<Text>("fileId")},
                     &prepare_folder_pdf));
    t.push_back(task("prepare_source_pdf", Guarded, only(Injected::Media), {arg<Text>("id")}, &prepare_source_pdf));
    t.push_back(
        task("prepare_workspace_pdf", Guarded, only(Injected::Media), {arg<Text>("itemId")}, &prepare_workspace_pdf));
    t.push_back(task("prepare_wall_poster_media", Guarded, only(Injected::Media), {arg<Text>("posterId")},
                     &prepare_wall_poster_media));
    for (std::string_view name : {"release_source_media", "release_wall_poster_media"}) {
        t.push_back(in_internet_worlds(
            main_thread(name, NoState, only(Injected::Media), {arg<Text>("mediaId")}, &release_media_arm)));
    }

    // Managed file commands.
    t.push_back(
        undoable(task("create_managed_folder", Guarded, none,
                      {arg<Text>("boxId"), arg<Text>("directoryId"), arg<Text>("name")}, &create_managed_folder_arm)));
    t.push_back(undoable(task("create_managed_file", Guarded, none,
                              {arg<Text>("boxId"), arg<Text>("directoryId"), arg<Text>("name"), arg<Text>("content")},
                              &create_managed_file_arm)));
    t.push_back(task("create_numbered_managed_entry", Guarded, none,
                     {arg<Text>("boxId"), arg<Text>("directoryId"), arg<ManagedEntryKind>("kind")},
                     &create_numbered_managed_entry_arm));
    const std::vector<ArgumentSpec> box_cell = {arg<OptText>("name"), arg<Text>("roomId"), arg<I32>("gridX"),
                                                arg<I32>("gridY"), arg<I32>("gridZ")};
    t.push_back(undoable(task("create_managed_folder_box", Guarded, none, box_cell, &create_managed_folder_box_arm)));
    t.push_back(undoable(task("create_managed_file_box", Guarded, none, box_cell, &create_managed_file_box_arm)));
    t.push_back(
        undoable(task("rename_managed_entry", Guarded, none,
                      {arg<Text>("boxId"), arg<Text>("entryId"), arg<ManagedEntryKind>("kind"), arg<Text>("newName")},
                      &rename_managed_entry_arm)));
    t.push_back(undoable(task(
        "move_managed_entry", Guarded, none,
        {arg<Text>("boxId"), arg<Text>("entryId"), arg<ManagedEntryKind>("kind"), arg<Text>("destinationDirectoryId")},
        &move_managed_entry_arm)));
    t.push_back(undoable(task("move_managed_boxes_into_box", Guarded, none,
                              {arg<std::vector<records::BoxSelectionDto>>("selections"), arg<Text>("destinationBoxId")},
                              &move_managed_boxes_into_box_arm)));
    const std::vector<ArgumentSpec> box_revision = {arg<Text>("id"), arg<I64>("revision")};
    t.push_back(undoable(task("duplicate_box_reference", Guarded, none, box_revision, &duplicate_box_reference_arm)));
    t.push_back(undoable(task("delete_managed_box", Guarded, none, box_revision, &delete_managed_box_arm)));
    t.push_back(undoable(task("remove_box_reference", Guarded, none, box_revision, &remove_box_reference_arm)));
    t.push_back(undoable(task("copy_managed_box", Guarded, none, box_revision, &copy_managed_box_arm)));
    t.push_back(
        undoable(task("copy_external_box_to_managed", Guarded, none, box_revision, &copy_external_box_to_managed_arm)));
    t.push_back(
        undoable(task("extract_zip_to_managed_box", Guarded, none, box_revision, &extract_zip_to_managed_box_arm)));
    t.push_back(
        undoable(task("create_zip_from_managed_box", Guarded, none, box_revision, &create_zip_from_managed_box_arm)));
    const std::vector<ArgumentSpec> box_entries = {arg<Text>("boxId"),
                                                   arg<std::vector<records::ManagedEntrySelectionDto>>("selections")};
    t.push_back(undoable(task("delete_managed_entries", Guarded, none, box_entries, &delete_managed_entries_arm)));
    t.push_back(undoable(
        task("extract_managed_entries_to_world", Guarded, none, box_entries, &extract_managed_entries_to_world_arm)));
    t.push_back(undoable(task("copy_managed_entries", Guarded, none, box_entries, &copy_managed_entries_arm)));
    t.push_back(undoable(
        task("update_managed_box_properties", Guarded, none,
             {arg<Text>("id"), arg<Text>("name"), arg<Text>("color"), arg<BoxSize>("size"), arg<I64>("revision")},
             &update_managed_box_properties_arm)));
    t.push_back(undoable(
        task("synchronize_managed_root", Guarded, none, {arg<Bool>("forceRescan")}, &synchronize_managed_root)));

    // Managed root synchronisation.
    t.push_back(
        task("set_managed_sync_config", Guarded, none,
             {arg<Text>("homeRoomId"), arg<I32>("landingGridX"), arg<I32>("landingGridZ"), arg<I64>("revision")},
             &set_managed_sync_config));
    t.push_back(task("acknowledge_managed_new_items", Guarded, none,
                     {arg<Text>("boxId"), arg<U64>("acknowledgedCount")}, &acknowledge_managed_new_items));

    // Workspace sessions.
    t.push_back(task("load_workspace_session", Guarded, none, {arg<Text>("worldId")}, &load_workspace_session));
    t.push_back(task("create_workspace_item", Guarded, none, {arg<records::WorkspaceItemCreateInput>("input")},
                     &create_workspace_item));
    t.push_back(task("update_workspace_item", Guarded, none, {arg<records::WorkspaceItemUpdateInput>("input")},
                     &update_workspace_item));
    t.push_back(task("update_workspace_transform", Guarded, none,
                     {arg<records::WorkspaceTransformUpdateInput>("input")}, &update_workspace_transform));
    t.push_back(task("focus_workspace_item", Guarded, none, {arg<Text>("worldId"), arg<OptText>("itemId")},
                     &focus_workspace_item));
    t.push_back(task("close_workspace_item", Guarded, Injected::Terminals | Injected::NativeAppPortals,
                     {arg<Text>("itemId"), arg<I64>("expectedRevision")}, &close_workspace_item));
    t.push_back(
        task("set_max_open_workspace_items", Guarded, none, {arg<I32>("maxOpenItems")}, &set_max_open_workspace_items));
    t.push_back(task("open_workspace_item_with_default_program", Guarded, only(Injected::Application),
                     {arg<Text>("itemId")}, &open_workspace_item_with_default_program));
    t.push_back(
        task("read_workspace_text_document", Guarded, none, {arg<Text>("itemId")}, &read_workspace_text_document));
    t.push_back(
        task("load_workspace_recovery_drafts", Guarded, none, {arg<Text>("worldId")}, &load_workspace_recovery_drafts));
    t.push_back(task("save_workspace_recovery_draft", Guarded, none,
                     {arg<Text>("workspaceItemId"), arg<Text>("editSessionId"), arg<Text>("content")},
                     &save_workspace_recovery_draft));
    t.push_back(task("save_workspace_recovery_draft_as", Guarded, only(Injected::Application),
                     {arg<Text>("workspaceItemId")}, &save_workspace_recovery_draft_as));
    t.push_back(task("discard_workspace_recovery_draft", Guarded, none, {arg<Text>("workspaceItemId")},
                     &discard_workspace_recovery_draft));
    t.push_back(task("locate_workspace_source", Guarded, only(Injected::Application),
                     {arg<Text>("boxId"), arg<SourceKind>("sourceKind"), arg<Text>("title")},
                     &locate_workspace_source));
    t.push_back(task("publish_portable_workspace_session", Guarded, none, {arg<Text>("worldId")},
                     &publish_portable_workspace_session));
    t.push_back(task("resume_portable_workspace_session", Guarded, none,
                     {arg<Text>("sessionRef"), arg<Text>("worldId")}, &resume_portable_workspace_session));
    t.push_back(task("synchronize_portable_workspace", Guarded, none, {}, &synchronize_portable_workspace));
    t.push_back(task("get_undo_status", Guarded, none, {}, &get_undo_status));
    t.push_back(undoable(task("undo_last_action", Guarded, kWorldSwitch, {}, &undo_last_action)));
    t.push_back(in_internet_worlds(task("close_application_window", StateAccess::LocalStateDirect,
                                        Injected::WorldLoad | Injected::LocalAccessGate | Injected::RemoteWorld |
                                            Injected::Terminals | Injected::NativeAppPortals,
                                        {}, &close_application_window)));

    // Portable workspace.
    constexpr std::uint16_t kWorkspaceChoice =
        Injected::Selections | Injected::Application | Injected::PortableWorkspace;
    t.push_back(main_thread("choose_workspace_folder", NoState, kWorkspaceChoice,
                            {arg<Text>("mode"), arg<Text>("title")}, &choose_workspace_folder_arm));
    t.push_back(main_thread("activate_workspace_selection", NoState, kWorkspaceChoice,
                            {arg<Text>("selectionId"), arg<Bool>("confirmNonEmpty")},
                            &activate_workspace_selection_arm));
    t.push_back(task("open_workspace_folder", Guarded, only(Injected::Application), {}, &open_workspace_folder_arm));
    constexpr std::uint16_t kPresence = only(Injected::PortableWorkspace);
    t.push_back(main_thread("list_device_presence", Guarded, kPresence, {}, &list_device_presence_arm));
    t.push_back(main_thread("update_device_presence", Guarded, kPresence,
                            {arg<records::DevicePresenceUpdateInput>("input")}, &update_device_presence_arm));
    t.push_back(main_thread("get_device_presence_settings", Guarded, kPresence, {}, &get_device_presence_settings_arm));
    t.push_back(main_thread("update_device_presence_settings", Guarded, kPresence,
                            {arg<Text>("deviceName"), arg<Bool>("sharePresence")},
                            &update_device_presence_settings_arm));
    t.push_back(
        main_thread("list_portable_sessions", Guarded, kPresence, {arg<Text>("worldId")}, &list_portable_sessions_arm));

    // World packages and backups.
    t.push_back(undoable(task("choose_and_import_world_package", Guarded, kWorldSwitch | Injected::Application, {},
                              &choose_and_import_world_package)));
    t.push_back(
        task("choose_and_export_world_package", Guarded, only(Injected::Application),
             {arg<Text>("roomId"), arg<OptText>("password"), arg<Bool>("includeSources"), arg<Bool>("includeGuide")},
             &choose_and_export_world_package));
    t.push_back(task("list_world_backups", Guarded, none, {}, &list_world_backups));
    t.push_back(
        undoable(task("restore_world_backup", Guarded, kWorldSwitch,
                      {arg<Text>("backupId"), arg<Text>("name"), arg<OptText>("password")}, &restore_world_backup)));

    // Internet worlds: beside an internet world, without the local-access guard.
    t.push_back(in_internet_worlds(task("load_internet_world", NoState,
                                        Injected::RemoteWorld | Injected::Terminals | Injected::NativeAppPortals,
                                        {arg<Text>("requestId"), arg<Text>("url")}, &load_internet_world)));
    t.push_back(
        in_internet_worlds(task("load_internet_world_chunks", NoState, only(Injected::RemoteWorld),
                                {arg<Text>("sessionId"), arg<Texts>("chunkIds")}, &load_internet_world_chunks)));
    t.push_back(in_internet_worlds(task("cancel_internet_world_load", NoState, only(Injected::RemoteWorld),
                                        {arg<Text>("requestId")}, &cancel_internet_world_load)));
    t.push_back(in_internet_worlds(task("close_internet_world", NoState, only(Injected::RemoteWorld),
                                        {arg<Text>("sessionId")}, &close_internet_world)));
    t.push_back(in_internet_worlds(
        task("get_internet_folder_view", NoState, only(Injected::RemoteWorld),
             {arg<Text>("sessionId"), arg<Text>("objectId"), arg<Text>("directoryId"), arg<U32>("page")},
             &get_internet_folder_view)));
    t.push_back(in_internet_worlds(task("get_internet_content", NoState, only(Injected::RemoteWorld),
                                        {arg<Text>("sessionId"), arg<Text>("objectId"), arg<Text>("entryId")},
                                        &get_internet_content)));
    constexpr std::uint16_t kInternetSave = Injected::RemoteWorld | Injected::Application;
    t.push_back(in_internet_worlds(task("choose_and_download_internet_content", NoState, kInternetSave,
                                        {arg<Text>("sessionId"), arg<Text>("objectId"), arg<Text>("entryId")},
                                        &choose_and_download_internet_content)));
    t.push_back(in_internet_worlds(task("choose_and_download_internet_website_source", NoState, kInternetSave,
                                        {arg<Text>("sessionId")}, &choose_and_download_internet_website_source)));
    t.push_back(in_internet_worlds(task("choose_and_download_internet_website_world", NoState, kInternetSave,
                                        {arg<Text>("sessionId")}, &choose_and_download_internet_website_world)));
    t.push_back(
        in_internet_worlds(task("open_internet_website_page", NoState, Injected::RemoteWorld | Injected::Application,
                                {arg<Text>("sessionId")}, &open_internet_website_page_arm)));

    // Native integration.
    t.push_back(task(
        "terminal_open", Guarded, only(Injected::Terminals),
        {arg<Text>("posterId"), arg<U16>("cols"), arg<U16>("rows"), arg<Bool>("confirmSafety"), channel_arg("channel")},
        &terminal_open));
    t.push_back(main_thread("terminal_write", Guarded, only(Injected::Terminals),
                            {arg<Text>("sessionId"), arg<Bytes>("data")}, &terminal_write_arm));
    for (std::string_view name : {"terminal_resize", "terminal_restart"}) {
        t.push_back(main_thread(name, Guarded, only(Injected::Terminals),
                                {arg<Text>("sessionId"), arg<U16>("cols"), arg<U16>("rows")},
                                name == "terminal_resize" ? &terminal_resize_arm : &terminal_restart_arm));
    }
    t.push_back(
        main_thread("terminal_stop", Guarded, only(Injected::Terminals), {arg<Text>("sessionId")}, &terminal_stop_arm));
    t.push_back(task("native_app_portal_open", Guarded, Injected::NativeAppPortals | Injected::Application,
                     {arg<Text>("posterId"), arg<records::AppPortalBoundsDto>("bounds")}, &native_app_portal_open));
    for (std::string_view name : {"native_app_portal_redock", "native_app_portal_resume"}) {
        t.push_back(main_thread(
            name, Guarded, only(Injected::NativeAppPortals),
            {arg<Text>("sessionId"), arg<records::AppPortalBoundsDto>("bounds")},
            name == "native_app_portal_redock" ? &native_app_portal_redock_arm : &native_app_portal_resume_arm));
    }
    t.push_back(task("native_app_portal_return_to_world", Guarded, only(Injected::NativeAppPortals),
                     {arg<Text>("sessionId")}, &native_app_portal_return_to_world));
    t.push_back(task("native_app_portal_detach", Guarded, only(Injected::NativeAppPortals), {arg<Text>("sessionId")},
                     &native_app_portal_detach));
    t.push_back(task("native_app_portal_close_program", Guarded, only(Injected::NativeAppPortals),
                     {arg<Text>("sessionId")}, &native_app_portal_close_program));
    t.push_back(main_thread("native_app_portal_abandon", Guarded, only(Injected::NativeAppPortals),
                            {arg<Text>("sessionId")}, &native_app_portal_abandon_arm));
    t.push_back(in_internet_worlds(main_thread("subscribe_external_drops", NoState, only(Injected::Broker),
                                               {channel_arg("channel")}, &subscribe_external_drops_arm)));
    t.push_back(in_internet_worlds(main_thread("unsubscribe_external_drops", NoState, only(Injected::Broker),
                                               {arg<Text>("subscriptionId")}, &unsubscribe_external_drops_arm)));
    t.push_back(in_internet_worlds(main_thread("cancel_external_drop", NoState, only(Injected::Broker),
                                               {arg<Text>("dropId")}, &cancel_external_drop_arm)));
    // The page's own dialogs: tasks, so that a dialog waiting on the dispatcher thread is answered.
    t.push_back(in_internet_worlds(task("list_folder", NoState, only(Injected::Application),
                                        {arg<OptText>("path"), arg<Bool>("showHidden")}, &list_folder_arm)));
    t.push_back(in_internet_worlds(task("answer_dialog", NoState, only(Injected::Application),
                                        {arg<Text>("requestId"), arg<OptText>("path"), arg<OptText>("button")},
                                        &answer_dialog_arm)));
    t.push_back(in_internet_worlds(
        main_thread("set_native_look_mode", NoState, none, {arg<Bool>("active")}, &set_native_look_mode_arm)));
    t.push_back(in_internet_worlds(main_thread("recenter_native_look", NoState, none, {}, &recenter_native_look_arm)));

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
