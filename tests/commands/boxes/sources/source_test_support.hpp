/*
 * Source command tests get a room to place boxes in, a directory outside the workspace, and a
 * scripted picker and drop broker wired into the services the commands use. Registration helpers
 * script a picker answer, run the real command and hand back the new box's id. Drops go through
 * the broker, and their id is read back from the announcement on the fake channel. The refusal
 * texts are whole JSON records that tests compare character by character, so wording and key order
 * both count.
 */
#pragma once
// Folders and files on disk for the source commands, the pickers and drops that choose them, and the
// error records the commands answer with.

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>

#include "dispatch/drop_broker.hpp"
#include "platform/dialogs.hpp"
#include "storage/database/database.hpp"
#include "support/command_test_support.hpp"
#include "support/fake_host.hpp"

namespace vantarel::testing {

inline constexpr std::string_view kInvalidFolder =
    R"({"code":"validation","message":"Choose an existing, readable folder.","retryable":false})";
inline constexpr std::string_view kInvalidFile =
    R"({"code":"validation","message":"Choose an existing, readable file.","retryable":false})";
inline constexpr std::string_view kDropExpired =
    R"({"code":"validation","message":"This drag action expired. Drag the folder or file again.","retryable":false})";
inline constexpr std::string_view kInvalidDrop =
    R"({"code":"validation","message":"Drag one folder or one file at a time from the file manager.","retryable":false})";
inline constexpr std::string_view kPositionOccupied =
    R"({"code":"conflict","message":"An object already occupies this position.","retryable":true})";
inline constexpr std::string_view kInvalidPosition =
    R"({"code":"validation","message":"This position is outside the room grid.","retryable":false})";
inline constexpr std::string_view kNotFound =
    R"({"code":"not_found","message":"This object no longer exists.","retryable":false})";
inline constexpr std::string_view kInvalidRelink =
    R"({"code":"conflict","message":"This replacement has different Vantarel authority and was not linked.","retryable":false})";

// The members are initialised after the CommandTest base and before the constructor body, so
// outside can build on dir, and the body can wire dialogs and broker into states before a test
// issues a command.
class SourceCommandTest : public CommandTest {
protected:
    SourceCommandTest() {
        states.app = std::make_shared<dispatch::ApplicationServices>();
        states.app->dialogs = dialogs;
        states.broker = broker;
        // Room "w" is the default room of cell(), and its grid is 20 by 20.
        exec(
            "INSERT INTO rooms (id, name, sort_order, grid_width, grid_depth, created_at, updated_at) "
            "VALUES ('w', 'World w', 9, 20, 20, 1, 1)");
        std::filesystem::create_directories(outside);
    }

    std::filesystem::path folder(const std::string& name) {
        auto path = outside / name;
        std::filesystem::create_directories(path);
        return path;
    }
    // The temporary stream is destroyed at the end of its statement, so the text is written and
    // the file closed before the path is returned.
    std::filesystem::path file(const std::string& name, const std::string& text = "text") {
        auto path = outside / name;
        std::ofstream(path) << text;
        return path;
    }
    // cell(1, 0, 2) gives {"roomId":"w","gridX":1,"gridY":0,"gridZ":2}.
    static std::string cell(int x, int y, int z, const std::string& room = "w") {
        return R"({"roomId":")" + room + R"(","gridX":)" + std::to_string(x) + R"(,"gridY":)" + std::to_string(y) +
               R"(,"gridZ":)" + std::to_string(z) + "}";
    }
    // Drops the path onto the window the way the native bridge does; answers the announced drop id.
    std::string drop(const std::filesystem::path& path) {
        // The channel is subscribed once, on the first drop, and must be in place before delivery
        // because the id is read from what it received.
        if (!broker->subscriber()) {
            EXPECT_TRUE(broker->subscribe(drop_channel));
        }
        EXPECT_TRUE(broker->deliver({path}, 10, 20));
        const std::string last = drop_channel->messages().back();
        const std::size_t at = last.find(R"("dropId":")");
        EXPECT_NE(at, std::string::npos) << last;
        // The searched key with its quotes and colon is 10 characters long, so the id starts at at
        // + 10 and runs for 36 characters. Without the key the test has already failed, and an
        // empty id is returned in place of a substr from npos.
        return at == std::string::npos ? std::string() : last.substr(at + 10, 36);
    }

    // Registers a folder or file through its picker at the cell; answers the new box's id.
    std::string register_folder(const std::filesystem::path& path, int x, int z) {
        dialogs->answer_folder(path);
        return std::string(ok("choose_and_register_folder", cell(x, 0, z)).root().find("id")->as_string());
    }
    std::string register_file(const std::filesystem::path& path, int x, int z) {
        dialogs->answer_file(path);
        return std::string(ok("choose_and_register_file", cell(x, 0, z)).root().find("id")->as_string());
    }
    // Read this again after a relink: the box may then refer to another source.
    std::string source_of(const std::string& box) {
        return one("SELECT folder_source_id FROM boxes WHERE id = '" + box + "'");
    }

    // The fixture keeps its own pointer to the dialogs it shares with the services, so a test can
    // script answers and later inspect what was shown.
    std::shared_ptr<platform::ScriptedDialogs> dialogs = std::make_shared<platform::ScriptedDialogs>();
    std::shared_ptr<dispatch::ExternalDropBroker> broker = std::make_shared<dispatch::ExternalDropBroker>();
    std::shared_ptr<dispatch::FakeChannel> drop_channel = std::make_shared<dispatch::FakeChannel>();
    std::filesystem::path outside = dir / "outside";
};

}  // namespace vantarel::testing
