// Devices sharing one workspace folder: each publishes its edits and applies the others', concurrent
// edits of one entity end alike everywhere with one conflict record per device, and whatever is wrong
// with one change file leaves the others applied.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "portable/device_presence.hpp"
#include "portable/sync/alias_versions.hpp"
#include "portable/sync/change_application.hpp"
#include "portable/sync/change_files.hpp"
#include "portable/sync/change_publication.hpp"
#include "portable/sync/checkpoint/workspace_checkpoints.hpp"
#include "portable/sync/history_compaction.hpp"
#include "portable/sync/merge_rule.hpp"
#include "portable/sync/payload_members.hpp"
#include "portable/sync/sync_cycle.hpp"
#include "portable/workspace_documents.hpp"
#include "portable/workspace_registry.hpp"
#include "records/workspace/manifest.hpp"
#include "support/hostile_workspace.hpp"
#include "support/image_bytes.hpp"
#include "support/process_log.hpp"
#include "support/seeded_draw.hpp"
#include "sync_test_support.hpp"
#include "util/hex.hpp"
#include "util/sha.hpp"

namespace vantarel::portable::sync {
namespace {

namespace fs = std::filesystem;
namespace ws = records::workspace;
using namespace testing;

constexpr const char* kDeviceA = "aaaaaaaa-0000-4000-8000-00000000000a";
constexpr const char* kDeviceB = "bbbbbbbb-0000-4000-8000-00000000000b";

// One device: its own data folder and database, the shared workspace folder.
struct Device {
    TempDir data;
    ActiveWorkspaceLayout workspace;
    storage::PoolHandle pool;

    // The data folder lies under `temp_base`.
    Device(const fs::path& root, const char* id, bool with_world, const fs::path& temp_base = fs::temp_directory_path())
        : data(temp_base) {
        workspace = workspace_at(root, id);
        workspace.local_data_dir = data.path();
        pool = fresh_pool(data, "local.sqlite3", with_world);
        // The fixture's box is an automatic placement under an id of its own, which no device makes: an
        // automatic placement carries the id derived from its source. Here it is the user's own.
        if (with_world) exec_ok(*pool, "UPDATE boxes SET portable_placement_kind = 'explicit'");
    }

    records::PortableSyncResultDto cycle() {
        auto done = apply_incoming_changes(*pool, workspace);
        EXPECT_TRUE(done) << (done ? "" : done.error().log_text());
        return done ? *done : records::PortableSyncResultDto{};
    }
};

class TwoDevices : public ::testing::Test {
protected:
    TempDir root;
    Device a{root.path(), kDeviceA, true};
    Device b{root.path(), kDeviceB, false};

    void SetUp() override {
        ws::WorkspaceManifest manifest{std::string(ws::kWorkspaceManifestFormat), 1, kWorkspaceId,
                                       "2026-01-01T00:00:00.000Z", 1};
        ASSERT_TRUE(write_workspace_document(root.path(), kDeviceA, workspace_manifest_path(root.path()), manifest,
                                             kSmallDocumentCap));
    }

    // Cycles on every device until a round applies nothing and publishes nothing.
    void until_quiet() {
        for (int round = 0; round < 6; ++round) {
            const auto on_a = a.cycle();
            const auto on_b = b.cycle();
            if (on_a.applied_operations + on_a.published_operations + on_b.applied_operations +
                    on_b.published_operations ==
                0)
                return;
        }
        ADD_FAILURE() << "the devices did not settle";
    }

    // A source of its own on the device and a box of it on one cell of the shared room.
    static void add_box(Device& device, const char* source, const char* box, const char* path) {
        exec_ok(*device.pool, std::string("INSERT INTO folder_sources (id, platform, locator_native, locator_hash, "
                                          "display_name, created_at, updated_at) VALUES ('") +
                                  source + "', 'linux', CAST('" + path +
                                  "' AS BLOB), randomblob(32), 'Shelf', 500, 500)");
        exec_ok(*device.pool,
                std::string("INSERT INTO boxes (id, room_id, folder_source_id, color, size_preset, grid_x, "
                            "grid_y, grid_z, created_at, updated_at, rotation_quarter_turns) VALUES ('") +
                    box + "', '" + kRoom + "', '" + source + "', '#102030', 'normal', 8, 0, 2, 500, 500, 0)");
    }

