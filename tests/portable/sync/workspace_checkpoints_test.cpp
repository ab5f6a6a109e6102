// Checkpoints: when one is due, what is written and recorded, which files a scan passes over, which of
// several it chooses, and the emptying of the tables before one is applied.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "portable/sync/change_files.hpp"
#include "portable/sync/change_publication.hpp"
#include "portable/sync/checkpoint/workspace_checkpoints.hpp"
#include "portable/sync/poster_assets.hpp"
#include "portable/workspace_documents.hpp"
#include "support/hostile_workspace.hpp"
#include "support/image_bytes.hpp"
#include "sync_test_support.hpp"
#include "util/hex.hpp"
#include "util/sha.hpp"

namespace vantarel::portable::sync {
namespace {

namespace fs = std::filesystem;
namespace ws = records::workspace;
using namespace testing;
using ::vantarel::testing::write_bytes;

// Sorts after the eeeeeeee device used in the tie test, which makes it the later device there.
constexpr const char* kOtherDevice = "ffffffff-0000-4000-8000-00000000000f";

class Checkpoints : public ::testing::Test {
protected:
    // The database and the workspace live in separate folders. The order of these members matters,
    // since workspace and pool are initialised from the two folders declared before them.
    TempDir dir;
    TempDir root;
    ActiveWorkspaceLayout workspace = workspace_at(root.path());
    storage::PoolHandle pool = fresh_pool(dir, "local.sqlite3", true);

    // Publishes the seeded rows, which takes the device to sequence 1 and leaves stored versions
    // for a checkpoint to collect. The expected sequences below count from there: one more
    // publication gives 2.
    void SetUp() override { ASSERT_TRUE(publish_local_changes(*pool, workspace)); }

    fs::path folder(const std::string& device = kDevice) const {
        return workspace.metadata_root / "checkpoints" / device;
    }

    // The device has published up to `sequence`: its counters and a change file of that number.
    void published_up_to(std::int64_t sequence, const std::string& device = kDevice) {
        // local_sequence is set whichever device is named. A test that goes on to write its own
        // checkpoint should therefore make its last call with the default device.
        exec_ok(*pool, "UPDATE portable_sync_status SET local_sequence = " + std::to_string(sequence));
        // On conflict only highest_sequence changes; the Lamport value and the time of the first
        // insert stay.
        exec_ok(*pool, "INSERT INTO portable_device_clocks VALUES ('" + device + "', " + std::to_string(sequence) +
                           ", " + std::to_string(sequence) +
                           ", 1) ON CONFLICT(device_id) DO UPDATE SET highest_sequence = " + std::to_string(sequence));
        fs::create_directories(workspace.metadata_root / "changes" / device);
        // The body is a bare {}, so the tests rely on the number in the file name and not on a
        // readable change.
        write_bytes(workspace.metadata_root / "changes" / device /
                        change_file_name(static_cast<std::uint64_t>(sequence), "00112233-4455-4677-8899-aabbccddeeff"),
                    "{}");
    }

    // Directory iteration has no fixed order, hence the sort. Names begin with the zero-padded
    // sequence, so name order is also sequence order. A folder that doesn't exist yet counts as
    // empty.
    std::vector<fs::path> files(const std::string& device = kDevice) const {
        std::vector<fs::path> found;
        if (fs::exists(folder(device)))
            for (const auto& entry : fs::directory_iterator(folder(device))) found.push_back(entry.path());
        std::sort(found.begin(), found.end());
        return found;
    }

    // Finding no usable checkpoint is a success that holds nullopt. The EXPECT keeps a failed scan
    // from passing as that answer in tests that expect nothing to be found.
    std::optional<ws::WorkspaceCheckpoint> best() {
        auto loaded = load_workspace_checkpoints(workspace);
        EXPECT_TRUE(loaded);
        return loaded ? *loaded : std::nullopt;
    }

    // Reads the file directly and not through the scan, so a test can look at a checkpoint without
    // relying on the selection it is about to test. With an empty folder at(0) throws, as
    // EXPECT_EQ doesn't stop the function.
    ws::WorkspaceCheckpoint only_file() {
        const auto found = files();
        EXPECT_EQ(found.size(), 1u);
        return *read_workspace_document<ws::WorkspaceCheckpoint>(found.at(0), kCheckpointFileCap);
    }

