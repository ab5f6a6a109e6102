// Poster artwork through the content-addressed store: published once per content, never over another
// file, and applied only from a store file that is exactly the image the payload describes.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "json/parse.hpp"
#include "json/writer.hpp"
#include "platform/file_faults.hpp"
#include "portable/sync/apply_transaction.hpp"
#include "portable/sync/change_publication.hpp"
#include "portable/sync/poster_assets.hpp"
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
namespace images = ::vantarel::testing::images;
using ::vantarel::testing::HostileFile;
using ::vantarel::testing::write_bytes;

// Gives the one spelling of a digest used throughout: 64 lowercase hex digits, which name the
// store file, fill the row's digest literal and stand in the payload's sha256.
std::string sha_hex(const std::string& bytes) {
    return util::hex_lower(util::ByteView(util::sha256(std::string_view(bytes))));
}

// Each test starts with its own database and its own empty workspace folder, so sequence numbers,
// pending rows and store files never carry over between tests.
class PosterAssets : public ::testing::Test {
protected:
    TempDir dir;
    // Members are initialised in declaration order, so both temporary folders must stay above
    // workspace and pool, which are built from their paths. Destruction runs the other way,
    // releasing the pool before its folder.
    TempDir root;
    ActiveWorkspaceLayout workspace = workspace_at(root.path());
    storage::PoolHandle pool = fresh_pool(dir, "local.sqlite3", true);
    const std::string image = images::as_string(images::png(40, 30));

    // Inserts a row directly, past any application checks. Size and digest are worked out from the
    // bytes and so agree with them, while width and height are stored as given: the defaults fit
    // the 40 by 30 image, and any other image needs its own numbers.
    void add_asset(const std::string& id, const std::string& owner, const std::string& poster, const std::string& bytes,
                   int width = 40, int height = 30) {
        // Values are spliced in unescaped, so ids must contain no quote. The X'' literals make
        // digest and bytes blobs rather than text, and need the two hex digits per byte that
        // hex_lower yields.
        exec_ok(*pool,
                "INSERT INTO poster_assets (id, poster_owner, poster_id, mime_type, size_bytes, digest, width, "
                "height, bytes, created_at, updated_at) VALUES ('" +
                    id + "', '" + owner + "', '" + poster + "', 'image/png', " + std::to_string(bytes.size()) + ", X'" +
                    sha_hex(bytes) + "', " + std::to_string(width) + ", " + std::to_string(height) + ", X'" +
                    util::hex_lower(util::ByteView(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size())) +
                    "', 1, 1)");
    }

    // The name comes from the bytes passed in, not from what the file holds. That lets a test
    // plant different content under the name of an image.
    fs::path store_file(const std::string& bytes) const {
        return portable_asset_store_dir(root.path()) / sha_hex(bytes);
    }

    // The payload must be well-formed JSON, because the parse result is unwrapped unchecked. The
    // mutation runs inside an apply transaction, as it needs an open connection.
    Result<void> apply(storage::DatabasePool& into, const std::string& id, const std::string& payload) {
        // The document stays in a local because the lambda reads its root while the transaction
        // runs.
        const json::Document doc = json::parse(payload).value();
        return in_portable_apply_transaction(
            into, [&](storage::Connection& c) { return apply_poster_asset_mutation(c, workspace, id, doc.root()); });
    }

    // Only width can be made to lie: digest and size follow the bytes, and height is fixed at 30,
    // so an honest payload needs an image 30 high.
    std::string payload_for(const std::string& bytes, int width = 40) const {
        return std::string(R"({"height":30,"id":"asset-1","mime_type":"image/png","poster_id":")") + kPoster +
               R"(","poster_owner":"normal","sha256":")" + sha_hex(bytes) + R"(","size_bytes":)" +
               std::to_string(bytes.size()) + R"(,"width":)" + std::to_string(width) + "}";
    }
};

TEST_F(PosterAssets, PublishingStoresTheBytesOnceAndTheEnvelopeCarriesOnlyTheirDescription) {
    add_asset("asset-1", "normal", kPoster, image);
    add_asset("asset-2", "source", kSourcePoster, image);
    ASSERT_TRUE(publish_local_changes(*pool, workspace));
    // Comparing the whole listing catches a second copy for the second owner as well as a leftover
    // temporary file in the store folder.
    EXPECT_EQ(
        std::vector<fs::path>(fs::directory_iterator(portable_asset_store_dir(root.path())), fs::directory_iterator()),
        std::vector<fs::path>{store_file(image)});
    EXPECT_EQ(::vantarel::testing::images::as_string(images::png(40, 30)), image);
    std::ifstream in(store_file(image), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), image);

    const auto files = std::vector<fs::path>(fs::directory_iterator(workspace.metadata_root / "changes" / kDevice), {});
    // Both assets travel in a single envelope, though they belong to different owners.
    ASSERT_EQ(files.size(), 1u);
    std::ifstream change(files[0], std::ios::binary);
    const std::string text(std::istreambuf_iterator<char>(change), {});
    EXPECT_NE(text.find(R"("sha256": ")" + sha_hex(image) + "\""), std::string::npos);
    // The quotes are part of the search, so the legitimate member size_bytes does not match.
    EXPECT_EQ(text.find("\"bytes\""), std::string::npos);
}