    // A forked child runs the device's cycle on its own connection and is killed at `step`; the device
    // opens its database again afterwards.
    static void cycle_killed_at(Device& device, ApplicationStep step) {
        const fs::path database = device.data.path() / "local.sqlite3";
        device.pool.reset();
        run_in_child_killed_at(
            database, step, [&](storage::DatabasePool& own) { (void)apply_incoming_changes(own, device.workspace); });
        device.pool = storage::testing::open_pool(database);
    }

public:
    // `with_versions`: and the stored version of every live entity (a device seeded from a checkpoint
    // holds the checkpoint's clock in them).
    static std::vector<std::string> world_rows(storage::DatabasePool& pool, bool with_versions = true) {
        std::vector<std::string> out;
        for (const char* sql :
             {"SELECT id, name, grid_width, grid_depth FROM rooms ORDER BY id",
              "SELECT id, room_id, grid_x, grid_z FROM plan_lights ORDER BY id",
              "SELECT id, room_id, folder_source_id, size_preset, grid_x, grid_y, grid_z, rotation_quarter_turns "
              "FROM boxes ORDER BY id",
              "SELECT id, room_id, kind, span, grid_x, grid_z, orientation FROM plan_segments ORDER BY id",
              "SELECT id, color FROM floor_lines ORDER BY id",
              "SELECT id, room_id, grid_x, grid_z FROM cabinets ORDER BY id",
              "SELECT id, segment_id, side, title FROM wall_posters ORDER BY id",
              "SELECT poster_owner, poster_id, segment_id, side, ordinal FROM wall_poster_faces "
              "ORDER BY poster_owner, poster_id, ordinal",
              "SELECT id, display_name, source_kind FROM folder_sources ORDER BY id",
              // Deletions are history, which each device compacts once every device has passed them.
              "SELECT entity_kind, entity_id, operation_id, vector_clock_json, tombstone, hex(payload_hash) "
              "FROM portable_entity_versions WHERE tombstone = 0 ORDER BY entity_kind, entity_id"}) {
            if (!with_versions && std::string_view(sql).find("portable_entity_versions") != std::string_view::npos)
                continue;
            for (std::string& row : rows(pool, sql)) out.push_back(std::move(row));
        }
        return out;
    }
};

TEST_F(TwoDevices, AnEditOnOneDeviceReachesTheOtherAndNothingEchoes) {
    const auto first = a.cycle();
    EXPECT_EQ(first.published_operations, 1u);
    EXPECT_EQ(first.workspace.status, records::WorkspaceSyncState::UpToDate);

    const auto on_b = b.cycle();
    EXPECT_EQ(on_b.applied_operations, 1u);
    EXPECT_EQ(one(*b.pool, std::string("SELECT name FROM rooms WHERE id = '") + kRoom + "'"), "Atelier");
    EXPECT_EQ(one(*b.pool, std::string("SELECT grid_x || ',' || grid_z FROM plan_lights WHERE id = '") + kLight + "'"),
              "5,6");
    // The box asked for its cell and got it; its source lies outside the folder, so here it is a ghost.
    EXPECT_EQ(rows(*b.pool, "SELECT id, grid_x, grid_y, grid_z, rotation_quarter_turns FROM boxes"),
              std::vector<std::string>{std::string(kBox) + "|3|0|4|2"});
    EXPECT_EQ(rows(*b.pool, "SELECT status, managed, last_seen_at IS NULL FROM folder_sources"),
              std::vector<std::string>{"offline|0|1"});
    EXPECT_EQ(one(*b.pool,
                  "SELECT count(*) FROM portable_source_bindings WHERE available = 0 AND "
                  "CAST(locator_native AS TEXT) LIKE '%/source-ghosts/" +
                      std::string(kSource) + "'"),
              "1");
    EXPECT_EQ(on_b.workspace.status, records::WorkspaceSyncState::WaitingForLocallyAvailableFiles);
    // What was applied is not published back.
    EXPECT_EQ(one(*b.pool, "SELECT count(*) FROM portable_workspace_outbox"), "0");
    EXPECT_EQ(one(*b.pool, "SELECT suppress_outbox FROM portable_sync_runtime"), "0");

    // A later edit on A arrives as well, and a second pass on B applies nothing twice.
    exec_ok(*a.pool, std::string("UPDATE plan_lights SET grid_x = 8, updated_at = 200 WHERE id = '") + kLight + "'");
    EXPECT_EQ(a.cycle().published_operations, 1u);
    const auto again = b.cycle();
    EXPECT_EQ(again.applied_operations, 1u);
    EXPECT_EQ(one(*b.pool, std::string("SELECT grid_x FROM plan_lights WHERE id = '") + kLight + "'"), "8");
    EXPECT_EQ(b.cycle().applied_operations, 0u);
    until_quiet();
    EXPECT_EQ(world_rows(*a.pool), world_rows(*b.pool));
}

TEST_F(TwoDevices, ConcurrentEditsOfOneEntityEndAlikeWithOneConflictRecordEach) {
    until_quiet();
    exec_ok(*a.pool, std::string("UPDATE plan_lights SET grid_x = 1, updated_at = 300 WHERE id = '") + kLight + "'");
    exec_ok(*b.pool, std::string("UPDATE plan_lights SET grid_x = 2, updated_at = 300 WHERE id = '") + kLight + "'");
    until_quiet();

    const std::string light = std::string("SELECT grid_x FROM plan_lights WHERE id = '") + kLight + "'";
    EXPECT_EQ(one(*a.pool, light), one(*b.pool, light));
    const std::string conflict = std::string(
                                     "SELECT entity_kind, winning_operation_id, losing_operation_id, "
                                     "losing_payload_json IS NOT NULL, resolved_at IS NOT NULL FROM "
                                     "sync_conflicts WHERE entity_id = '") +
                                 kLight + "'";
    const auto on_a = rows(*a.pool, conflict);
    ASSERT_EQ(on_a.size(), 1u);
    EXPECT_EQ(on_a, rows(*b.pool, conflict));
    EXPECT_EQ(on_a[0].rfind("light|", 0), 0u);
    EXPECT_TRUE(on_a[0].ends_with("|1|1")) << on_a[0];
    // The winner is the version with the greater key; both devices store it.
    const std::string winner = one(*a.pool, std::string("SELECT operation_id FROM portable_entity_versions WHERE "
                                                        "entity_kind = 'light' AND entity_id = '") +
                                                kLight + "'");
    EXPECT_NE(on_a[0].find("|" + winner + "|"), std::string::npos);
    EXPECT_EQ(world_rows(*a.pool), world_rows(*b.pool));
}

TEST_F(TwoDevices, ADeletionAgainstAConcurrentEditIsDecidedAlike) {
    until_quiet();
    exec_ok(*a.pool, std::string("DELETE FROM plan_lights WHERE id = '") + kLight + "'");
    exec_ok(*b.pool, std::string("UPDATE plan_lights SET grid_x = 4, updated_at = 400 WHERE id = '") + kLight + "'");
    until_quiet();
    const std::string light = std::string("SELECT count(*) FROM plan_lights WHERE id = '") + kLight + "'";
    EXPECT_EQ(one(*a.pool, light), one(*b.pool, light));
    EXPECT_EQ(world_rows(*a.pool), world_rows(*b.pool));
    EXPECT_EQ(one(*a.pool, "SELECT count(*) FROM sync_conflicts WHERE entity_kind = 'light'"), "1");
    EXPECT_EQ(one(*b.pool, "SELECT count(*) FROM sync_conflicts WHERE entity_kind = 'light'"), "1");
}

TEST_F(TwoDevices, TwoBoxesOnOneCellEndOnTheSameTwoCellsEverywhere) {
    until_quiet();
    add_box(a, "c0000000-0000-4000-8000-00000000000a", "d0000000-0000-4000-8000-00000000000a", "/srv/a-shelf");
    add_box(b, "c0000000-0000-4000-8000-00000000000b", "d0000000-0000-4000-8000-00000000000b", "/srv/b-shelf");
    until_quiet();

    const std::string boxes = "SELECT id, grid_x, grid_y, grid_z FROM boxes WHERE id LIKE 'd0000000%' ORDER BY id";
    const auto on_a = rows(*a.pool, boxes);
    EXPECT_EQ(on_a, rows(*b.pool, boxes));
    ASSERT_EQ(on_a.size(), 2u);
    EXPECT_NE(on_a[0].substr(on_a[0].find('|')), on_a[1].substr(on_a[1].find('|')));
    EXPECT_TRUE(on_a[0].ends_with("|8|0|2") || on_a[1].ends_with("|8|0|2")) << on_a[0] << " " << on_a[1];
    const std::string conflicts =
        "SELECT entity_id, winning_operation_id, losing_operation_id, resolved_at IS NOT NULL "
        "FROM sync_conflicts WHERE entity_kind = 'box_placement'";
    const auto recorded = rows(*a.pool, conflicts);
    EXPECT_EQ(recorded.size(), 1u);
    EXPECT_EQ(recorded, rows(*b.pool, conflicts));
    EXPECT_EQ(world_rows(*a.pool), world_rows(*b.pool));
}

TEST_F(TwoDevices, ABoxMovedToAnotherRoomAndThenDeletedFollowsEverywhere) {
    until_quiet();
    const std::string other = "14141414-1414-4414-8414-141414141414";
    exec_ok(*a.pool,
            "INSERT INTO rooms (id, name, sort_order, grid_width, grid_depth, created_at, updated_at) VALUES ('" +
                other + "', 'Annex', 3, 6, 6, 1, 1)");
    exec_ok(*a.pool, "UPDATE boxes SET room_id = '" + other +
                         "', grid_x = 1, grid_z = 2, updated_at = 600 WHERE id = '" + kBox + "'");
    until_quiet();
    const std::string box = std::string("SELECT room_id, grid_x, grid_y, grid_z FROM boxes WHERE id = '") + kBox + "'";
    EXPECT_EQ(one(*b.pool, box), other + "|1|0|2");
    EXPECT_EQ(one(*b.pool,
                  std::string("SELECT room_id FROM portable_box_placement_intents WHERE entity_id = '") + kBox + "'"),
              other);

    exec_ok(*a.pool, std::string("DELETE FROM source_wall_posters WHERE box_id = '") + kBox + "'");
    exec_ok(*a.pool, std::string("DELETE FROM boxes WHERE id = '") + kBox + "'");
    until_quiet();
    EXPECT_EQ(one(*b.pool, std::string("SELECT count(*) FROM boxes WHERE id = '") + kBox + "'"), "0");
    EXPECT_EQ(one(*b.pool, "SELECT count(*) FROM portable_box_placement_intents"), "0");
    EXPECT_EQ(world_rows(*a.pool), world_rows(*b.pool));
}

TEST_F(TwoDevices, ASourceBelowTheWorkspaceFolderIsFoundThereUnlessALinkLeadsOut) {
    TempDir outside;
    fs::create_directories(root.path() / "Projects" / "Alpha");
    fs::create_directories(outside.path() / "Beta");
    fs::create_directory_symlink(outside.path(), root.path() / "Linked");
    const auto add_source = [&](const char* id, const fs::path& path) {
        exec_ok(*a.pool, std::string("INSERT INTO folder_sources (id, platform, locator_native, locator_hash, "
                                     "display_name, created_at, updated_at, managed) VALUES ('") +
                             id + "', 'linux', CAST('" + path.string() +
                             "' AS BLOB), randomblob(32), 'Folder', 1, 1, 1)");
    };
    add_source("e0000000-0000-4000-8000-00000000000e", root.path() / "Projects" / "Alpha");
    add_source("f0000000-0000-4000-8000-00000000000f", root.path() / "Linked" / "Beta");
    until_quiet();
    EXPECT_EQ(rows(*b.pool,
                   "SELECT id, status, managed, CAST(locator_native AS TEXT) FROM folder_sources "
                   "WHERE id LIKE 'e0000000%' OR id LIKE 'f0000000%' ORDER BY id"),
              (std::vector<std::string>{
                  "e0000000-0000-4000-8000-00000000000e|available|1|" +
                      fs::canonical(root.path() / "Projects" / "Alpha").string(),
                  "f0000000-0000-4000-8000-00000000000f|offline|1|" + (root.path() / "Linked" / "Beta").string()}));
}

// Two devices each put a new row on the same place (a cell, a wall's start point, a poster face) before
// either has seen the other's: whichever publishes first, both keep the row whose version wins, remove
// the other, and record one resolved conflict under the removed row's entity, with its payload.
struct ContestedPlace {
    const char* name;
    const char* kind;
    const char* table;
    std::string (*insert)(const std::string& id);
};

std::string light_on_cell(const std::string& id) {
    return "INSERT INTO plan_lights (id, room_id, grid_x, grid_z, created_at, updated_at) VALUES ('" + id + "', '" +
           kRoom + "', 1, 1, 500, 500)";
}
std::string wall_at_start(const std::string& id) {
    return "INSERT INTO plan_segments (id, room_id, grid_x, grid_z, orientation, kind, created_at, updated_at) "
           "VALUES ('" +
           id + "', '" + kRoom + "', 6, 1, 'vertical', 'wall', 500, 500)";
}
std::string cabinet_on_cell(const std::string& id) {
    return "INSERT INTO cabinets (id, room_id, grid_x, grid_z, created_at, updated_at) VALUES ('" + id + "', '" +
           kRoom + "', 9, 2, 500, 500)";
}
std::string poster_on_face(const std::string& id) {
    return "INSERT INTO wall_posters (id, segment_id, side, kind, title, created_at, updated_at) VALUES ('" + id +
           "', '" + kBoundary +
           "', 'negative', 'terminal', 'Shell', 500, 500); INSERT INTO wall_poster_faces VALUES "
           "('normal', '" +
           id + "', '" + kBoundary + "', 'negative', 0)";
}

// New artwork for the fixture's poster: a poster holds one asset.
std::string artwork_for_poster(const std::string& id) {
    const std::string image = ::vantarel::testing::images::as_string(::vantarel::testing::images::png(24, 20));
    const std::string hex =
        util::hex_lower(util::ByteView(reinterpret_cast<const std::uint8_t*>(image.data()), image.size()));
    const std::string digest = util::hex_lower(util::ByteView(util::sha256(std::string_view(image))));
    return "INSERT INTO poster_assets (id, poster_owner, poster_id, mime_type, size_bytes, digest, width, height, "
           "bytes, created_at, updated_at) VALUES ('" +
           id + "', 'normal', '" + kPoster + "', 'image/png', " + std::to_string(image.size()) + ", X'" + digest +
           "', 24, 20, X'" + hex + "', 500, 500)";
}

class ContestedPlaces : public TwoDevices, public ::testing::WithParamInterface<std::tuple<ContestedPlace, bool>> {};

TEST_P(ContestedPlaces, BothDevicesKeepTheWinnerAndRecordTheLoserOnce) {
    const auto& [place, a_first] = GetParam();
    until_quiet();
    const std::string on_a = "e1000000-0000-4000-8000-00000000000a";
    const std::string on_b = "e1000000-0000-4000-8000-00000000000b";
    exec_ok(*a.pool, place.insert(on_a));
    exec_ok(*b.pool, place.insert(on_b));
    // The first publishes alone; the second publishes and applies the first's row onto its own.
    Device& first = a_first ? a : b;
    Device& second = a_first ? b : a;
    ASSERT_EQ(first.cycle().published_operations, 1u);
    const auto met = second.cycle();
    ASSERT_EQ(met.published_operations, 1u);
    ASSERT_EQ(met.applied_operations, 1u);
    until_quiet();

    const std::string contested =
        std::string("SELECT id FROM ") + place.table + " WHERE id IN ('" + on_a + "', '" + on_b + "')";
    const auto kept = rows(*a.pool, contested);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(rows(*b.pool, contested), kept);
    const std::string removed = kept[0] == on_a ? on_b : on_a;
    const std::string conflict =
        "SELECT entity_kind, entity_id, winning_operation_id, losing_operation_id, json_extract(losing_payload_json, "
        "'$.id'), resolved_at = detected_at FROM sync_conflicts WHERE entity_id IN ('" +
        on_a + "', '" + on_b + "')";
    const auto recorded = rows(*a.pool, conflict);
    ASSERT_EQ(recorded.size(), 1u);
    EXPECT_EQ(rows(*b.pool, conflict), recorded);
    const std::string version = std::string("SELECT operation_id FROM portable_entity_versions WHERE entity_kind = '") +
                                place.kind + "' AND entity_id = '";
    EXPECT_EQ(recorded[0], std::string(place.kind) + "|" + removed + "|" + one(*a.pool, version + kept[0] + "'") + "|" +
                               one(*a.pool, version + removed + "'") + "|" + removed + "|1");
    // The winner is the version with the greater key: the same Lamport clock, so the greater device id.
    EXPECT_EQ(kept[0], on_b);
    EXPECT_EQ(world_rows(*a.pool), world_rows(*b.pool));
}

INSTANTIATE_TEST_SUITE_P(
    EveryUniqueRule, ContestedPlaces,
    ::testing::Combine(::testing::Values(ContestedPlace{"LightCell", "light", "plan_lights", light_on_cell},
                                         ContestedPlace{"WallStart", "segment", "plan_segments", wall_at_start},
                                         ContestedPlace{"CabinetCell", "cabinet", "cabinets", cabinet_on_cell},
                                         ContestedPlace{"PosterFace", "wall_poster", "wall_posters", poster_on_face},
                                         ContestedPlace{"PosterArtwork", "poster_asset", "poster_assets",
                                                        artwork_for_poster}),
                       ::testing::Bool()),
    [](const auto& info) {
        return std::string(std::get<0>(info.param).name) + (std::get<1>(info.param) ? "_AFirst" : "_BFirst");
    });

// The light that lost its cell keeps its version: when the winner leaves the cell (here deleted on the
// device that placed it) the loser comes back on it, on both devices, and a light moved onto the cell
// where another stands is removed from where it was.
TEST_F(TwoDevices, ALightThatLostItsCellComesBackWhenTheCellIsFree) {
    until_quiet();
    const std::string on_a = "e1000000-0000-4000-8000-00000000000a";
    const std::string on_b = "e1000000-0000-4000-8000-00000000000b";
    exec_ok(*a.pool, light_on_cell(on_a));
    exec_ok(*b.pool, light_on_cell(on_b));
    // A also moves its older light onto the contested cell's neighbour, and B puts a third there.
    exec_ok(*a.pool, std::string("UPDATE plan_lights SET grid_x = 2, grid_z = 1 WHERE id = '") + kLight + "'");
    exec_ok(*b.pool,
            "INSERT INTO plan_lights (id, room_id, grid_x, grid_z, created_at, updated_at) VALUES "
            "('e1000000-0000-4000-8000-0000000000bb', '" +
                std::string(kRoom) + "', 2, 1, 500, 500)");
    until_quiet();
    const std::string lights = "SELECT id, grid_x, grid_z FROM plan_lights ORDER BY id";
    EXPECT_EQ(rows(*a.pool, lights), (std::vector<std::string>{"e1000000-0000-4000-8000-00000000000b|1|1",
                                                               "e1000000-0000-4000-8000-0000000000bb|2|1"}));
    EXPECT_EQ(rows(*b.pool, lights), rows(*a.pool, lights));

    exec_ok(*b.pool, "DELETE FROM plan_lights WHERE id = '" + on_b + "'");
    exec_ok(*b.pool, "DELETE FROM plan_lights WHERE id = 'e1000000-0000-4000-8000-0000000000bb'");
    until_quiet();
    EXPECT_EQ(rows(*a.pool, lights),
              (std::vector<std::string>{std::string(kLight) + "|2|1", "e1000000-0000-4000-8000-00000000000a|1|1"}));
    EXPECT_EQ(rows(*b.pool, lights), rows(*a.pool, lights));
    EXPECT_EQ(world_rows(*a.pool), world_rows(*b.pool));
}

// A forked child applies A's envelope and is killed inside its transaction; after the restart the
// envelope is applied once, and nothing of the interrupted attempt is left.
class ApplicationCrash : public TwoDevices, public ::testing::WithParamInterface<ApplicationStep> {};

TEST_P(ApplicationCrash, ARestartAppliesTheEnvelopeOnce) {
    EXPECT_EQ(a.cycle().published_operations, 1u);
    cycle_killed_at(b, GetParam());
    const std::string from_a =
        "SELECT count(*) FROM portable_applied_operations WHERE device_id = '" + std::string(kDeviceA) + "'";
    EXPECT_EQ(one(*b.pool, from_a), "0");
    EXPECT_EQ(one(*b.pool, "SELECT suppress_outbox FROM portable_sync_runtime"), "0");
    EXPECT_EQ(one(*b.pool, "SELECT count(*) FROM rooms WHERE id = '" + std::string(kRoom) + "'"), "0");
    EXPECT_EQ(b.cycle().applied_operations, 1u);
    EXPECT_EQ(one(*b.pool, from_a), "1");
    until_quiet();
    EXPECT_EQ(world_rows(*a.pool), world_rows(*b.pool));
    EXPECT_EQ(one(*b.pool, "SELECT count(*) FROM portable_workspace_outbox"), "0");
}

// B applies A's box, which contests the cell of B's own, and is killed once the room's boxes are placed:
// nothing of the placement is left, and after the restart both devices place the two boxes alike.
TEST_F(TwoDevices, AKillInsideTheMaterialisationLeavesNothingAndTheDevicesStillPlaceAlike) {
    until_quiet();
    add_box(a, "c0000000-0000-4000-8000-00000000000a", "d0000000-0000-4000-8000-00000000000a", "/srv/a-shelf");
    add_box(b, "c0000000-0000-4000-8000-00000000000b", "d0000000-0000-4000-8000-00000000000b", "/srv/b-shelf");
    ASSERT_EQ(b.cycle().published_operations, 1u);
    ASSERT_EQ(a.cycle().published_operations, 1u);
    const std::string boxes = "SELECT id, grid_x, grid_y, grid_z FROM boxes WHERE id LIKE 'd0000000%' ORDER BY id";
    const auto placement_rows = [&] {
        std::vector<std::string> out;
        for (const char* sql :
             {"SELECT entity_id, room_id FROM portable_box_placement_intents ORDER BY entity_id",
              "SELECT entity_kind, entity_id FROM sync_conflicts ORDER BY entity_kind, entity_id",
              "SELECT device_id, sequence FROM portable_applied_operations ORDER BY device_id, sequence"})
            for (std::string& row : rows(*b.pool, sql)) out.push_back(std::move(row));
        return out;
    };
    const auto before = placement_rows();
    cycle_killed_at(b, ApplicationStep::PlacementsMaterialised);
    EXPECT_EQ(rows(*b.pool, boxes), std::vector<std::string>{"d0000000-0000-4000-8000-00000000000b|8|0|2"});
    EXPECT_EQ(placement_rows(), before);
    EXPECT_EQ(one(*b.pool, "SELECT suppress_outbox FROM portable_sync_runtime"), "0");

    until_quiet();
    const auto on_a = rows(*a.pool, boxes);
    EXPECT_EQ(on_a, rows(*b.pool, boxes));
    ASSERT_EQ(on_a.size(), 2u);
    EXPECT_NE(on_a[0].substr(on_a[0].find('|')), on_a[1].substr(on_a[1].find('|')));
    const std::string conflicts =
        "SELECT entity_id, winning_operation_id, losing_operation_id, resolved_at IS NOT NULL "
        "FROM sync_conflicts WHERE entity_kind = 'box_placement'";
    EXPECT_EQ(rows(*a.pool, conflicts).size(), 1u);
    EXPECT_EQ(rows(*a.pool, conflicts), rows(*b.pool, conflicts));
    EXPECT_EQ(world_rows(*a.pool), world_rows(*b.pool));
}

INSTANTIATE_TEST_SUITE_P(EveryStep, ApplicationCrash,
                         ::testing::Values(ApplicationStep::MutationsMerged, ApplicationStep::BeforeCommit));

// Devices A (with the fixture's world), B and C on one workspace folder, its manifest written.
std::vector<std::unique_ptr<Device>> three_devices_on(const fs::path& root) {
    std::vector<std::unique_ptr<Device>> devices;
    devices.push_back(std::make_unique<Device>(root, kDeviceA, true));
    devices.push_back(std::make_unique<Device>(root, kDeviceB, false));
    devices.push_back(std::make_unique<Device>(root, "cccccccc-0000-4000-8000-00000000000c", false));
    ws::WorkspaceManifest manifest{std::string(ws::kWorkspaceManifestFormat), 1, kWorkspaceId,
                                   "2026-01-01T00:00:00.000Z", 1};
    EXPECT_TRUE(write_workspace_document(root, kDeviceA, workspace_manifest_path(root), manifest, kSmallDocumentCap));
    return devices;
}

// One of five edits of the fixture's rows: 0 the room renamed, 1 the light moved to column `column()`,
// 2 the light deleted, 3 made again, 4 the floor line's colour changed.
void random_edit(Device& d, std::uint64_t which, int step, const std::function<std::uint64_t()>& column) {
    const std::string light = std::string("'") + kLight + "'";
    switch (which) {
    case 0:
        exec_ok(*d.pool, "UPDATE rooms SET name = 'Room " + std::to_string(step) + "' WHERE id = '" + kRoom + "'");
        break;
    case 1:
        exec_ok(*d.pool, "UPDATE plan_lights SET grid_x = " + std::to_string(column()) + " WHERE id = " + light);
        break;
    case 2: exec_ok(*d.pool, "DELETE FROM plan_lights WHERE id = " + light); break;
    case 3:
        exec_ok(*d.pool,
                "INSERT OR IGNORE INTO plan_lights (id, room_id, grid_x, grid_z, created_at, updated_at) SELECT " +
                    light + ", id, 1, 6, 1, 1 FROM rooms WHERE id = '" + kRoom + "'");
        break;
    default:
        exec_ok(*d.pool,
                "UPDATE floor_lines SET color = '#" + std::to_string(100000 + step) + "' WHERE id = '" + kLine + "'");
        break;
    }
}

// Three devices on one folder, random edits (renames, moves, deletions against edits, re-creations)
// between randomly ordered cycles, then cycles until quiet: one state everywhere, and nothing waiting to
// go out again. A few seeds run here; VANTAREL_SYNC_SEEDS runs more.
TEST(ThreeDevices, RandomEditsAndCyclesConvergeForEverySeed) {
    const char* more = std::getenv("VANTAREL_SYNC_SEEDS");
    const int seeds = more ? std::max(1, std::atoi(more)) : 3;
    for (int seed = 1; seed <= seeds; ++seed) {
        TempDir root;
        std::vector<std::unique_ptr<Device>> devices = three_devices_on(root.path());
        std::uint64_t state = static_cast<std::uint64_t>(seed) * 0x9E3779B97F4A7C15ull;
        const auto next = [&](std::uint64_t n) {
            state = state * 6364136223846793005ull + 1442695040888963407ull;
            return (state >> 33) % n;
        };
        devices[0]->cycle();
        for (int step = 0; step < 40; ++step) {
            Device& d = *devices[next(3)];
            const std::uint64_t which = next(6);
            if (which == 5)
                d.cycle();
            else
                random_edit(d, which, step, [&] { return next(12); });
        }
        for (int round = 0; round < 8; ++round)
            for (auto& d : devices) d->cycle();
        const auto expected = TwoDevices::world_rows(*devices[0]->pool);
        for (auto& d : devices) {
            EXPECT_EQ(TwoDevices::world_rows(*d->pool), expected) << "seed " << seed;
            EXPECT_EQ(one(*d->pool, "SELECT count(*) FROM portable_workspace_outbox"), "0") << "seed " << seed;
            EXPECT_EQ(one(*d->pool, "SELECT count(*) FROM portable_pending_publication"), "0") << "seed " << seed;
            // Every recorded loser lost to a version that is not older than it: the winner is stored or
            // was itself overtaken, never the loser.
            EXPECT_EQ(one(*d->pool,
                          "SELECT count(*) FROM sync_conflicts c JOIN portable_entity_versions v ON "
                          "v.entity_kind = c.entity_kind AND v.entity_id = c.entity_id AND "
                          "v.operation_id = c.losing_operation_id"),
                      "0")
                << "seed " << seed;
        }
    }
}

// Seeds of the randomised convergence tests: a few in every run, VANTAREL_SYNC_SEEDS=N for long runs.
int sync_seeds(int in_every_run) {
    const char* more = std::getenv("VANTAREL_SYNC_SEEDS");
    return more ? std::max(1, std::atoi(more)) : in_every_run;
}

using ::vantarel::testing::SeededDraw;

// The rows of `held` that `other` lacks.
std::vector<std::string> only_in(std::vector<std::string> held, std::vector<std::string> other) {
    std::sort(held.begin(), held.end());
    std::sort(other.begin(), other.end());
    std::vector<std::string> out;
    std::set_difference(held.begin(), held.end(), other.begin(), other.end(), std::back_inserter(out));
    return out;
}

// Three devices on one folder, random edits and cycles; then one device stays away (with edits of its
// own it has not published, at times) while the others go on editing, close now and then (a checkpoint),
// and lose change files they have both applied, deletions among them. Back, the device that was away
// takes what is gone from a checkpoint that covers it, and every device ends in one state.
TEST(ThreeDevices, LostChangeFilesAreTakenFromCheckpointsAndEveryDeviceConvergesForEverySeed) {
    std::size_t recovered = 0;
    for (int seed = 1; seed <= sync_seeds(4); ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        const ::vantarel::testing::LogWatch log;
        SeededDraw next{static_cast<std::uint64_t>(seed) * 0x2545F4914F6CDD1Dull + 3};
        TempDir root;
        std::vector<std::unique_ptr<Device>> devices = three_devices_on(root.path());
        const std::size_t away = next(3);
        const auto highest = [](Device& d, const std::string& device) {
            const std::string held = one(*d.pool,
                                         "SELECT coalesce(max(highest_sequence), 0) FROM portable_device_clocks "
                                         "WHERE device_id = '" +
                                             device + "'");
            return static_cast<std::uint64_t>(std::stoull(held));
        };
        const auto edit = [&](Device& d, int step) { random_edit(d, next(5), step, [&] { return next(12); }); };
        devices[0]->cycle();
        for (int step = 0; step < 20; ++step) {
            Device& d = *devices[next(3)];
            if (next(3) == 0)
                d.cycle();
            else
                edit(d, step);
        }
        for (auto& d : devices) d->cycle();
        std::size_t lost = 0;
        for (int step = 20; step < 70; ++step) {
            const std::size_t i = next(3);
            Device& d = *devices[i];
            if (i == away) {
                if (next(3) == 0) edit(d, step);  // kept until it is back
                continue;
            }
            switch (next(6)) {
            case 0: d.cycle(); break;
            case 1:
                d.cycle();
                ASSERT_TRUE(write_workspace_checkpoint(*d.pool, d.workspace, true));
                break;
            case 2: {
                // A file both devices here have applied goes from the folder.
                std::vector<fs::path> applied_here;
                for (const auto& entry : fs::recursive_directory_iterator(root.path() / ".vantarel" / "changes")) {
                    if (!entry.is_regular_file()) continue;
                    const std::string owner = entry.path().parent_path().filename().string();
                    const auto sequence = sequence_of_file_name(entry.path().filename().string());
                    bool everywhere = sequence.has_value();
                    for (std::size_t j = 0; j < devices.size() && everywhere; ++j)
                        if (j != away) everywhere = highest(*devices[j], owner) >= *sequence;
                    if (everywhere) applied_here.push_back(entry.path());
                }
                std::sort(applied_here.begin(), applied_here.end());
                if (!applied_here.empty()) {
                    fs::remove(applied_here[next(applied_here.size())]);
                    ++lost;
                }
                break;
            }
            default: edit(d, step); break;
            }
        }
        // Back: everyone edits once more (a device's newest file lost is known by the one after it), then
        // cycles and closes until a round changes nothing.
        for (std::size_t i = 0; i < devices.size(); ++i) {
            exec_ok(*devices[i]->pool,
                    "UPDATE floor_lines SET color = '#20000" + std::to_string(i) + "' WHERE id = '" + kLine + "'");
            devices[i]->cycle();
        }
        bool quiet = false;
        for (int round = 0; round < 10 && !quiet; ++round) {
            std::uint64_t moved = 0;
            for (auto& d : devices) {
                const auto done = d->cycle();
                moved += done.applied_operations + done.published_operations;
                ASSERT_TRUE(write_workspace_checkpoint(*d->pool, d->workspace, true));
            }
            quiet = moved == 0;
        }
        EXPECT_TRUE(quiet) << lost << " files lost";
        const auto expected = TwoDevices::world_rows(*devices[0]->pool, false);
        for (auto& d : devices) {
            EXPECT_EQ(::testing::PrintToString(only_in(TwoDevices::world_rows(*d->pool, false), expected)) + " / " +
                          ::testing::PrintToString(only_in(expected, TwoDevices::world_rows(*d->pool, false))),
                      "{} / {}")
                << d->workspace.device_id << " alone holds / the first device alone holds";
            // Nothing waits (the others lack A's source folder, which their status says).
            d->cycle();
            EXPECT_EQ(one(*d->pool, "SELECT coalesce(last_error_code, '') FROM portable_sync_status"), "")
                << d->workspace.device_id;
            EXPECT_EQ(one(*d->pool, "SELECT count(*) FROM portable_workspace_outbox"), "0");
        }
        recovered += log.count("portable_workspace.gap_recovery");
    }
    // The runs met lost files and recovered from them.
    EXPECT_GT(recovered, 0u);
}

// Three devices, each with its own copy of the workspace folder, and a provider between the copies that
// delivers whole files late and in any order.
struct Replicas {
    static constexpr const char* kIds[] = {kDeviceA, kDeviceB, "cccccccc-0000-4000-8000-00000000000c"};
    std::vector<std::unique_ptr<TempDir>> folders;
    std::vector<std::unique_ptr<Device>> devices;
    SeededDraw& next;

