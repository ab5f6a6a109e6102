// Recovery of interrupted world-package imports: which leftovers are handed to the clean-up, which are
// left alone, and the removal itself, which never reaches outside the folders it was given.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>

#include "platform/file_faults.hpp"
#include "records/defaults/import_cleanup_recovery.hpp"
#include "startup_test_support.hpp"
#include "storage/package_import/import_cleanup.hpp"
#include "storage/package_import/import_recovery.hpp"

namespace vantarel::storage {
namespace {
namespace fs = std::filesystem;
using namespace testing;

const std::string D(kDeviceId);
// Leftovers carrying this id belong to another device and must stay where they are.
constexpr std::string_view kOtherDevice = "0190a1b2-c3d4-7e5f-8a9b-ffffffffffff";

// Builds a fresh workspace for each test and separates choosing leftovers from removing them:
// recover() only collects the chosen paths, so the folders stay on disk. The recovery itself still
// deletes a record whose target is gone.
class ImportRecoveryTest : public ::testing::Test {
protected:
    void SetUp() override {
        startup_log();
        pool = fresh_database(dir);
        // canonical() throws for a path that does not exist, so the managed root must be there by
        // now. Tests compare paths as spelled, so they all build on this one form.
        root = fs::canonical(layout.managed_root);
        // Only the paths are set here. The failure test later puts a file and a link where the
        // parents of these folders would be, which works because nothing has been created yet.
        staging = layout.metadata_root / "temporary" / "imports" / D;
        records_dir = layout.metadata_root / "recovery" / "imports" / D;
    }

    // Runs the recovery with a clean-up that only notes what it was handed.
    void recover() {
        // Only handed starts anew; correlations keeps growing when a test calls this more than
        // once.
        handed.clear();
        recover_orphaned_staging(root, layout.metadata_root, layout.device_id, *pool,
                                 [this](const fs::path& target, std::string_view correlation_id) {
                                     handed.push_back(target);
                                     // Copied into a string, since the view need not outlive the
                                     // call.
                                     correlations.emplace_back(correlation_id);
                                 });
    }
    bool was_handed(const fs::path& target) const {
        return std::find(handed.begin(), handed.end(), target) != handed.end();
    }
    void register_folder_source(const std::string& id, const fs::path& path) {
        // The path is stored as its raw bytes, the form in which a linux locator is kept, and each
        // source gets a random hash of its own.
        exec_ok(*pool, "INSERT INTO folder_sources (id, platform, locator_native, locator_hash, display_name, "
                       "created_at, updated_at) VALUES ('" + id + "', 'linux', CAST('" + path.string() +
                           "' AS BLOB), randomblob(32), 'f', 1, 1)");
    }
    // Uses the real writer, so a record built here is well-formed JSON and gets refused for what
    // it says, not for its syntax.
    fs::path write_record(const std::string& file, const records::ImportCleanupRecovery& record) {
        const fs::path path = records_dir / file;
        write_text(path, records::write_import_cleanup_recovery(record));
        return path;
    }
    // Format and version keep their defaults, so a test can spoil one field at a time. The fixed
    // correlation id lets a test see whether the recovery passes on the id from the record.
    static records::ImportCleanupRecovery record_for(std::string kind, std::string name) {
        records::ImportCleanupRecovery record;
        record.correlation_id = "0190a1b2-0000-7000-8000-000000000001";
        record.target_kind = std::move(kind);
        record.target_name = std::move(name);
        return record;
    }