// The store folder is flushed once for all the assets of an envelope, and before its pending row is
// stored: when that flush fails, nothing is pending and no sequence is used.
TEST_F(PosterAssets, TheStoreFolderIsFlushedOnceForAnEnvelopeBeforeItIsPending) {
    // Different content is needed here: two rows with the same bytes would share one store file,
    // and a single flush would prove nothing.
    const std::string second = images::as_string(images::png(20, 10));
    add_asset("asset-1", "normal", kPoster, image);
    add_asset("asset-2", "source", kSourcePoster, second, 20, 10);
    {
        // The fault is limited to paths containing sha256, the store folder's name, and ends with
        // this block so that the second publication can succeed.
        platform::ScopedFileFault refused(platform::FileFault{platform::FileStep::FlushFolder, EIO, "sha256"});
        auto published = publish_local_changes(*pool, workspace);
        ASSERT_FALSE(published);
        EXPECT_EQ(published.error().kind(), ErrorKind::Io);
        EXPECT_EQ(refused.steps(), 1u);
        EXPECT_EQ(one(*pool, "SELECT count(*) FROM portable_pending_publication"), "0");
        EXPECT_EQ(one(*pool, "SELECT local_sequence FROM portable_sync_status"), "0");
        // Both edits are still queued after the failure, which is what lets the next publication
        // pick them up without a new edit.
        EXPECT_EQ(one(*pool, "SELECT count(*) FROM portable_workspace_outbox WHERE entity_kind = 'poster_asset'"), "2");
    }
    // With error 0 and an empty callback the flush goes through and is merely counted.
    platform::ScopedFileFault counted(
        platform::FileFault{platform::FileStep::FlushFolder, 0, "sha256", 0, false, [] {}});
    ASSERT_EQ(publish_local_changes(*pool, workspace).value_or(PublicationOutcome{}).published, 1u);
    EXPECT_EQ(counted.steps(), 1u);
    EXPECT_TRUE(fs::is_regular_file(store_file(image)));
    EXPECT_TRUE(fs::is_regular_file(store_file(second)));
}

