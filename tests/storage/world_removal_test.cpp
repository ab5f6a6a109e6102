#include "storage/worlds/worlds.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "crypto/secrets.hpp"
#include "storage/database/database.hpp"
#include "storage/preferences/preferences.hpp"
#include "storage/registration/source_registration.hpp"
#include "storage_test_support.hpp"
#include "util/hex.hpp"

namespace vantarel::storage {
namespace {

using namespace testing;

// Worlds in list order: A (sort 0), B (sort 1), C (sort 2).
constexpr const char* kA = "0190a1b2-c3d4-7e5f-8a9b-00000000000a";
constexpr const char* kB = "0190a1b2-c3d4-7e5f-8a9b-00000000000b";
constexpr const char* kC = "0190a1b2-c3d4-7e5f-8a9b-00000000000c";

std::string q(std::string_view text) { return "'" + std::string(text) + "'"; }

class WorldRemoval : public ::testing::Test {
protected:
    void SetUp() override {
        state_.database = fresh_database(dir_);
        add_world(kA, 0, 10, 10);
        add_world(kB, 1, 10, 10);
        add_world(kC, 2, 10, 10);
        exec_ok(db(), "UPDATE app_preferences SET active_room_id = " + q(kA));
    }

    DatabasePool& db() { return *state_.database; }

    void add_world(const char* id, int sort, int width, int depth) {
        exec_ok(db(),
                "INSERT INTO rooms (id, name, sort_order, grid_width, grid_depth, created_at, updated_at) VALUES (" +
                    q(id) + ", 'World', " + std::to_string(sort) + ", " + std::to_string(width) + ", " +
                    std::to_string(depth) + ", 1, 1)");
    }

    // A folder source; `hash_byte` makes its locator hash unique.
    void add_source(const std::string& id, int hash_byte, bool managed = false, std::string hash_hex = "") {
        if (hash_hex.empty())
            hash_hex = std::string(62, '0') + util::hex_lower(std::string(1, static_cast<char>(hash_byte)));
        exec_ok(db(),
                "INSERT INTO folder_sources (id, platform, locator_native, locator_hash, display_name, managed, "
                "created_at, updated_at) VALUES (" +
                    q(id) + ", 'linux', X'2F78', X'" + hash_hex + "', 'x', " + (managed ? "1" : "0") + ", 1, 1)");
    }

    void add_box(const std::string& id, const char* world, const std::string& source, int x, int z,
                 const std::string& extra_columns = "", const std::string& extra_values = "") {
        exec_ok(db(),
                "INSERT INTO boxes (id, room_id, folder_source_id, color, grid_x, grid_z, created_at, updated_at" +
                    extra_columns + ") VALUES (" + q(id) + ", " + q(world) + ", " + q(source) + ", '#2F7664', " +
                    std::to_string(x) + ", " + std::to_string(z) + ", 1, 1" + extra_values + ")");
    }

    void add_wall(const std::string& id, const char* world, int x, int z) {
        exec_ok(db(),
                "INSERT INTO plan_segments (id, room_id, grid_x, grid_z, orientation, kind, created_at, "
                "updated_at) VALUES (" +
                    q(id) + ", " + q(world) + ", " + std::to_string(x) + ", " + std::to_string(z) +
                    ", 'horizontal', 'wall', 1, 1)");
    }

    void mount(const std::string& poster_id, const std::string& box_id, const std::string& segment,
               const std::string& source) {
        exec_ok(db(),
                "INSERT INTO source_wall_posters (id, segment_id, side, box_id, folder_source_id, label_override, "
                "color, size_preset, last_grid_x, last_grid_y, last_grid_z, box_revision, created_at, updated_at, "
                "source_rotation_quarter_turns) VALUES (" +
                    q(poster_id) + ", " + q(segment) + ", 'negative', " + q(box_id) + ", " + q(source) +
                    ", 'Root', '#123456', 'wide', 0, 0, 0, 7, 1, 1, 1)");
        exec_ok(db(),
                "INSERT INTO wall_poster_faces (poster_owner, poster_id, segment_id, side, ordinal) VALUES "
                "('source', " +
                    q(poster_id) + ", " + q(segment) + ", 'negative', 0)");
    }

    Result<void> remove(const char* id, std::int64_t revision = 1, std::optional<std::string> password = std::nullopt) {
        // As the command runs it: inside an undoable change, which holds the write gate.
        if (!state_.write_gate) state_.write_gate = WriteGate::create();
        const WriteGateHold hold = state_.write_gate->acquire().get();
        return remove_world(state_, id, password, revision);
    }

    std::string worlds() { return std::to_string(rows(db(), "SELECT id FROM rooms").size()); }

