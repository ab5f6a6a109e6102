// Recovery of interrupted world-package imports: which leftovers are handed to the clean-up, which are
// left alone, and the removal itself, which never reaches outside the folders it was given.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

#include "managed_fs/import_cleanup.hpp"
#include "platform/file_faults.hpp"
#include "records/defaults/import_cleanup_recovery.hpp"
#include "storage/startup_test_support.hpp"
#include "use_cases/import_recovery.hpp"

namespace vantarel::storage {

using managed_fs::any_path_at_or_under;
using managed_fs::clean_up_import_target;
using managed_fs::CleanupOutcome;
using managed_fs::discard_unimported_world_folder;
using managed_fs::import_cleanup_shape;
using managed_fs::ImportFolders;
using managed_fs::prepare_import_recovery_directory;
using managed_fs::prepare_import_staging_parent;
using use_cases::kImportRecoveryScanLimit;
using use_cases::recover_orphaned_staging;

namespace {
namespace fs = std::filesystem;
using namespace testing;

// Drives the start-up recovery of interrupted imports, and the clean-up it hands leftovers to,
// over real temporary folders and a real database. A folder is picked up by its reserved name or
// through a JSON record that names it, and is left alone when a registered source lies at or below
// it. The first fixture swaps the clean-up for a recorder, so selection can be checked while the
// folders stay in place; ImportCleanupTest runs the same recovery with its default clean-up.
// ImportCleanupTargetTest calls the removal of a single target directly, with injected file faults
// for the retry and record paths. D is the device id that goes into reserved names and per-device
// folders.
const std::string D(kDeviceId);
constexpr std::string_view kOtherDevice = "0190a1b2-c3d4-7e5f-8a9b-ffffffffffff";

class ImportRecoveryTest : public ::testing::Test {
protected:
    // The root is made canonical so that paths the recovery hands back compare equal even if the
    // temporary folder is reached through a link. The staging and records paths are merely
    // computed here; a test that needs their contents creates them.
    void SetUp() override {
        pool = fresh_database(dir);
        root = fs::canonical(layout.managed_root);
        staging = layout.metadata_root / "temporary" / "imports" / D;
        records_dir = layout.metadata_root / "recovery" / "imports" / D;
    }

    // Runs the recovery with a clean-up that only notes what it was handed.
    void recover() {
        // The handed list starts anew with each run, but correlations keeps growing, so a test
        // that compares correlation ids should call recover once.
        handed.clear();
        recover_orphaned_staging(root, layout.metadata_root, layout.device_id, *pool,
                                 [this](const fs::path& target, std::string_view correlation_id) {
                                     handed.push_back(target);
                                     correlations.emplace_back(correlation_id);
                                 });
    }
    bool was_handed(const fs::path& target) const {
        return std::find(handed.begin(), handed.end(), target) != handed.end();
    }
    // Writes the row by plain SQL, without going through the registration code, so the path need
    // not exist. Both arguments are pasted into the statement, so neither may contain a single
    // quote. The random hash keeps rows distinct.
    void register_folder_source(const std::string& id, const fs::path& path) {
        exec_ok(*pool,
                "INSERT INTO folder_sources (id, platform, locator_native, locator_hash, display_name, "
                "created_at, updated_at) VALUES ('" +
                    id + "', 'linux', CAST('" + path.string() + "' AS BLOB), randomblob(32), 'f', 1, 1)");
    }
    // The file name is chosen apart from the record's content, and the returned path lets a test
    // check later whether the recovery deleted the record.
    fs::path write_record(const std::string& file, const records::ImportCleanupRecovery& record) {
        const fs::path path = records_dir / file;
        write_text(path, records::write_import_cleanup_recovery(record));
        return path;
    }
    // Fills in a canonical lower-case correlation id and leaves format and version at their
    // defaults, so a test can spoil a single field and know that this field caused the refusal.
    static records::ImportCleanupRecovery record_for(std::string kind, std::string name) {
        records::ImportCleanupRecovery record;
        record.correlation_id = "0190a1b2-0000-7000-8000-000000000001";
        record.target_kind = std::move(kind);
        record.target_name = std::move(name);
        return record;
    }

