/*
 * Checking whether sources still exist is tested through refresh_source_statuses, with direct
 * calls into the use case and storage where a test needs more control. Tests register boxes, then
 * remove, rename or move the items on disk, and compare both the answer and the folder_sources
 * row. A check may record a status, a new locator or an identity, but it does not raise the
 * revision. An item that moved is recognised by its stored identity, within limits set by other
 * registered sources and by the workspace boundary.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "source_test_support.hpp"
#include "storage/boxes/boxes.hpp"
#include "use_cases/source_statuses.hpp"

namespace vantarel::testing {
namespace {

namespace fs = std::filesystem;

using StatusCommands = SourceCommandTest;

// Every element after the first is preceded by a comma: ids({"a", "b"}) gives
// {"referenceIds":["a","b"]}, and an empty list gives {"referenceIds":[]}. Ids are inserted
// without escaping.
std::string ids(const std::vector<std::string>& list) {
    std::string out = R"({"referenceIds":[)";
    for (std::size_t i = 0; i < list.size(); ++i) out += (i ? ",\"" : "\"") + list[i] + "\"";
    return out + "]}";
}

TEST_F(StatusCommands, EachReferenceIsAnsweredOnceInTheOrderGiven) {
    const fs::path photos = folder("Photos");
    const std::string a = register_folder(photos, 1, 1);
    const std::string b = register_folder(photos, 2, 1);
    const std::string c = register_file(file("notes.md"), 3, 1);
    fs::remove(outside / "notes.md");

    // Seven references come back as three, in order of first appearance: c, a, b. Repeats and the
    // unknown id are dropped without an error. a and b show the same folder but are answered
    // separately, because the answer is per box and not per source.
    EXPECT_EQ(answer("refresh_source_statuses", ids({c, a, "no-such-box", a, b, c, a})),
              R"([{"referenceId":")" + c + R"(","status":"missing"},{"referenceId":")" + a +
                  R"(","status":"available"},{"referenceId":")" + b + R"(","status":"available"}])");
    EXPECT_EQ(answer("refresh_source_statuses", ids({})), "[]");
}

TEST_F(StatusCommands, ACheckRecordsTheStatusWithoutRaisingTheRevision) {
    const fs::path photos = folder("Photos");
    const std::string box = register_folder(photos, 1, 1);
    const std::string source = source_of(box);
    // The value 5 is a marker: if it is still there after a check, last_seen_at was not written.
    exec("UPDATE folder_sources SET last_seen_at = 5 WHERE id = '" + source + "'");
    const std::string before = one("SELECT revision FROM folder_sources WHERE id = '" + source + "'");

    answer("refresh_source_statuses", ids({box}));
    EXPECT_EQ(one("SELECT revision FROM folder_sources WHERE id = '" + source + "'"), before);
    EXPECT_NE(one("SELECT last_seen_at FROM folder_sources WHERE id = '" + source + "'"), "5");

    fs::remove(photos);
    // The successful check above replaced the marker, so it is set again. A missing folder changes
    // the status but keeps 5, because the folder was not seen this time.
    exec("UPDATE folder_sources SET last_seen_at = 5 WHERE id = '" + source + "'");
    answer("refresh_source_statuses", ids({box}));
    EXPECT_EQ(
        one("SELECT status || '|' || last_seen_at || '|' || revision FROM folder_sources WHERE id = '" + source + "'"),
        "missing|5|" + before);
    // The single resolution of a box keeps the same rule.
    EXPECT_FALSE(storage::resolve_box_source(*state, box));
    EXPECT_EQ(one("SELECT revision FROM folder_sources WHERE id = '" + source + "'"), before);
}

TEST_F(StatusCommands, ARenamedFolderIsFoundAgainByItsIdentity) {
    const fs::path photos = folder("Photos");
    const std::string box = register_folder(photos, 1, 1);
    const std::string source = source_of(box);
    // A rename within one file system keeps device and inode, so the folder is still the same item
    // at another path. The check stores the new path as the locator and leaves the display name
    // alone.
    fs::rename(photos, outside / "Pictures");

    EXPECT_EQ(answer("refresh_source_statuses", ids({box})),
              R"([{"referenceId":")" + box + R"(","status":"available"}])");
    EXPECT_EQ(one("SELECT CAST(locator_native AS TEXT) || '|' || display_name FROM folder_sources WHERE id = '" +
                  source + "'"),
              (outside / "Pictures").string() + "|Photos");  // the name the box shows stays
    auto resolved = storage::resolve_box_source(*state, box);
    ASSERT_TRUE(resolved);
    EXPECT_EQ(resolved->path, outside / "Pictures");
}

TEST_F(StatusCommands, ARenamedFileIsFoundAgainButNotOntoAnotherSource) {
    const std::string moved = register_file(file("a.txt"), 1, 1);
    const std::string other = register_file(file("b.txt"), 2, 1);
    // Removing b.txt first frees the path. After the rename, the file at b.txt carries the
    // identity of a.txt. The first source may not follow it there, since that path belongs to the
    // second source, and the second source does not accept a file with another identity. Both end
    // up missing, and the first keeps its old locator.
    fs::remove(outside / "b.txt");
    fs::rename(outside / "a.txt", outside / "b.txt");  // now where another source is registered

    EXPECT_EQ(answer("refresh_source_statuses", ids({moved, other})), R"([{"referenceId":")" + moved +
                                                                          R"(","status":"missing"},{"referenceId":")" +
                                                                          other + R"(","status":"missing"}])");
    EXPECT_EQ(one("SELECT CAST(locator_native AS TEXT) FROM folder_sources WHERE id = '" + source_of(moved) + "'"),
              (outside / "a.txt").string());
}

TEST_F(StatusCommands, AManagedSourceIsNotFollowedOutOfTheWorkspace) {
    const fs::path inside = *state->managed_root / "Projects";
    fs::create_directory(inside);
    const std::string box = register_folder(inside, 1, 1);
    exec("UPDATE folder_sources SET managed = 1 WHERE id = '" + source_of(box) + "'");
    // Moved out of the workspace, and found there by a search that can look anywhere.
    fs::rename(inside, outside / "Escaped");
    // This relocator ignores the identity in the query and offers the outside folder every time,
    // so the Missing result below comes from the refresh turning down a location outside the
    // workspace, not from a search that found nothing.
    platform::SourceRelocator outside_root = [&](const platform::RelocationQuery& q) {
        return std::optional(storage::resolve_source_locator(outside / "Escaped", q.is_file).value());
    };
    // The use case is called directly so that the relocator can be passed in.
    auto answered = use_cases::refresh_source_statuses(*state, {box}, outside_root);
    ASSERT_TRUE(answered);
    EXPECT_EQ(answered->at(0).status, records::SourceStatus::Missing);

    // Back inside the workspace under a new name, the same folder is found again, so the earlier
    // Missing result was not final.
    fs::rename(outside / "Escaped", *state->managed_root / "Renamed");
    EXPECT_EQ(answer("refresh_source_statuses", ids({box})),
              R"([{"referenceId":")" + box + R"(","status":"available"}])");
}

TEST_F(StatusCommands, AStoredSourceWithoutIdentityGetsTheCurrentOne) {
    const std::string box = register_folder(folder("Photos"), 1, 1);
    // This imitates a row stored without an identity. The check fills it in from the folder now at
    // the path, which is what a later search after a rename depends on.
    exec("UPDATE folder_sources SET identity_kind = NULL, identity_value = NULL WHERE id = '" + source_of(box) + "'");
    answer("refresh_source_statuses", ids({box}));
    EXPECT_EQ(one("SELECT identity_kind || '|' || length(identity_value) FROM folder_sources WHERE id = '" +
                  source_of(box) + "'"),
              "linux_dev_ino_v1|16");
}

TEST_F(StatusCommands, MoreThan4096ReferencesAreRefusedBeforeAnythingIsRead) {
    // All 4096 entries are the same unknown id, so the answer is empty but the request is
    // accepted. One more is refused although there is still a single distinct id: the limit counts
    // references as given, before repeats are dropped. The refusal is the record used for an
    // invalid position.
    std::vector<std::string> many(4096, "x");
    EXPECT_EQ(answer("refresh_source_statuses", ids(many)), "[]");
    many.push_back("x");
    EXPECT_EQ(refusal("refresh_source_statuses", ids(many)), kInvalidPosition);
}

TEST(ProbeBatching, AtMostEightBatchesOfEqualSize) {
    struct Case {
        std::size_t jobs, count, size;
    };
    // The cases follow from rounding up twice: size is jobs / 8 and count is jobs / size. For 9
    // jobs the size is 2 and the count 5, with one job in the last batch; for 20 the size is 3 and
    // the count 7, with two in the last. Zero jobs give 0 and 0, a case that must not reach the
    // division by size.
    for (const Case& c : {Case{0, 0, 0}, Case{1, 1, 1}, Case{8, 8, 1}, Case{9, 5, 2}, Case{20, 7, 3}, Case{64, 8, 8}}) {
        SCOPED_TRACE(c.jobs);
        const auto batching = use_cases::probe_batching(c.jobs);
        EXPECT_EQ(batching.count, c.count);
        EXPECT_EQ(batching.size, c.size);
    }
}

}  // namespace
}  // namespace vantarel::testing