    // The folders and databases lie under `temp_base`.
    explicit Replicas(SeededDraw& draw, const fs::path& temp_base = fs::temp_directory_path()) : next(draw) {
        for (int i = 0; i < 3; ++i) {
            folders.push_back(std::make_unique<TempDir>(temp_base));
            devices.push_back(std::make_unique<Device>(folders[i]->path(), kIds[i], i == 0, temp_base));
            ws::WorkspaceManifest manifest{std::string(ws::kWorkspaceManifestFormat), 1, kWorkspaceId,
                                           "2026-01-01T00:00:00.000Z", 1};
            EXPECT_TRUE(write_workspace_document(
                folders[i]->path(), kIds[i], workspace_manifest_path(folders[i]->path()), manifest, kSmallDocumentCap));
        }
    }

    // The replica of the device whose own folder (of changes or checkpoints) holds the file, if any.
    int owner_of(const fs::path& relative) const {
        auto part = relative.begin();
        if (part == relative.end() || (*part != "changes" && *part != "checkpoints") || ++part == relative.end())
            return -1;
        for (int i = 0; i < 3; ++i)
            if (*part == kIds[i]) return i;
        return -1;
    }

    // A file of a device's own folder that its device no longer has was removed there: the provider
    // removes it from the other copies too and never brings it back.
    bool removed_by_owner(const fs::path& relative) const {
        const int owner = owner_of(relative);
        return owner >= 0 && !fs::exists(folders[owner]->path() / ".vantarel" / relative);
    }

    // Copies some of the files one replica has and another lacks, each whole (a temporary sibling, then
    // a rename), in a shuffled order, and passes on some of the removals; `all` delivers everything
    // everywhere.
    void deliver(bool all) {
        for (int to = 0; to < 3; ++to) {
            const fs::path copy = folders[to]->path() / ".vantarel";
            std::vector<fs::path> gone;
            for (const auto& entry : fs::recursive_directory_iterator(copy))
                if (entry.is_regular_file() && removed_by_owner(fs::relative(entry.path(), copy)))
                    gone.push_back(entry.path());
            for (const fs::path& path : gone)
                if (all || next(3) != 0) fs::remove(path);
        }
        for (int from = 0; from < 3; ++from)
            for (int to = 0; to < 3; ++to) {
                if (from == to || (!all && next(2) == 0)) continue;
                const fs::path source = folders[from]->path() / ".vantarel";
                std::vector<fs::path> missing;
                for (const auto& entry : fs::recursive_directory_iterator(source)) {
                    const fs::path relative = fs::relative(entry.path(), source);
                    if (*relative.begin() == "temporary" || relative.filename() == "workspace.json") continue;
                    // A device's folders travel as soon as it makes them, empty or not.
                    if (entry.is_directory()) fs::create_directories(folders[to]->path() / ".vantarel" / relative);
                    if (!entry.is_regular_file()) continue;
                    if (removed_by_owner(relative)) continue;
                    if (!fs::exists(folders[to]->path() / ".vantarel" / relative)) missing.push_back(relative);
                }
                std::sort(missing.begin(), missing.end());
                for (std::size_t i = missing.size(); i > 1; --i) std::swap(missing[i - 1], missing[next(i)]);
                for (const fs::path& relative : missing) {
                    if (!all && next(3) == 0) continue;
                    const fs::path target = folders[to]->path() / ".vantarel" / relative;
                    fs::create_directories(target.parent_path());
                    fs::copy_file(source / relative, target.string() + ".partial");
                    fs::rename(target.string() + ".partial", target);
                }
            }
    }