    TempDir dir_;
    LocalState state_;
};

TEST_F(WorldRemoval, TheLastWorldStaysButARevisionConflictComesFirst) {
    ASSERT_TRUE(remove(kB));
    ASSERT_TRUE(remove(kC));
    auto stale = remove(kA, 2);
    ASSERT_FALSE(stale);
    EXPECT_EQ(stale.error().kind(), ErrorKind::RevisionConflict);
    auto last = remove(kA, 1);
    ASSERT_FALSE(last);
    EXPECT_EQ(last.error().kind(), ErrorKind::LastWorldCannotBeDeleted);
    EXPECT_EQ(worlds(), "1");
}

TEST_F(WorldRemoval, AMissingWorldIsNotFound) {
    auto gone = remove("0190a1b2-c3d4-7e5f-8a9b-0000000000ff");
    ASSERT_FALSE(gone);
    EXPECT_EQ(gone.error().kind(), ErrorKind::NotFound);
}

TEST_F(WorldRemoval, AProtectedWorldNeedsItsPassword) {
    auto verifier = crypto::make_password_verifier(crypto::PasswordPurpose::World, "correct horse");
    ASSERT_TRUE(verifier);
    exec_ok(db(), "UPDATE rooms SET password_salt = X'" + util::hex_lower(verifier->salt) + "', password_hash = X'" +
                      util::hex_lower(verifier->digest) + "' WHERE id = " + q(kB));
    auto missing = remove(kB);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().kind(), ErrorKind::WorldPasswordRequired);
    auto wrong = remove(kB, 1, "wrong horse");
    ASSERT_FALSE(wrong);
    EXPECT_EQ(wrong.error().kind(), ErrorKind::InvalidWorldPassword);
    EXPECT_EQ(worlds(), "3");
    ASSERT_TRUE(remove(kB, 1, "correct horse"));
    EXPECT_EQ(worlds(), "2");
}

TEST_F(WorldRemoval, DeletingTheActiveWorldActivatesTheFirstRemaining) {
    exec_ok(db(), "UPDATE rooms SET sort_order = 5 WHERE id = " + q(kB));  // list order now A, C, B
    auto removed = remove(kA);
    ASSERT_TRUE(removed) << removed.error().debug_form();
    EXPECT_EQ(*resolve_active_room_id(db()), kC);
    EXPECT_EQ(one(db(), "SELECT active_room_id FROM app_preferences"), kC);
    EXPECT_EQ(worlds(), "2");

    // Another world's deletion leaves the choice alone.
    ASSERT_TRUE(remove(kB));
    EXPECT_EQ(one(db(), "SELECT active_room_id FROM app_preferences"), kC);
}

TEST_F(WorldRemoval, AStaleActiveChoiceCountsAsTheFirstWorld) {
    exec_ok(db(), "UPDATE app_preferences SET active_room_id = 'gone'");
    auto state = remove(kA);
    ASSERT_TRUE(state);
    EXPECT_EQ(one(db(), "SELECT active_room_id FROM app_preferences"), kB);
}

TEST_F(WorldRemoval, ContentsGoAndOnlyUnsharedSourcesAreForgotten) {
    add_source("shared", 1);
    add_source("only-b", 2);
    add_source("mounted-b", 3);
    add_box("b1", kB, "shared", 1, 1);
    add_box("b2", kB, "only-b", 2, 2);
    add_box("c1", kC, "shared", 1, 1);
    add_wall("b-wall", kB, 3, 3);
    mount("b-poster", "b-mounted-box", "b-wall", "mounted-b");
    exec_ok(db(),
            "INSERT INTO wall_posters (id, segment_id, side, kind, title, created_at, updated_at) VALUES "
            "('b-sign', 'b-wall', 'positive', 'terminal', 'T', 1, 1)");
    exec_ok(db(),
            "INSERT INTO cabinets (id, room_id, kind, grid_x, grid_z, created_at, updated_at) VALUES "
            "('b-cab', " +
                q(kB) + ", 'cabinet', 5, 5, 1, 1)");
    // A portal in C that leads into B.
    add_wall("c-door", kC, 4, 4);
    exec_ok(db(), "UPDATE plan_segments SET portal_target_room_id = " + q(kB) + " WHERE id = 'c-door'");

    auto state = remove(kB);
    ASSERT_TRUE(state) << state.error().debug_form();
    EXPECT_EQ(one(db(), "SELECT group_concat(id) FROM (SELECT id FROM folder_sources ORDER BY id)"), "shared");
    EXPECT_EQ(one(db(), "SELECT group_concat(id) FROM (SELECT id FROM boxes ORDER BY id)"), "c1");
    EXPECT_EQ(one(db(), "SELECT COUNT(*) FROM source_wall_posters"), "0");
    EXPECT_EQ(one(db(), "SELECT COUNT(*) FROM wall_posters"), "0");
    EXPECT_EQ(one(db(), "SELECT COUNT(*) FROM wall_poster_faces"), "0");
    EXPECT_EQ(one(db(), "SELECT COUNT(*) FROM cabinets"), "0");
    EXPECT_EQ(one(db(), "SELECT COUNT(*) FROM plan_segments WHERE room_id = " + q(kB)), "0");
    EXPECT_EQ(one(db(), "SELECT portal_target_room_id FROM plan_segments WHERE id = 'c-door'"), "NULL");
}

// With a managed root: its folder source, shown only in the world being deleted.
class ManagedRootRemoval : public WorldRemoval {
protected:
    void SetUp() override {
        WorldRemoval::SetUp();
        std::filesystem::create_directories(dir_ / "workspace");
        state_.managed_root = std::filesystem::canonical(dir_ / "workspace");
        auto locator = resolve_source_locator(*state_.managed_root, false);
        ASSERT_TRUE(locator);
        add_source("root", 0, true, util::hex_lower(locator->locator_hash));
        exec_ok(db(), "INSERT INTO managed_sync_config (id, created_at, updated_at) VALUES (1, 1, 1)");
    }

