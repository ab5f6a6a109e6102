/*
 * Builds a list of the application's commands and looks them up by name. Each entry ties a command
 * name to a handler, the names of its arguments, the state it needs and marks such as undoable.
 * The list is built whole on first use, then indexed by name length through pointers into it, so
 * it must not change afterwards. Both public functions read that same object: one hands out the
 * full list, the other returns a single entry or null.
 */
#include "commands/command_table.hpp"

#include <array>
#include <cstdint>
#include <vector>

#include "commands/boxes/placement/box_commands.hpp"
#include "commands/boxes/sources/source_commands.hpp"
#include "commands/command_table_entries.hpp"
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

using namespace table;

// An entry is read from the inside out: body binds the handler to its argument names, task or
// main_thread adds the command name, the access it needs and the states to inject, and undoable
// and in_internet_worlds wrap the finished spec. Leaving a wrapper off still compiles, so compare
// a new entry with what its handler does. Names have to be unique, because a lookup stops at the
// first match and a later duplicate would never be reached.
std::vector<CommandSpec> build_table() {
    std::vector<CommandSpec> t;
    // Room for the entries to come, not a limit: the vector may grow past it, since pointers to
    // its elements are taken only after it is complete.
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
    // Showing the answer has no undoable mark, and neither has verify_door_answer below; the
    // commands around them that configure or remove a lock do.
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
    // The strings stand in the order of the handler's parameters after the call: room_id, grid_x,
    // grid_y, grid_z. The last three share one integer type, so swapping two names would compile
    // and put the box on the wrong cell. Application is injected because the handler gets its
    // dialogs and the Documents folder from call.states().app.
    t.push_back(undoable(task("choose_and_register_file", Guarded, only(Injected::Application),
                              body<&choose_and_register_file>("roomId", "gridX", "gridY", "gridZ"))));
    t.push_back(undoable(
        task("choose_and_relink_source", Guarded, only(Injected::Application), body<&choose_and_relink_source>("id"))));
    // A drop needs the broker and not the application: the handler takes the item by dropId and
    // may put it back, and it opens no dialog.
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
    // Not marked undoable, which fits its handler: it calls the use case directly, without
    // run_undoable_change. The argument is named referenceIds here, though the handler calls it
    // ids.
    t.push_back(task("refresh_source_statuses", Guarded, none, body<&refresh_source_statuses>("referenceIds")));
    // The handler compares revision with the stored box and answers RevisionConflict when they
    // differ, so a box now at revision 4 is not unpacked by a call that still says 3.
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
    // The artwork commands call this argument expectedRevision, while remove_wall_poster and
    // restore_source_wall_poster call it revision. The strings are the names callers use, so
    // evening them out here alone would break those calls.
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
    // In this group every entry with Preference access is also wrapped in in_internet_worlds; keep
    // the two together when adding a preference. Language, theme and the two graphics commands
    // leave out undoable, while the speeds, field of view, sound and lighting have it.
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
    // Video playback is the exception among the preferences: it has Guarded access and no
    // in_internet_worlds.
    t.push_back(undoable(task("set_video_playback_preferences", Guarded, none,
                              body<&set_video_playback_preferences>(
                                  "pauseVideosOutOfView", "pauseVideosOutsideActiveRoom", "maxActiveVideos"))));
    t.push_back(in_internet_worlds(
        task("set_graphics_preferences", Preference, none, body<&set_graphics_preferences>("graphics"))));
    t.push_back(in_internet_worlds(
        task("fit_graphics_preferences", Preference, none, body<&fit_graphics_preferences>("graphics"))));
    t.push_back(undoable(task("add_storage_container", Guarded, none,
                              body<&add_storage_container>("roomId", "gridX", "gridZ", "kind"))));
    t.push_back(undoable(task("move_cabinet", Guarded, none,
                              body<&move_cabinet>("id", "gridX", "gridZ", "rotationQuarterTurns", "revision"))));
    t.push_back(undoable(task("remove_cabinet", Guarded, none, body<&remove_cabinet>("id", "revision"))));
    t.push_back(undoable(task("organize_boxes", Guarded, none, body<&organize_boxes>("selections", "kind"))));

    // Content access.
    t.push_back(task("get_startup_index", Guarded, none, body<&get_startup_index_arm>()));
    t.push_back(task("get_bootstrap", Guarded, only(Injected::WorldLoad), body<&get_bootstrap_arm>()));
    // Commands on something inside a folder box take two ids, the box first and then the file or
    // directory; the ones that open or read a source itself take a single id.
    t.push_back(task("get_folder_view", Guarded, none, body<&get_folder_view>("boxId", "directoryId", "page")));
    t.push_back(task("read_folder_document", Guarded, none, body<&read_folder_document>("boxId", "fileId")));
    t.push_back(task("read_source_document", Guarded, none, body<&read_source_document>("id")));
    t.push_back(task("save_text_document", Guarded, none, body<&save_text_document>("editSessionId", "content")));
    t.push_back(task("open_file", Guarded, only(Injected::Application), body<&open_file_arm>("boxId", "fileId")));
    t.push_back(task("reveal_file", Guarded, only(Injected::Application), body<&reveal_file_arm>("boxId", "fileId")));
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
    // Each prepare command names its item in its own way (boxId with fileId, id, itemId or
    // posterId), but all of them are given the media state, and so are the two release commands
    // below.
    t.push_back(
        task("prepare_folder_pdf", Guarded, only(Injected::Media), body<&prepare_folder_pdf>("boxId", "fileId")));
    t.push_back(task("prepare_source_pdf", Guarded, only(Injected::Media), body<&prepare_source_pdf>("id")));
    t.push_back(task("prepare_workspace_pdf", Guarded, only(Injected::Media), body<&prepare_workspace_pdf>("itemId")));
    t.push_back(task("prepare_wall_poster_media", Guarded, only(Injected::Media),
                     body<&prepare_wall_poster_media>("posterId")));
    // Both release commands bind the same handler and take the same mediaId; only the command name
    // differs. They go through main_thread with NoState, unlike the guarded tasks that prepare
    // media.
    t.push_back(in_internet_worlds(
        main_thread("release_source_media", NoState, only(Injected::Media), body<&release_media_arm>("mediaId"))));
    t.push_back(in_internet_worlds(
        main_thread("release_wall_poster_media", NoState, only(Injected::Media), body<&release_media_arm>("mediaId"))));

    // Has to come before the return: the vector is still free to grow here, whereas pointers into
    // it are taken as soon as Index has received it.
    add_workspace_and_native_commands(t);

    return t;
}