    // Everything delivered and every device cycled until a round changes nothing.
    void settle() {
        for (int round = 0; round < 12; ++round) {
            deliver(true);
            std::uint64_t moved = 0;
            for (auto& d : devices) {
                const auto done = d->cycle();
                moved += done.applied_operations + done.published_operations;
            }
            if (moved == 0) return;
        }
        ADD_FAILURE() << "the replicas did not settle";
    }
};

// Three replicas: random edits of rooms, lights, boxes on contested cells
// and sources; then everything delivered and cycles until quiet: one state everywhere.
TEST(ThreeReplicas, FilesDeliveredLateAndOutOfOrderConvergeForEverySeed) {
    const char* boxes[] = {"d0000000-0000-4000-8000-000000000001", "d0000000-0000-4000-8000-000000000002",
                           "d0000000-0000-4000-8000-000000000003", "d0000000-0000-4000-8000-000000000004"};
    for (int seed = 1; seed <= sync_seeds(3); ++seed) {
        SeededDraw next{static_cast<std::uint64_t>(seed) * 0xD1B54A32D192ED03ull};
        Replicas replicas(next);
        auto& devices = replicas.devices;
        devices[0]->cycle();
        for (int step = 0; step < 60; ++step) {
            Device& d = *devices[next(3)];
            const std::string box = boxes[next(4)];
            const std::string cell = std::to_string(1 + next(3)) + ", 0, " + std::to_string(1 + next(2));
            const std::string free_cell = "NOT EXISTS (SELECT 1 FROM boxes WHERE room_id = '" + std::string(kRoom) +
                                          "' AND (grid_x, grid_y, grid_z) = (" + cell + "))";
            switch (next(10)) {
            case 0:
                exec_ok(*d.pool,
                        "UPDATE rooms SET name = 'Room " + std::to_string(step) + "' WHERE id = '" + kRoom + "'");
                break;
            case 1:
                exec_ok(*d.pool,
                        "UPDATE plan_lights SET grid_x = " + std::to_string(next(12)) + " WHERE id = '" + kLight + "'");
                break;
            case 2:
                exec_ok(*d.pool,
                        "INSERT OR IGNORE INTO boxes (id, room_id, folder_source_id, color, size_preset, grid_x, "
                        "grid_y, grid_z, created_at, updated_at, rotation_quarter_turns) SELECT '" +
                            box + "', r.id, s.id, '#102030', 'normal', " + cell +
                            ", 1, 1, 0 FROM rooms r, "
                            "folder_sources s WHERE r.id = '" +
                            kRoom + "' AND s.id = '" + kSource + "' AND " + free_cell);
                break;
            case 3: {
                const auto [x, y, z] = std::tuple{1 + next(3), 0, 1 + next(2)};
                exec_ok(*d.pool, "UPDATE boxes SET grid_x = " + std::to_string(x) + ", grid_z = " + std::to_string(z) +
                                     " WHERE id = '" + box +
                                     "' AND NOT EXISTS (SELECT 1 FROM boxes b WHERE b.room_id = "
                                     "boxes.room_id AND (b.grid_x, b.grid_y, b.grid_z) = (" +
                                     std::to_string(x) + ", " + std::to_string(y) + ", " + std::to_string(z) + "))");
                break;
            }
            case 4: exec_ok(*d.pool, "DELETE FROM boxes WHERE id = '" + box + "'"); break;
            case 5:
                exec_ok(*d.pool, "UPDATE folder_sources SET display_name = 'Notes " + std::to_string(step) +
                                     "' WHERE id = '" + kSource + "'");
                break;
            case 6: replicas.deliver(false); break;
            case 7: {
                // New artwork for the poster: its store file travels apart from the envelope.
                const auto width = static_cast<std::uint32_t>(10 + next(50));
                const std::string image =
                    ::vantarel::testing::images::as_string(::vantarel::testing::images::png(width, 20));
                const std::string hex =
                    util::hex_lower(util::ByteView(reinterpret_cast<const std::uint8_t*>(image.data()), image.size()));
                const std::string digest = util::hex_lower(util::ByteView(util::sha256(std::string_view(image))));
                exec_ok(*d.pool,
                        "INSERT INTO poster_assets (id, poster_owner, poster_id, mime_type, size_bytes, "
                        "digest, width, height, bytes, created_at, updated_at) SELECT 'asset-1', 'normal', id, "
                        "'image/png', " +
                            std::to_string(image.size()) + ", X'" + digest + "', " + std::to_string(width) +
                            ", 20, X'" + hex +
                            "', 1, 1 FROM wall_posters "
                            "WHERE id = '" +
                            kPoster +
                            "' ON CONFLICT(id) DO UPDATE SET size_bytes = "
                            "excluded.size_bytes, digest = excluded.digest, width = excluded.width, bytes = "
                            "excluded.bytes, updated_at = excluded.updated_at + 1");
                break;
            }
            default: d.cycle(); break;
            }
        }
        replicas.settle();
        const std::string artwork = "SELECT id, poster_id, hex(digest), width, size_bytes FROM poster_assets";
        const auto expected = TwoDevices::world_rows(*devices[0]->pool);
        for (auto& d : devices) {
            EXPECT_EQ(TwoDevices::world_rows(*d->pool), expected) << "seed " << seed;
            EXPECT_EQ(rows(*d->pool, artwork), rows(*devices[0]->pool, artwork)) << "seed " << seed;
            EXPECT_EQ(one(*d->pool, "SELECT count(*) FROM portable_workspace_outbox"), "0") << "seed " << seed;
        }
    }
}

// A device's cycle stopped at one of its steps, as a crash or a power cut would stop it (a forked child
// on its own connection, ended there when it gets that far), and the device started again.
void cycle_stopped_at(Device& device, int step) {
    const fs::path database = device.data.path() / "local.sqlite3";
    device.pool.reset();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        auto own = storage::open_database_pool_raw(database, storage::ConnectionProfile::local());
        if (!own) ::_exit(5);
        static constexpr PublicationStep kPublication[] = {
            PublicationStep::PendingStored, PublicationStep::FileConfirmed, PublicationStep::BeforeCommit};
        static constexpr ApplicationStep kApplication[] = {ApplicationStep::MutationsMerged,
                                                           ApplicationStep::BeforeCommit};
        ScopedPublicationHook publication([step](PublicationStep reached) {
            if (step < 3 && reached == kPublication[step]) ::_exit(0);
        });
        ScopedApplicationHook application([step](ApplicationStep reached) {
            if (step >= 3 && reached == kApplication[step - 3]) ::_exit(0);
        });
        (void)apply_incoming_changes(**own, device.workspace);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    device.pool = storage::testing::open_pool(database);
}

// The grace period for which a device keeps its deletions passes.
void age_deletions(Device& device) {
    const std::string earlier =
        " SET updated_at = updated_at - " + std::to_string(kUnseenDeviceGraceMillis) + " WHERE tombstone = 1";
    exec_ok(*device.pool,
            "UPDATE portable_entity_versions" + earlier + "; UPDATE portable_placement_aliases" + earlier);
}

// Three replicas, a few hundred random edits of the kinds that contest places (lights on a few cells,
// walls on a few start points, posters on a few faces, cabinets), with moves and deletions, files
// delivered late and in any order, cycles stopped midway, devices restarted and closed (a checkpoint),
// and history compacted as time passes, with the files each device removes from its own folder removed
// from every copy. Once every file is everywhere, every device holds the same rows.
TEST(ThreeReplicas, ContestedEditsInAnyOrderWithStopsAndRestartsConverge) {
    constexpr int kSteps = 150;
    const auto id = [](char kind, std::uint64_t n) {
        return std::string("e") + kind + "000000-0000-4000-8000-00000000000" + std::to_string(n);
    };
    const std::string room = std::string("'") + kRoom + "'";
    ::vantarel::testing::process_log_file();
    bool own_files_removed = false;
    for (int seed = 1; seed <= sync_seeds(20); ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        SeededDraw next{static_cast<std::uint64_t>(seed) * 0x9E3779B97F4A7C15ull + 7};
        // Thousands of flushed writes per seed: on a memory file system where there is one.
        Replicas replicas(next, fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path());
        auto& devices = replicas.devices;
        const ::vantarel::testing::LogWatch log;
        devices[0]->cycle();
        replicas.deliver(true);
        for (int step = 0; step < kSteps; ++step) {
            Device& d = *devices[next(3)];
            const std::string stamp = std::to_string(1000 + step);
            const std::string light = "'" + id('1', next(5)) + "'";
            const std::string wall = "'" + id('2', next(4)) + "'";
            const std::string poster = "'" + id('3', next(4)) + "'";
            const std::string cabinet = "'" + id('4', next(3)) + "'";
            const std::string cell = std::to_string(1 + next(2)) + ", " + std::to_string(1 + next(2));
            const std::string start = std::to_string(4 + next(2)) + ", " + std::to_string(1 + next(2));
            const std::string segment =
                next(3) == 0 ? std::string("'") + kBoundary + "'" : "'" + id('2', next(4)) + "'";
            const std::string side = next(2) == 0 ? "'negative'" : "'positive'";
            const std::string face_free = "NOT EXISTS (SELECT 1 FROM wall_poster_faces WHERE segment_id = " + segment +
                                          " AND side = " + side +
                                          ") AND NOT EXISTS (SELECT 1 FROM wall_posters "
                                          "WHERE segment_id = " +
                                          segment + " AND side = " + side + ")";
            switch (next(16)) {
            case 0:
            case 1:
                exec_ok(*d.pool,
                        "INSERT OR IGNORE INTO plan_lights (id, room_id, grid_x, grid_z, created_at, "
                        "updated_at) SELECT " +
                            light + ", id, " + cell + ", 1, " + stamp + " FROM rooms WHERE id = " + room);
                break;
            case 2:
                exec_ok(*d.pool, "UPDATE OR IGNORE plan_lights SET (grid_x, grid_z) = (" + cell +
                                     "), updated_at = " + stamp + " WHERE id = " + light);
                break;
            case 3: exec_ok(*d.pool, "DELETE FROM plan_lights WHERE id = " + light); break;
            case 4:
                exec_ok(*d.pool,
                        "INSERT OR IGNORE INTO plan_segments (id, room_id, grid_x, grid_z, orientation, "
                        "kind, created_at, updated_at) SELECT " +
                            wall + ", id, " + start + ", 'horizontal', 'wall', 1, " + stamp +
                            " FROM rooms WHERE id = " + room);
                break;
            case 5:
                exec_ok(*d.pool, "UPDATE OR IGNORE plan_segments SET (grid_x, grid_z) = (" + start +
                                     "), updated_at = " + stamp + " WHERE id = " + wall);
                break;
            case 6:
                // A wall goes with the posters on it.
                exec_ok(*d.pool, "DELETE FROM wall_posters WHERE segment_id = " + wall +
                                     "; DELETE FROM plan_segments WHERE id = " + wall);
                break;
            case 7:
            case 8:
                exec_ok(*d.pool,
                        "INSERT OR IGNORE INTO wall_posters (id, segment_id, side, kind, title, created_at, "
                        "updated_at) SELECT " +
                            poster + ", id, " + side + ", 'terminal', 'Shell " + stamp + "', 1, " + stamp +
                            " FROM plan_segments WHERE id = " + segment + " AND " + face_free +
                            "; INSERT OR IGNORE INTO wall_poster_faces SELECT 'normal', id, segment_id, "
                            "side, 0 FROM wall_posters WHERE id = " +
                            poster);
                break;
            case 9:
                exec_ok(*d.pool, "UPDATE wall_posters SET segment_id = " + segment + ", side = " + side +
                                     ", updated_at = " + stamp + " WHERE id = " + poster +
                                     " AND EXISTS (SELECT 1 FROM plan_segments WHERE id = " + segment + ") AND " +
                                     face_free + "; UPDATE wall_poster_faces SET segment_id = " + segment +
                                     ", side = " + side + " WHERE poster_owner = 'normal' AND poster_id = " + poster +
                                     " AND EXISTS (SELECT 1 FROM wall_posters WHERE id = " + poster +
                                     " AND segment_id = " + segment + " AND side = " + side + ")");
                break;
            case 10: exec_ok(*d.pool, "DELETE FROM wall_posters WHERE id = " + poster); break;
            case 11:
                if (next(2) == 0)
                    exec_ok(*d.pool,
                            "INSERT OR IGNORE INTO cabinets (id, room_id, grid_x, grid_z, created_at, "
                            "updated_at) SELECT " +
                                cabinet + ", id, 9, " + std::to_string(2 + next(2)) + ", 1, " + stamp +
                                " FROM rooms WHERE id = " + room);
                else
                    exec_ok(*d.pool, "DELETE FROM cabinets WHERE id = " + cabinet);
                break;
            case 12: exec_ok(*d.pool, "UPDATE rooms SET name = 'Room " + stamp + "' WHERE id = " + room); break;
            case 13: replicas.deliver(false); break;
            case 14:
                if (next(4) == 0)
                    cycle_stopped_at(d, static_cast<int>(next(5)));
                else if (next(3) == 0)
                    d.pool = storage::testing::open_pool(d.data.path() / "local.sqlite3");  // a restart
                else if (next(2) == 0) {
                    // The application closes: its last cycle, then a checkpoint.
                    d.cycle();
                    EXPECT_TRUE(write_workspace_checkpoint(*d.pool, d.workspace, true));
                } else
                    d.cycle();
                break;
            default:
                if (next(2) == 0)
                    d.cycle();
                else if (next(3) == 0)
                    age_deletions(d);  // time passes: its deletions may be compacted from now on
                break;
            }
        }
        replicas.settle();
        const auto expected = TwoDevices::world_rows(*devices[0]->pool);
        for (auto& d : devices) {
            // Only the rows that differ, to read a failure by.
            auto held = TwoDevices::world_rows(*d->pool);
            auto first = expected;
            std::sort(held.begin(), held.end());
            std::sort(first.begin(), first.end());
            std::vector<std::string> only_here;
            std::vector<std::string> only_first;
            std::set_difference(held.begin(), held.end(), first.begin(), first.end(), std::back_inserter(only_here));
            std::set_difference(first.begin(), first.end(), held.begin(), held.end(), std::back_inserter(only_first));
            EXPECT_TRUE(only_here.empty() && only_first.empty())
                << d->workspace.device_id << " alone holds:\n"
                << ::testing::PrintToString(only_here) << "\nthe first device alone holds:\n"
                << ::testing::PrintToString(only_first);
            EXPECT_EQ(one(*d->pool, "SELECT count(*) FROM portable_workspace_outbox"), "0");
            EXPECT_EQ(one(*d->pool, "SELECT count(*) FROM portable_pending_publication"), "0");
            // Nothing was refused: every envelope of every device was applied everywhere.
            EXPECT_EQ(one(*d->pool, "SELECT coalesce(last_error_code, '') FROM portable_sync_status"), "");
            const fs::path own = d->workspace.managed_root / ".vantarel" / "changes" / d->workspace.device_id;
            const auto kept = std::distance(fs::directory_iterator(own), fs::directory_iterator());
            if (std::to_string(kept) != one(*d->pool, "SELECT local_sequence FROM portable_sync_status"))
                own_files_removed = true;
        }
        // Nothing was rejected anywhere.
        for (const auto& r : log.with_context("portable_workspace.incoming_record"))
            ADD_FAILURE() << r.message << " " << r.details.value_or("");
        if (::testing::Test::HasFailure()) break;
    }
    // The runs compacted: some device removed change files of its own that every device had applied.
    EXPECT_TRUE(own_files_removed);
}

// ---- history that every device has passed ------------------------------------------------------------

// Three devices on one workspace folder; a device that does not cycle is offline.
class Compaction : public ::testing::Test {
protected:
    TempDir root;
    std::vector<std::unique_ptr<Device>> devices;

    virtual std::size_t device_count() const { return 3; }

    void SetUp() override {
        const char* ids[] = {kDeviceA, kDeviceB, "cccccccc-0000-4000-8000-00000000000c"};
        for (std::size_t i = 0; i < device_count(); ++i)
            devices.push_back(std::make_unique<Device>(root.path(), ids[i], i == 0));
        ws::WorkspaceManifest manifest{std::string(ws::kWorkspaceManifestFormat), 1, kWorkspaceId,
                                       "2026-01-01T00:00:00.000Z", 1};
        ASSERT_TRUE(write_workspace_document(root.path(), kDeviceA, workspace_manifest_path(root.path()), manifest,
                                             kSmallDocumentCap));
    }

    Device& a() { return *devices[0]; }
    Device& b() { return *devices[1]; }
    Device& c() { return *devices[2]; }

