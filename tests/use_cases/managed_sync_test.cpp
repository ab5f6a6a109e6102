// The managed-root mirror over a started workspace: what the walks record and pass over, full scans in
// batches and generations, the refresh of changed paths, and what a scan may never delete.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "managed_fs/managed_path_rules.hpp"
#include "managed_fs/managed_walk.hpp"
#include "platform/file_faults.hpp"
#include "platform/source_locators.hpp"
#include "rules/portable_paths.hpp"
#include "storage/database/database.hpp"
#include "storage/managed/managed.hpp"
#include "storage/managed_sync/managed_sync.hpp"
#include "storage/startup_test_support.hpp"
#include "use_cases/managed_materialisation.hpp"
#include "use_cases/managed_sync_calls.hpp"

namespace vantarel::storage {

using managed_fs::derive_entry_identity_key;
using managed_fs::derive_entry_locator_key;
using managed_fs::derive_global_world_placement_id;
using managed_fs::is_excluded_from_managed_sync;
using managed_fs::KnownKeysByHash;
using managed_fs::managed_event_path_under_root;
using managed_fs::ManagedRootIdentity;
using managed_fs::ManagedWalkResult;
using managed_fs::read_managed_root_identity;
using managed_fs::ScannedEntry;
using managed_fs::validate_managed_root;
using managed_fs::walk_managed_root;
using use_cases::apply_managed_path_changes;
using use_cases::materialize_managed_sources;
using use_cases::scan_managed_root;

namespace {

namespace fs = std::filesystem;
using namespace testing;

class ManagedSyncTest : public StartedStorageTest {
protected:
    // The start-up's sample items leave the workspace folder, so that each test sees only its own.
    void SetUp() override {
        // The base set-up has to run first: root() dereferences state.managed_root, and the
        // deletes below need the started workspace's pool.
        StartedStorageTest::SetUp();
        for (const auto& entry : fs::directory_iterator(root()))
            if (entry.path().filename() != ".vantarel" && entry.path().filename() != "local-worlds")
                fs::remove_all(entry.path());
        // Their sources go too: a new file could take a freed inode and so one of their identities.
        exec_ok(pool(), "DELETE FROM source_wall_posters");
        // Boxes point at their source through folder_source_id, so they are deleted before the
        // sources they refer to.
        exec_ok(pool(), "DELETE FROM boxes");
        exec_ok(pool(), "DELETE FROM folder_sources");
    }

    const fs::path& root() const { return *state.managed_root; }

    // Runs one batch only. A failure is reported as a test failure and answered with an empty
    // result, so callers can read the fields without checking first; callers that need the whole
    // tree use scan_to_end.
    records::ManagedSyncResultDto scan(bool force = false) {
        auto result = scan_managed_root(state, force);
        EXPECT_TRUE(result) << result.error().log_text();
        return result ? *result : records::ManagedSyncResultDto{};
    }
    // Calls until the scan is done; answers the last result.
    records::ManagedSyncResultDto scan_to_end() {
        // Only the first call forces. A forced call in the middle of a generation asks for a
        // further generation, so forcing throughout could keep a tree of several batches from ever
        // finishing. The cap stops the loop after 1000 further calls, and the result then still
        // says has_more.
        records::ManagedSyncResultDto last = scan(true);
        for (int i = 0; last.has_more && i < 1000; ++i) last = scan(false);
        return last;
    }
    records::ManagedSyncResultDto refresh(std::vector<fs::path> paths) {
        auto result = apply_managed_path_changes(state, std::move(paths));
        EXPECT_TRUE(result) << result.error().log_text();
        return result ? *result : records::ManagedSyncResultDto{};
    }
    records::ManagedSyncResultDto refresh_to_end(const std::vector<fs::path>& paths) {
        records::ManagedSyncResultDto last = refresh(paths);
        // The same paths are handed over on each call, not only on the first. refresh takes its
        // vector by value, so the caller's list survives being moved from inside.
        for (int i = 0; last.has_more && i < 1000; ++i) last = refresh(paths);
        return last;
    }

    // The count comes back as text, which is why the tests compare it with strings such as "600".
    std::string entries() { return one(pool(), "SELECT COUNT(*) FROM managed_sync_entries"); }
    std::vector<std::string> top_level_boxes() {
        // Gives one row for each box, not for each folder: a folder shown in two worlds appears
        // twice. Sources that the synchronisation does not own are left out, and the ordering
        // makes the list comparable as a whole.
        return rows(pool(),
                    "SELECT s.display_name, b.portable_placement_kind FROM boxes b JOIN folder_sources s ON "
                    "s.id = b.folder_source_id WHERE s.sync_owned = 1 ORDER BY s.display_name, b.room_id");
    }
    void make_dirs(const fs::path& path) { fs::create_directories(path); }