// An upper limit on name lengths, to be raised when a longer command name is added. Such an entry
// would stay in the table but be left out of the index, and find_command would answer null for it.
constexpr std::size_t kLongestName = 43;

// by_length points into table, so the two belong together: the table must not grow, shrink or be
// reordered after the constructor, and a copy of an Index would still point into the original's
// table. Members are initialised in the order they are declared, which means the table is complete
// when the constructor body runs.
struct Index {
    std::vector<CommandSpec> table = build_table();
    // The entries of each name length, so a lookup compares only names of the caller's length.
    std::array<std::vector<const CommandSpec*>, kLongestName + 1> by_length;

    Index() {
        // The loop variable is a reference on purpose; by value, &spec would be the address of a
        // copy that is gone after each turn.
        for (const CommandSpec& spec : table) {
            // A name of length n goes into slot n: get_world and open_file both have nine
            // characters and share slot 9. The array has one slot more than kLongestName, so a
            // name of exactly 43 characters goes into the last one.
            if (spec.name.size() <= kLongestName) by_length[spec.name.size()].push_back(&spec);
        }
    }
};

// Built on the first call and kept until the program ends; the language makes threads that arrive
// during the build wait for it. Callers get const access, which keeps the pointers in by_length
// valid.
const Index& index() {
    static const Index built;
    return built;
}

}  // namespace

const std::vector<CommandSpec>& command_table() { return index().table; }

// The answer points into the table and must not be freed; it is null for a name that is not
// registered. The match is exact, so a difference in case is a miss.
const CommandSpec* find_command(std::string_view name) {
    // Has to come before the slot is picked: a name of 44 characters would index past the end of
    // the array. An empty name uses slot 0 and finds nothing unless an empty name was registered.
    if (name.size() > kLongestName) return nullptr;
    for (const CommandSpec* spec : index().by_length[name.size()]) {
        if (spec->name == name) return spec;
    }
    return nullptr;
}

}  // namespace vantarel::commands