    // Members are initialised in this order: layout is built from dir, so dir must stay above it.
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
    // The device id must be followed by a dash, and the name must end in ".partial". An empty part
    // between them is accepted, so "-.partial" after the id matches while ".partial" directly
    // after it does not. Letter case counts too.
    const std::vector<Case> cases = {
        {".vantarel-import-" + D + "-a1b2.partial", true},
        {".vantarel-import-" + D + "-.partial", true},
        {".vantarel-publish-" + D + "-x.partial", true},
        {".vantarel-import-" + std::string(kOtherDevice) + "-a1b2.partial", false},
        {".vantarel-import-" + D + "-a1b2", false},
        {".vantarel-import-" + D + ".partial", false},
        {".VANTAREL-IMPORT-" + D + "-a1b2.partial", false},
        // Imported world folders are never taken by their name alone: a deleted world leaves one behind.
        {"Imported world - Garden - " + D + " - 0123abcd", false},
        {"Imported world - Garden - local - 0123456789ab", false},
        {"Garden", false},
    };
    for (const auto& c : cases) fs::create_directory(root / c.name);
    recover();
    for (const auto& c : cases) EXPECT_EQ(was_handed(root / c.name), c.handed) << c.name;
    // Leftovers found by name carry no id of their own, so one run gives them all the same one; 36
    // is the length of a UUID in text form.
    EXPECT_TRUE(std::all_of(correlations.begin(), correlations.end(),
                            [&](const std::string& id) { return id == correlations.front(); }));
    EXPECT_EQ(correlations.front().size(), 36u);
}

TEST_F(ImportRecoveryTest, RecordedFolderHoldingARegisteredSourceIsLeftAndItsRecordDropped) {
    // The four folders cover a source below the folder, a source at the folder itself, no source,
    // and a folder whose name is merely the beginning of another's.
    const fs::path used = root / ("Imported world - Used - " + D + " - 0123abcd");
    const fs::path exact = root / ("Imported world - Exact - " + D + " - 0123abce");
    const fs::path unused = root / ("Imported world - Unused - " + D + " - 0123abcf");
    const fs::path prefix_only = root / ("Imported world - Used - " + D + " - 0123abc");
    for (const auto& folder : {used, exact, unused, prefix_only}) fs::create_directories(folder / "notes");
    register_folder_source("inside", used / "notes");
    register_folder_source("same", exact);
    // The sibling's path ends in "0123abcd-extra" and the folder's in "0123abc". As text one
    // begins with the other, but as path components they differ, so this source must not protect
    // prefix_only.
    register_folder_source("sibling", fs::path(prefix_only.string() + "d-extra"));
    // Filled in the order of the loop below, so files[0] belongs to used, files[1] to exact and
    // files[2] to unused.
    std::vector<fs::path> files;
    for (const auto& folder : {used, exact, unused, prefix_only})
        files.push_back(
            write_record(folder.filename().string() + ".json", record_for("published", folder.filename().string())));
    recover();
    EXPECT_FALSE(was_handed(used));
    EXPECT_FALSE(was_handed(exact));
    EXPECT_TRUE(was_handed(unused));
    EXPECT_TRUE(was_handed(prefix_only)) << "a longer name is another folder";
    EXPECT_FALSE(fs::exists(files[0])) << "the world of a folder in use was imported: its record is stale";
    EXPECT_FALSE(fs::exists(files[1]));
    EXPECT_TRUE(fs::exists(files[2])) << "its target is still there (the clean-up here only notes it)";
}

TEST_F(ImportRecoveryTest, MatchingEntryThatIsNoFolderIsKeptAndReported) {
    const fs::path file = root / (".vantarel-import-" + D + "-f.partial");
    const fs::path link = root / (".vantarel-publish-" + D + "-l.partial");
    write_text(file, "data");
    fs::create_directory(dir / "outside");
    // The link leads to a real directory, so a check that followed links would take it for a
    // folder and hand it over.
    fs::create_directory_symlink(dir / "outside", link);
    LogWatch log;
    recover();
    EXPECT_TRUE(handed.empty());
    EXPECT_TRUE(fs::exists(file));
    EXPECT_TRUE(fs::is_symlink(link));
    const auto reports = log.with_context("storage.import_recovery.unsafe_entry");
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_NE(
        reports[0].line.find("A reserved import recovery entry was retained because it was not a regular directory."),
        std::string::npos);
    EXPECT_NE(reports[0].line.find("correlation_id="), std::string::npos);
}

TEST_F(ImportRecoveryTest, StagingParentFoldersEndingInPartialAreHandedOver) {
    fs::create_directories(staging / "a.partial");
    fs::create_directories(staging / "b");
    write_text(staging / "c.partial", "");
    fs::create_directory(dir / "elsewhere");
    fs::create_directory_symlink(dir / "elsewhere", staging / "d.partial");
    recover();
    // Of the four entries, b lacks the ending, c.partial is a file and d.partial is a link to a
    // directory. Comparing the whole list also shows that nothing is handed over twice.
    EXPECT_EQ(handed, std::vector<fs::path>{staging / "a.partial"});
}

TEST_F(ImportRecoveryTest, RecoveryRecordsFromTheWorkspaceAreActedOnOnlyWhenSafe) {
    // Both targets really exist. Most refused records below name "target" too, so a record wrongly
    // accepted would show up as an extra entry in the handed list.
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
        {"correlation.json",
         [] {
             auto record = record_for("published", "target");
             record.correlation_id = "../../escape";
             return record;
         }()},
        {"upper-correlation.json",
         [] {
             auto record = record_for("published", "target");
             record.correlation_id = "0190A1B2-0000-7000-8000-000000000001";
             return record;
         }()},
    };
    std::vector<fs::path> refused_files;
    for (const auto& c : refused) refused_files.push_back(write_record(c.file, c.record));
    // Cut off in the middle of the object, so it fails at parsing, before any field can be
    // checked.
    write_text(records_dir / "broken.json", "{\"format\":");
    // The content is a valid record; the upper-case ending alone keeps it from being read.
    write_text(records_dir / "upper.JSON", records::write_import_cleanup_recovery(record_for("published", "target")));
    const fs::path acted = write_record("acted.json", record_for("published", "target"));
    const fs::path staged = write_record("staged.json", record_for("staging", "staged"));
    // Nothing exists under this name, so there is nothing to hand over and the record has served
    // its purpose.
    const fs::path gone = write_record("gone.json", record_for("publication", "already-removed"));