    // Walks the disk alone, with no stored keys passed in, so each key in the result comes from
    // what the walk itself finds. Nothing is written to the database.
    ManagedWalkResult walk(bool exclusions = true) {
        auto walked = walk_managed_root(root(), {}, exclusions);
        EXPECT_TRUE(walked) << walked.error().log_text();
        return walked ? std::move(*walked) : ManagedWalkResult{};
    }
    // Writes each entry as depth, colon, name, with a slash after folders: "2:inner.txt" is a file
    // one folder down, "1:Docs/" a top-level folder. The walk's order is kept, so comparing the
    // list checks the order as well.
    static std::vector<std::string> names(const ManagedWalkResult& walked) {
        std::vector<std::string> out;
        for (const ScannedEntry& e : walked.entries)
            out.push_back(std::to_string(e.relative_depth) + ":" + e.locator.display_name + (e.is_file ? "" : "/"));
        return out;
    }
};

// ---- the walk -------------------------------------------------------------------------------------

TEST_F(ManagedSyncTest, TheWalkRecordsPlainEntriesAndPassesOverTheRest) {
    write_text(root() / "b.txt", "b");
    write_text(root() / "Docs" / "inner.txt", "i");
    write_text(root() / "~$lock.docx", "x");                  // transient: neither recorded nor counted
    make_dirs(root() / "~$folder");                           // folders are never transient
    make_dirs(root() / "trash" / "old");                      // excluded top-level name, not counted
    make_dirs(root() / "Docs" / "Trash");                     // deeper: an ordinary folder
    fs::create_symlink("/etc", root() / "to-etc");            // link: counted
    ASSERT_EQ(::mkfifo((root() / "pipe").c_str(), 0600), 0);  // special file: counted
    const ManagedWalkResult walked = walk();
    // Depth comes first, then the bytes of the name: "D" (0x44) stands before "b" (0x62) and "~"
    // (0x7E), and at depth two "T" stands before "i". Folders and files are not grouped apart.
    EXPECT_EQ(names(walked),
              (std::vector<std::string>{"1:Docs/", "1:b.txt", "1:~$folder/", "2:Trash/", "2:inner.txt"}));
    EXPECT_EQ(walked.skipped_entries, 2u);
    // Keys: each entry's top-level and parent keys name the entries above it.
    const ScannedEntry& docs = walked.entries[0];
    // Index 4 is inner.txt and index 0 is Docs, by the order checked above; a change to the tree
    // built in this test moves both.
    const ScannedEntry& inner = walked.entries[4];
    EXPECT_FALSE(docs.parent_entry_key);
    EXPECT_EQ(docs.top_level_key, docs.entry_key);
    EXPECT_EQ(inner.parent_entry_key, docs.entry_key);
    EXPECT_EQ(inner.top_level_key, docs.entry_key);
    EXPECT_EQ(inner.locator.native_locator, (root() / "Docs" / "inner.txt").native());
}

TEST_F(ManagedSyncTest, TheWalksLocatorsAreTheOnesARegistrationResolves) {
    // The walk builds each locator from its handles; a chosen item resolves its own. Both must agree to
    // the byte, or a scanned item would not find the source registered for it.
    const std::string long_name(120, 'n');
    // The names cover what could make two ways of building a locator differ: letters outside
    // ASCII, a long name, a tab in a folder name, and spaces at the edges of a file name.
    write_text(root() / "Été" / "Ärger.txt", "x");
    write_text(root() / "Été" / (long_name + ".md"), "x");
    write_text(root() / "Tab\tName" / " padded .txt", "x");
    const ManagedWalkResult walked = walk();
    // Two folders and three files make five. Without this check a walk that found nothing would
    // pass, as the loop below would have no entry to compare.
    ASSERT_EQ(walked.entries.size(), 5u);
    for (const ScannedEntry& entry : walked.entries) {
        SCOPED_TRACE(entry.locator.native_locator);
        auto resolved = platform::resolve_source_locator(entry.locator.native_locator, entry.is_file);
        ASSERT_TRUE(resolved) << resolved.error().log_text();
        EXPECT_EQ(entry.locator.native_locator, resolved->native_locator);
        EXPECT_EQ(entry.locator.display_name, resolved->display_name);
        EXPECT_EQ(entry.locator.locator_hash, resolved->locator_hash);
        EXPECT_EQ(entry.locator.platform, resolved->platform);
        EXPECT_EQ(entry.locator.identity_kind, resolved->identity_kind);
        EXPECT_EQ(entry.locator.identity_value, resolved->identity_value);
    }
}

TEST_F(ManagedSyncTest, AFolderThatCannotBeOpenedIsCountedAndTheRootItselfAsWell) {
    make_dirs(root() / "closed" / "inside");
    {
        // The refusal is injected for the folder named "closed", so the result does not hang on
        // permission bits, which a process running as root would ignore. The block ends the fault
        // before the next one is set.
        platform::ScopedFileFault denied({platform::FileStep::OpenFolder, EACCES, "closed"});
        const ManagedWalkResult walked = walk();
        // The closed folder is still recorded, because its parent could be read. Only what lies
        // inside is missing, and the one skip stands for all of it.
        EXPECT_EQ(names(walked), (std::vector<std::string>{"1:closed/"}));
        EXPECT_EQ(walked.skipped_entries, 1u);
    }
    platform::ScopedFileFault denied({platform::FileStep::OpenFolder, EACCES, root().filename().string()});
    const ManagedWalkResult walked = walk();
    // The walk succeeds with no entries, just as it would for an empty root. Only the skip count
    // tells the two apart, and a full scan relies on it: after a skip it deletes nothing.
    EXPECT_TRUE(walked.entries.empty());
    EXPECT_EQ(walked.skipped_entries, 1u);
}

TEST_F(ManagedSyncTest, SeventyNestedFoldersAreRecordedToDepthSixtyFour) {
    fs::path deep = root();
    for (int i = 0; i < 70; ++i) deep /= "d";
    make_dirs(deep);
    ManagedWalkResult walked = walk();
    // Entries of any other name are taken out first, so that the count and the last entry speak
    // for the nested chain alone.
    std::erase_if(walked.entries, [](const ScannedEntry& e) { return e.locator.display_name != "d"; });
    EXPECT_EQ(walked.entries.size(), 64u);
    EXPECT_EQ(walked.entries.back().relative_depth, 64u);
    // The folders at depths 1 to 64 are recorded. The one at depth 65 is counted as skipped and
    // not entered, so depths 66 to 70 are never reached and the whole remainder counts once.
    EXPECT_EQ(walked.skipped_entries, 1u);
}

TEST_F(ManagedSyncTest, HardLinkedNamesTakeTheirLocatorKeysAndWhatIsInsideFollows) {
    write_text(root() / "one.txt", "x");
    // Both names now lead to the same file and so share one identity. A key made from that
    // identity would be met twice, and two entries cannot share a key.
    fs::create_hard_link(root() / "one.txt", root() / "two.txt");
    const ManagedWalkResult walked = walk();
    std::vector<const ScannedEntry*> linked;
    for (const ScannedEntry& e : walked.entries)
        if (e.is_file) linked.push_back(&e);
    ASSERT_EQ(linked.size(), 2u);
    for (const ScannedEntry* e : linked) {
        // The locator hash differs between the two names, so the keys made from it differ as well.
        // Both names give up the identity key, not only the one met second, so the outcome does
        // not depend on which came first.
        EXPECT_EQ(e->entry_key, derive_entry_locator_key(e->locator.locator_hash, true));
        EXPECT_EQ(e->top_level_key, e->entry_key);
    }
}

// The whole walk's output order (depth, display-name bytes, locator hash) spans folders, and every key
// an entry carries names the entry above it, also where a key met twice gave way to locator keys.
TEST_F(ManagedSyncTest, TheFullWalkIsOrderedAcrossFoldersAndItsKeysNameTheEntriesAbove) {
    // "same.txt" and "Same.txt" stand side by side, so this test needs a file system that tells
    // upper and lower case apart; otherwise the second write would hit the first file.
    for (const char* folder : {"b", "A", "c"}) {
        write_text(root() / folder / "same.txt", "x");
        write_text(root() / folder / "Same.txt", "x");
        write_text(root() / folder / "inner" / "deep.txt", "x");
    }
    // Three names shown alike ("pad", "tab\uFFFDname"): their locator hashes order them.
    for (const char* name : {"pad", " pad", "pad ", "tab\tname", "tab\nname"}) write_text(root() / "c" / name, "x");
    write_text(root() / "B.txt", "x");
    write_text(root() / "a.txt", "x");

    // Checks a whole walk against the disk. The second argument names the paths expected to carry
    // locator keys; every other entry must carry its identity key.
    const auto check = [&](const ManagedWalkResult& walked, const std::set<fs::path>& locator_keyed) {
        EXPECT_EQ(walked.skipped_entries, 0u);
        std::map<std::string, const ScannedEntry*> by_path;
        // The map points into walked.entries, so the vector must stay unchanged while the checks
        // run. It is keyed by full path, because display names repeat here.
        for (const ScannedEntry& e : walked.entries) by_path[e.locator.native_locator] = &e;
        std::set<fs::path> expected;
        // The expected set comes from the standard library's own traversal, independent of the
        // walk under test. The two workspace folders are dropped by their first path component,
        // which drops everything below them too.
        for (const auto& item : fs::recursive_directory_iterator(root())) {
            const auto below = item.path().lexically_relative(root());
            const std::string top = below.begin()->string();
            if (top != ".vantarel" && top != "local-worlds") expected.insert(item.path());
        }
        std::set<fs::path> walked_paths;
        for (const auto& [path, entry] : by_path) walked_paths.insert(path);
        EXPECT_EQ(walked_paths, expected);
        for (std::size_t i = 0; i < walked.entries.size(); ++i) {
            const ScannedEntry& e = walked.entries[i];
            const fs::path path = e.locator.native_locator;
            SCOPED_TRACE(path.string());
            if (i > 0) {
                const ScannedEntry& before = walked.entries[i - 1];
                // The comparison is strict, so equal neighbours fail as well. Two entries with the
                // same depth and display name, such as the three "2:same.txt", must therefore
                // differ in locator hash, which settles their order.
                EXPECT_LT(std::tie(before.relative_depth, before.locator.display_name, before.locator.locator_hash),
                          std::tie(e.relative_depth, e.locator.display_name, e.locator.locator_hash));
            }
            const auto below = path.lexically_relative(root());
            // Depth is the number of path components below the root: "c/inner/deep.txt" has three,
            // an item directly in the root has one.
            EXPECT_EQ(e.relative_depth, static_cast<std::uint64_t>(std::distance(below.begin(), below.end())));
            EXPECT_EQ(e.is_file, fs::is_regular_file(path));
            EXPECT_EQ(e.entry_key, locator_keyed.count(path)
                                       ? derive_entry_locator_key(e.locator.locator_hash, e.is_file)
                                       : derive_entry_identity_key(e.locator, e.is_file));
            // The first component below the root names the top-level entry. For an entry of depth
            // 1 that is the entry itself, so its top-level key has to equal its own key.
            const ScannedEntry* top = by_path.at((root() / *below.begin()).native());
            EXPECT_EQ(e.top_level_key, top->entry_key);
            if (e.relative_depth == 1)
                EXPECT_FALSE(e.parent_entry_key);
            else
                EXPECT_EQ(e.parent_entry_key, by_path.at(path.parent_path().native())->entry_key);
        }
    };

    const ManagedWalkResult first = walk();
    // All of depth 1 comes before depth 2, whichever folder an entry is in, so the contents of A,
    // b and c are interleaved by name. Capitals sort before small letters by byte value, which
    // puts "B.txt" ahead of "a.txt".
    EXPECT_EQ(names(first), (std::vector<std::string>{"1:A/",
                                                      "1:B.txt",
                                                      "1:a.txt",
                                                      "1:b/",
                                                      "1:c/",  //
                                                      "2:Same.txt",
                                                      "2:Same.txt",
                                                      "2:Same.txt",
                                                      "2:inner/",
                                                      "2:inner/",
                                                      "2:inner/",
                                                      "2:pad",
                                                      "2:pad",
                                                      "2:pad",
                                                      "2:same.txt",
                                                      "2:same.txt",
                                                      "2:same.txt",
                                                      "2:tab\xEF\xBF\xBDname",
                                                      "2:tab\xEF\xBF\xBDname",  //
                                                      "3:deep.txt",
                                                      "3:deep.txt",
                                                      "3:deep.txt"}));
    check(first, {});

    // A stored key reused for "b" that equals the identity key found for "A": both take their locator
    // keys, and everything inside them follows.
    const auto entry_at = [&](const ManagedWalkResult& walked, const fs::path& path) {
        return *std::find_if(walked.entries.begin(), walked.entries.end(),
                             [&](const ScannedEntry& e) { return e.locator.native_locator == path.native(); });
    };
    const KnownKeysByHash known{
        {entry_at(first, root() / "b").locator.locator_hash, entry_at(first, root() / "A").entry_key}};
    auto second = walk_managed_root(root(), known, true);
    ASSERT_TRUE(second) << second.error().log_text();
    // The keys take no part in the ordering, so changing two of them leaves the list as it was.
    EXPECT_EQ(names(*second), names(first));
    // Only A and b themselves change to locator keys. Their contents keep their own identity keys,
    // but the parent and top-level keys they carry must now name the new ones, while c is
    // untouched.
    check(*second, {root() / "A", root() / "b"});
}

TEST_F(ManagedSyncTest, TheRootMustStillBeTheFolderResolvedAtStartUp) {
    const auto identity = read_managed_root_identity(root());
    ASSERT_TRUE(identity);
    EXPECT_TRUE(walk_managed_root(root(), {}, true, *identity));
    ManagedRootIdentity other = *identity;
    // A different inode stands for another folder at the same path. The folder on disk is
    // unchanged and readable, so the refusal below can only come from the comparison of
    // identities.
    other.inode += 1;
    auto refused = walk_managed_root(root(), {}, true, other);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind(), ErrorKind::ManagedRootMismatch);
}

TEST_F(ManagedSyncTest, PathRules) {
    make_dirs(root() / "Work");
    make_dirs(root() / "Work2");
    // The reported item itself need not exist, as an event may tell of a deletion, but its parent
    // must: Work is there, so the path is accepted, while "missing" is not, so the next one is
    // refused.
    EXPECT_EQ(managed_event_path_under_root(root(), root() / "Work" / "gone.txt"), root() / "Work" / "gone.txt");
    EXPECT_FALSE(managed_event_path_under_root(root(), root() / "missing" / "gone.txt"));
    EXPECT_FALSE(managed_event_path_under_root(root(), root()));
    EXPECT_FALSE(managed_event_path_under_root(root(), dir / "elsewhere"));
    fs::create_symlink(dir.path(), root() / "out");
    // The link's own path lies in the root, but it leads to a folder outside, so it is not
    // accepted as a path under the root.
    EXPECT_FALSE(managed_event_path_under_root(root(), root() / "out"));
    struct Case {
        fs::path path;
        bool excluded;
    };
    // The cases fix three rules: only the first component below the root counts (Work/Trash stays
    // in), case does not matter (TRASH goes out), and a name must match in full (Trash2 stays in).
    // The publish name is excluded only with its ".partial" ending, and the root itself never is.
    for (const Case& c : {Case{root() / "TRASH" / "x", true}, Case{root() / "Local-Worlds", true},
                          Case{root() / ".Vantarel" / "a", true}, Case{root() / ".vantarel-publish-1.partial", true},
                          Case{root() / ".vantarel-publish-1", false}, Case{root() / "Trash2", false},
                          Case{root() / "Work" / "Trash", false}, Case{root(), false}}) {
        SCOPED_TRACE(c.path.string());
        EXPECT_EQ(is_excluded_from_managed_sync(root(), c.path), c.excluded);
    }
    // The path leads to the root folder, yet it is refused for its spelling: a root has to be
    // given in canonical form. The link below fails with an error kind of its own, so callers can
    // tell the two apart.
    auto not_canonical = validate_managed_root(root() / "Work" / "..");
    ASSERT_FALSE(not_canonical);
    EXPECT_EQ(not_canonical.error().kind(), ErrorKind::ManagedRootMismatch);
    auto link = validate_managed_root(root() / "out");
    ASSERT_FALSE(link);
    EXPECT_EQ(link.error().kind(), ErrorKind::ManagedLinkBlocked);
}

// ---- full scans -----------------------------------------------------------------------------------

TEST_F(ManagedSyncTest, SixHundredItemsTakeThreeCallsOf256And256And88) {
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 199; ++j) write_text(root() / ("f" + std::to_string(i)) / ("n" + std::to_string(j)), "");
    // 3 folders + 597 files = 600 entries.
    auto first = scan(true);
    EXPECT_EQ(first.processed_entries, 256u);
    // 600 entries less the 256 handled leave 344 queued; the second call leaves 344 - 256 = 88,
    // which the third finishes.
    EXPECT_EQ(first.queued_entries, 344u);
    EXPECT_TRUE(first.has_more);
    // The three folders are at depth 1 and so come before all the files in the walk's order. That
    // puts them in the first batch, and all three boxes are there after one call.
    EXPECT_EQ(first.created_objects, 3u);
    EXPECT_EQ(first.boxes.size(), 3u);
    auto second = scan(false);
    EXPECT_EQ(second.processed_entries, 256u);
    EXPECT_EQ(second.queued_entries, 88u);
    EXPECT_TRUE(second.has_more);
    auto third = scan(false);
    EXPECT_EQ(third.processed_entries, 88u);
    EXPECT_EQ(third.queued_entries, 0u);
    EXPECT_FALSE(third.has_more);
    // The batches of one generation share one time stamp, taken with the first call, and that
    // stamp is what the state row holds as last_scan_at once the generation closes.
    EXPECT_EQ(third.scanned_at, first.scanned_at);
    EXPECT_EQ(one(pool(), "SELECT generation, baseline_complete, last_scan_at = " + std::to_string(first.scanned_at) +
                              " FROM managed_sync_state"),
              "1|1|1");
    // Every file has its row in the mirror, but only the three top-level folders have boxes.
    EXPECT_EQ(entries(), "600");
    EXPECT_EQ(top_level_boxes(), (std::vector<std::string>{"f0|automatic", "f1|automatic", "f2|automatic"}));
}

