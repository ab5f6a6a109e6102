/*
 * Gives a command test the ids and paths of the default world's boxes, looked up once in the
 * constructor, and the means to put items into that world. An ItemInput becomes request text in
 * input_json and reaches the create_workspace_item command through create or create_refusal, while
 * insert_item goes round the command and writes its row by SQL. Both ways draw their default
 * viewer states from viewer_state_for. The dialogs, the opener and the session log are members, so
 * a test can reach the same objects the commands were given.
 */
#pragma once
// Workspace-session commands called as the interface calls them, on the default world: its folder box
// (below the workspace folder) and its file box, item inputs built from a few choices, and rows written
// directly where a test needs a world already full of items.

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "json/codec.hpp"
#include "managed_fs/folder_entry_registry.hpp"
#include "platform/dialogs.hpp"
#include "support/command_test_support.hpp"
#include "support/recording_opener.hpp"
#include "support/session_registries.hpp"
#include "use_cases/folder_views.hpp"
#include "util/uuid.hpp"

namespace vantarel::testing {

// Looks the kind up with at(), so a kind outside the table throws std::out_of_range instead of
// yielding an empty state. The key is the item kind, which can differ from the kind inside the
// state: svg gets the image state.
inline std::string viewer_state_for(const std::string& kind) {
    static const std::map<std::string, std::string> states = {
        {"text", R"({"kind":"text","viewMode":"source","scrollRatio":0,"zoomPercent":100,"dirty":false})"},
        {"pdf", R"({"kind":"pdf","page":1,"scrollRatio":0,"zoomPercent":100})"},
        {"image", R"({"kind":"image","zoom":1})"},
        {"svg", R"({"kind":"image","zoom":1})"},
        {"local_video", R"({"kind":"local_video","positionSeconds":0,"volume":1,"muted":true,"paused":true})"},
        {"youtube", R"({"kind":"youtube","paused":true})"},
        {"terminal", R"({"kind":"terminal","needsRestart":false})"},
        {"native_app", R"({"kind":"native_app","needsResume":false})"},
        {"expanded_folder", R"({"kind":"expanded_folder","page":0})"},
    };
    return states.at(kind);
}

// What an item input may change from the defaults; members given as JSON texts.
struct ItemInput {
    std::string kind = "pdf";
    std::string object_id;
    std::string source_ref = "null";  // JSON
    // This and content_type carry their own quotes because input_json pastes them in unquoted; the
    // bare text null sends a JSON null.
    std::string title = "\"Document\"";
    std::string content_type = "\"application/pdf\"";
    std::string presentation = "overlay";
    std::string lifecycle = "open";
    std::string transform = "null";
    std::string viewer_state;  // empty: the kind's default
};

class SessionTest : public CommandTest {
protected:
    // Member initializers have run before this body, so the log, dialogs and opener exist when
    // they are handed over. The lookups build on each other: the box queries filter by `world`,
    // and the paths are read by box id.
    SessionTest() {
        // This device's own settings (the name its session snapshots carry) live beside its database.
        layout.local_data_dir = layout.database_path.parent_path();
        state->workspace_layout->local_data_dir = layout.local_data_dir;
        states.app = std::make_shared<dispatch::ApplicationServices>(
            dispatch::ApplicationServices{dialogs, opener, nullptr, [] { return IoError{}; }});
        // Terminals and portals are built on one log object, shared with the test through
        // native_sessions.
        states.terminals = std::make_shared<RecordingTerminals>(native_sessions);
        states.native_app_portals = std::make_shared<RecordingPortals>(native_sessions);
        world = world_id();
        // Of several directory boxes the oldest is taken.
        folder_box =
            one("SELECT b.id FROM boxes b JOIN folder_sources f ON f.id = b.folder_source_id "
                "WHERE f.source_kind = 'directory' AND b.room_id = '" +
                world + "' ORDER BY b.created_at LIMIT 1");
        file_box =
            one("SELECT b.id FROM boxes b JOIN folder_sources f ON f.id = b.folder_source_id "
                "WHERE f.source_kind = 'file' AND b.room_id = '" +
                world + "' LIMIT 1");
        folder = source_path(folder_box);
        file = source_path(file_box);
    }