    // Fills every floor cell of a world with plain boxes of one source.
    void fill(const char* world, int width, int depth) {
        add_source(std::string("filler-") + world, world[35]);
        for (int x = 0; x < width; ++x)
            for (int z = 0; z < depth; ++z)
                add_box(std::string(world) + ":" + std::to_string(x) + ":" + std::to_string(z), world,
                        std::string("filler-") + world, x, z);
    }
};

TEST_F(ManagedRootRemoval, TheFloorBoxMovesBeforeAMountedOneToTheFirstWorldWithRoom) {
    fill(kB, 10, 10);  // B is full, so C takes it
    add_box("root-box", kA, "root", 0, 0, ", label_override, size_preset, rotation_quarter_turns, revision",
            ", 'Home', 'wide', 1, 4");
    add_wall("a-wall", kA, 3, 3);
    mount("root-poster", "root-mounted", "a-wall", "root");

    auto state = remove(kA);
    ASSERT_TRUE(state) << state.error().debug_form();
    // Nearest free cell around C's centre (5, 5) for a wide box turned once (1 x 2 cells).
    EXPECT_EQ(one(db(),
                  "SELECT room_id, grid_x, grid_y, grid_z, label_override, color, size_preset, "
                  "rotation_quarter_turns, revision, folder_source_id FROM boxes WHERE id = 'root-box'"),
              std::string(kC) + "|5|0|5|Home|#2F7664|wide|1|5|root");
    EXPECT_EQ(one(db(), "SELECT COUNT(*) FROM boxes WHERE id = 'root-mounted'"), "0");
    EXPECT_EQ(one(db(), "SELECT COUNT(*) FROM folder_sources WHERE id = 'root'"), "1");
}

TEST_F(ManagedRootRemoval, AMountedBoxComesBackAsAFloorBoxUnderItsOldId) {
    add_wall("a-wall", kA, 3, 3);
    mount("root-poster", "root-mounted", "a-wall", "root");

    auto state = remove(kA);
    ASSERT_TRUE(state) << state.error().debug_form();
    EXPECT_EQ(one(db(),
                  "SELECT room_id, grid_x, grid_y, grid_z, label_override, color, size_preset, "
                  "rotation_quarter_turns, revision FROM boxes WHERE id = 'root-mounted'"),
              std::string(kB) + "|5|0|5|Root|#123456|wide|1|8");
    EXPECT_EQ(one(db(), "SELECT COUNT(*) FROM source_wall_posters"), "0");
    EXPECT_EQ(one(db(), "SELECT COUNT(*) FROM wall_poster_faces"), "0");
}

TEST_F(ManagedRootRemoval, NothingMovesWhenAnotherWorldShowsTheRoot) {
    add_box("root-a", kA, "root", 0, 0);
    add_box("root-c", kC, "root", 0, 0);
    ASSERT_TRUE(remove(kA));
    EXPECT_EQ(one(db(), "SELECT group_concat(id) FROM boxes"), "root-c");
    EXPECT_EQ(one(db(), "SELECT revision FROM boxes WHERE id = 'root-c'"), "1");
}

TEST_F(ManagedRootRemoval, NoRoomAnywhereRefusesTheDeletion) {
    fill(kB, 10, 10);
    fill(kC, 10, 10);
    add_box("root-box", kA, "root", 0, 0);
    auto full = remove(kA);
    ASSERT_FALSE(full);
    EXPECT_EQ(full.error().kind(), ErrorKind::RoomFull);
    EXPECT_EQ(worlds(), "3");
    EXPECT_EQ(one(db(), "SELECT room_id, revision FROM boxes WHERE id = 'root-box'"), std::string(kA) + "|1");
    EXPECT_EQ(one(db(), "SELECT active_room_id FROM app_preferences"), kA);
}

TEST_F(ManagedRootRemoval, AVanishedRootFolderBlocksTheDeletionAfterTheOtherChecks) {
    std::filesystem::remove(*state_.managed_root);
    auto stale = remove(kB, 9);
    ASSERT_FALSE(stale);
    EXPECT_EQ(stale.error().kind(), ErrorKind::RevisionConflict);
    auto blocked = remove(kB);
    ASSERT_FALSE(blocked);
    EXPECT_EQ(blocked.error().kind(), ErrorKind::InvalidFolder);
    EXPECT_EQ(worlds(), "3");
}

}  // namespace
}  // namespace vantarel::storage