TEST_F(ManagedSyncTest, AVanishedFolderGoesWithItsBoxOnlyAfterAScanThatSkippedNothing) {
    make_dirs(root() / "Keep");
    make_dirs(root() / "Gone" / "inner");
    scan_to_end();
    // The box id is read while the folder still exists, because its row and source are gone by the
    // time the result is compared.
    const std::string gone_box = one(pool(),
                                     "SELECT b.id FROM boxes b JOIN folder_sources s ON s.id = b.folder_source_id "
                                     "WHERE s.display_name = 'Gone'");
    fs::remove_all(root() / "Gone");

    // While a link stands in the root, nothing is deleted.
    fs::create_symlink("/etc", root() / "link");
    // The link counts as a skipped entry, and a scan that skipped anything cannot tell a deleted
    // folder from one it failed to see. The generation still closes, with the missing folder's
    // source kept.
    auto blocked = scan_to_end();
    EXPECT_GT(blocked.skipped_entries, 0u);
    EXPECT_TRUE(blocked.removed_box_ids.empty());
    EXPECT_EQ(one(pool(), "SELECT COUNT(*) FROM folder_sources WHERE display_name = 'Gone'"), "1");

    fs::remove(root() / "link");
    auto cleared = scan_to_end();
    EXPECT_EQ(cleared.skipped_entries, 0u);
    EXPECT_EQ(cleared.removed_box_ids, (std::vector<std::string>{gone_box}));
    EXPECT_EQ(one(pool(), "SELECT COUNT(*) FROM folder_sources WHERE display_name = 'Gone'"), "0");
    EXPECT_EQ(top_level_boxes(), (std::vector<std::string>{"Keep|automatic"}));
    // Keep alone is left: the rows of Gone and of the folder inside it went together with the
    // source.
    EXPECT_EQ(entries(), "1");
}

