#pragma once
// A started workspace whose folder is shown by a box of "My room", with ways to show more of its items
// as boxes, to read the ids folder views hand out, and to take before-and-after pictures of the disk
// and of every row a managed command may write.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "commands/worlds/switching/switch_test_support.hpp"
#include "storage/registration/source_registration.hpp"

namespace vantarel::commands::testing {

namespace fs = std::filesystem;

inline void write_file(const fs::path& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
}
inline std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline const std::string kReadOnly =
    error_record("permission_denied",
                 "This box is read-only. Management actions are only available in the active Vantarel workspace.");
inline const std::string kUnsafePath = error_record(
    "permission_denied",
    "The write action was stopped because the final path is not safely inside the active Vantarel workspace.");
// An action refused for a symbolic link inside its item, named by its path there.
inline std::string link_inside(const std::string& entry) {
    return error_record("permission_denied",
                        "This item holds a symbolic link, and Vantarel does not follow links: " + entry);
}
inline const std::string kDestinationExists =
    error_record("conflict", "An item with this name already exists at the destination.");
inline const std::string kInvalidName =
    error_record("validation", "Use a valid Windows name without paths, reserved names, or trailing periods.");
inline const std::string kNameTooLong = error_record("validation", "This name is too long. Use a shorter name.");
inline const std::string kInvalidMove =
    error_record("validation", "A folder cannot be moved into itself or one of its subfolders.");
inline const std::string kInvalidSelection = error_record(
    "validation", "Select only current managed files or folders without overlapping parent and child items.");
inline const std::string kEntryMissing =
    error_record("not_found", "This item no longer exists. Refresh the folder view.", true);
inline const std::string kInvalidEntry =
    error_record("validation", "This folder location is no longer valid. Open the box again.");
inline const std::string kRevisionConflict =
    error_record("conflict", "This item changed in the meantime. Try again.", true);
inline const std::string kRootProtected = error_record(
    "permission_denied", "The active Vantarel workspace root itself cannot be renamed, copied, moved, or deleted.");
inline const std::string kSupportsOthers =
    error_record("conflict", "Move the objects stacked on top of this one first.");
inline const std::string kRootRequired =
    error_record("unsupported", "Folders and files can only be imported into the active Vantarel workspace.");
inline const std::string kRollbackUnsafe =
    error_record("conflict", "The new managed item changed in the meantime and was therefore not removed.");
inline const std::string kRestoreFailed = error_record(
    "database", "Vantarel could not restore the previous state safely. No undo history was consumed.", true);

class ManagedCommandTest : public WorldSwitchTest {
protected:
    void SetUp() override {
        WorldSwitchTest::SetUp();
        root_box = add_box(root(), records::SourceKind::Directory);
        fs::create_directory(root() / "Projects");
    }

    fs::path root() { return *state->managed_root; }

    // A managed box for the item, on the given cell or the first free one.
    std::string add_box(const fs::path& path, records::SourceKind kind,
                        std::optional<storage::GridCell> cell = std::nullopt, std::string world = "") {
        storage::SourceRegistration registration{path, world.empty() ? home : world, kind, true, cell, {}};
        auto registered = storage::register_folder_source(state->managed_root, db(), registration);
        EXPECT_TRUE(registered) << registered.error().log_text();
        return registered ? registered->box_id : "<none>";
    }
    std::string add_folder_box(const std::string& relative, std::optional<storage::GridCell> cell = std::nullopt) {
        fs::create_directories(root() / relative);
        return add_box(root() / relative, records::SourceKind::Directory, cell);
    }
    std::string add_file_box(const std::string& relative, std::optional<storage::GridCell> cell = std::nullopt) {
        fs::create_directories((root() / relative).parent_path());
        if (!fs::exists(root() / relative)) write_file(root() / relative, "text of " + relative);
        return add_box(root() / relative, records::SourceKind::File, cell);
    }

    // A box of a folder outside the workspace folder, which no managed command may change.
    std::string add_unmanaged_box(const std::string& name) {
        fs::create_directories(outside.path() / name);
        storage::SourceRegistration registration{
            outside.path() / name, home, records::SourceKind::Directory, false, {}, {}};
        auto registered = storage::register_folder_source(state->managed_root, db(), registration);
        EXPECT_TRUE(registered) << registered.error().log_text();
        return registered ? registered->box_id : "<none>";
    }