// The assets of one envelope are checked and written side by side, more of them than are under way at
// once: every one is in the store, byte for byte, before the envelope is pending, and the store folder is
// flushed once after them all. One row among them that does not describe its bytes keeps the envelope
// from being stored, and no write of the others is left under way.
TEST_F(PosterAssets, ManyAssetsOfOneEnvelopeAreAllStoredBeforeItIsPending) {
    // The recursion yields 0 to 19, hence twenty segments. 'segment-' is eight characters long, so
    // substr from 9 turns 'segment-7' into 'poster-7', the id the loop below builds. Each asset
    // gets a poster of its own because a poster holds one asset.
    exec_ok(*pool,
            std::string("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 19) "
                        "INSERT INTO plan_segments (id, room_id, grid_x, grid_z, orientation, kind, created_at, "
                        "updated_at) SELECT 'segment-' || i, '") +
                kRoom +
                "', i, 40, 'horizontal', 'wall', 1, 1 FROM n;"
                "INSERT INTO wall_posters (id, segment_id, side, kind, title, created_at, updated_at) "
                "SELECT 'poster-' || substr(id, 9), id, 'negative', 'display', 'Poster', 1, 1 FROM plan_segments "
                "WHERE id LIKE 'segment-%'");
    std::vector<std::string> images_stored;
    for (int i = 0; i < 20; ++i) {
        // Widths 10 to 29 make every image different, so twenty rows mean twenty store files.
        images_stored.push_back(images::as_string(images::png(10 + i, 30)));
        add_asset("asset-" + std::to_string(i), "normal", "poster-" + std::to_string(i), images_stored.back(), 10 + i,
                  30);
    }
    // Image 13 is 10 + 13 = 23 pixels wide. Size and digest stay right, so the false width alone
    // must stop the envelope.
    exec_ok(*pool, "UPDATE poster_assets SET width = 99 WHERE id = 'asset-13'");
    auto refused = publish_local_changes(*pool, workspace);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind(), ErrorKind::CorruptData);
    EXPECT_EQ(one(*pool, "SELECT count(*) FROM portable_pending_publication"), "0");
    EXPECT_EQ(one(*pool, "SELECT local_sequence FROM portable_sync_status"), "0");
    EXPECT_FALSE(fs::exists(store_file(images_stored[13])));
    for (const auto& entry : fs::directory_iterator(device_temporary_dir(root.path(), kDevice)))
        EXPECT_FALSE(entry.is_regular_file()) << entry.path();

    // A flush that fails while several files are under way: the publication fails as the disk said, and
    // none of the files still under way is left behind or enters the store.
    exec_ok(*pool, "UPDATE poster_assets SET width = 23 WHERE id = 'asset-13'");
    {
        platform::ScopedFileFault flush(platform::FileFault{platform::FileStep::FlushFile, EIO, "", 2, true});
        auto failed = publish_local_changes(*pool, workspace);
        ASSERT_FALSE(failed);
        EXPECT_EQ(failed.error().kind(), ErrorKind::Io);
        // One failed flush is enough to fail the whole publication.
        EXPECT_EQ(flush.failures(), 1u);
    }
    EXPECT_EQ(one(*pool, "SELECT count(*) FROM portable_pending_publication"), "0");
    for (const auto& entry : fs::directory_iterator(device_temporary_dir(root.path(), kDevice)))
        EXPECT_FALSE(entry.is_regular_file()) << entry.path();
    std::size_t in_store = 0;
    // Files completed before a failure may remain, since a content-addressed file is valid without
    // an envelope. The store is therefore not expected to be empty, only to hold whole files whose
    // names match their content.
    for (const auto& entry : fs::directory_iterator(workspace.metadata_root / "assets" / "sha256")) {
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string bytes(std::istreambuf_iterator<char>(in), {});
        EXPECT_EQ(entry.path().filename().string(), util::sha256_hex(bytes));
        ++in_store;
    }
    // The image whose flush failed cannot have entered, so at most 19 of the 20 are present.
    EXPECT_LT(in_store, images_stored.size());

    // Counting starts here, leaving out folder flushes of the two refused attempts.
    platform::ScopedFileFault counted(
        platform::FileFault{platform::FileStep::FlushFolder, 0, "sha256", 0, false, [] {}});
    ASSERT_EQ(publish_local_changes(*pool, workspace).value_or(PublicationOutcome{}).published, 1u);
    EXPECT_EQ(counted.steps(), 1u);
    for (const std::string& bytes : images_stored) {
        std::ifstream in(store_file(bytes), std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), bytes);
    }
}

// The written file is read back before its move: a byte that changed on the way keeps it out of the
// store, and the envelope naming it is never stored.
TEST_F(PosterAssets, AFileThatReadsBackOtherwiseNeverEntersTheStore) {
    add_asset("asset-1", "normal", kPoster, image);
    {
        const fs::path temporary = device_temporary_dir(root.path(), kDevice);
        // The callback alters the file around its close, after the bytes were written and before
        // they are read back. Error 0 lets the close itself succeed, so nothing but the comparison
        // can notice.
        platform::ScopedFileFault altered(platform::FileFault{
            platform::FileStep::CloseFile, 0, "", 0, true, [&] {
                for (const auto& entry : fs::directory_iterator(temporary)) {
                    // Opening for both reading and writing keeps the content; output alone would
                    // truncate the file and change its length too.
                    std::fstream file(entry.path(), std::ios::binary | std::ios::in | std::ios::out);
                    // In a PNG, 8 bytes of signature, 4 of length, 4 of chunk type and 4 of width
                    // put the height at offset 20. For a height of 30 its first big-endian byte is
                    // 0, so 0x7f always changes it.
                    file.seekp(20);
                    file.put('\x7f');
                }
            }});
        auto published = publish_local_changes(*pool, workspace);
        ASSERT_FALSE(published);
        EXPECT_EQ(published.error().kind(), ErrorKind::CorruptData);
        EXPECT_EQ(altered.steps(), 1u);
    }
    EXPECT_FALSE(fs::exists(store_file(image)));
    EXPECT_EQ(one(*pool, "SELECT count(*) FROM portable_pending_publication"), "0");
    EXPECT_EQ(one(*pool, "SELECT local_sequence FROM portable_sync_status"), "0");
    // What the failed write left stays in the device's temporary folder as "asset-<uuid>.partial".
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(device_temporary_dir(root.path(), kDevice)))
        if (entry.is_regular_file()) left.push_back(entry.path().filename().string());
    ASSERT_EQ(left.size(), 1u);
    // 36 is the length of a UUID in text form, making the whole name 14 + 36 = 50 characters.
    EXPECT_TRUE(left[0].starts_with("asset-") && left[0].ends_with(".partial") &&
                left[0].size() == std::string("asset-.partial").size() + 36)
        << left[0];

    // The leftover partial file does not block a retry, which stores the image and publishes the
    // envelope.
    ASSERT_EQ(publish_local_changes(*pool, workspace).value_or(PublicationOutcome{}).published, 1u);
    std::ifstream in(store_file(image), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), image);
}