    // Cycles on each online device, each one restarted after its cycle, until a round moves nothing.
    void settle(std::initializer_list<Device*> online) {
        for (int round = 0; round < 8; ++round) {
            std::uint64_t moved = 0;
            for (Device* d : online) {
                const auto done = d->cycle();
                moved += done.applied_operations + done.published_operations;
                restart(*d);
            }
            if (moved == 0) return;
        }
        ADD_FAILURE() << "the devices did not settle";
    }

    static void restart(Device& d) {
        d.pool.reset();
        d.pool = storage::testing::open_pool(d.data.path() / "local.sqlite3");
    }

    // The application closes: its last cycle, then a checkpoint.
    static void close(Device& d) {
        d.cycle();
        ASSERT_TRUE(write_workspace_checkpoint(*d.pool, d.workspace, true));
        restart(d);
    }

    // Deleted entities, their tombstones and deleted placement aliases the device still keeps.
    static std::string history(Device& d) {
        return one(*d.pool,
                   "SELECT (SELECT count(*) FROM portable_entity_versions WHERE tombstone = 1) || '/' || "
                   "(SELECT count(*) FROM portable_tombstones) || '/' || "
                   "(SELECT count(*) FROM portable_placement_aliases WHERE tombstone = 1)");
    }

    std::vector<std::uint64_t> own_files(Device& d) const {
        std::vector<std::uint64_t> out;
        for (const auto& entry : fs::directory_iterator(root.path() / ".vantarel" / "changes" / d.workspace.device_id))
            if (const auto sequence = sequence_of_file_name(entry.path().filename().string())) out.push_back(*sequence);
        std::sort(out.begin(), out.end());
        return out;
    }

    // `lights` more lights in A's world, so that its checkpoints weigh far more than a change file.
    void furnish(int lights) {
        exec_ok(*a().pool, "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                               std::to_string(lights) +
                               ") INSERT INTO plan_lights (id, room_id, grid_x, grid_z, created_at, updated_at) SELECT "
                               "printf('f2000000-0000-4000-8000-%012d', i), '" +
                               kRoom + "', i % 200, i / 200, 1, 1 FROM n");
    }

    // Lights made and deleted again, each in a cycle of its own.
    static void lights_come_and_go(Device& d, int count, int first) {
        for (int i = first; i < first + count; ++i) {
            const std::string id = "f1000000-0000-4000-8000-0000000000" + std::to_string(10 + i);
            exec_ok(*d.pool, "INSERT INTO plan_lights (id, room_id, grid_x, grid_z, created_at, updated_at) VALUES ('" +
                                 id + "', '" + kRoom + "', 9, 8, 1, 1)");
            d.cycle();
            exec_ok(*d.pool, "DELETE FROM plan_lights WHERE id = '" + id + "'");
            d.cycle();
        }
    }

    void expect_one_world(bool with_versions = true) {
        const auto expected = TwoDevices::world_rows(*a().pool, with_versions);
        for (auto& d : devices)
            EXPECT_EQ(TwoDevices::world_rows(*d->pool, with_versions), expected) << d->workspace.device_id;
    }
};

class CompactionOfTwo : public Compaction {
    std::size_t device_count() const override { return 2; }

protected:
    // A edits its light `edits` times, a cycle each; B only takes them in, every ten.
    void edits_watched(int edits) {
        for (int edit = 0; edit < edits; ++edit) {
            exec_ok(*a().pool,
                    "UPDATE plan_lights SET grid_x = " + std::to_string(1 + edit % 9) + " WHERE id = '" + kLight + "'");
            a().cycle();
            if (edit % 10 == 9) b().cycle();
        }
    }
};

TEST_F(CompactionOfTwo, DeletionsAndOwnChangeFilesBothDevicesPassedGo) {
    // Large checkpoints, written first: the interval, not the weight of the small files after them,
    // decides when the next are due.
    furnish(600);
    settle({&a(), &b()});
    for (Device* d : {&a(), &b()}) ASSERT_TRUE(write_workspace_checkpoint(*d->pool, d->workspace, true));
    lights_come_and_go(a(), 6, 0);
    settle({&a(), &b()});
    // B publishes after taking in A's deletions: A learns that B passed them.
    exec_ok(*b().pool, std::string("UPDATE rooms SET name = 'Seen' WHERE id = '") + kRoom + "'");
    settle({&a(), &b()});
    EXPECT_EQ(history(a()), "6/6/0");
    EXPECT_EQ(history(b()), "6/6/0");
    // Within the grace period nothing goes, nor before a checkpoint covers the files: the twelve of the
    // lights stay.
    const std::vector<std::uint64_t> published = own_files(a());
    EXPECT_GE(published.size(), 12u);
    close(a());
    close(b());
    EXPECT_EQ(history(a()), "6/6/0");
    age_deletions(a());
    age_deletions(b());
    settle({&a(), &b()});
    EXPECT_EQ(history(a()), "0/0/0");
    EXPECT_EQ(history(b()), "0/0/0");
    // Every file of A but its newest is applied everywhere and covered: only the newest stays.
    EXPECT_EQ(own_files(a()), std::vector<std::uint64_t>{published.back()});
    expect_one_world();
    // Life goes on: a deletion and a re-creation under a compacted id still reach the other device.
    lights_come_and_go(b(), 1, 0);
    exec_ok(*a().pool, std::string("DELETE FROM plan_lights WHERE id = '") + kLight + "'");
    settle({&a(), &b()});
    expect_one_world();
    EXPECT_EQ(one(*b().pool, std::string("SELECT count(*) FROM plan_lights WHERE id = '") + kLight + "'"), "0");
}

TEST_F(Compaction, ADeviceOfflineAcrossACompactionRejoinsAndConverges) {
    settle({&a(), &b(), &c()});
    // C goes offline with an edit of a light that A deletes meanwhile.
    exec_ok(*c().pool, std::string("UPDATE plan_lights SET grid_x = 3, updated_at = 900 WHERE id = '") + kLight + "'");
    exec_ok(*a().pool, std::string("DELETE FROM plan_lights WHERE id = '") + kLight + "'");
    lights_come_and_go(a(), 4, 0);
    exec_ok(*b().pool, std::string("UPDATE rooms SET name = 'Seen' WHERE id = '") + kRoom + "'");
    settle({&a(), &b()});
    close(a());
    close(b());
    age_deletions(a());
    age_deletions(b());
    settle({&a(), &b()});
    // C has not passed the deletions: they stay, and so do A's files since C was last heard from.
    EXPECT_EQ(history(a()), "5/5/0");
    EXPECT_EQ(history(b()), "5/5/0");
    EXPECT_GE(own_files(a()).size(), 9u);

    // C comes back: its edit against the deletion is decided alike everywhere.
    settle({&c(), &a(), &b()});
    expect_one_world();
    const std::string conflicts = "SELECT count(*) FROM sync_conflicts WHERE entity_kind = 'light'";
    EXPECT_EQ(one(*a().pool, conflicts), "1");
    EXPECT_EQ(one(*c().pool, conflicts), "1");

    // Once C has published after taking everything in, the history goes everywhere.
    exec_ok(*c().pool, std::string("UPDATE rooms SET name = 'Back' WHERE id = '") + kRoom + "'");
    settle({&c(), &a(), &b()});
    for (auto& d : devices) {
        close(*d);
        age_deletions(*d);
    }
    settle({&a(), &b(), &c()});
    for (auto& d : devices) EXPECT_EQ(history(*d), "0/0/0") << d->workspace.device_id;
    EXPECT_EQ(own_files(a()).size(), 1u);
    expect_one_world();
}

TEST_F(Compaction, ADeviceUnseenPastTheWindowNoLongerHoldsHistoryBackAndStartsAgainFromACheckpoint) {
    settle({&a(), &b(), &c()});
    exec_ok(*c().pool, std::string("UPDATE rooms SET name = 'Last word' WHERE id = '") + kRoom + "'");
    settle({&c(), &a(), &b()});
    // C goes away; A and B go on.
    lights_come_and_go(a(), 3, 0);
    exec_ok(*b().pool, std::string("UPDATE rooms SET name = 'Seen' WHERE id = '") + kRoom + "'");
    settle({&a(), &b()});
    for (Device* d : {&a(), &b()}) {
        close(*d);
        age_deletions(*d);
    }
    settle({&a(), &b()});
    EXPECT_EQ(history(a()), "3/3/0");
    // A month and a day without a word from C.
    const std::string month = std::to_string(kDeviceRetentionMillis + 24LL * 60 * 60 * 1000);
    for (Device* d : {&a(), &b()})
        exec_ok(*d->pool, "UPDATE portable_checkpoint_status SET updated_at = updated_at - " + month +
                              " WHERE device_id = '" + c().workspace.device_id + "'");
    settle({&a(), &b()});
    a().cycle();
    EXPECT_EQ(history(a()), "0/0/0");
    EXPECT_EQ(history(b()), "0/0/0");
    EXPECT_EQ(own_files(a()).size(), 1u);

    // C comes back, a month after it last published, with a change it made while away. The changes it
    // missed are gone from the folder, so it starts again from a checkpoint; its own change still reaches
    // everyone.
    exec_ok(*c().pool, "UPDATE portable_device_clocks SET updated_at = updated_at - " + month + " WHERE device_id = '" +
                           c().workspace.device_id + "'");
    exec_ok(*c().pool, std::string("UPDATE cabinets SET grid_x = 2, updated_at = 950 WHERE id = '") + kCabinet + "'");
    settle({&c(), &a(), &b()});
    expect_one_world(false);
    EXPECT_EQ(one(*c().pool, "SELECT count(*) FROM portable_entity_versions"),
              one(*a().pool, "SELECT count(*) FROM portable_entity_versions WHERE tombstone = 0"));
    for (auto& d : devices) {
        EXPECT_EQ(one(*d->pool, std::string("SELECT grid_x FROM cabinets WHERE id = '") + kCabinet + "'"), "2");
        EXPECT_EQ(one(*d->pool, "SELECT coalesce(last_error_code, '') FROM portable_sync_status"), "");
        EXPECT_EQ(one(*d->pool, "SELECT count(*) FROM plan_lights WHERE id LIKE 'f1%'"), "0");
    }
}

// A box one device made and another deleted: the devices that took it in keep its alias row (with the
// version its maker gave it) until every device has passed the deletion; then it goes everywhere, and the
// box's id can be used again.
// A device that applies the others' envelopes checkpoints over them: its checkpoint's clock names the
// newest change of each device it took in, and holds what they made.
TEST_F(Compaction, ACheckpointCoversTheChangesOfOtherDevicesItApplied) {
    settle({&a(), &b(), &c()});
    exec_ok(*c().pool, std::string("UPDATE plan_lights SET grid_x = 4 WHERE id = '") + kLight + "'");
    c().cycle();
    const std::uint64_t newest_of_c = own_files(c()).back();
    b().cycle();
    close(b());
    const auto checkpoints = list_checkpoint_clocks(b().workspace);
    ASSERT_TRUE(checkpoints);
    const auto of_b = std::find_if(checkpoints->begin(), checkpoints->end(),
                                   [&](const CheckpointClock& k) { return k.device_id == b().workspace.device_id; });
    ASSERT_NE(of_b, checkpoints->end());
    EXPECT_EQ(of_b->clock.at(c().workspace.device_id), newest_of_c);
    const auto best = load_workspace_checkpoints(b().workspace);
    ASSERT_TRUE(best && *best);
    const auto light = std::find_if((*best)->entities.begin(), (*best)->entities.end(),
                                    [](const ws::CheckpointEntity& e) { return e.entity_id == kLight; });
    ASSERT_NE(light, (*best)->entities.end());
    EXPECT_EQ(light->payload.value().find("grid_x")->as_uint(), 4u);
}

// One device edits, the other only watches (applies, never publishes): the watcher's position counts by
// checkpoints of its own as it applies, so the editor's change files go once both have them covered, and
// each device keeps its newest two checkpoints.
TEST_F(CompactionOfTwo, ADeviceThatOnlyWatchesLetsTheEditorsHistoryGo) {
    settle({&a(), &b()});
    const std::string published_by_b = one(*b().pool, "SELECT local_sequence FROM portable_sync_status");
    edits_watched(240);
    b().cycle();
    a().cycle();
    expect_one_world();
    EXPECT_EQ(one(*b().pool, "SELECT local_sequence FROM portable_sync_status"), published_by_b)
        << "B published nothing";
    // Without B's checkpoints nothing of A's 240 files would go.
    EXPECT_LE(own_files(a()).size(), 2 * static_cast<std::size_t>(kCheckpointInterval));
    for (Device* d : {&a(), &b()}) {
        const fs::path folder = root.path() / ".vantarel" / "checkpoints" / d->workspace.device_id;
        ASSERT_TRUE(fs::is_directory(folder)) << d->workspace.device_id;
        EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 2) << d->workspace.device_id;
    }
}

// The checkpoints follow the weight of what was taken in: where they are small, the editor and the
// watcher each checkpoint long before 100 envelopes, once the change files taken in since weigh a quarter
// of their last one, so the editor's files go after a pass or two; where they are large, 30 edits write
// none and every file stays.
class CheckpointWeight : public CompactionOfTwo {
protected:
    std::set<std::string> checkpoint_names(Device& d) const {
        std::set<std::string> out;
        const fs::path folder = root.path() / ".vantarel" / "checkpoints" / d.workspace.device_id;
        if (!fs::is_directory(folder)) return out;
        for (const auto& entry : fs::directory_iterator(folder)) out.insert(entry.path().filename().string());
        return out;
    }

    // Both devices settled with a checkpoint each; then 30 edits of A, B taking them in every 10.
    void thirty_edits_watched(int lights) {
        if (lights > 0) furnish(lights);
        settle({&a(), &b()});
        for (Device* d : {&a(), &b()}) ASSERT_TRUE(write_workspace_checkpoint(*d->pool, d->workspace, true));
        before_a = checkpoint_names(a());
        before_b = checkpoint_names(b());
        edits_watched(30);
        a().cycle();
        expect_one_world();
    }