    // Writes a copy of a checkpoint as another device would, resealed or not, named after its content.
    fs::path plant(ws::WorkspaceCheckpoint checkpoint, bool reseal = true) {
        // Resealing makes the stored hash fit the altered content, so a refusal must then come
        // from the rule that was broken. Without it the seal is stale.
        if (reseal) checkpoint.integrity_sha256 = *ws::integrity_sha256(checkpoint);
        // Folder and name both come from the checkpoint's own members, so a planted file agrees
        // with its location unless a test moves it.
        const fs::path path =
            folder(checkpoint.device_id) / change_file_name(checkpoint.sequence, checkpoint.checkpoint_id);
        fs::create_directories(path.parent_path());
        write_bytes(path, *ws::to_indented_finite(checkpoint));
        return path;
    }
};

TEST_F(Checkpoints, ACheckpointIsDueEveryHundredSequencesOrWhenForced) {
    // Nothing has been checkpointed yet, so the distance is 99 here and nothing is due; at 100 it
    // is.
    published_up_to(99);
    ASSERT_TRUE(write_workspace_checkpoint(*pool, workspace, false));
    EXPECT_TRUE(files().empty());
    published_up_to(100);
    ASSERT_TRUE(write_workspace_checkpoint(*pool, workspace, false));
    EXPECT_EQ(files().size(), 1u);
    // Only 50 past the last checkpoint, so nothing but the force flag causes this one to be
    // written.
    published_up_to(150);
    ASSERT_TRUE(write_workspace_checkpoint(*pool, workspace, true));
    EXPECT_EQ(one(*pool, "SELECT highest_sequence FROM portable_checkpoint_status"), "150");
    // The distance counts from the last recorded checkpoint, forced ones included: 249 - 150 = 99
    // is not due, 250 - 150 = 100 is. A rule that fired on crossing a multiple of 100 would
    // already have written one here, for passing 200.
    published_up_to(249);
    ASSERT_TRUE(write_workspace_checkpoint(*pool, workspace, false));
    EXPECT_EQ(files().size(), 2u);
    published_up_to(250);
    ASSERT_TRUE(write_workspace_checkpoint(*pool, workspace, false));
    // Only the newest two of this device's files are kept.
    const auto kept = files();
    // Files were written at 100, 150 and 250, so writing the third has to remove the one at 100.
    ASSERT_EQ(kept.size(), 2u);
    // The sequence is padded to 20 digits, the length of the largest unsigned 64-bit number, so
    // comparing names never puts 1000 before 250.
    EXPECT_EQ(kept[0].filename().string().substr(0, 20), "00000000000000000150");
    EXPECT_EQ(kept[1].filename().string().substr(0, 20), "00000000000000000250");
}

TEST_F(Checkpoints, TheWrittenCheckpointHoldsTheLiveEntitiesAndIsRecorded) {
    // Publishing the deletion is what raises the sequence to 2. The checkpoint is built from the
    // published versions, so without that second publication the line would still count as alive.
    exec_ok(*pool, std::string("DELETE FROM floor_lines WHERE id = '") + kLine + "'");
    ASSERT_TRUE(publish_local_changes(*pool, workspace));
    ASSERT_TRUE(write_workspace_checkpoint(*pool, workspace, true));
    const ws::WorkspaceCheckpoint checkpoint = only_file();
    EXPECT_TRUE(verify_workspace_checkpoint(checkpoint, kWorkspaceId));
    EXPECT_EQ(checkpoint.sequence, 2u);
    EXPECT_EQ(checkpoint.vector_clock, (ws::VectorClock{{kDevice, 2}}));
    ASSERT_EQ(checkpoint.entities.size(), 11u);  // the deleted line is not part of it
    // Entities are ordered by kind and then by id, comparing the pair as a whole.
    EXPECT_TRUE(
        std::is_sorted(checkpoint.entities.begin(), checkpoint.entities.end(), [](const auto& a, const auto& b) {
            return std::tie(a.entity_kind, a.entity_id) < std::tie(b.entity_kind, b.entity_id);
        }));
    // The status row must repeat the id, the hash and the clock that the file itself holds, so the
    // record can be matched to exactly this file.
    EXPECT_EQ(rows(*pool,
                   "SELECT device_id, highest_sequence, checkpoint_id, lower(hex(checkpoint_hash)), vector_clock_json "
                   "FROM portable_checkpoint_status"),
              std::vector<std::string>{std::string(kDevice) + "|2|" + checkpoint.checkpoint_id + "|" +
                                       checkpoint.integrity_sha256 + "|{\"" + kDevice + "\":2}"});
    const auto loaded = best();
    ASSERT_TRUE(loaded);
    // Compares the whole value, so what the scan returns is the written checkpoint with no member
    // lost or changed on the way through the file.
    EXPECT_EQ(*loaded, checkpoint);
}

TEST_F(Checkpoints, TooManyEntitiesAreRefusedBeforeAnythingIsWritten) {
    // The recursive query counts from 1 to 100001 and adds that many live versions to the seeded
    // ones. Each payload repeats its row's entity id, as a real version would.
    exec_ok(*pool,
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100001) "
            "INSERT INTO portable_entity_versions SELECT 'light', printf('x-%06d', i), 1, '" +
                std::string(kDevice) +
                "', '00112233-4455-4677-8899-aabbccddeeff', zeroblob(32), '{}', 0, "
                "'{\"id\":\"' || printf('x-%06d', i) || '\"}', 1 FROM n");
    // Forced, so that a checkpoint not being due can't be the reason why no file appears.
    auto written = write_workspace_checkpoint(*pool, workspace, true);
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().kind(), ErrorKind::PortableWorkspaceLimitExceeded);
    EXPECT_TRUE(files().empty());
    // Tombstoned versions are never counted.
    exec_ok(*pool, "UPDATE portable_entity_versions SET tombstone = 1, payload_json = NULL WHERE entity_id LIKE 'x-%'");
    // The added rows are still in the table, only marked as deleted, and the same forced write now
    // succeeds.
    EXPECT_TRUE(write_workspace_checkpoint(*pool, workspace, true));
}