    std::filesystem::path source_path(const std::string& box) {
        return std::filesystem::path(
            one("SELECT CAST(f.locator_native AS TEXT) FROM boxes b JOIN folder_sources f "
                "ON f.id = b.folder_source_id WHERE b.id = '" +
                box + "'"));
    }
    // The kind is fixed to File, whatever the path points at.
    std::string entry(const std::string& box, const std::filesystem::path& path) {
        return managed_fs::register_folder_entry(*states.folder_views->entries, box, managed_fs::FolderEntryKind::File,
                                                 path);
    }
    // Parents are created first because ofstream makes no directories. The stream is a temporary
    // closed at the end of its statement, so the file is written out before this returns; an
    // existing file is replaced.
    static void write_file(const std::filesystem::path& path, std::string_view bytes) {
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
    }

    // The kind, object id, presentation and lifecycle go between quotes unescaped, so they must
    // hold no quote or backslash; the other members are pasted as JSON. An empty object_id means
    // the default file box, so an empty id cannot be sent this way. A kind unknown to
    // viewer_state_for needs viewer_state set, since the default is looked up only when that is
    // empty.
    std::string input_json(const ItemInput& in) const {
        return std::string(R"({"input":{"worldId":")") + world + R"(","itemKind":")" + in.kind + R"(","objectId":")" +
               (in.object_id.empty() ? file_box : in.object_id) + R"(","sourceRef":)" + in.source_ref +
               R"(,"contentType":)" + in.content_type + R"(,"title":)" + in.title + R"(,"presentationMode":")" +
               in.presentation + R"(","lifecycleStatus":")" + in.lifecycle + R"(","pinned":false,"transform":)" +
               in.transform + R"(,"viewerState":)" +
               (in.viewer_state.empty() ? viewer_state_for(in.kind) : in.viewer_state) + "}}";
    }
    json::Document create(const ItemInput& in) { return ok("create_workspace_item", input_json(in)); }
    std::string create_refusal(const ItemInput& in) { return error_message("create_workspace_item", input_json(in)); }

    // An item row written directly, for filling a world; its object need not exist.
    std::string insert_item(const std::string& kind, std::string object_id = "", std::string world_id = "") {
        // Values are pasted into the SQL text, so none may contain an apostrophe. All three
        // timestamps are 1, so rows added here tie on last use.
        const std::string id = util::Uuid::new_v7().to_string();
        if (object_id.empty()) object_id = util::Uuid::new_v7().to_string();
        if (world_id.empty()) world_id = world;
        exec(
            "INSERT INTO workspace_items (id, room_id, item_kind, object_id, content_type, title, presentation_mode, "
            "lifecycle_status, last_used_at, viewer_state_json, created_at, updated_at) VALUES ('" +
            id + "', '" + world_id + "', '" + kind + "', '" + object_id +
            "', 'x/y', 'Filled', 'overlay', 'open', 1, '" + viewer_state_for(kind) + "', 1, 1)");
        return id;
    }
    std::string session_revision() {
        return one("SELECT revision FROM workspace_sessions WHERE room_id = '" + world + "'");
    }
    // Keeps a missing member apart from a JSON null: "(absent)" against "null". Strings lose their
    // quotes and other values become compact JSON, so the number 1 and the string "1" both read as
    // 1.
    static std::string text_of(const json::Document& d, std::string_view key) {
        const json::Value* v = d.root().find(key);
        if (!v) return "(absent)";
        if (v->is_string()) return std::string(v->as_string());
        return json::to_compact(*v);
    }

    std::shared_ptr<SessionLog> native_sessions = std::make_shared<SessionLog>();
    std::shared_ptr<platform::ScriptedDialogs> dialogs = std::make_shared<platform::ScriptedDialogs>();
    std::shared_ptr<platform::RecordingOpener> opener = std::make_shared<platform::RecordingOpener>();
    std::string world, folder_box, file_box;
    std::filesystem::path folder, file;
};

}  // namespace vantarel::testing