    // Must stay ahead of layout, which is initialised from it, and of pool, which is destroyed
    // before it.
    TempDir dir;
    WorkspaceLayout layout = layout_in(dir);
    PoolHandle pool;
    fs::path root, staging, records_dir;
    std::vector<fs::path> handed;
    std::vector<std::string> correlations;
};

TEST_F(ImportRecoveryTest, ManagedRootLeftoversOfThisDeviceAreHandedToTheCleanUp) {
    struct Case {
        std::string name;
        bool handed;
    };
    // A partial name needs the exact lower-case prefix, this device's id, a further hyphen and the
    // .partial ending; the part between may be empty. An imported world's name must end in the
    // device id and 8 or 12 hex digits of either case, so 7 or 10 digits fail, as does the g in
    // 0123abcg. The id directly before the digits is the one that counts, which lets a world name
    // contain the same separator and id.
    const std::vector<Case> cases = {
        {".vantarel-import-" + D + "-a1b2.partial", true},
        {".vantarel-import-" + D + "-.partial", true},
        {".vantarel-publish-" + D + "-x.partial", true},
        {".vantarel-import-" + std::string(kOtherDevice) + "-a1b2.partial", false},
        {".vantarel-import-" + D + "-a1b2", false},
        {".vantarel-import-" + D + ".partial", false},
        {".VANTAREL-IMPORT-" + D + "-a1b2.partial", false},
        {"Imported world - Garden - " + D + " - 0123abCD", true},
        {"Imported world - Garden - " + D + " - 0123456789ab", true},
        {"Imported world - A - " + D + " - B - " + D + " - deadbeef", true},
        {"Imported world - Garden - " + D + " - 0123abc", false},
        {"Imported world - Garden - " + D + " - 0123abcg", false},
        {"Imported world - Garden - " + D + " - 0123456789", false},
        {"Imported world - Garden - " + std::string(kOtherDevice) + " - 0123abcd", false},
        {"imported world - Garden - " + D + " - 0123abcd", false},
        {"Garden", false},
    };
    for (const auto& c : cases) fs::create_directory(root / c.name);
    recover();
    for (const auto& c : cases) EXPECT_EQ(was_handed(root / c.name), c.handed) << c.name;
    // Leftovers found by scanning share one correlation id for the whole run; 36 characters is the
    // length of a UUID in text form.
    EXPECT_TRUE(std::all_of(correlations.begin(), correlations.end(),
                            [&](const std::string& id) { return id == correlations.front(); }));
    EXPECT_EQ(correlations.front().size(), 36u);
}

TEST_F(ImportRecoveryTest, PublishedWorldFolderHoldingARegisteredSourceIsLeftInPlace) {
    const fs::path used = root / ("Imported world - Used - " + D + " - 0123abcd");
    const fs::path exact = root / ("Imported world - Exact - " + D + " - 0123abce");
    const fs::path unused = root / ("Imported world - Unused - " + D + " - 0123abcf");
    // Never created on disk. With "d-extra" added it ends in 0123abcd-extra, a sibling whose path
    // begins with the whole path of the used folder without lying inside it.
    const fs::path prefix_only = root / ("Imported world - Used - " + D + " - 0123abc");
    for (const auto& folder : {used, exact, unused}) fs::create_directories(folder / "notes");
    // A source below the folder keeps it in place, and so does a source that is the folder itself.
    register_folder_source("inside", used / "notes");
    register_folder_source("same", exact);
    register_folder_source("sibling", fs::path(prefix_only.string() + "d-extra"));
    recover();
    EXPECT_FALSE(was_handed(used));
    EXPECT_FALSE(was_handed(exact));
    EXPECT_TRUE(was_handed(unused));
}

TEST_F(ImportRecoveryTest, MatchingEntryThatIsNoFolderIsKeptAndReported) {
    const fs::path file = root / (".vantarel-import-" + D + "-f.partial");
    const fs::path link = root / (".vantarel-publish-" + D + "-l.partial");
    write_text(file, "data");
    fs::create_directory(dir / "outside");
    // The link leads to a real folder, so a check that followed links would take it for a regular
    // directory.
    fs::create_directory_symlink(dir / "outside", link);
    LogWatch log;
    recover();
    EXPECT_TRUE(handed.empty());
    EXPECT_TRUE(fs::exists(file));
    EXPECT_TRUE(fs::is_symlink(link));
    const auto reports = log.with_context("storage.import_recovery.unsafe_entry");
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_NE(reports[0].find("A reserved import recovery entry was retained because it was not a regular directory."),
              std::string::npos);
    EXPECT_NE(reports[0].find("correlation_id="), std::string::npos);
}

TEST_F(ImportRecoveryTest, StagingParentFoldersEndingInPartialAreHandedOver) {
    // The device id is already part of the staging path, so the ending alone decides here. The
    // plain file and the link show that the entry must also be a real folder.
    fs::create_directories(staging / "a.partial");
    fs::create_directories(staging / "b");
    write_text(staging / "c.partial", "");
    fs::create_directory(dir / "elsewhere");
    fs::create_directory_symlink(dir / "elsewhere", staging / "d.partial");
    recover();
    EXPECT_EQ(handed, std::vector<fs::path>{staging / "a.partial"});
}

TEST_F(ImportRecoveryTest, RecoveryRecordsFromTheWorkspaceAreActedOnOnlyWhenSafe) {
    // Both targets exist, so a record that is accepted has something to hand over.
    fs::create_directories(root / "target");
    fs::create_directories(staging / "staged");
    struct Case {
        std::string file;
        records::ImportCleanupRecovery record;
    };
    auto version_two = record_for("published", "target");
    version_two.format_version = 2;
    auto other_format = record_for("published", "target");
    other_format.format = "vantarel.something-else";
    // Each record is spoiled in one way: wrong version, wrong format, unknown kind, or a name that
    // is not a single plain path component. In the control character case the hex escape ends
    // before the g, which is no hex digit, so the name holds one control byte between "tar" and
    // "get".
    const std::vector<Case> refused = {
        {"v2.json", version_two},
        {"format.json", other_format},
        {"empty.json", record_for("published", "")},
        {"dotdot.json", record_for("published", "..")},
        {"dot.json", record_for("publication", ".")},
        {"slash.json", record_for("published", "a/b")},
        {"absolute.json", record_for("published", "/x")},
        {"backslash.json", record_for("published", "a\\b")},
        {"control.json", record_for("published", "tar\x01get")},
        {"kind.json", record_for("trash", "target")},
    };
    std::vector<fs::path> refused_files;
    for (const auto& c : refused) refused_files.push_back(write_record(c.file, c.record));
    write_text(records_dir / "broken.json", "{\"format\":");
    // The content is valid; the upper-case extension alone keeps this file from being acted on.
    write_text(records_dir / "upper.JSON", records::write_import_cleanup_recovery(record_for("published", "target")));
    const fs::path acted = write_record("acted.json", record_for("published", "target"));
    const fs::path staged = write_record("staged.json", record_for("staging", "staged"));
    // No folder of this name is ever made, so this stands for a clean-up that finished but left
    // its record behind.
    const fs::path gone = write_record("gone.json", record_for("publication", "already-removed"));

    recover();
    // Directory order is unspecified, so both lists are sorted before they are compared.
    std::sort(handed.begin(), handed.end());
    std::vector<fs::path> expected{root / "target", staging / "staged"};
    std::sort(expected.begin(), expected.end());
    // The whole list is compared, so the target folder must appear exactly once, although several
    // of the refused records name it too.
    EXPECT_EQ(handed, expected);
    // Targets that come from records carry the id stored in the record, unlike scanned leftovers,
    // which get one id for the run.
    EXPECT_TRUE(std::all_of(correlations.begin(), correlations.end(),
                            [](const std::string& id) { return id == "0190a1b2-0000-7000-8000-000000000001"; }));
    // Refused records are left on disk rather than deleted.
    for (const auto& file : refused_files) EXPECT_TRUE(fs::exists(file)) << file;
    EXPECT_TRUE(fs::exists(records_dir / "broken.json"));
    EXPECT_TRUE(fs::exists(records_dir / "upper.JSON"));
    EXPECT_TRUE(fs::exists(acted)) << "its target still exists, so the record waits for a later start-up";
    EXPECT_TRUE(fs::exists(staged));
    EXPECT_FALSE(fs::exists(gone)) << "a record whose target is gone is deleted";
}

TEST_F(ImportRecoveryTest, UnlistableManagedRootEndsTheRecoveryWithOneRecord) {
    // A complete run would delete this record, so its survival shows that the recovery stopped
    // before it dealt with the records.
    const fs::path gone = write_record("gone.json", record_for("publication", "already-removed"));
    const fs::path missing_root = dir / "no-such-root";
    LogWatch log;
    recover_orphaned_staging(missing_root, layout.metadata_root, layout.device_id, *pool,
                             [this](const fs::path& target, std::string_view) { handed.push_back(target); });
    EXPECT_EQ(log.count("storage.import_recovery.enumerate"), 1u);
    EXPECT_TRUE(fs::exists(gone)) << "the recovery records wait for the next start-up";
}

// Each block blocks one step and the first two clear their obstacle at the end, because the
// recovery stops at the first failure and would not reach the step the next block is about.
TEST_F(ImportRecoveryTest, PreparationAndDatabaseFailuresEndTheRecovery) {
    {
        LogWatch log;
        // A regular file in this place makes it impossible to create the staging folders below it.
        write_text(layout.metadata_root / "temporary", "a file where a folder belongs");
        recover();
        EXPECT_EQ(log.count("storage.import_recovery.staging"), 1u);
        fs::remove(layout.metadata_root / "temporary");
    }
    {
        LogWatch log;
        fs::create_directories(dir / "elsewhere");
        fs::create_directory_symlink(dir / "elsewhere", layout.metadata_root / "recovery");
        recover();
        EXPECT_EQ(log.count("storage.import_recovery.records"), 1u);
        EXPECT_TRUE(fs::is_empty(dir / "elsewhere")) << "nothing is made through a link";
        // Removes the link itself, not the folder it leads to.
        fs::remove(layout.metadata_root / "recovery");
    }
    {
        LogWatch log;
        // This name would normally be handed over. With the table renamed, the recovery cannot
        // tell whether a registered source lies inside, so it must hand over nothing.
        fs::create_directory(root / (".vantarel-import-" + D + "-x.partial"));
        exec_ok(*pool, "ALTER TABLE folder_sources RENAME TO folder_sources_gone");
        recover();
        EXPECT_EQ(log.count("storage.import_recovery.database"), 1u);
        EXPECT_TRUE(handed.empty());
    }
}

TEST_F(ImportRecoveryTest, OnlyTheFirst4096EntriesOfAFolderAreExamined) {
    fs::create_directories(staging);
    // Every entry qualifies, so the number handed over equals the number examined. Which of the
    // 5000 are reached depends on directory order, so only the count is checked.
    for (int i = 0; i < 5000; ++i) fs::create_directory(staging / (std::to_string(i) + ".partial"));
    recover();
    EXPECT_EQ(handed.size(), kImportRecoveryScanLimit);
}

// The real clean-up, as the start-up runs it.
class ImportCleanupTest : public ImportRecoveryTest {
protected:
    // Without the last argument the function uses its own clean-up, which really deletes. The
    // handed list stays empty, so these tests look at the disk instead.
    void recover_for_real() { recover_orphaned_staging(root, layout.metadata_root, layout.device_id, *pool); }
};

TEST_F(ImportCleanupTest, CrashLeftoversAreRemovedWithoutFollowingLinksOut) {
    const fs::path outside = dir / "outside";
    write_text(outside / "precious.txt", "keep me");
    const fs::path staged_in_root = root / (".vantarel-import-" + D + "-1.partial");
    const fs::path publishing = root / (".vantarel-publish-" + D + "-2.partial");
    const fs::path staged = staging / "3.partial";
    for (const auto& folder : {staged_in_root, publishing, staged}) {
        // Writing the file also makes the nested folder, which the link on the next line needs.
        // The link sits below the top level, so it is met in the middle of a recursive removal.
        write_text(folder / "nested" / "file.bin", "x");
        fs::create_directory_symlink(outside, folder / "nested" / "link");
    }
    recover_for_real();
    // symlink_status looks at the entry itself, so a link left in this place would still count as
    // existing.
    EXPECT_FALSE(fs::exists(fs::symlink_status(staged_in_root)));
    EXPECT_FALSE(fs::exists(fs::symlink_status(publishing)));
    EXPECT_FALSE(fs::exists(fs::symlink_status(staged)));
    EXPECT_EQ(read_text(outside / "precious.txt"), "keep me");
}

TEST_F(ImportCleanupTest, PublishedWorldFolderIsTheUsersAndIsNeverDeleted) {
    // The name matches and no source is registered, so the recovery does hand this folder over,
    // both from the scan and through the record. It is the clean-up that refuses it, and the
    // record stays because its target still exists.
    const fs::path published = root / ("Imported world - Garden - " + D + " - 0123abcd");
    write_text(published / "my notes.txt", "added by the user");
    const fs::path record = write_record("published.json", record_for("published", published.filename().string()));
    recover_for_real();
    EXPECT_EQ(read_text(published / "my notes.txt"), "added by the user");
    EXPECT_TRUE(fs::exists(record));
}

TEST_F(ImportCleanupTest, HostileRecordsTouchNothingOutsideTheirFolders) {
    // Folders a hostile record might aim at: the workspace's parent, the managed root itself, a sibling.
    write_text(dir / "sibling" / "keep.txt", "sibling");
    write_text(root / "ordinary folder" / "keep.txt", "ordinary");
    // The last name is an existing folder in the managed root; it is well-formed but is not the
    // name of a leftover, so it must survive too.
    for (const auto& name : {"..", ".", "../sibling", "/x", "ordinary folder"}) {
        // The names contain slashes, so a hash of each serves as the file name, with r and s
        // keeping the two kinds of record apart.
        write_record(std::string("r") + std::to_string(std::hash<std::string>{}(name)) + ".json",
                     record_for("publication", name));
        write_record(std::string("s") + std::to_string(std::hash<std::string>{}(name)) + ".json",
                     record_for("staging", name));
    }
    recover_for_real();
    EXPECT_EQ(read_text(dir / "sibling" / "keep.txt"), "sibling");
    EXPECT_EQ(read_text(root / "ordinary folder" / "keep.txt"), "ordinary");
    EXPECT_TRUE(fs::exists(layout.metadata_root));
}

TEST(ImportCleanup, RemovableOnlyWhereALeftoverMayBe) {
    TempDir dir;
    const fs::path root = dir / "root";
    const fs::path metadata = root / ".vantarel";
    const fs::path records_dir = metadata / "recovery" / "imports" / D;
    fs::create_directories(records_dir);
    struct Case {
        fs::path target;
        CleanupOutcome outcome;
    };
    // Place and name must both fit: a reserved partial name directly in the managed root, or a
    // .partial folder directly in this device's staging folder. The same reserved name one level
    // deeper or beside the root is refused, and so is a published world folder.
    const std::vector<Case> cases = {
        {root / (".vantarel-import-" + D + "-a.partial"), CleanupOutcome::Succeeded},
        {root / "nested" / (".vantarel-import-" + D + "-a.partial"), CleanupOutcome::SkippedUnsafeTarget},
        {root / ("Imported world - W - " + D + " - 0123abcd"), CleanupOutcome::SkippedUnsafeTarget},
        {root / "Holiday photos", CleanupOutcome::SkippedUnsafeTarget},
        {metadata / "temporary" / "imports" / D / "x.partial", CleanupOutcome::Succeeded},
        {metadata / "temporary" / "imports" / D / "x", CleanupOutcome::SkippedUnsafeTarget},
        {dir / (".vantarel-import-" + D + "-a.partial"), CleanupOutcome::SkippedUnsafeTarget},
    };
    for (const auto& c : cases) {
        // The inner folder makes each target non-empty, so success requires a recursive removal.
        fs::create_directories(c.target / "inner");
        EXPECT_EQ(clean_up_import_leftover(c.target, root, metadata, D, records_dir, "corr"), c.outcome) << c.target;
        // A refused target must still be there afterwards, so the outcome is checked against the
        // disk as well.
        EXPECT_EQ(fs::exists(c.target), c.outcome != CleanupOutcome::Succeeded) << c.target;
    }
}

TEST(ImportCleanup, FailedRemovalLeavesARecoveryRecordForTheNextStartUp) {
    TempDir dir;
    const fs::path root = dir / "root";
    const fs::path metadata = root / ".vantarel";
    const fs::path records_dir = metadata / "recovery" / "imports" / D;
    fs::create_directories(records_dir);
    const fs::path target = root / (".vantarel-import-" + D + "-a.partial");
    write_text(target / "locked" / "file", "x");
    const LogWatch log;
    {
        // The file cannot be removed, as below a folder that denies writing.
        platform::ScopedFileFault denied({platform::FileStep::Remove, EACCES, "file"});
        // The failure comes back as an outcome, and the steps below check what it leaves behind:
        // one log entry, the file, and a record.
        EXPECT_EQ(clean_up_import_leftover(target, root, metadata, D, records_dir, "corr"), CleanupOutcome::Failed);
        EXPECT_GT(denied.failures(), 1u);  // retried before giving up
    }
    const auto logged = log.with_context("storage.cleanup");
    // One entry for the whole clean-up, however many attempts were made.
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_NE(logged[0].find("; cleanup=failed"), std::string::npos) << logged[0];
    EXPECT_TRUE(fs::exists(target / "locked" / "file"));
    std::vector<fs::path> written;
    for (const auto& entry : fs::directory_iterator(records_dir)) written.push_back(entry.path());
    ASSERT_EQ(written.size(), 1u);
    // Read back with the reader for such records, so this also shows that what was written can be
    // parsed again.
    auto record = records::read_import_cleanup_recovery(read_text(written[0]));
    ASSERT_TRUE(record);
    EXPECT_EQ(record->target_kind, "staging");
    // The record holds the bare folder name, not a path, in keeping with the rule that refuses
    // names containing separators.
    EXPECT_EQ(record->target_name, target.filename().string());
    EXPECT_EQ(record->correlation_id, "corr");
}

}  // namespace
}  // namespace vantarel::storage
