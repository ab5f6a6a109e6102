/*
 * Tests built on this fixture send a command with call() and compare the raw JSON text of the
 * reply with an expected string, so key order and spacing count. answer_text() takes the replies
 * that must resolve and refusal() those that must be rejected, and the constants above the class
 * hold the rejections the tests expect. Setup goes past the dispatcher: add_world() writes its row
 * with SQL, box_for() calls the storage layer, and write_file() and outside() work on the disk
 * directly.
 */
#pragma once
// The command fixture with what these tests add: error records by their exact text, folders and files
// on disk registered as boxes of a world, and a second world.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "storage/registration/source_registration.hpp"
#include "support/command_test_support.hpp"

namespace vantarel::testing {

// Code and message are pasted between the quotes unescaped, so neither may contain a quote, a
// backslash or a control character.
inline std::string error_record(std::string_view code, std::string_view message, bool retryable) {
    return std::string("{\"code\":\"") + std::string(code) + "\",\"message\":\"" + std::string(message) +
           "\",\"retryable\":" + (retryable ? "true" : "false") + "}";
}

inline const std::string kNotFound = error_record("not_found", "This object no longer exists.", false);
inline const std::string kCorruptData =
    error_record("unsupported", "The local Vantarel data cannot be read safely.", false);
inline const std::string kMaintenanceBusy =
    error_record("busy", "Vantarel is briefly finishing trusted local workspace maintenance.", true);
inline const std::string kReadOnlySource = error_record(
    "permission_denied",
    "This box is read-only. Management actions are only available in the active Vantarel workspace.", false);
inline const std::string kManagedRootRequired =
    error_record("unsupported", "Folders and files can only be imported into the active Vantarel workspace.", false);
inline const std::string kEntryMissing =
    error_record("not_found", "This item no longer exists. Refresh the folder view.", true);
inline const std::string kInvalidEntry =
    error_record("validation", "This folder location is no longer valid. Open the box again.", false);
inline const std::string kInvalidRelationSelection =
    error_record("validation", "Too many visible objects were requested for folder relations.", false);

class StartupCommandTest : public CommandTest {
protected:
    // The answer's exact JSON text.
    std::string answer_text(std::string command, std::string arguments = "{}") {
        auto reply = call(command, std::move(arguments));
        // A wrong outcome is recorded without ending the test, and the text is still returned for
        // the caller's own comparison.
        EXPECT_TRUE(reply.resolved) << command << " rejected: " << reply.json;
        return reply.json;
    }
    // The rejection's exact JSON text.
    std::string refusal(std::string command, std::string arguments = "{}") {
        auto reply = call(command, std::move(arguments));
        EXPECT_FALSE(reply.resolved) << command << " answered: " << reply.json;
        return reply.json;
    }

    // A box of `world` standing for `path`, found or registered as a source.
    std::string box_for(const std::filesystem::path& path, bool is_file, bool managed = false,
                        std::string world = std::string()) {
        // An empty `world` means the fixture's default world.
        storage::SourceRegistration registration;
        registration.path = path;
        registration.world_id = world.empty() ? world_id() : world;
        registration.kind = is_file ? records::SourceKind::File : records::SourceKind::Directory;
        registration.managed = managed;
        auto box = storage::register_folder_source(state->managed_root, db(), registration);
        EXPECT_TRUE(box) << box.error().log_text();
        // A failed registration has already been reported by the line above; the empty id only
        // lets the caller run on without reading a missing box.
        return box ? box->box_id : std::string();
    }

    // The id goes into the SQL unescaped. Both password columns are left out, so the new world is
    // not locked.
    std::string add_world(std::string_view id, int sort_order) {
        exec("INSERT INTO rooms (id, name, sort_order, grid_width, grid_depth, created_at, updated_at) VALUES ('" +
             std::string(id) + "', 'Second', " + std::to_string(sort_order) + ", 20, 20, 0, 0)");
        return std::string(id);
    }

    static void write_file(const std::filesystem::path& path, std::size_t bytes) {
        // An output stream creates the file but not its folders. The stream is a temporary, so the
        // file is closed and complete once the statement ends; an existing file is overwritten.
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << std::string(bytes, 'x');
    }

    std::filesystem::path outside() {
        auto path = dir / "outside";
        std::filesystem::create_directories(path);
        return path;
    }
};

}  // namespace vantarel::testing