    std::set<std::string> before_a, before_b;
};

TEST_F(CheckpointWeight, SmallCheckpointsFollowTheChangesTakenInAndTheEditorsFilesGo) {
    thirty_edits_watched(0);
    EXPECT_NE(checkpoint_names(a()), before_a) << "the editor checkpointed";
    EXPECT_NE(checkpoint_names(b()), before_b) << "the watcher checkpointed";
    // The editor follows the watcher: at its next cycle its newest checkpoint covers what the watcher's
    // covers, and every file of A but the newest went.
    exec_ok(*a().pool, std::string("UPDATE plan_lights SET grid_x = 7 WHERE id = '") + kLight + "'");
    a().cycle();
    EXPECT_EQ(own_files(a()).size(), 1u);
}

// Without a checkpoint of its own, the watcher weighs what it took in against the live payloads its first
// will hold: it writes it after 20 small edits, long before 100, and the editor's files go at its next
// cycle. The editor, while the watcher has passed none of its new files, writes none by weight.
TEST_F(CheckpointWeight, AWatchersFirstCheckpointFollowsTheWeightAndTheEditorFollowsTheWatcher) {
    for (int edit = 0; edit < 20; ++edit) {
        exec_ok(*a().pool,
                "UPDATE plan_lights SET grid_x = " + std::to_string(1 + edit % 9) + " WHERE id = '" + kLight + "'");
        a().cycle();
    }
    ASSERT_TRUE(checkpoint_names(b()).empty());
    const std::set<std::string> editor_before = checkpoint_names(a());
    EXPECT_GE(own_files(a()).size(), 20u);
    b().cycle();
    EXPECT_EQ(checkpoint_names(b()).size(), 1u);
    exec_ok(*a().pool, std::string("UPDATE plan_lights SET grid_x = 7 WHERE id = '") + kLight + "'");
    a().cycle();
    EXPECT_EQ(own_files(a()).size(), 1u);
    EXPECT_NE(checkpoint_names(a()), editor_before) << "the editor followed";

    // B goes quiet: A's next 30 edits are passed by no one, so they write no checkpoint and every file stays.
    const std::set<std::string> editor_followed = checkpoint_names(a());
    for (int edit = 0; edit < 30; ++edit) {
        exec_ok(*a().pool,
                "UPDATE plan_lights SET grid_x = " + std::to_string(1 + edit % 9) + " WHERE id = '" + kLight + "'");
        a().cycle();
    }
    EXPECT_EQ(checkpoint_names(a()), editor_followed);
    EXPECT_EQ(own_files(a()).size(), 31u);
}

TEST_F(CheckpointWeight, LargeCheckpointsWaitForTheIntervalAndTheFilesStay) {
    thirty_edits_watched(600);
    EXPECT_EQ(checkpoint_names(a()), before_a);
    EXPECT_EQ(checkpoint_names(b()), before_b);
    // The files before the edits went with the forced checkpoints; the thirty wait.
    EXPECT_EQ(own_files(a()).size(), 30u);
}

TEST_F(Compaction, TheAliasOfADeletedBoxGoesOnceEveryDevicePassedTheDeletion) {
    const std::string gone_aliases =
        "SELECT count(*) FROM portable_placement_aliases WHERE canonical_placement_id IS NULL OR "
        "canonical_placement_id NOT IN (SELECT id FROM boxes)";
    const std::string own_alias =
        std::string("SELECT count(*) FROM portable_placement_aliases WHERE alias_placement_id = '") + kBox + "'";
    settle({&a(), &b(), &c()});
    EXPECT_EQ(one(*b().pool, own_alias), "1");
    // C goes offline; B deletes the box A made.
    exec_ok(*b().pool, std::string("DELETE FROM source_wall_posters WHERE box_id = '") + kBox + "'");
    exec_ok(*b().pool, std::string("DELETE FROM boxes WHERE id = '") + kBox + "'");
    exec_ok(*a().pool, std::string("UPDATE rooms SET name = 'Seen' WHERE id = '") + kRoom + "'");
    settle({&a(), &b()});
    for (Device* d : {&a(), &b()}) {
        close(*d);
        age_deletions(*d);
    }
    settle({&a(), &b()});
    // C has not passed the deletion: the box's alias stays where it was kept.
    EXPECT_EQ(one(*b().pool, own_alias), "1");
    EXPECT_EQ(one(*a().pool, own_alias), "1");

    // C comes back and publishes after taking the deletion in; then the history goes everywhere.
    settle({&c(), &a(), &b()});
    exec_ok(*c().pool, std::string("UPDATE rooms SET name = 'Back' WHERE id = '") + kRoom + "'");
    settle({&c(), &a(), &b()});
    for (auto& d : devices) {
        close(*d);
        age_deletions(*d);
    }
    settle({&a(), &b(), &c()});
    for (auto& d : devices) {
        EXPECT_EQ(history(*d), "0/0/0") << d->workspace.device_id;
        EXPECT_EQ(one(*d->pool, gone_aliases), "0") << d->workspace.device_id;
        EXPECT_EQ(one(*d->pool, std::string("SELECT count(*) FROM boxes WHERE id = '") + kBox + "'"), "0");
    }
    expect_one_world();

    // A box made again under the same id reaches every device with its alias.
    exec_ok(*c().pool,
            std::string("INSERT INTO boxes (id, room_id, folder_source_id, color, size_preset, grid_x, grid_y, grid_z, "
                        "created_at, updated_at, rotation_quarter_turns) VALUES ('") +
                kBox + "', '" + kRoom + "', '" + kSource + "', '#102030', 'normal', 8, 0, 2, 700, 700, 0)");
    settle({&c(), &a(), &b()});
    expect_one_world();
    for (auto& d : devices) EXPECT_EQ(one(*d->pool, gone_aliases), "0") << d->workspace.device_id;
    EXPECT_EQ(one(*a().pool, own_alias), "1");
}

// ---- change files that are gone ------------------------------------------------------------------------

// A device that was off while another applied a third device's change file, which is then removed from
// the folder: the first device waits for it until a checkpoint covers it, then takes it from there.
struct LostFileCase {
    const char* name;
    bool covered;          // B checkpoints after applying the file
    bool b_file_lost_too;  // one of B's own files goes as well
    bool edit_on_a;        // A holds an edit of its own it has not published
    bool deletion_lost;    // the lost file deletes the light
};

class LostFiles : public Compaction, public ::testing::WithParamInterface<LostFileCase> {
protected:
    Device& x() { return c(); }

    static void remove_own_file(Device& d, std::uint64_t sequence) {
        const fs::path folder = d.workspace.managed_root / ".vantarel" / "changes" / d.workspace.device_id;
        for (const auto& entry : fs::directory_iterator(folder))
            if (sequence_of_file_name(entry.path().filename().string()) == sequence) fs::remove(entry.path());
    }

    static std::uint64_t newest_own_sequence(Device& d) {
        return static_cast<std::uint64_t>(std::stoll(one(*d.pool, "SELECT local_sequence FROM portable_sync_status")));
    }
};

constexpr const char* kNewLight = "f2000000-0000-4000-8000-000000000001";

TEST_P(LostFiles, TheWaitingDeviceRecoversWhereACheckpointCoversTheLostFile) {
    const LostFileCase& lost = GetParam();
    // X tells its name in its device folder.
    ASSERT_TRUE(save_device_presence_settings(x().workspace, "0d000000-0000-4000-8000-000000000001", "Laptop", false));
    settle({&a(), &b(), &c()});
    // A stops.
    if (lost.edit_on_a)
        exec_ok(*a().pool, std::string("UPDATE rooms SET name = 'Kept on A' WHERE id = '") + kRoom + "'");
    if (lost.deletion_lost)
        exec_ok(*x().pool, std::string("DELETE FROM plan_lights WHERE id = '") + kLight + "'");
    else
        exec_ok(*x().pool, std::string("UPDATE plan_lights SET grid_x = 7 WHERE id = '") + kLight + "'");
    x().cycle();
    const std::uint64_t x_lost = newest_own_sequence(x());
    exec_ok(*b().pool, std::string("UPDATE floor_lines SET color = '#445566' WHERE id = '") + kLine + "'");
    b().cycle();
    const std::uint64_t b_lost = newest_own_sequence(b());
    if (lost.covered) ASSERT_TRUE(write_workspace_checkpoint(*b().pool, b().workspace, true));
    remove_own_file(x(), x_lost);
    if (lost.b_file_lost_too) remove_own_file(b(), b_lost);
    exec_ok(*b().pool, std::string("INSERT INTO plan_lights (id, room_id, grid_x, grid_z, created_at, updated_at) "
                                   "VALUES ('") +
                           kNewLight + "', '" + kRoom + "', 9, 8, 1, 1)");
    b().cycle();
    ::vantarel::testing::LogWatch log;

    // A starts.
    auto done = a().cycle();
    for (int again = 0; again < 2; ++again) done = a().cycle();
    // A's own edit goes out first, and no checkpoint has it yet: taken from one, what A holds could
    // not be told from what B deleted.
    if (!lost.covered || lost.edit_on_a) {
        // Nothing covers what is gone and what A holds: A keeps waiting and says so.
        EXPECT_EQ(done.workspace.status, records::WorkspaceSyncState::ApplyingChanges);
        ASSERT_TRUE(done.workspace.waiting_for);
        const records::WorkspaceSyncWaitDto waited = *done.workspace.waiting_for;
        // The first missing change by device id; B names no name of its own.
        EXPECT_EQ(waited.device_id, lost.b_file_lost_too ? b().workspace.device_id : x().workspace.device_id);
        EXPECT_EQ(waited.sequence, lost.b_file_lost_too ? b_lost : x_lost);
        EXPECT_EQ(waited.device_name, lost.b_file_lost_too ? std::nullopt : std::optional<std::string>("Laptop"));
        EXPECT_GT(waited.since, 0);
        // The wait keeps the time it began while it lasts.
        EXPECT_EQ(a().cycle().workspace.waiting_for->since, waited.since);
        EXPECT_EQ(one(*a().pool, std::string("SELECT count(*) FROM plan_lights WHERE id = '") + kNewLight + "'"), "0");
        EXPECT_EQ(log.count("portable_workspace.gap_recovery"), 0u);
        // Once B has taken in what A holds and closed (a checkpoint), A takes what is gone from it.
        close(b());
        done = a().cycle();
    }
    EXPECT_EQ(done.workspace.status, records::WorkspaceSyncState::UpToDate) << lost.name;
    EXPECT_FALSE(done.workspace.waiting_for);
    const auto recoveries = log.with_context("portable_workspace.gap_recovery");
    ASSERT_EQ(recoveries.size(), 1u) << lost.name;
    EXPECT_EQ(recoveries[0].level, "INFO");
    EXPECT_NE(recoveries[0].details.value_or("").find(x().workspace.device_id + ":" + std::to_string(x_lost)),
              std::string::npos)
        << recoveries[0].line;
    settle({&a(), &b(), &c()});
    // A checkpoint holds only an upper bound of each version's clock: the rows agree, the clocks may not.
    expect_one_world(false);
    EXPECT_EQ(one(*a().pool, std::string("SELECT count(*) FROM plan_lights WHERE id = '") + kNewLight + "'"), "1");
    EXPECT_EQ(one(*a().pool, std::string("SELECT count(*) FROM plan_lights WHERE id = '") + kLight + "'"),
              lost.deletion_lost ? "0" : "1");
    EXPECT_EQ(one(*b().pool, std::string("SELECT color FROM floor_lines WHERE id = '") + kLine + "'"), "#445566");
    if (lost.edit_on_a)
        for (auto& d : devices)
            EXPECT_EQ(one(*d->pool, std::string("SELECT name FROM rooms WHERE id = '") + kRoom + "'"), "Kept on A");
    for (auto& d : devices) {
        EXPECT_EQ(one(*d->pool, "SELECT count(*) FROM portable_workspace_outbox"), "0");
        // The devices' first preferences met at the start; nothing since.
        EXPECT_EQ(one(*d->pool, "SELECT count(*) FROM sync_conflicts WHERE entity_kind <> 'preferences'"), "0")
            << d->workspace.device_id;
    }
}

INSTANTIATE_TEST_SUITE_P(EveryCase, LostFiles,
                         ::testing::Values(LostFileCase{"covered", true, false, false, false},
                                           LostFileCase{"not covered yet", false, false, false, false},
                                           LostFileCase{"two files of two devices", true, true, false, false},
                                           LostFileCase{"an edit of the waiting device", true, false, true, false},
                                           LostFileCase{"a deletion in the lost file", true, false, false, true},
                                           LostFileCase{"all at once, covered later", false, true, true, true}),
                         [](const ::testing::TestParamInfo<LostFileCase>& info) {
                             std::string name = info.param.name;
                             std::replace_if(
                                 name.begin(), name.end(),
                                 [](char ch) { return !std::isalnum(static_cast<unsigned char>(ch)); }, '_');
                             return name;
                         });

// ---- change files that cannot be applied --------------------------------------------------------------

class HostileFiles : public TwoDevices {
protected:
    fs::path a_folder() const { return root.path() / ".vantarel" / "changes" / kDeviceA; }