TEST_F(ManagedSyncTest, AnItemMovedWithoutItsDatabaseStepIsFoundAgainByItsIdentity) {
    write_text(root() / "Report" / "page.txt", "x");
    scan_to_end();
    const std::string box = one(pool(),
                                "SELECT id FROM boxes WHERE folder_source_id IN (SELECT id FROM folder_sources "
                                "WHERE display_name = 'Report')");
    // As a move interrupted after its disk step: the folder has its new name, the database the old one.
    fs::rename(root() / "Report", root() / "Final report");
    auto result = scan_to_end();
    // A rename keeps the inode, so the new name yields the identity already stored and the old row
    // is matched. The folder counts as one preserved object; the file inside, which has no box,
    // adds nothing.
    EXPECT_EQ(result.preserved_objects, 1u);
    EXPECT_TRUE(result.removed_box_ids.empty());
    // Looking the row up by the old box id proves that the same box was kept. A delete followed by
    // a new box would give the right name under another id, and this query would find nothing.
    EXPECT_EQ(one(pool(),
                  "SELECT b.id || '|' || s.display_name FROM boxes b JOIN folder_sources s ON s.id = "
                  "b.folder_source_id WHERE b.id = '" +
                      box + "'"),
              box + "|Final report");
}

TEST_F(ManagedSyncTest, ARootSwappedForAnEmptyFolderDeletesNothing) {
    make_dirs(root() / "Letters");
    scan_to_end();
    // The folder the workspace lived in is moved away and an empty one takes its path (an unmounted drive).
    fs::rename(root(), dir / "moved-away");
    make_dirs(root());
    // The moved folder still exists, so the new one at its path must have a different inode.
    // Without the comparison the walk would see an empty root with nothing skipped, which is just
    // the case in which missing items are deleted.
    auto refused = scan_managed_root(state, true);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind(), ErrorKind::ManagedRootMismatch);
    EXPECT_EQ(top_level_boxes(), (std::vector<std::string>{"Letters|automatic"}));
}