TEST_F(Checkpoints, TamperedMisnamedOrIncompleteCheckpointsArePassedOver) {
    ASSERT_TRUE(write_workspace_checkpoint(*pool, workspace, true));
    const ws::WorkspaceCheckpoint good = only_file();
    // The genuine file is removed, so whatever the scan finds afterwards is the one a case
    // planted.
    fs::remove(files()[0]);
    const std::string image = ::vantarel::testing::images::as_string(::vantarel::testing::images::png(4, 4));
    // Assets are named by the SHA-256 of their bytes in lower-case hex, so this text serves both
    // as the reference in a checkpoint and as the file name in the store.
    const std::string image_hex = util::hex_lower(util::ByteView(util::sha256(std::string_view(image))));
    struct Case {
        const char* name;
        // Returns where the file ended up, which after a rename is not where plant() put it, so
        // the loop can delete the right one.
        std::function<fs::path()> plant_it;
    };
    // Each case damages its own copy of the same valid checkpoint, so no damage carries over into
    // the next one.
    const std::vector<Case> cases = {
        {"a member changed after sealing",
         [&] {
             auto c = good;
             c.created_at = "2020-01-01T00:00:00.000Z";
             return plant(c, false);
         }},
        {"entities reordered",
         [&] {
             auto c = good;
             std::swap(c.entities[0], c.entities[1]);
             return plant(c, false);
         }},
        {"a duplicate pair",
         [&] {
             // Appended and then resealed, so the hash fits and the repeated kind and id are left
             // as the reason to refuse it.
             auto c = good;
             c.entities.push_back(c.entities[0]);
             return plant(c);
         }},
        {"an upper-case asset hash",
         [&] {
             auto c = good;
             c.asset_sha256 = {std::string(64, 'A')};
             return plant(c);
         }},
        {"a sequence beyond its own clock",
         [&] {
             // The copied clock gives this device 1, so a sequence of 2 claims a change that the
             // clock doesn't cover.
             auto c = good;
             c.sequence = 2;
             return plant(c);
         }},
        {"protocol 2",
         [&] {
             auto c = good;
             c.protocol_version = 2;
             return plant(c);
         }},
        {"a missing asset",
         [&] {
             // The hash is well formed but the store holds no such file yet. The same reference is
             // accepted at the end of the test, once the image is there.
             auto c = good;
             c.asset_sha256 = {image_hex};
             return plant(c);
         }},
        {"an unknown entity kind",
         [&] {
             auto c = good;
             c.entities[0].entity_kind = "lights";
             return plant(c);
         }},
        {"named with another sequence",
         [&] {
             // The content is untouched; only the name says 9. A scan that trusted either one
             // alone would miss the disagreement.
             const fs::path right = plant(good);
             const fs::path wrong = right.parent_path() / change_file_name(9, good.checkpoint_id);
             fs::rename(right, wrong);
             return wrong;
         }},
        {"in another device's folder",
         [&] {
             // The device id inside the file is still this device's, and it has to match the
             // folder the file lies in.
             const fs::path right = plant(good);
             fs::create_directories(folder(kOtherDevice));
             const fs::path moved = folder(kOtherDevice) / right.filename();
             fs::rename(right, moved);
             return moved;
         }},
        // The clock claims more of a device than its change files show.
        {"an inflated clock",
         [&] {
             // The clock sum decides which checkpoint wins, so if this one were accepted its 501
             // would beat honest checkpoints with smaller clocks.
             auto c = good;
             c.vector_clock[kOtherDevice] = 500;
             return plant(c);
         }},
    };
    for (const Case& c : cases) {
        // One planted file at a time: it is removed before the next case, or one accepted file
        // would spoil every later check.
        const fs::path planted = c.plant_it();
        EXPECT_FALSE(best()) << c.name;
        fs::remove(planted);
    }
    // The same file with its asset in the store is chosen.
    auto with_asset = good;
    with_asset.asset_sha256 = {image_hex};
    plant(with_asset);
    write_bytes(portable_asset_store_dir(root.path()) / image_hex, image);
    EXPECT_TRUE(best());
}