    recover();
    // Directory iteration has no fixed order, so both lists are sorted before they are compared.
    std::sort(handed.begin(), handed.end());
    std::vector<fs::path> expected{root / "target", staging / "staged"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(handed, expected);
    // A target found through a record is cleaned up under the record's own correlation id, unlike
    // leftovers found by name, which share the id of the run.
    EXPECT_TRUE(std::all_of(correlations.begin(), correlations.end(),
                            [](const std::string& id) { return id == "0190a1b2-0000-7000-8000-000000000001"; }));
    // A refused record is neither acted on nor deleted; it stays on disk as it was.
    for (const auto& file : refused_files) EXPECT_TRUE(fs::exists(file)) << file;
    EXPECT_TRUE(fs::exists(records_dir / "broken.json"));
    EXPECT_TRUE(fs::exists(records_dir / "upper.JSON"));
    EXPECT_TRUE(fs::exists(acted)) << "its target still exists, so the record waits for a later start-up";
    EXPECT_TRUE(fs::exists(staged));
    EXPECT_FALSE(fs::exists(gone)) << "a record whose target is gone is deleted";
}

TEST_F(ImportRecoveryTest, AMetadataFolderOfAnotherRootEndsTheRecoveryWithOneRecord) {
    const fs::path gone = write_record("gone.json", record_for("publication", "already-removed"));
    const fs::path missing_root = dir / "no-such-root";
    LogWatch log;
    // Called directly because recover() passes the fixture's root, while this case needs a root
    // that the metadata folder does not belong to. The records are not reached either, so even the
    // one whose target is gone survives.
    recover_orphaned_staging(missing_root, layout.metadata_root, layout.device_id, *pool,
                             [this](const fs::path& target, std::string_view) { handed.push_back(target); });
    EXPECT_EQ(log.count("storage.import_recovery.staging"), 1u);
    EXPECT_TRUE(handed.empty());
    EXPECT_TRUE(fs::exists(gone)) << "the recovery records wait for the next start-up";
}

TEST_F(ImportRecoveryTest, PreparationAndDatabaseFailuresEndTheRecovery) {
    {
        LogWatch log;
        // A file where a folder must be created makes the preparation of the staging parent fail.
        // It is removed at the end of the block, since the next case has to get past this step.
        write_text(layout.metadata_root / "temporary", "a file where a folder belongs");
        recover();
        EXPECT_EQ(log.count("storage.import_recovery.staging"), 1u);
        fs::remove(layout.metadata_root / "temporary");
    }
    {
        LogWatch log;
        fs::create_directories(dir / "elsewhere");
        // This time the staging parent can be prepared, and the failure comes from the records
        // folder, whose path leads through a link.
        fs::create_directory_symlink(dir / "elsewhere", layout.metadata_root / "recovery");
        recover();
        EXPECT_EQ(log.count("storage.import_recovery.records"), 1u);
        EXPECT_TRUE(fs::is_empty(dir / "elsewhere")) << "nothing is made through a link";
        fs::remove(layout.metadata_root / "recovery");
    }
    {
        LogWatch log;
        // Gives the run a leftover it would normally hand over. Without it the empty list at the
        // end would prove nothing.
        fs::create_directory(root / (".vantarel-import-" + D + "-x.partial"));
        // With the table renamed, the lookup of registered sources fails. Whether a folder is in
        // use cannot be told then, so no folder is handed to the clean-up.
        exec_ok(*pool, "ALTER TABLE folder_sources RENAME TO folder_sources_gone");
        recover();
        EXPECT_EQ(log.count("storage.import_recovery.database"), 1u);
        EXPECT_TRUE(handed.empty());
    }
}

TEST_F(ImportRecoveryTest, OnlyTheFirst4096EntriesOfAFolderAreExamined) {
    fs::create_directories(staging);
    // Each of the 5000 folders would qualify by name, so the number handed over shows the scan
    // limit itself. Just the count is compared, because which entries come first depends on the
    // file system.
    for (int i = 0; i < 5000; ++i) fs::create_directory(staging / (std::to_string(i) + ".partial"));
    recover();
    EXPECT_EQ(handed.size(), kImportRecoveryScanLimit);
}

// The real clean-up, as the start-up runs it.
class ImportCleanupTest : public ImportRecoveryTest {
protected:
    // Leaves out the callback, so the recovery falls back on its default clean-up and really
    // deletes.
    void recover_for_real() { recover_orphaned_staging(root, layout.metadata_root, layout.device_id, *pool); }
};

TEST_F(ImportCleanupTest, CrashLeftoversAreRemovedWithoutFollowingLinksOut) {
    const fs::path outside = dir / "outside";
    write_text(outside / "precious.txt", "keep me");
    const fs::path staged_in_root = root / (".vantarel-import-" + D + "-1.partial");
    const fs::path publishing = root / (".vantarel-publish-" + D + "-2.partial");
    const fs::path staged = staging / "3.partial";
    for (const auto& folder : {staged_in_root, publishing, staged}) {
        write_text(folder / "nested" / "file.bin", "x");
        // The link sits inside the folders being removed and points at a directory with a file in
        // it. A recursive delete that followed it would take precious.txt along.
        fs::create_directory_symlink(outside, folder / "nested" / "link");
    }
    recover_for_real();
    // symlink_status looks at the entry itself, so a dangling link left at this path would still
    // be noticed; a plain exists would follow it and report nothing there.
    EXPECT_FALSE(fs::exists(fs::symlink_status(staged_in_root)));
    EXPECT_FALSE(fs::exists(fs::symlink_status(publishing)));
    EXPECT_FALSE(fs::exists(fs::symlink_status(staged)));
    EXPECT_EQ(read_text(outside / "precious.txt"), "keep me");
}

TEST_F(ImportCleanupTest, APublishedFolderIsRemovedOnlyThroughItsRecordAndOnlyWhenNoSourceUsesIt) {
    const fs::path crashed = root / ("Imported world - Garden - " + D + " - 0123abcd");
    const fs::path imported = root / ("Imported world - Park - " + D + " - 0123abce");
    const fs::path deleted_world = root / ("Imported world - Old - " + D + " - 0123abcf");
    // The three folders have the same form of name and differ in what points at them: crashed has
    // a record, imported has a record and a registered source, deleted_world has neither.
    for (const auto& folder : {crashed, imported, deleted_world}) write_text(folder / "file.txt", "x");
    register_folder_source("park", imported);
    const fs::path crashed_record = write_record("a.json", record_for("published", crashed.filename().string()));
    const fs::path imported_record = write_record("b.json", record_for("published", imported.filename().string()));
    recover_for_real();
    EXPECT_FALSE(fs::exists(crashed)) << "the import never reached its commit";
    // The record goes in the same run, because its target no longer exists once the clean-up has
    // succeeded.
    EXPECT_FALSE(fs::exists(crashed_record));
    EXPECT_TRUE(fs::exists(imported / "file.txt"));
    EXPECT_FALSE(fs::exists(imported_record));
    EXPECT_TRUE(fs::exists(deleted_world / "file.txt")) << "no record names it";
}

TEST_F(ImportCleanupTest, HostileRecordsTouchNothingOutsideTheirFolders) {
    // Folders a hostile record might aim at: the workspace's parent, the managed root itself, a sibling.
    write_text(dir / "sibling" / "keep.txt", "sibling");
    write_text(root / "ordinary folder" / "keep.txt", "ordinary");
    // Each name is tried twice, as a publication below the managed root and as a staging folder
    // below the staging parent. The record files are named by a hash, because names such as
    // "../sibling" contain slashes and cannot serve as file names.
    for (const auto& name : {"..", ".", "../sibling", "/x", "ordinary folder"}) {
        write_record(std::string("r") + std::to_string(std::hash<std::string>{}(name)) + ".json",
                     record_for("publication", name));
        write_record(std::string("s") + std::to_string(std::hash<std::string>{}(name)) + ".json",
                     record_for("staging", name));
    }
    recover_for_real();
    EXPECT_EQ(read_text(dir / "sibling" / "keep.txt"), "sibling");
    // "ordinary folder" is a plain single name that exists below the root, so it is not malformed
    // like the others. It survives because the clean-up removes nothing without the shape of an
    // import leftover.
    EXPECT_EQ(read_text(root / "ordinary folder" / "keep.txt"), "ordinary");
    EXPECT_TRUE(fs::exists(layout.metadata_root));
}

// The clean-up of one leftover, on folders made for each case.
class ImportCleanupTargetTest : public ::testing::Test {
protected:
    // The recovery directory is created up front because record_files iterates over it, and
    // directory_iterator throws on a missing folder.
    void SetUp() override {
        root = fs::canonical(dir.path()) / "root";
        folders = {root, root / ".vantarel", D};
        fs::create_directories(folders.recovery_directory());
    }
    // Passes a fixed correlation id, so that a test can predict the name of the record a failure
    // leaves behind.
    CleanupOutcome clean(const fs::path& target) {
        return clean_up_import_target(target, folders, folders.recovery_directory(), kCorrelation);
    }
    // Lists every entry, whatever its name, so a check for no files or exactly one file also rules
    // out a forgotten temporary.
    std::vector<fs::path> record_files() const {
        std::vector<fs::path> files;
        for (const auto& entry : fs::directory_iterator(folders.recovery_directory())) files.push_back(entry.path());
        return files;
    }