TEST_F(ManagedSyncTest, AForcedCallMidGenerationAsksForOneMoreCallAfterItCloses) {
    for (int j = 0; j < 300; ++j) write_text(root() / "many" / std::to_string(j), "");
    auto first = scan(true);
    EXPECT_TRUE(first.has_more);
    auto forced = scan(true);  // the generation goes on
    // The folder and its 300 files make 301 entries, so 301 - 256 = 45 were left. The forced call
    // finishes this queue and does not throw it away to walk again.
    EXPECT_EQ(forced.processed_entries, 45u);
    EXPECT_EQ(forced.queued_entries, 0u);
    EXPECT_TRUE(forced.has_more);  // once more, to start afresh
    EXPECT_EQ(one(pool(), "SELECT generation FROM managed_sync_state"), "1");
    auto fresh = scan(false);
    // This call is not forced, yet it opens the second generation: the earlier request was
    // remembered. Again 301 entries are found and only the first batch is handled, hence has_more.
    EXPECT_TRUE(fresh.has_more);
    EXPECT_NE(fresh.scanned_at, 0);
    while (scan(false).has_more) {
    }
    EXPECT_EQ(one(pool(), "SELECT generation FROM managed_sync_state"), "2");
}

TEST_F(ManagedSyncTest, AnEntryThatCannotBeRecordedIsSetAsideAndCountedAsSkipped) {
    make_dirs(root() / "A");
    make_dirs(root() / "B");
    scan_to_end();
    // A row the database refuses to update makes B alone fail; A and the new C are still recorded.
    exec_ok(pool(), "UPDATE managed_sync_entries SET locator_hash = randomblob(32) WHERE display_name = 'B'");
    exec_ok(pool(),
            "CREATE TRIGGER refuse_b BEFORE UPDATE ON managed_sync_entries WHEN NEW.display_name = 'B' "
            "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    make_dirs(root() / "C");
    LogWatch log;
    auto result = scan_to_end();
    // An entry the database refuses is counted like one the walk could not read, so it holds back
    // deletions in the same way. The two other folders show that a failure costs only the entry
    // concerned and not its batch.
    EXPECT_EQ(result.skipped_entries, 1u);
    EXPECT_EQ(log.count("managed_sync.entry_set_aside"), 1u);
    EXPECT_EQ(top_level_boxes(), (std::vector<std::string>{"A|automatic", "B|automatic", "C|automatic"}));
    // Nothing was deleted by the generation that set B aside.
    EXPECT_EQ(entries(), "3");
}

TEST_F(ManagedSyncTest, AWorldWithoutAFreeCellDoesNotHoldBackTheOthers) {
    const std::string tiny = add_world(1, 1, 9);
    make_dirs(root() / "Item");
    auto result = scan_to_end();
    // The item counts as created although one world could take no box for it: the count is of
    // items, not of boxes, and the home world's box is made regardless.
    EXPECT_EQ(result.created_objects, 1u);
    EXPECT_EQ(one(pool(), "SELECT COUNT(*) FROM boxes WHERE room_id = '" + tiny + "'"), "0");
    EXPECT_EQ(top_level_boxes(), (std::vector<std::string>{"Item|automatic"}));
}

TEST_F(ManagedSyncTest, EveryWorldGetsABoxUnlessSuppressedThereOrDeletedElsewhere) {
    const std::string home = one(pool(), "SELECT home_room_id FROM managed_sync_config");
    const std::string other = add_world(30, 30, 7);
    make_dirs(root() / "Shared");
    EXPECT_EQ(scan_to_end().created_objects, 1u);  // one item, however many worlds
    // The first column says whether the box is in the home world, and descending order puts that
    // one first. Both worlds use the same cell and colour, but only the home box is placed as
    // "automatic"; the other is "explicit".
    EXPECT_EQ(rows(pool(), "SELECT b.room_id = '" + home +
                               "', b.portable_placement_kind, b.grid_x, b.grid_z, "
                               "b.color FROM boxes b ORDER BY 1 DESC"),
              (std::vector<std::string>{"1|automatic|0|4|#2F7664", "0|explicit|0|4|#2F7664"}));
    EXPECT_EQ(one(pool(), "SELECT COUNT(*) || '|' || SUM(representation_suppressed) FROM managed_global_references"),
              "2|0");
    // The home world's box follows the workspace: the same id on every device.
    const std::string source = one(pool(), "SELECT id FROM folder_sources WHERE display_name = 'Shared'");
    // The id is worked out from the workspace id and the source id alone. Should the derivation
    // fail, "error" takes its place and the comparison fails with a readable value.
    EXPECT_EQ(one(pool(), "SELECT id FROM boxes WHERE room_id = '" + home + "'"),
              rules::derive_automatic_placement_id(layout.workspace_id, source).value_or("error"));

    // Removed by the user in the home world (the entry suppressed), removed on another device in the other.
    exec_ok(pool(), "DELETE FROM boxes");
    exec_ok(pool(), "DELETE FROM managed_global_references");
    // With the boxes and references gone, this flag is the only thing left that keeps the home
    // world from getting its box back.
    exec_ok(pool(), "UPDATE managed_sync_entries SET representation_suppressed = 1 WHERE display_name = 'Shared'");
    // The tombstone must carry the very id the other world's box would be given, so it is derived
    // from workspace, source and world in the same way. With any other id the box would simply be
    // made again.
    const std::string other_id =
        derive_global_world_placement_id(std::string_view(layout.workspace_id), source, other).value_or("");
    exec_ok(pool(),
            "INSERT INTO portable_tombstones (entity_kind, entity_id, lamport_clock, device_id, operation_id, "
            "created_at) VALUES ('box', '" +
                other_id + "', 1, '" + std::string(kDeviceId) + "', '" + std::string(kDeviceId) + "', 1)");
    ASSERT_TRUE(materialize_managed_sources(state, std::nullopt));
    EXPECT_EQ(rows(pool(), "SELECT s.display_name, b.room_id = '" + home +
                               "' FROM boxes b JOIN folder_sources s ON "
                               "s.id = b.folder_source_id ORDER BY 1, 2"),
              (std::vector<std::string>{}));
    // The references were deleted above, so both rows were written by this call. Each world is
    // marked as suppressed, one because of the entry's flag and one because of the tombstone,
    // whereas the count earlier in the test had none.
    EXPECT_EQ(rows(pool(), "SELECT world_id = '" + home +
                               "', representation_suppressed FROM managed_global_references "
                               "WHERE folder_source_id = '" +
                               source + "' ORDER BY 1"),
              (std::vector<std::string>{"0|1", "1|1"}));
}

TEST_F(ManagedSyncTest, AnEmptyRootClosesAtOnceAndAScanThatChangedNothingKeepsTheUndo) {
    auto first = scan(true);
    EXPECT_EQ(first.processed_entries, 0u);
    EXPECT_FALSE(first.has_more);
    EXPECT_EQ(one(pool(), "SELECT generation FROM managed_sync_state"), "1");
    {
        // The undo slot is reached through a hold on the write gate. The block gives the hold up
        // before the next scan, which has to reach the same slot to clear it.
        auto hold = state.write_gate->acquire().get();
        hold.undo_slot() = UndoEntry{"Earlier change", {}, std::nullopt};
    }
    // Even a forced scan that closes a generation leaves the undo alone as long as it changes
    // nothing; having run is not what clears it.
    scan(true);
    EXPECT_TRUE(state.write_gate->acquire().get().undo_slot().has_value());
    make_dirs(root() / "New");
    EXPECT_EQ(scan(true).created_objects, 1u);
    EXPECT_FALSE(state.write_gate->acquire().get().undo_slot().has_value());
}

TEST_F(ManagedSyncTest, TheProgramsOwnNewFolderKeepsItsUndo) {
    scan_to_end();
    make_dirs(root() / "Made");
    const ManagedDiskChange made{CreatedFolderChange{root() / "Made"}};
    // This note is what tells the refresh that the folder is the program's own work. It has to be
    // made before the refresh runs; without it the new folder would count as a change from outside
    // and clear the undo, as Other does below.
    note_own_disk_changes(state, made);
    {
        auto hold = state.write_gate->acquire().get();
        hold.undo_slot() = UndoEntry{"Create managed folder object", {}, made};
    }
    // The folder still gets its entry and box as any new item would; only the effect on the undo
    // differs.
    EXPECT_EQ(refresh_to_end({root() / "Made"}).created_objects, 1u);
    EXPECT_TRUE(state.write_gate->acquire().get().undo_slot().has_value());
    // Another folder appearing outside the program takes the undo away.
    make_dirs(root() / "Other");
    EXPECT_EQ(refresh_to_end({root() / "Other"}).created_objects, 1u);
    EXPECT_FALSE(state.write_gate->acquire().get().undo_slot().has_value());
}

// A folder the program moved into the trash, seen gone a moment later: the delete stays undoable.
TEST_F(ManagedSyncTest, TheProgramsOwnDeleteKeepsItsUndo) {
    make_dirs(root() / "Gone");
    scan_to_end();
    make_dirs(root() / "Trash");
    fs::rename(root() / "Gone", root() / "Trash" / "Gone");
    const ManagedDiskChange trashed{TrashedChange{root() / "Gone", root() / "Trash" / "Gone", {}}};
    note_own_disk_changes(state, trashed);
    {
        auto hold = state.write_gate->acquire().get();
        hold.undo_slot() = UndoEntry{"Delete managed item", {}, trashed};
    }
    // Both ends of the move are reported, as a watcher would see them. The Trash folder at the top
    // of the root is excluded from the mirror, so the item is seen only as gone from its old
    // place.
    refresh_to_end({root() / "Gone", root() / "Trash" / "Gone"});
    EXPECT_TRUE(state.write_gate->acquire().get().undo_slot().has_value());
}

// ---- refresh --------------------------------------------------------------------------------------

TEST_F(ManagedSyncTest, BeforeTheFirstClosedGenerationARefreshWalksNothing) {
    make_dirs(root() / "Early");
    // With no complete baseline there is nothing to compare a changed path with. The refresh
    // answers with an empty result and no error, has_more is false, and the folder gets no row
    // from it.
    auto result = refresh({root() / "Early"});
    EXPECT_EQ(result.processed_entries, 0u);
    EXPECT_FALSE(result.has_more);
    EXPECT_EQ(entries(), "0");
}

TEST_F(ManagedSyncTest, ARenameReportedWithBothPathsKeepsItsRowAndBox) {
    write_text(root() / "Docs" / "old.txt", "x");
    scan_to_end();
    const std::string key =
        one(pool(), "SELECT hex(entry_key) FROM managed_sync_entries WHERE display_name = 'old.txt'");
    fs::rename(root() / "Docs" / "old.txt", root() / "Docs" / "new.txt");
    // Both paths go into one call, so the row that lost its path and the file that appeared can be
    // matched by identity. The unchanged key below shows that the row was updated and not
    // replaced.
    auto result = refresh_to_end({root() / "Docs" / "old.txt", root() / "Docs" / "new.txt"});
    EXPECT_TRUE(result.removed_box_ids.empty());
    EXPECT_EQ(one(pool(), "SELECT hex(entry_key) FROM managed_sync_entries WHERE display_name = 'new.txt'"), key);
    EXPECT_EQ(entries(), "2");
    // A renamed top-level folder keeps its source and box.
    fs::rename(root() / "Docs", root() / "Papers");
    auto renamed = refresh_to_end({root() / "Docs", root() / "Papers"});
    // Only the top-level folder counts as preserved. Its file has a new path as well, but no
    // source of its own.
    EXPECT_EQ(renamed.preserved_objects, 1u);
    EXPECT_TRUE(renamed.removed_box_ids.empty());
    EXPECT_EQ(top_level_boxes(), (std::vector<std::string>{"Papers|automatic"}));
}

TEST_F(ManagedSyncTest, ADeletedTopLevelFolderTakesItsSourceBoxesAndPosters) {
    write_text(root() / "Old" / "a" / "b.txt", "x");
    make_dirs(root() / "Stays");
    scan_to_end();
    const std::string box = one(pool(),
                                "SELECT b.id FROM boxes b JOIN folder_sources s ON s.id = b.folder_source_id "
                                "WHERE s.display_name = 'Old'");
    fs::remove_all(root() / "Old");
    // The counter is read before the refresh so that the rise can be checked below: removing a
    // source must also announce that its cached folder entries are out of date.
    const std::uint64_t epoch = state.folder_entries_cleared->load();
    auto result = refresh_to_end({root() / "Old"});
    EXPECT_EQ(result.removed_box_ids, (std::vector<std::string>{box}));
    // Four rows were recorded (Old, a, b.txt and Stays), and reporting only the top folder removes
    // the three that belonged to it.
    EXPECT_EQ(entries(), "1");
    EXPECT_EQ(one(pool(), "SELECT COUNT(*) FROM folder_sources WHERE display_name = 'Old'"), "0");
    EXPECT_GT(state.folder_entries_cleared->load(), epoch);
}

TEST_F(ManagedSyncTest, ARowThatCannotBeDeletedDoesNotKeepTheOthers) {
    write_text(root() / "Old" / "a" / "b.txt", "x");
    scan_to_end();
    const std::string box = one(pool(), "SELECT id FROM boxes");
    // The trigger blocks the deepest row alone. The box and the two folder rows above it must
    // still go, and the refusal is logged once instead of failing the refresh.
    exec_ok(pool(),
            "CREATE TRIGGER keep_b BEFORE DELETE ON managed_sync_entries WHEN OLD.display_name = 'b.txt' "
            "BEGIN SELECT RAISE(ABORT, 'kept'); END");
    fs::remove_all(root() / "Old");
    LogWatch log;
    auto result = refresh_to_end({root() / "Old"});
    EXPECT_EQ(result.removed_box_ids, (std::vector<std::string>{box}));
    EXPECT_EQ(log.count("managed_sync.removal_set_aside"), 1u);
    EXPECT_EQ(rows(pool(), "SELECT display_name FROM managed_sync_entries"), (std::vector<std::string>{"b.txt"}));
}

TEST_F(ManagedSyncTest, PathsReportedWhileWorkIsQueuedAreKeptForLater) {
    for (int j = 0; j < 600; ++j) write_text(root() / "many" / std::to_string(j), "");
    scan(true);  // a full scan's queue is waiting
    make_dirs(root() / "Late");
    auto during = refresh({root() / "Late"});
    // The folder and its 600 files make 601 entries, so 345 are still queued after the first
    // batch. The refresh keeps its path for later and says has_more, so the caller knows to come
    // back.
    EXPECT_TRUE(during.has_more);
    EXPECT_EQ(one(pool(), "SELECT COUNT(*) FROM managed_sync_entries WHERE display_name = 'Late'"), "0");
    while (scan(false).has_more) {
    }
    // The queue is empty now: the kept path is walked by the next refresh, whatever it was given.
    refresh_to_end({});
    EXPECT_EQ(one(pool(), "SELECT COUNT(*) FROM managed_sync_entries WHERE display_name = 'Late'"), "1");
}

TEST_F(ManagedSyncTest, ANewNestedFileCountsOnTheNearestFolderBoxAfterTheBaseline) {
    write_text(root() / "Box" / "first.txt", "x");
    scan_to_end();
    // Items found by the scan that builds the baseline are not news, so the counter stays at zero;
    // only what appears later is counted.
    EXPECT_EQ(one(pool(), "SELECT sync_new_count FROM folder_sources WHERE display_name = 'Box'"), "0");
    write_text(root() / "Box" / "sub" / "second.txt", "y");
    auto result = refresh_to_end({root() / "Box" / "sub"});
    EXPECT_EQ(result.new_nested_items, 2u);  // the folder and the file
    // The folder sub has no box of its own, so it and the file inside both count on Box, the
    // nearest folder above that has one. Only sub was reported, yet its contents were walked too.
    EXPECT_EQ(one(pool(), "SELECT sync_new_count FROM folder_sources WHERE display_name = 'Box'"), "2");
    ASSERT_EQ(result.boxes.size(), 1u);
    EXPECT_EQ(result.boxes[0].new_item_count, 2u);
}

// ---- locks ----------------------------------------------------------------------------------------

TEST_F(ManagedSyncTest, ScansRefreshesBoxMovesAndWorkspaceSynchronisationNeverDeadlock) {
    for (int j = 0; j < 40; ++j) write_text(root() / ("top" + std::to_string(j % 4)) / std::to_string(j), "");
    scan_to_end();
    // Each thread adds one when its loop is done. The main thread watches this number because
    // joining a deadlocked thread would hang the test without a message.
    std::atomic<int> finished{0};
    std::vector<std::thread> threads;
    threads.emplace_back([&] {
        // Calls 0, 3, 6, 9 and 12 are forced, so new generations are asked for while earlier ones
        // may still be running.
        for (int i = 0; i < 15; ++i) (void)scan_managed_root(state, i % 3 == 0);
        ++finished;
    });
    threads.emplace_back([&] {
        // One path exists and the other never does, so refreshes deal with a present and a missing
        // item while the scans run. The results are ignored: this test asks only that every call
        // returns.
        for (int i = 0; i < 15; ++i) (void)apply_managed_path_changes(state, {root() / "top1", root() / "new"});
        ++finished;
    });
    threads.emplace_back([&] {  // a box move: the write gate, then both synchronisation locks
        for (int i = 0; i < 15; ++i) {
            auto gate = state.write_gate->acquire().get();
            // scoped_lock takes both locks with the standard library's deadlock avoidance,
            // whatever order other threads use. The gate is already held here, so a thread that
            // waited for the gate while holding either lock could block this one for good.
            std::scoped_lock sync(*state.managed_root_lock, *state.portable_sync_lock);
        }
        ++finished;
    });
    threads.emplace_back([&] {  // the workspace synchronisation: both locks, never the gate
        for (int i = 0; i < 15; ++i) {
            // The managed root's lock is taken before the portable one, and both are held across
            // the call. This thread must not ask for the gate, as the box move above holds the
            // gate while it waits for these locks.
            std::unique_lock managed(*state.managed_root_lock);
            std::unique_lock portable(*state.portable_sync_lock);
            (void)materialize_managed_sources(state, std::nullopt);
        }
        ++finished;
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (finished.load() < 4 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_EQ(finished.load(), 4) << "a lock order deadlocked";
    // Joining is quick at this point, as the check above has shown that all four loops are
    // finished.
    for (std::thread& t : threads) t.join();
}

// ---- the start-up's own items --------------------------------------------------------------------

// The start-up puts the starter world's items into a new workspace folder; the first scan, whenever it
// runs, takes them over: the program's own change, which keeps an undo made in between.
using StarterItemsScanTest = StartedStorageTest;

// The base fixture is used directly, so the clearing done by ManagedSyncTest does not run and the
// starter items are still in the folder for the first scan to find.
TEST_F(StarterItemsScanTest, TheFirstScanOfTheStarterItemsKeepsAnUndoMadeBeforeIt) {
    {
        auto hold = state.write_gate->acquire().get();
        hold.undo_slot() = UndoEntry{"Import world", {}, std::nullopt};
    }
    std::size_t shown = 0;
    auto scanned = scan_managed_root(state, true);
    for (int i = 0; scanned && i < 100; ++i) {
        // The boxes are added up before has_more is looked at, so the last batch counts too. A
        // failed call ends the loop through its condition and is reported by the assertion after
        // it.
        shown += scanned->boxes.size();
        if (!scanned->has_more) break;
        scanned = scan_managed_root(state, false);
    }
    ASSERT_TRUE(scanned) << scanned.error().log_text();
    // A scan that changes nothing keeps the undo anyway, so without this check the last line could
    // pass without the starter items having been taken over at all.
    EXPECT_GE(shown, 1u) << "the scan changed the mirror";
    EXPECT_TRUE(state.write_gate->acquire().get().undo_slot().has_value());
}

}  // namespace
}  // namespace vantarel::storage
