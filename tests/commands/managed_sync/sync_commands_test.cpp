// The synchronisation commands through the dispatcher: driving the full scan, choosing the landing
// place, and acknowledging a folder box's new items.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "storage/startup_test_support.hpp"
#include "support/command_test_support.hpp"

namespace vantarel::commands {
namespace {

namespace fs = std::filesystem;

// Builds the full refusal text, with the keys in the order code, message, retryable, because the
// tests compare refusals as whole strings. The code and message go in without JSON escaping, so
// neither may hold a quote or a backslash.
std::string error_of(std::string_view code, std::string_view message, bool retryable = false) {
    return R"({"code":")" + std::string(code) + R"(","message":")" + std::string(message) + R"(","retryable":)" +
           (retryable ? "true" : "false") + "}";
}

class SyncCommandsTest : public testing::CommandTest {
protected:
    fs::path root() { return *state->managed_root; }
    // The database itself builds this object, with the keys in the order the command answers them,
    // so a stored configuration can be compared with the answer character by character.
    std::string config_json() {
        return one(
            "SELECT json_object('homeRoomId', home_room_id, 'landingGridX', landing_grid_x, 'landingGridZ', "
            "landing_grid_z, 'revision', revision) FROM managed_sync_config");
    }
    std::string revision() { return one("SELECT revision FROM managed_sync_config"); }
    // Scans until done; answers the last answer's text.
    std::string synchronize() {
        // The first call forces a fresh scan and the following ones pass false, which continues it
        // as long as the answer reports more. The limit of 100 further calls stops a scan that
        // keeps reporting more from hanging the test.
        std::string last = answer("synchronize_managed_root", R"({"forceRescan":true})");
        for (int i = 0; last.find("\"hasMore\":true") != std::string::npos && i < 100; ++i)
            last = answer("synchronize_managed_root", R"({"forceRescan":false})");
        return last;
    }
};

TEST_F(SyncCommandsTest, SynchronizeMirrorsANewFolderAsABox) {
    fs::create_directories(root() / "Letters");
    const std::string first = answer("synchronize_managed_root", R"({"forceRescan":true})");
    EXPECT_NE(first.find("\"createdObjects\":1"), std::string::npos) << first;
    EXPECT_NE(first.find("\"name\":\"Letters\""), std::string::npos) << first;
    // Searching backwards from position 0 can match at the start of the text alone, so this is a
    // "starts with" check: the configuration must come first in the answer.
    EXPECT_EQ(first.rfind(R"({"config":{"homeRoomId":")", 0), 0u) << first;
    EXPECT_EQ(one("SELECT COUNT(*) FROM boxes b JOIN folder_sources s ON s.id = b.folder_source_id "
                  "WHERE s.display_name = 'Letters'"),
              "1");
}

TEST_F(SyncCommandsTest, SynchronizeRefusesAMissingFlagAndAnInternetWorld) {
    const std::string missing = refusal("synchronize_managed_root", "{}");
    // The check looks for the argument's name and leaves the rest of the wording free.
    EXPECT_NE(missing.find("forceRescan"), std::string::npos) << missing;
    show_internet_world();
    // The arguments are the same empty object as before, yet the refusal is now the blocked one,
    // so the internet world is checked before the missing flag.
    EXPECT_EQ(refusal("synchronize_managed_root", "{}"), testing::kLocalAccessBlocked);
}

TEST_F(SyncCommandsTest, SetConfigChecksTheCellAndTheRevision) {
    const std::string world = world_id();
    // The width comes from the room itself, so the edge cases below hold whatever size the test
    // world has.
    const std::string width = one("SELECT grid_width FROM rooms WHERE id = '" + world + "'");
    const std::string rev = revision();
    // The column and the revision are spliced in as bare JSON numbers, so both must be passed as
    // digits.
    const auto args = [&](const std::string& x, const std::string& r) {
        return R"({"homeRoomId":")" + world + R"(","landingGridX":)" + x + R"(,"landingGridZ":0,"revision":)" + r + "}";
    };
    // Columns count from 0, so the width is one past the last cell. With a width of 12, column 12
    // is refused here and column 11 is stored below. The revision is current, which leaves the
    // position as the sole reason to refuse.
    EXPECT_EQ(refusal("set_managed_sync_config", args(width, rev)),
              error_of("validation", "This position is outside the room grid."));
    const std::string last = std::to_string(std::stoi(width) - 1);
    const std::string stored = answer("set_managed_sync_config", args(last, rev));
    EXPECT_EQ(stored, config_json());
    // One successful store raises the revision by exactly one. The refused attempt before it did
    // not raise it, or the store with the same revision would have been a conflict.
    EXPECT_EQ(revision(), std::to_string(std::stoi(rev) + 1));
    // The revision the interface saw is stale now.
    EXPECT_EQ(refusal("set_managed_sync_config", args("0", rev)),
              error_of("conflict", "This item changed in the meantime. Try again.", true));
    // The revision is read anew here, since a stale one would give a conflict and hide the answer
    // for an unknown room.
    EXPECT_EQ(
        refusal(
            "set_managed_sync_config",
            R"({"homeRoomId":"0190a1b2-c3d4-7e5f-8a9b-000000000000","landingGridX":0,"landingGridZ":0,"revision":)" +
                revision() + "}"),
        error_of("not_found", "This object no longer exists."));
}

TEST_F(SyncCommandsTest, AcknowledgeLowersTheCountNeverBelowZero) {
    // The box has to be scanned once while it is empty. The three folders made afterwards are then
    // what the second scan counts as new.
    fs::create_directories(root() / "Box");
    synchronize();
    fs::create_directories(root() / "Box" / "a");
    fs::create_directories(root() / "Box" / "b");
    fs::create_directories(root() / "Box" / "c");
    synchronize();
    const std::string box =
        one("SELECT b.id FROM boxes b JOIN folder_sources s ON s.id = b.folder_source_id "
            "WHERE s.display_name = 'Box'");
    const auto count = [&] { return one("SELECT sync_new_count FROM folder_sources WHERE display_name = 'Box'"); };
    EXPECT_EQ(count(), "3");
    const std::string revision_before = one("SELECT revision FROM folder_sources WHERE display_name = 'Box'");
    const std::string zero =
        answer("acknowledge_managed_new_items", R"({"boxId":")" + box + R"(","acknowledgedCount":0})");
    EXPECT_NE(zero.find("\"newItemCount\":3"), std::string::npos) << zero;
    // Acknowledging nothing keeps the count at 3 but still changes the folder's revision.
    EXPECT_NE(one("SELECT revision FROM folder_sources WHERE display_name = 'Box'"), revision_before);
    const std::string two =
        answer("acknowledge_managed_new_items", R"({"boxId":")" + box + R"(","acknowledgedCount":2})");
    EXPECT_NE(two.find("\"newItemCount\":1"), std::string::npos) << two;
    const std::string all =
        answer("acknowledge_managed_new_items", R"({"boxId":")" + box + R"(","acknowledgedCount":50})");
    // One item is left (3 - 2) and 50 are acknowledged: the count stops at 0 instead of going
    // negative, and an answer with no new items leaves the field out.
    EXPECT_EQ(all.find("newItemCount"), std::string::npos) << all;
    EXPECT_EQ(count(), "0");
    // This number is 2 to the power of 63, one more than a signed 64-bit integer can hold. It is
    // refused as invalid input and does not wrap to a negative count.
    EXPECT_EQ(refusal("acknowledge_managed_new_items",
                      R"({"boxId":")" + box + R"(","acknowledgedCount":9223372036854775808})"),
              error_of("validation",
                       "Select only current managed files or folders without overlapping parent and child items."));
    EXPECT_EQ(refusal("acknowledge_managed_new_items", R"({"boxId":"no-such-box","acknowledgedCount":1})"),
              error_of("not_found", "This object no longer exists."));
}

}  // namespace
}  // namespace vantarel::commands