TEST_F(PosterAssets, ARowThatDoesNotDescribeItsBytesIsNotPublished) {
    add_asset("asset-1", "normal", kPoster, image, 41, 30);
    auto published = publish_local_changes(*pool, workspace);
    ASSERT_FALSE(published);
    EXPECT_EQ(published.error().kind(), ErrorKind::CorruptData);
    EXPECT_EQ(one(*pool, "SELECT count(*) FROM portable_pending_publication"), "0");
    // The number must not be used up: other devices wait for each sequence before applying a later
    // one, so a skipped number would hold them back.
    EXPECT_EQ(one(*pool, "SELECT local_sequence FROM portable_sync_status"), "0");
}

TEST_F(PosterAssets, ADamagedStoreFileIsNeitherReplacedNorAccepted) {
    const std::string other = images::as_string(images::png(20, 10));
    // The planted file is a valid image of its own, wrong only for its name. Publication must
    // compare content and not take an existing file as already stored.
    write_bytes(store_file(image), other);
    add_asset("asset-1", "normal", kPoster, image);
    auto published = publish_local_changes(*pool, workspace);
    ASSERT_FALSE(published);
    EXPECT_EQ(published.error().kind(), ErrorKind::InvalidWorkspaceMetadata);
    std::ifstream in(store_file(image), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), other);
}

TEST_F(PosterAssets, AnIncomingAssetWaitsForItsFileThenApplies) {
    // Empties the table so that the row read at the end can come only from the apply.
    exec_ok(*pool, "DELETE FROM poster_assets");
    auto waiting = apply(*pool, "asset-1", payload_for(image));
    ASSERT_FALSE(waiting);
    // A missing file has its own error kind, distinct from a refusal, because the same payload
    // succeeds once the file arrives.
    EXPECT_EQ(waiting.error().kind(), ErrorKind::PortableWorkspaceDependencyPending);
    write_bytes(store_file(image), image);
    ASSERT_TRUE(apply(*pool, "asset-1", payload_for(image)));
    // The payload carries no image data, so the stored length shows that the bytes were taken from
    // the store file.
    EXPECT_EQ(
        rows(
            *pool,
            "SELECT poster_owner, poster_id, size_bytes, width, height, lower(hex(digest)), length(bytes) FROM poster_assets"),
        std::vector<std::string>{"normal|" + std::string(kPoster) + "|" + std::to_string(image.size()) + "|40|30|" +
                                 sha_hex(image) + "|" + std::to_string(image.size())});
}

TEST_F(PosterAssets, IncomingPayloadsAndStoreFilesThatDisagreeAreRefused) {
    const std::string other = images::as_string(images::png(20, 10));
    for (const HostileFile& hostile : ::vantarel::testing::hostile_asset_files(image, other)) {
        SCOPED_TRACE(hostile.name);
        // The folder is rebuilt for each case, so whatever the previous one planted, under any
        // name, cannot affect the next.
        fs::remove_all(portable_asset_store_dir(root.path()));
        fs::create_directories(portable_asset_store_dir(root.path()));
        hostile.plant(store_file(image));
        auto applied = apply(*pool, "asset-1", payload_for(image));
        // A case without an expected error is one whose file must be accepted.
        if (!hostile.expected) {
            EXPECT_TRUE(applied);
            continue;
        }
        ASSERT_FALSE(applied);
        EXPECT_EQ(applied.error().kind(), *hostile.expected);
    }
    fs::remove_all(portable_asset_store_dir(root.path()));
    fs::create_directories(portable_asset_store_dir(root.path()));
    // With the right file in place, the refusals below can only come from the payloads.
    write_bytes(store_file(image), image);
    // The first claims width 41 for an image 40 wide. The second gains a bytes member right after
    // the opening brace and stays well-formed JSON. The others give a digest in capitals and a
    // path in place of a digest.
    for (const std::string& payload : {payload_for(image, 41), payload_for(image).insert(1, R"("bytes":"00",)"),
                                       std::string(R"({"id":"asset-1","sha256":")") + std::string(64, 'A') + "\"}",
                                       std::string(R"({"id":"asset-1","sha256":"../../../../etc/passwd"})")}) {
        auto applied = apply(*pool, "asset-1", payload);
        ASSERT_FALSE(applied) << payload;
        // These must be refused outright and not reported as pending, since no file arriving later
        // could make them right.
        EXPECT_EQ(applied.error().kind(), ErrorKind::InvalidWorkspaceMetadata) << payload;
    }
}

}  // namespace
}  // namespace vantarel::portable::sync