    static constexpr std::string_view kCorrelation = "0190a1b2-0000-7000-8000-00000000c0de";
    TempDir dir;
    fs::path root;
    ImportFolders folders;
};

TEST_F(ImportCleanupTargetTest, OnlyTheFourLeftoverShapesAreRemoved) {
    const fs::path staging = folders.staging_parent();
    struct Case {
        fs::path target;
        CleanupOutcome outcome;
        std::optional<records::CleanupTarget> shape;
    };
    using records::CleanupTarget;
    // The refused cases each miss one condition: a fitting name one level too deep, the staging
    // folder of another device, a missing ".partial", no space after the dash, an ordinary name,
    // or a place outside the root. Note that ".vantarel-import-" counts as Published, while
    // ".vantarel-publish-" counts as Publication.
    const std::vector<Case> cases = {
        {staging / "x.partial", CleanupOutcome::Succeeded, CleanupTarget::Staging},
        {root / ".vantarel-import-.partial", CleanupOutcome::Succeeded, CleanupTarget::Published},
        {root / ".vantarel-publish-local-1.partial", CleanupOutcome::Succeeded, CleanupTarget::Publication},
        {root / "Imported world - Garden - local - 0123456789ab", CleanupOutcome::Succeeded, CleanupTarget::Published},
        {root / "nested" / "Imported world - Garden", CleanupOutcome::SkippedUnsafeTarget, std::nullopt},
        {root / ".vantarel" / "temporary" / "imports" / "local" / "y.partial", CleanupOutcome::SkippedUnsafeTarget,
         std::nullopt},
        {staging / "x", CleanupOutcome::SkippedUnsafeTarget, std::nullopt},
        {root / "Imported world -Garden", CleanupOutcome::SkippedUnsafeTarget, std::nullopt},
        {root / ".vantarel-import-x", CleanupOutcome::SkippedUnsafeTarget, std::nullopt},
        {root / "Holiday photos", CleanupOutcome::SkippedUnsafeTarget, std::nullopt},
        {dir.path() / ".vantarel-import-a.partial", CleanupOutcome::SkippedUnsafeTarget, std::nullopt},
    };
    for (const auto& c : cases) {
        // The nested file makes each target non-empty, so success requires a recursive removal and
        // a skipped target has content to lose.
        fs::create_directories(c.target / "inner");
        write_text(c.target / "inner" / "file", "x");
        EXPECT_EQ(import_cleanup_shape(c.target, folders), c.shape) << c.target;
        EXPECT_EQ(clean(c.target), c.outcome) << c.target;
        EXPECT_EQ(fs::exists(c.target), c.outcome != CleanupOutcome::Succeeded) << c.target;
    }
    // The loop has already removed this folder. Absence counts as success, so the same clean-up
    // can be repeated after an interruption.
    EXPECT_EQ(clean(staging / "x.partial"), CleanupOutcome::Succeeded) << "a target already gone";
    // A file or link of a leftover's name is not something an import made.
    write_text(root / "Imported world - notes.txt", "mine");
    EXPECT_EQ(clean(root / "Imported world - notes.txt"), CleanupOutcome::SkippedUnsafeTarget);
    // Neither a success nor a refusal writes a recovery record; that is kept for a removal that
    // was tried and failed.
    EXPECT_TRUE(record_files().empty());
}

TEST_F(ImportCleanupTargetTest, LinksInsideAreRemovedNeverFollowed) {
    write_text(dir.path() / "outside" / "precious.txt", "keep me");
    const fs::path target = root / "Imported world - W - local - 0123456789ab";
    fs::create_directories(target / "deep");
    // Placed below a subfolder, so the removal meets the link while descending and not at the
    // target itself.
    fs::create_directory_symlink(dir.path() / "outside", target / "deep" / "link");
    EXPECT_EQ(clean(target), CleanupOutcome::Succeeded);
    EXPECT_FALSE(fs::exists(fs::symlink_status(target)));
    EXPECT_EQ(read_text(dir.path() / "outside" / "precious.txt"), "keep me");
}

TEST_F(ImportCleanupTargetTest, ABusyFolderReleasedAfterTwoAttemptsGoesOnTheThird) {
    const fs::path target = folders.staging_parent() / "busy.partial";
    write_text(target / "held", "x");
    // The two faults together fail exactly two removals of "held", so the third attempt gets
    // through. EBUSY is an error worth retrying, unlike EROFS in the next test.
    platform::ScopedFileFault first({platform::FileStep::Remove, EBUSY, "held", 0, true});
    platform::ScopedFileFault second({platform::FileStep::Remove, EBUSY, "held", 0, true});
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(clean(target), CleanupOutcome::Succeeded);
    // A lower bound is all that can be checked, since a loaded machine may take longer than the
    // pauses themselves.
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(100));  // 25 + 75 ms waited
    EXPECT_EQ(first.failures() + second.failures(), 2u);
    EXPECT_FALSE(fs::exists(target));
    EXPECT_TRUE(record_files().empty());
}

TEST_F(ImportCleanupTargetTest, APermanentFailureIsNotRetriedAndLeavesTheExactRecord) {
    const fs::path target = folders.staging_parent() / "stuck.partial";
    write_text(target / "file", "x");
    const LogWatch log;
    {
        // The fault lives in its own block, so it is lifted before the log and the record are
        // examined.
        platform::ScopedFileFault denied({platform::FileStep::Remove, EROFS, "file"});
        EXPECT_EQ(clean(target), CleanupOutcome::Failed);
        EXPECT_EQ(denied.steps(), 1u) << "a read-only file system is not worth a retry";
    }
    const auto logged = log.with_context("storage.cleanup");
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_NE(logged[0].line.find("; cleanup=failed"), std::string::npos) << logged[0].line;
    const auto files = record_files();
    ASSERT_EQ(files.size(), 1u);
    // The name is built from the correlation id and the target kind, here "-staging" because the
    // folder lay in the staging parent.
    EXPECT_EQ(files[0].filename(), std::string(kCorrelation) + "-staging.json");
    // Compares the text byte for byte, which fixes the field order, the two-space indentation and
    // the absence of a final newline. The target is stored as a bare name; the kind tells which
    // folder it belongs to.
    EXPECT_EQ(read_text(files[0]),
              "{\n"
              "  \"format\": \"vantarel.import-cleanup-recovery\",\n"
              "  \"formatVersion\": 1,\n"
              "  \"correlationId\": \"0190a1b2-0000-7000-8000-00000000c0de\",\n"
              "  \"targetKind\": \"staging\",\n"
              "  \"targetName\": \"stuck.partial\"\n"
              "}");
}

TEST_F(ImportCleanupTargetTest, RecordKindFollowsTheShapeAndASecondFailureReplacesTheRecord) {
    const fs::path legacy = root / ".vantarel-import-.partial";
    write_text(legacy / "file", "x");
    // Unlike the pair of faults in the busy-folder test, this one does not run out: it fails all
    // five attempts of the first clean-up and those of the second.
    platform::ScopedFileFault busy({platform::FileStep::Remove, EBUSY, "file"});
    EXPECT_EQ(clean(legacy), CleanupOutcome::Failed);
    EXPECT_EQ(busy.steps(), 5u) << "five attempts in all";
    // The same correlation id and kind lead to the same file name, so the second failure
    // overwrites the first record instead of adding another.
    EXPECT_EQ(clean(legacy), CleanupOutcome::Failed);
    const auto files = record_files();
    ASSERT_EQ(files.size(), 1u) << "one record per import and kind, no temporary left";
    EXPECT_EQ(files[0].filename(), std::string(kCorrelation) + "-published.json");
    // Reading the file back shows that a record written by a failed clean-up is accepted by the
    // reader.
    auto record = records::read_import_cleanup_recovery(read_text(files[0]));
    ASSERT_TRUE(record);
    EXPECT_EQ(record->target_name, ".vantarel-import-.partial");
}

TEST_F(ImportCleanupTargetTest, ACorrelationThatIsNoCanonicalUuidWritesNoRecord) {
    const fs::path target = folders.staging_parent() / "stuck.partial";
    write_text(target / "file", "x");
    platform::ScopedFileFault denied({platform::FileStep::Remove, EROFS, "file"});
    // The correlation id becomes part of the record's file name, so "../../x" would lead out of
    // the recovery directory. The removal is still attempted and reported as failed; just the
    // record is withheld.
    EXPECT_EQ(clean_up_import_target(target, folders, folders.recovery_directory(), "../../x"), CleanupOutcome::Failed);
    EXPECT_TRUE(record_files().empty());
}

TEST_F(ImportCleanupTargetTest, AnUnwritableRecordIsLoggedAndTheTemporaryRemoved) {
    const fs::path target = folders.staging_parent() / "stuck.partial";
    write_text(target / "file", "x");
    const LogWatch log;
    platform::ScopedFileFault denied({platform::FileStep::Remove, EROFS, "file"});
    // Two faults work in turn: the failed removal makes a record due, and the full disk then stops
    // that record from being written. The outcome stays Failed, with the second problem going to
    // the log.
    platform::ScopedFileFault full({platform::FileStep::WriteFile, ENOSPC});
    EXPECT_EQ(clean(target), CleanupOutcome::Failed);
    EXPECT_EQ(log.count("storage.import_cleanup.recovery_record"), 1u);
    EXPECT_TRUE(record_files().empty());
}

TEST_F(ImportCleanupTargetTest, DiscardRemovesOnlyAnImportedWorldFolderOfTheManagedRoot) {
    const fs::path world = root / "Imported world - W - local - 0123456789ab";
    const fs::path nested = root / "keep" / "Imported world - W - local - 0123456789ab";
    const fs::path other = root / "Garden";
    for (const auto& folder : {world, nested, other}) fs::create_directories(folder);
    discard_unimported_world_folder(world, std::nullopt, std::nullopt, kCorrelation);
    EXPECT_TRUE(fs::exists(world)) << "no managed root, nothing done";
    // The nested folder has the right name but is no direct child of the root, and Garden is a
    // direct child with the wrong name. World meets both conditions and is the one removed.
    discard_unimported_world_folder(nested, root, std::nullopt, kCorrelation);
    discard_unimported_world_folder(other, root, std::nullopt, kCorrelation);
    discard_unimported_world_folder(world, root, std::nullopt, kCorrelation);
    EXPECT_FALSE(fs::exists(world));
    EXPECT_TRUE(fs::exists(nested));
    EXPECT_TRUE(fs::exists(other));
}

TEST(ImportCleanupPaths, AnyPathAtOrUnderComparesWholeComponents) {
    // "/w/a/" names the same folder as "/w/a" despite the trailing slash, while "/w/ab" shares its
    // first characters but not its last component.
    const std::vector<fs::path> inside{"/w/a/b.txt"}, exact{"/w/a/"}, longer{"/w/ab"};
    EXPECT_TRUE(any_path_at_or_under("/w/a", false, inside));
    // With true as the second argument the path itself must match, so an entry below it no longer
    // counts.
    EXPECT_FALSE(any_path_at_or_under("/w/a", true, inside));
    EXPECT_TRUE(any_path_at_or_under("/w/a", true, exact));
    EXPECT_FALSE(any_path_at_or_under("/w/a", false, longer));
    // The relation runs one way: a listed folder above the given path is no match.
    EXPECT_FALSE(any_path_at_or_under("/w/a/b.txt", false, exact));
    EXPECT_FALSE(any_path_at_or_under("/w/a", false, {}));
}

TEST(ImportCleanupPaths, ReservedFoldersStayInsideTheMetadataFolderOfThisRoot) {
    TempDir dir;
    const fs::path root = fs::canonical(dir.path()) / "root";
    // The metadata folder is left out here, so the first call has to create ".vantarel" and
    // everything below it.
    fs::create_directories(root);
    const std::string corr = "0190a1b2-0000-7000-8000-000000000001";
    auto local = prepare_import_staging_parent(root, root / ".vantarel", "local", corr);
    ASSERT_TRUE(local) << static_cast<int>(local.error().kind());
    EXPECT_EQ(*local, root / ".vantarel" / "temporary" / "imports" / "local");
    EXPECT_TRUE(fs::is_directory(*local));

    // The device id becomes a folder name, so ".." is refused as a corrupt path before it can lead
    // upwards.
    EXPECT_EQ(prepare_import_recovery_directory(root, root / ".vantarel", "..", corr).error().kind(),
              ErrorKind::CorruptPath);
    // Being inside the root is not enough, as the metadata folder must also be named ".vantarel".
    // The next check turns this round: the name is right, but the folder lies beside the root.
    EXPECT_EQ(prepare_import_staging_parent(root, root / "meta", "local", corr).error().kind(),
              ErrorKind::ManagedRootMismatch);
    EXPECT_EQ(prepare_import_staging_parent(root, dir.path() / ".vantarel", "local", corr).error().kind(),
              ErrorKind::ManagedRootMismatch);
    EXPECT_FALSE(fs::exists(dir.path() / ".vantarel")) << "the lexical check comes before anything is made";

    // A metadata folder that is a link to elsewhere: the walk refuses the link.
    const fs::path other = fs::canonical(dir.path()) / "other";
    // The link's destination really exists, so the refusal comes from the link itself and not from
    // a missing folder. It must still be empty afterwards, which shows that nothing was created
    // through the link.
    fs::create_directories(other / ".vantarel");
    fs::create_directories(root / "linked");
    fs::create_directory_symlink(other / ".vantarel", root / "linked" / ".vantarel");
    EXPECT_EQ(
        prepare_import_recovery_directory(root / "linked", root / "linked" / ".vantarel", "local", corr).error().kind(),
        ErrorKind::ManagedLinkBlocked);
    EXPECT_TRUE(fs::is_empty(other / ".vantarel"));
}

}  // namespace
}  // namespace vantarel::storage