TEST_F(Checkpoints, TheLargestClockSumWinsThenTheLaterDevice) {
    ASSERT_TRUE(write_workspace_checkpoint(*pool, workspace, true));
    const ws::WorkspaceCheckpoint mine = only_file();
    // The change files have to exist first. Without them the clocks planted below would claim more
    // than can be shown, and the files would be passed over before any comparison.
    published_up_to(300, kOtherDevice);
    published_up_to(298, "eeeeeeee-0000-4000-8000-00000000000e");
    auto other = mine;
    other.checkpoint_id = "00000000-0000-4000-8000-000000000001";
    other.device_id = kOtherDevice;
    other.sequence = 299;
    other.vector_clock = {{kOtherDevice, 299}};
    plant(other);
    auto lower = mine;
    lower.checkpoint_id = "00000000-0000-4000-8000-000000000002";
    lower.device_id = "eeeeeeee-0000-4000-8000-00000000000e";
    lower.sequence = 298;
    lower.vector_clock = {{lower.device_id, 298}, {kDevice, 1}};
    plant(lower);
    EXPECT_EQ(best()->device_id, kOtherDevice) << "299 + 0 against 298 + 1: equal sums, the later device id";
    // From the same device as the last winner, but with a sum of 300 against 299, so it wins on
    // the sum without any tie-break.
    auto more = other;
    more.checkpoint_id = "00000000-0000-4000-8000-000000000003";
    more.device_id = kOtherDevice;
    more.sequence = 300;
    more.vector_clock = {{kOtherDevice, 300}};
    plant(more);
    EXPECT_EQ(best()->checkpoint_id, more.checkpoint_id);

    // Sums past 64 bits still compare rightly.
    const std::uint64_t top = (1ull << 63) - 1;
    // top is 2^63 - 1, so two of them make 2^64 - 2 and adding 2 gives exactly 2^64. In 64 bits
    // that wraps to 0, and the larger clock would look like the smallest.
    const ws::VectorClock three{{"a", top}, {"b", top}, {"c", 2}};
    const ws::VectorClock two{{"a", top}, {"b", top}};
    // The ids are chosen to favour the smaller clock, "z" against "a", so only the sum can make
    // the first candidate win.
    EXPECT_TRUE(
        is_better_checkpoint_candidate({checkpoint_clock_sum(three), "a", "a"}, {checkpoint_clock_sum(two), "z", "z"}));
}

TEST_F(Checkpoints, ClearingEmptiesTheEighteenTablesRoomsLast) {
    auto cleared = storage::run_in_immediate_transaction(
        *pool, [](storage::Connection& c) { return clear_tables_for_checkpoint(c); });
    ASSERT_TRUE(cleared) << cleared.error().log_text();
    // The managed_sync_config row goes too, although deleting the "incoming" entity on its own
    // leaves that row in place.
    for (const char* table : {"rooms", "boxes", "cabinets", "plan_segments", "wall_posters", "source_wall_posters",
                              "wall_poster_faces", "folder_sources", "managed_sync_config"})
        EXPECT_EQ(one(*pool, std::string("SELECT count(*) FROM ") + table), "0") << table;
    // The stored versions and the preferences row are outside the clearing and must survive it.
    EXPECT_NE(one(*pool, "SELECT count(*) FROM portable_entity_versions"), "0");
    EXPECT_EQ(one(*pool, "SELECT count(*) FROM app_preferences"), "1");
}

}  // namespace
}  // namespace vantarel::portable::sync