    // A's published envelope, changed by `edit` and written back under the name it then needs.
    fs::path rewrite_own(const std::function<void(ws::ChangeEnvelope&)>& edit, bool keep_digest = false) {
        std::vector<fs::path> files;
        for (const auto& entry : fs::directory_iterator(a_folder())) files.push_back(entry.path());
        std::sort(files.begin(), files.end());
        auto envelope = read_envelope_file_bounded(files.back(), kChangeFileCap);
        EXPECT_TRUE(envelope);
        ws::ChangeEnvelope changed = *envelope;
        edit(changed);
        if (!keep_digest) changed.integrity_sha256 = ws::integrity_sha256(changed).value();
        const fs::path path = a_folder() / change_file_name(changed.sequence, changed.operation_id);
        fs::remove(path);
        EXPECT_TRUE(write_workspace_document(root.path(), kDeviceA, path, changed, kChangeFileCap));
        return path;
    }
};

TEST_F(HostileFiles, EachBadFileIsSkippedAndTheGoodOnesApplied) {
    EXPECT_EQ(a.cycle().published_operations, 1u);
    // A copy of the first envelope under the next sequence whose box asks for a size no table holds
    // (the schema refuses it): rejected, not a failure of every later cycle.
    rewrite_own([](ws::ChangeEnvelope& e) {
        e.operation_id = "cccccccc-0000-4000-8000-00000000000c";
        e.sequence = 2;
        e.vector_clock[kDeviceA] = 2;
        for (ws::EntityMutation& m : e.mutations) {
            if (m.entity_kind != "box") continue;
            json::Document doc;
            json::Value v = doc.import(m.payload->value());
            v = with_member(doc, v, "size_preset", string_in(doc, "huge"));
            doc.set_root(v);
            m.payload = json::Tree(std::move(doc));
        }
    });
    // A file whose digest does not match its content.
    {
        std::ofstream out(a_folder() / change_file_name(9, "dddddddd-0000-4000-8000-00000000000d"), std::ios::binary);
        out << "{\"format\":\"vantarel.workspace-change\"}";
    }
    const auto on_b = b.cycle();
    EXPECT_EQ(on_b.applied_operations, 1u);
    // The two bad files and B's own envelope, published at the start of the cycle.
    EXPECT_EQ(on_b.skipped_records, 3u);
    EXPECT_EQ(on_b.workspace.status, records::WorkspaceSyncState::WorkspaceMetadataIsInvalid);
    EXPECT_EQ(one(*b.pool, "SELECT last_error_code FROM portable_sync_status"), "invalid_change");
    EXPECT_EQ(one(*b.pool, "SELECT size_preset FROM boxes"), "wide");
    EXPECT_EQ(one(*b.pool, "SELECT count(*) FROM portable_applied_operations WHERE operation_id LIKE 'cccccccc%'"),
              "0");
    // Nothing of the rejected envelope stays, and the next cycle meets it the same way.
    EXPECT_EQ(one(*b.pool, "SELECT suppress_outbox FROM portable_sync_runtime"), "0");
    EXPECT_EQ(b.cycle().workspace.status, records::WorkspaceSyncState::WorkspaceMetadataIsInvalid);
}

TEST_F(HostileFiles, AnotherDevicesBacklogNeverKeepsAFileOutOfTheCycle) {
    constexpr const char* kDeviceC = "00000000-0000-4000-8000-00000000000c";
    const fs::path c_folder = root.path() / ".vantarel" / "changes" / kDeviceC;
    fs::create_directories(c_folder);
    // 4,000 names of a device that sorts first: 1,000 already applied here (never read again), 3,000
    // junk files that are not, more than one cycle reads.
    std::string applied =
        "INSERT INTO portable_applied_operations (operation_id, device_id, sequence, envelope_hash, "
        "applied_at) VALUES ";
    for (int i = 1; i <= 4000; ++i) {
        char operation[37];
        std::snprintf(operation, sizeof operation, "00000000-0000-4000-8000-%012d", i);
        std::ofstream(c_folder / change_file_name(static_cast<std::uint64_t>(i), operation)) << "junk";
        if (i <= 1000)
            applied += std::string(i > 1 ? "," : "") + "('" + operation + "', '" + kDeviceC + "', " +
                       std::to_string(i) + ", zeroblob(32), 1)";
    }
    exec_ok(*b.pool, applied);
    EXPECT_EQ(a.cycle().published_operations, 1u);
    const auto on_b = b.cycle();
    EXPECT_EQ(on_b.applied_operations, 1u);
    EXPECT_EQ(one(*b.pool, "SELECT name FROM rooms WHERE id = '" + std::string(kRoom) + "'"), "Atelier");
    // The applied names with B's own file, and the junk files read this cycle beside A's.
    EXPECT_EQ(on_b.skipped_records, 1000u + 1u + 2047u);
}

TEST_F(HostileFiles, EveryHostileFileBesideAValidOneIsSkippedAndTheValidOneApplied) {
    EXPECT_EQ(a.cycle().published_operations, 1u);
    std::vector<fs::path> published;
    for (const auto& entry : fs::directory_iterator(a_folder())) published.push_back(entry.path());
    ASSERT_EQ(published.size(), 1u);
    std::ifstream in(published[0], std::ios::binary);
    const std::string valid((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const fs::path stranger = root.path() / ".vantarel" / "changes" / "cccccccc-0000-4000-8000-00000000000c";
    const std::string name = change_file_name(1, "dddddddd-0000-4000-8000-00000000000d");
    for (const auto& hostile : ::vantarel::testing::hostile_document_files(valid, kChangeFileCap)) {
        fs::remove_all(stranger);
        fs::create_directories(stranger);
        // Each case is a new device database; the files the earlier ones published go with them.
        fs::remove_all(root.path() / ".vantarel" / "changes" / kDeviceB);
        hostile.plant(stranger / name);
        Device fresh(root.path(), kDeviceB, false);
        auto cycle = apply_incoming_changes(*fresh.pool, fresh.workspace);
        ASSERT_TRUE(cycle) << hostile.name << ": " << cycle.error().log_text();
        EXPECT_EQ(cycle->applied_operations, 1u) << hostile.name;
        EXPECT_EQ(one(*fresh.pool, "SELECT name FROM rooms WHERE id = '" + std::string(kRoom) + "'"), "Atelier")
            << hostile.name;
        // Even the valid text is A's envelope in another device's folder: nothing in the stranger's
        // folder is ever applied.
        EXPECT_EQ(one(*fresh.pool, "SELECT count(*) FROM portable_applied_operations WHERE device_id LIKE 'cccccccc%'"),
                  "0")
            << hostile.name;
        EXPECT_EQ(one(*fresh.pool, "SELECT suppress_outbox FROM portable_sync_runtime"), "0") << hostile.name;
    }
    fs::remove_all(stranger);
}

// ---- what the log says of a rejected record ----------------------------------------------------------

using ::vantarel::testing::LogRecord;
using ::vantarel::testing::LogWatch;
using ::vantarel::testing::process_log_file;

constexpr std::string_view kIncomingRecord = "portable_workspace.incoming_record";
constexpr std::string_view kNotApplied = "A portable workspace record could not be applied.";

class RejectionLog : public HostileFiles {
protected:
    void SetUp() override {
        HostileFiles::SetUp();
        process_log_file();
        ASSERT_EQ(a.cycle().published_operations, 1u);
        ASSERT_EQ(b.cycle().applied_operations, 1u);
        first = envelope_of(published_files().front());
    }

    std::vector<fs::path> published_files() const {
        std::vector<fs::path> files;
        for (const auto& entry : fs::directory_iterator(a_folder())) files.push_back(entry.path());
        std::sort(files.begin(), files.end());
        return files;
    }

    static ws::ChangeEnvelope envelope_of(const fs::path& file) {
        auto read = read_envelope_file_bounded(file, kChangeFileCap);
        EXPECT_TRUE(read);
        return read ? *read : ws::ChangeEnvelope{};
    }

    // A's first envelope as another device would send it as its own first one: only the mutation of
    // `kind`, its payload given `member` = `value`, resealed, in that device's folder.
    fs::path from_other_device(const std::string& device, const std::string& operation, std::string_view kind,
                               std::string_view member, const std::function<json::Value(json::Document&)>& value) {
        ws::ChangeEnvelope e = first;
        e.device_id = device;
        e.operation_id = operation;
        e.sequence = 1;
        e.vector_clock = {{device, 1}};
        std::erase_if(e.mutations, [&](const ws::EntityMutation& m) { return m.entity_kind != kind; });
        EXPECT_EQ(e.mutations.size(), 1u) << kind;
        json::Document doc;
        const json::Value changed = value(doc);
        doc.set_root(with_member(doc, doc.import(e.mutations.front().payload->value()), member, changed));
        e.mutations.front().payload = json::Tree(std::move(doc));
        return write_sealed(e, root.path() / ".vantarel" / "changes" / device / change_file_name(1, operation));
    }

    fs::path write_sealed(ws::ChangeEnvelope e, const fs::path& path) {
        e.integrity_sha256 = ws::integrity_sha256(e).value();
        EXPECT_TRUE(write_workspace_document(root.path(), kDeviceA, path, e, kChangeFileCap));
        return path;
    }

    // The details of a rejected record, as they must read.
    static std::string details(const std::string& device, std::uint64_t sequence, const std::string& operation,
                               std::string_view kind, std::string_view category) {
        return "device_id=" + device + " sequence=" + std::to_string(sequence) + " operation_id=" + operation +
               " entity_kind=" + std::string(kind) + " category=" + std::string(category);
    }

    ws::ChangeEnvelope first;
};

// Entities that cannot be applied, each sent by a device of its own beside A's next edit: each envelope
// is rejected with one ERROR record naming the entity's kind and why, nothing of it stays, and the
// cycle goes on to apply A's edit.
TEST_F(RejectionLog, AnEntityThatCannotBeAppliedIsLoggedAndTheCycleGoesOn) {
    struct Case {
        const char* what;
        std::string device;
        std::string operation;
        const char* kind;
        const char* member;
        std::function<json::Value(json::Document&)> value;
        const char* category;
    };
    const std::vector<Case> cases{
        {"a member no light has", "c0000000-0000-4000-8000-000000000001", "d0000000-0000-4000-8000-000000000001",
         "light", "brightness", [](json::Document&) { return json::Value::integer(3); }, "corrupt_entity_metadata"},
        {"a device-local member", "c0000000-0000-4000-8000-000000000002", "d0000000-0000-4000-8000-000000000002",
         "room", "player_x", [](json::Document&) { return json::Value::integer(1); }, "corrupt_entity_metadata"},
        {"a size no box has (the schema refuses it)", "c0000000-0000-4000-8000-000000000003",
         "d0000000-0000-4000-8000-000000000003", "box", "size_preset",
         [](json::Document& doc) { return string_in(doc, "huge"); }, "sqlite"},
        {"a light in a room no device sent (the schema's foreign key refuses it)",
         "c0000000-0000-4000-8000-000000000004", "d0000000-0000-4000-8000-000000000004", "light", "room_id",
         [](json::Document& doc) { return string_in(doc, "99999999-9999-4999-8999-999999999999"); }, "sqlite"},
    };
    for (const Case& c : cases) from_other_device(c.device, c.operation, c.kind, c.member, c.value);
    exec_ok(*a.pool, std::string("UPDATE plan_lights SET grid_x = 8, updated_at = 200 WHERE id = '") + kLight + "'");
    ASSERT_EQ(a.cycle().published_operations, 1u);
    const std::string rooms_before = one(*b.pool, "SELECT group_concat(id || name || grid_width) FROM rooms");
    const std::string boxes_before = one(*b.pool, "SELECT group_concat(id || size_preset) FROM boxes");

    const LogWatch log;
    const auto on_b = b.cycle();
    EXPECT_EQ(on_b.applied_operations, 1u);
    EXPECT_EQ(one(*b.pool, std::string("SELECT grid_x FROM plan_lights WHERE id = '") + kLight + "'"), "8");
    EXPECT_EQ(on_b.workspace.status, records::WorkspaceSyncState::WorkspaceMetadataIsInvalid);

    const std::vector<LogRecord> records = log.with_context(kIncomingRecord);
    ASSERT_EQ(records.size(), cases.size());
    for (const Case& c : cases) {
        const std::string wanted = details(c.device, 1, c.operation, c.kind, c.category);
        const auto found =
            std::find_if(records.begin(), records.end(), [&](const LogRecord& r) { return r.details == wanted; });
        ASSERT_NE(found, records.end()) << c.what << ": no record " << wanted;
        EXPECT_EQ(found->level, "ERROR") << c.what;
        EXPECT_EQ(found->message, kNotApplied) << c.what;
        EXPECT_EQ(one(*b.pool, "SELECT count(*) FROM portable_applied_operations WHERE device_id = '" + c.device + "'"),
                  "0")
            << c.what;
    }
    EXPECT_EQ(one(*b.pool, "SELECT group_concat(id || name || grid_width) FROM rooms"), rooms_before);
    EXPECT_EQ(one(*b.pool, "SELECT group_concat(id || size_preset) FROM boxes"), boxes_before);
    EXPECT_EQ(one(*b.pool, "SELECT suppress_outbox FROM portable_sync_runtime"), "0");
    EXPECT_EQ(one(*b.pool, "SELECT count(*) FROM portable_workspace_outbox"), "0");
}

// Names in A's own folder that A never wrote: a junk file under a sequence far above 2^53, and a valid
// envelope under A's id whose sequence lies beyond what A recorded publishing. Neither moves A's counter:
// its next envelope is numbered from what it recorded, and each file is logged as hostile.
TEST_F(RejectionLog, AForgedNameInTheOwnFolderNeverMovesTheSequence) {
    {
        std::ofstream junk(
            a_folder() / change_file_name(9'000'000'000'000'000'000ull, "dddddddd-0000-4000-8000-00000000000d"),
            std::ios::binary);
        junk << "{}";
    }
    ws::ChangeEnvelope forged = first;
    forged.operation_id = "dddddddd-0000-4000-8000-0000000000ee";
    forged.sequence = 40;
    forged.vector_clock[kDeviceA] = 40;
    write_sealed(forged, a_folder() / change_file_name(40, forged.operation_id));

    exec_ok(*a.pool, std::string("UPDATE plan_lights SET grid_x = 8, updated_at = 200 WHERE id = '") + kLight + "'");
    const LogWatch log;
    const auto on_a = a.cycle();
    EXPECT_EQ(on_a.published_operations, 1u);
    EXPECT_EQ(one(*a.pool, "SELECT local_sequence FROM portable_sync_status"), "2");
    EXPECT_TRUE(fs::exists(a_folder() / change_file_name(2, envelope_of(published_files()[1]).operation_id)));
    const std::vector<LogRecord> records = log.with_context(kIncomingRecord);
    std::vector<std::string> logged;
    for (const LogRecord& r : records) logged.push_back(r.message + " " + r.details.value_or(""));
    std::sort(logged.begin(), logged.end());
    EXPECT_EQ(logged, (std::vector<std::string>{
                          "A corrupt portable workspace record was rejected. device_id=" + std::string(kDeviceA) +
                              " entity_kind=envelope category=corrupt_filename",
                          std::string(kNotApplied) + " " +
                              details(kDeviceA, 40, forged.operation_id, "envelope", "corrupt_filename"),
                      }));
    EXPECT_EQ(one(*a.pool, "SELECT count(*) FROM portable_applied_operations WHERE sequence = 40"), "0");

    // B takes the real envelope in, and A goes on from there.
    EXPECT_EQ(b.cycle().applied_operations, 1u);
    EXPECT_EQ(one(*b.pool, std::string("SELECT grid_x FROM plan_lights WHERE id = '") + kLight + "'"), "8");
    exec_ok(*a.pool, std::string("UPDATE plan_lights SET grid_x = 9, updated_at = 300 WHERE id = '") + kLight + "'");
    EXPECT_EQ(a.cycle().published_operations, 1u);
    EXPECT_EQ(one(*a.pool, "SELECT local_sequence FROM portable_sync_status"), "3");
    EXPECT_EQ(b.cycle().applied_operations, 1u);
    EXPECT_EQ(one(*b.pool, std::string("SELECT grid_x FROM plan_lights WHERE id = '") + kLight + "'"), "9");
}

// Envelopes of another device with an integer of 2^53 (beyond what every reader holds exactly) in a
// counter or a payload: refused, nothing of B's state lost, and A's later envelope still applied.
TEST_F(RejectionLog, AnEnvelopeWithAnInexactIntegerIsRefusedAndLaterOnesApplied) {
    constexpr std::uint64_t kInexact = std::uint64_t{1} << 53;
    const std::vector<std::pair<std::string, std::function<void(ws::ChangeEnvelope&)>>> cases = {
        {"c0000000-0000-4000-8000-000000000001", [](ws::ChangeEnvelope& e) { e.lamport_clock = kInexact; }},
        {"c0000000-0000-4000-8000-000000000002",
         [](ws::ChangeEnvelope& e) { e.vector_clock["c0000000-0000-4000-8000-000000000009"] = kInexact; }},
        {"c0000000-0000-4000-8000-000000000003",
         [](ws::ChangeEnvelope& e) {
             for (ws::EntityMutation& m : e.mutations) {
                 if (m.entity_kind != "light") continue;
                 json::Document doc;
                 doc.set_root(
                     with_member(doc, doc.import(m.payload->value()), "grid_x", json::Value::uinteger(kInexact)));
                 m.payload = json::Tree(std::move(doc));
             }
         }},
    };
    for (const auto& [device, change] : cases) {
        ws::ChangeEnvelope e = first;
        e.device_id = device;
        e.operation_id = "d" + device.substr(1);
        e.sequence = 1;
        e.vector_clock = {{device, 1}};
        change(e);
        e.integrity_sha256 = ws::integrity_sha256(e).value();
        // Planted as a hostile device would: no writer of this system publishes such a document.
        const fs::path folder = root.path() / ".vantarel" / "changes" / device;
        fs::create_directories(folder);
        std::ofstream(folder / change_file_name(1, e.operation_id), std::ios::binary) << *ws::to_indented_finite(e);
        EXPECT_FALSE(write_workspace_document(root.path(), device, folder / "again.json", e, kChangeFileCap));
    }
    const auto before = world_rows(*b.pool);
    const auto refused = b.cycle();
    EXPECT_EQ(refused.applied_operations, 0u);
    EXPECT_EQ(refused.workspace.status, records::WorkspaceSyncState::WorkspaceMetadataIsInvalid);
    EXPECT_EQ(world_rows(*b.pool), before);
    EXPECT_EQ(one(*b.pool, "SELECT count(*) FROM portable_applied_operations WHERE device_id LIKE 'c0000000%'"), "0");

    exec_ok(*a.pool, std::string("UPDATE plan_lights SET grid_x = 8, updated_at = 200 WHERE id = '") + kLight + "'");
    ASSERT_EQ(a.cycle().published_operations, 1u);
    EXPECT_EQ(b.cycle().applied_operations, 1u);
    EXPECT_EQ(one(*b.pool, std::string("SELECT grid_x FROM plan_lights WHERE id = '") + kLight + "'"), "8");
}

// A file that is corrupt, misnamed, or claims a sequence another operation took is skipped without a log
// record: the cycle reads each file once for its classification and application, and the classification
// rejects silently. Nothing of the file is applied, and the status says why.
TEST_F(RejectionLog, ACorruptOrConflictingFileIsSkippedSilently) {
    constexpr const char* kDeviceC = "c0000000-0000-4000-8000-00000000000c";
    const fs::path c_folder = root.path() / ".vantarel" / "changes" / kDeviceC;
    ws::ChangeEnvelope sent = first;
    sent.device_id = kDeviceC;
    sent.operation_id = "d0000000-0000-4000-8000-00000000000c";
    sent.vector_clock = {{kDeviceC, 1}};
    sent.sequence = 1;
    ws::ChangeEnvelope other_protocol = sent;
    other_protocol.protocol_version = 2;
    ws::ChangeEnvelope taken_sequence = first;  // A's sequence 1 under another operation
    taken_sequence.operation_id = "d0000000-0000-4000-8000-0000000000aa";
    const std::string c_name = change_file_name(1, sent.operation_id);

    struct Case {
        const char* what;
        std::function<fs::path()> plant;
        records::WorkspaceSyncState status;
        const char* code;
    };
    const std::vector<Case> cases{
        {"no envelope at all",
         [&] {
             fs::create_directories(c_folder);
             std::ofstream(c_folder / c_name) << R"({"format":"vantarel.workspace-change"})";
             return c_folder / c_name;
         },
         records::WorkspaceSyncState::WorkspaceMetadataIsInvalid, "invalid_change"},
        {"protocol 2", [&] { return write_sealed(other_protocol, c_folder / c_name); },
         records::WorkspaceSyncState::WorkspaceMetadataIsInvalid, "invalid_change"},
        {"named for another sequence",
         [&] { return write_sealed(sent, c_folder / change_file_name(2, sent.operation_id)); },
         records::WorkspaceSyncState::WorkspaceMetadataIsInvalid, "invalid_change"},
        {"a sequence another operation took",
         [&] { return write_sealed(taken_sequence, a_folder() / change_file_name(1, taken_sequence.operation_id)); },
         records::WorkspaceSyncState::ConflictRequiresAttention, "sequence_conflict"},
    };
    const std::string applied_before =
        one(*b.pool, "SELECT group_concat(operation_id) FROM portable_applied_operations");
    for (const Case& c : cases) {
        fs::remove_all(c_folder);
        const fs::path file = c.plant();
        const LogWatch log;
        const auto on_b = b.cycle();
        EXPECT_EQ(on_b.applied_operations, 0u) << c.what;
        EXPECT_EQ(on_b.workspace.status, c.status) << c.what;
        EXPECT_EQ(one(*b.pool, "SELECT last_error_code FROM portable_sync_status"), c.code) << c.what;
        EXPECT_TRUE(log.with_context(kIncomingRecord).empty()) << c.what << ": the classification logs nothing";
        EXPECT_EQ(one(*b.pool, "SELECT group_concat(operation_id) FROM portable_applied_operations"), applied_before)
            << c.what;
        fs::remove(file);
    }
}

TEST_F(HostileFiles, AnotherFileUnderTheOwnPendingNameStopsOnlyThePublication) {
    auto pending = build_change_publication(*a.pool, a.workspace);
    ASSERT_TRUE(pending && *pending);
    ws::ChangeEnvelope other = (*pending)->envelope;
    other.created_at = "2020-01-01T00:00:00.000Z";
    other.integrity_sha256 = ws::integrity_sha256(other).value();
    ASSERT_TRUE(write_workspace_document(root.path(), kDeviceA,
                                         change_file_path(root.path(), kDeviceA, other.sequence, other.operation_id),
                                         other, kChangeFileCap));
    const char* kOtherRoom = "13131313-1313-4313-8313-131313131313";
    exec_ok(*b.pool, std::string("INSERT INTO rooms (id, name, sort_order, grid_width, grid_depth, created_at, "
                                 "updated_at) VALUES ('") +
                         kOtherRoom + "', 'From B', 3, 6, 6, 1, 1)");
    EXPECT_EQ(b.cycle().published_operations, 1u);

    const auto on_a = a.cycle();
    EXPECT_EQ(on_a.published_operations, 0u);
    EXPECT_EQ(one(*a.pool, std::string("SELECT name FROM rooms WHERE id = '") + kOtherRoom + "'"), "From B");
    EXPECT_EQ(on_a.workspace.status, records::WorkspaceSyncState::ConflictRequiresAttention);
    EXPECT_EQ(one(*a.pool, "SELECT last_error_code FROM portable_sync_status"), "sequence_conflict");
}

TEST_F(HostileFiles, AnEnvelopeWaitsForTheSequenceBeforeIt) {
    EXPECT_EQ(a.cycle().published_operations, 1u);
    exec_ok(*a.pool, std::string("UPDATE plan_lights SET grid_x = 9, updated_at = 500 WHERE id = '") + kLight + "'");
    EXPECT_EQ(a.cycle().published_operations, 1u);
    // The first file has not reached B yet.
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(a_folder())) files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    ASSERT_EQ(files.size(), 2u);
    const fs::path aside = root.path() / "aside.json";
    fs::rename(files[0], aside);
    const auto waiting = b.cycle();
    EXPECT_EQ(waiting.applied_operations, 0u);
    EXPECT_EQ(waiting.workspace.status, records::WorkspaceSyncState::ApplyingChanges);
    EXPECT_EQ(one(*b.pool, "SELECT last_error_code FROM portable_sync_status"), "waiting_for_dependencies");
    fs::rename(aside, files[0]);
    EXPECT_EQ(b.cycle().applied_operations, 2u);
    EXPECT_EQ(one(*b.pool, std::string("SELECT grid_x FROM plan_lights WHERE id = '") + kLight + "'"), "9");
}

TEST_F(HostileFiles, AManifestOfAnotherWorkspaceStopsTheCycle) {
    ws::WorkspaceManifest other{std::string(ws::kWorkspaceManifestFormat), 1, "b1b2c3d4-e5f6-4789-8abc-def012345678",
                                "2026-01-01T00:00:00.000Z", 1};
    fs::remove(workspace_manifest_path(root.path()));
    ASSERT_TRUE(write_workspace_document(root.path(), kDeviceA, workspace_manifest_path(root.path()), other,
                                         kSmallDocumentCap));
    auto done = apply_incoming_changes(*a.pool, a.workspace);
    ASSERT_FALSE(done);
    EXPECT_EQ(done.error().kind(), ErrorKind::WorkspaceIdentityMismatch);
    EXPECT_EQ(one(*a.pool, "SELECT status || '|' || last_error_code FROM portable_sync_status"),
              "workspace_metadata_is_invalid|workspace_id");
}

// ---- the merge rule -----------------------------------------------------------------------------------

EntityVersion version(std::uint64_t lamport, const char* device, const char* operation, ws::VectorClock clock) {
    return EntityVersion{EntityVersionKey(device, lamport, operation), std::move(clock)};
}

TEST(MergeRule, DecidesByClocksThenKeys) {
    struct Case {
        const char* what;
        std::optional<EntityVersion> stored;
        EntityVersion incoming;
        MergeDecision decision;
        bool strict_wins;
    };
    const std::vector<Case> cases = {
        {"nothing stored", std::nullopt, version(1, "A", "1", {{"A", 1}}), MergeDecision::Apply, true},
        {"the same version again", version(3, "A", "1", {{"A", 2}, {"B", 1}}),
         version(3, "A", "1", {{"A", 2}, {"B", 1}}), MergeDecision::Apply, false},
        {"a missing entry counts 0", version(3, "A", "1", {{"A", 2}}), version(3, "B", "1", {{"A", 2}, {"B", 0}}),
         MergeDecision::ApplyWithConflict, true},
        {"concurrent, stored key greater", version(5, "A", "1", {{"A", 3}}), version(4, "B", "2", {{"B", 1}}),
         MergeDecision::KeepWithConflict, false},
        {"incoming has seen the stored one", version(9, "A", "1", {{"A", 1}}), version(2, "A", "2", {{"A", 2}}),
         MergeDecision::Apply, true},
        {"stored has seen the incoming one", version(1, "A", "1", {{"A", 2}}), version(9, "A", "2", {{"A", 1}}),
         MergeDecision::Ignore, false},
        {"equal clocks: device bytes", version(4, "A", "9", {{"A", 1}}), version(4, "B", "1", {{"A", 1}}),
         MergeDecision::ApplyWithConflict, true},
        {"equal devices: operation bytes", version(4, "A", "2", {{"B", 1}}), version(4, "A", "1", {{"A", 1}}),
         MergeDecision::KeepWithConflict, false},
        {"unsigned Lamport clocks", version(1, "B", "1", {{"B", 1}}), version(1ull << 63, "A", "1", {{"A", 1}}),
         MergeDecision::ApplyWithConflict, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(decide_merge(c.stored, c.incoming), c.decision) << c.what;
        EXPECT_EQ(incoming_version_wins(c.stored, c.incoming), c.strict_wins) << c.what;
    }
}

// The alias folds choose one winner among an entity's alias versions.
TEST(MergeRule, TheWinnerOfSeveralVersionsIsTheEarliestWithTheGreatestKey) {
    const auto winner = [](std::vector<EntityVersion> versions) {
        std::vector<AliasVersion> aliases;
        for (EntityVersion& v : versions) aliases.push_back(AliasVersion{std::move(v), std::nullopt, true});
        const std::optional<AliasVersion> won = choose_winning_alias_version(std::move(aliases));
        return won ? std::optional<EntityVersion>(won->version) : std::nullopt;
    };
    const std::vector<EntityVersion> concurrent = {version(2, "A", "1", {{"A", 1}}), version(5, "B", "1", {{"B", 1}}),
                                                   version(5, "B", "1", {{"C", 1}}), version(3, "C", "1", {{"D", 1}})};
    const auto among_concurrent = winner(concurrent);
    ASSERT_TRUE(among_concurrent);
    EXPECT_EQ(among_concurrent->clock, concurrent[1].clock) << "of two equal keys the earlier wins";
    // A version that has seen the best replaces it whatever its key.
    const std::vector<EntityVersion> ordered = {version(9, "A", "1", {{"A", 1}}), version(1, "A", "2", {{"A", 2}})};
    const auto among_ordered = winner(ordered);
    ASSERT_TRUE(among_ordered);
    EXPECT_EQ(among_ordered->key, ordered[1].key);
    EXPECT_FALSE(winner({}));
}

TEST(MergeRule, StoredVersionsAreReadStrictly) {
    EXPECT_EQ(stored_version(-1, "A", "1", "{}").error().kind(), ErrorKind::CorruptData);
    EXPECT_EQ(stored_version(1, "A", "1", "{\"A\":-1}").error().kind(), ErrorKind::InvalidWorkspaceMetadata);
    EXPECT_EQ(stored_version(1, "A", "1", " {\"A\":1} ")->clock, (ws::VectorClock{{"A", 1}}));
}

TEST(ApplicationOrder, DependentDeletionsFirstThenParentsThenTheRestThenParentDeletions) {
    const auto m = [](ws::MutationKind kind, const char* entity) { return ws::EntityMutation{kind, entity, "x", {}}; };
    using K = ws::MutationKind;
    std::vector<ws::EntityMutation> mutations = {
        m(K::Tombstone, "room"),    m(K::Upsert, "light"),   m(K::Upsert, "room"),      m(K::Tombstone, "box"),
        m(K::Tombstone, "segment"), m(K::Upsert, "mystery"), m(K::Tombstone, "mystery")};
    std::stable_sort(mutations.begin(), mutations.end(), [](const auto& a, const auto& b) {
        return mutation_application_key(a) < mutation_application_key(b);
    });
    std::vector<std::string> order;
    for (const auto& x : mutations) order.push_back(x.entity_kind + (x.kind == K::Tombstone ? "-" : "+"));
    EXPECT_EQ(order,
              (std::vector<std::string>{"mystery-", "box-", "room+", "light+", "mystery+", "segment-", "room-"}));
}

}  // namespace
}  // namespace vantarel::portable::sync