    // A folder view of the box at `directory_id` (its own folder for an empty id).
    json::Document view(const std::string& box, const std::string& directory_id = "") {
        const std::string directory = directory_id.empty() ? "null" : "\"" + directory_id + "\"";
        return ok("get_folder_view", R"({"boxId":")" + box + R"(","directoryId":)" + directory + "}");
    }
    // The id the view of `directory_id` hands out for its folder or file `name`; for an empty name, the
    // directory's own id.
    std::string entry_id(const std::string& box, const std::string& name, const std::string& directory_id = "") {
        auto listed = view(box, directory_id);
        if (name.empty()) return std::string(listed.root().find("directoryId")->as_string());
        for (const char* list : {"folders", "files"})
            for (const auto& entry : listed.root().find(list)->as_array())
                if (entry.find("name")->as_string() == name) return std::string(entry.find("id")->as_string());
        return "<none>";
    }
    // The id of the entry at the relative path (folders separated by "/"), walking the box's views.
    std::string id_at(const std::string& box, const std::string& relative) {
        std::string directory;
        std::string rest = relative;
        for (auto slash = rest.find('/'); slash != std::string::npos; slash = rest.find('/')) {
            directory = entry_id(box, rest.substr(0, slash), directory);
            rest = rest.substr(slash + 1);
        }
        return entry_id(box, rest, directory);
    }

    // The ids one folder view hands out: "." for the folder at `relative` (below the box's folder) and
    // each listed folder and file by name. Every folder view forgets the ids of the views before it, so
    // ids that one command uses together come from one view.
    std::map<std::string, std::string> ids_in(const std::string& box, const std::string& relative = "") {
        std::string directory;
        std::string rest = relative;
        while (!rest.empty()) {
            const auto slash = rest.find('/');
            directory = entry_id(box, rest.substr(0, slash), directory);
            rest = slash == std::string::npos ? "" : rest.substr(slash + 1);
        }
        auto listed = view(box, directory);
        std::map<std::string, std::string> ids;
        ids["."] = std::string(listed.root().find("directoryId")->as_string());
        for (const char* list : {"folders", "files"})
            for (const auto& entry : listed.root().find(list)->as_array())
                ids[std::string(entry.find("name")->as_string())] = std::string(entry.find("id")->as_string());
        return ids;
    }

    // Every row of the tables the managed commands write.
    // Undo puts every row back except what this device saw of a source's availability (its status and
    // revision stay as last seen), which `restored` leaves out.
    std::string stored(bool restored = false) {
        std::string out;
        const std::string availability = restored ? "" : "status, revision, ";
        for (const auto& row : rows("SELECT id, hex(locator_native), display_name, managed, " + availability +
                                    "source_kind FROM folder_sources ORDER BY id"))
            out += row + ";";
        for (const auto& row : rows("SELECT id, room_id, folder_source_id, label_override, color, size_preset, grid_x, "
                                    "grid_y, grid_z, rotation_quarter_turns, revision FROM boxes ORDER BY id"))
            out += row + ";";
        for (const auto& row : rows("SELECT id, folder_source_id FROM source_wall_posters ORDER BY id"))
            out += row + ";";
        return out;
    }
    // Every entry below the workspace folder (its own data folder left out), with each file's content.
    std::vector<std::string> tree() {
        std::vector<std::string> entries;
        for (auto it = fs::recursive_directory_iterator(root()); it != fs::recursive_directory_iterator(); ++it) {
            const std::string relative = fs::relative(it->path(), root()).generic_string();
            if (relative.starts_with(".vantarel")) {
                it.disable_recursion_pending();
                continue;
            }
            // A file's first bytes tell its versions apart.
            entries.push_back(relative + (it->is_regular_file() ? "=" + read_file(it->path()).substr(0, 40) : "/"));
        }
        std::sort(entries.begin(), entries.end());
        return entries;
    }
    std::string revision_of(const std::string& box) {
        return one("SELECT revision FROM boxes WHERE id = '" + box + "'");
    }
    std::string name_of_source(const std::string& box) {
        return one(
            "SELECT f.display_name FROM boxes b JOIN folder_sources f ON f.id = b.folder_source_id WHERE b.id = '" +
            box + "'");
    }
    // The synchronisation of the workspace folder owns the source and has recorded it.
    void own_by_synchronisation(const std::string& source) {
        exec("UPDATE folder_sources SET sync_owned = 1 WHERE id = '" + source + "'");
        exec(
            "INSERT INTO managed_sync_entries (entry_key, top_level_key, platform, locator_native, locator_hash, "
            "display_name, source_kind, relative_depth, folder_source_id, last_seen_generation, created_at, "
            "updated_at) VALUES (randomblob(32), randomblob(32), 'linux', x'00', randomblob(32), 'x', 'directory', 1, '" +
            source + "', 1, 1, 1)");
    }
    bool can_undo() { return ok("get_undo_status").root().find("canUndo")->as_bool(); }

    std::string root_box;
    ::vantarel::testing::TempDir outside;
};

}  // namespace vantarel::commands::testing
