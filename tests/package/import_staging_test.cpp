// The file side of an import: a validated package's content published as one new folder of the managed
// root, or nothing, whatever step fails; and what a crash at any step leaves for the next start-up.

#include "package/import_staging.hpp"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "package/package_archives.hpp"
#include "package/package_reader.hpp"
#include "platform/file_faults.hpp"
#include "storage/startup_test_support.hpp"

namespace vantarel::package {
namespace {
namespace fs = std::filesystem;
using namespace testing::archives;
using platform::FileFault;
using platform::FileStep;
using platform::ScopedFileFault;
using storage::testing::LogWatch;
using storage::testing::read_text;
using storage::testing::write_text;

// Every import here uses this id, so record file names and the ids inside errors and log lines can
// be compared exactly.
constexpr std::string_view kCorrelation = "0190a1b2-0000-7000-8000-0000000000aa";

// Every entry below `folder`, as paths relative to it, in order.
std::vector<std::string> tree_of(const fs::path& folder) {
    std::vector<std::string> entries;
    // A missing folder gives the same empty list as an empty one, so a test can ask whether
    // anything is left without knowing whether the folder was ever created.
    if (!fs::exists(folder)) return entries;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        entries.push_back(entry.path().lexically_relative(folder).string());
    // Directory iteration has no defined order, and the tests compare whole lists.
    std::sort(entries.begin(), entries.end());
    return entries;
}

// Gives each test its own managed root, with the package file lying beside it. A test loads a
// package, imports it, and then looks at the three places an import touches: the root, where the
// finished folder appears, the staging parent, and the recovery directory with its records.
class ImportStaging : public ::testing::Test {
protected:
    void SetUp() override {
        // The temporary directory is resolved first because its path may run through a symbolic
        // link, and published paths are compared with root as they are. The workspace folder
        // itself is appended afterwards, since canonical fails on a path that does not exist yet.
        root = fs::canonical(dir.path()) / "workspace";
        fs::create_directories(root);
        // These paths are computed from root once. A test that moves root has to compute them
        // again.
        folders = managed_fs::import_folders_for(root, std::nullopt);
    }
    LoadedWorldPackage load(const PackageParts& parts) {
        parts.writer().write(package_path);
        auto loaded = load_and_validate_world_package(package_path);
        // Throws because the fatal assertions of GoogleTest need a function that returns void. An
        // exception still ends the test as a failure, with the text of the error.
        if (!loaded) throw std::runtime_error(loaded.error().log_text());
        return std::move(*loaded);
    }
    Result<fs::path> import(const LoadedWorldPackage& package) {
        // Both the path and the loaded package are handed over, which lets a test make the two
        // disagree.
        return import_world_package_files(package_path, package, folders, kCorrelation);
    }
    // Names in the managed root other than the metadata folder.
    std::vector<std::string> root_names() const {
        // The names come in directory order and are not sorted, so they suit checks for an empty
        // root or for a single name.
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(root))
            if (entry.path().filename() != ".vantarel") names.push_back(entry.path().filename().string());
        return names;
    }
    std::vector<std::string> records() const { return tree_of(folders.recovery_directory()); }
    // Names an import leaves in the managed root.
    std::vector<std::string> import_names() const {
        // Narrower than root_names: it keeps published folders and temporary siblings and passes
        // over whatever else a workspace holds. The hyphen after ".vantarel" keeps the metadata
        // folder out of the match.
        std::vector<std::string> names;
        for (const auto& name : root_names())
            if (name.starts_with("Imported world - ") || name.starts_with(".vantarel-")) names.push_back(name);
        return names;
    }
    // One busy rename for the record naming the folder (which is then not written), five for the move.
    static std::vector<std::unique_ptr<ScopedFileFault>> lock_record_and_direct_move() {
        // The faults stay armed while this vector lives, so the caller has to keep the result in a
        // variable for the whole import.
        std::vector<std::unique_ptr<ScopedFileFault>> locked;
        // Each fault is spent on one rename, so six cover 1 for the record and 5 for the attempts
        // at the direct move. A seventh rename goes through.
        for (int i = 0; i < 6; ++i)
            locked.push_back(std::make_unique<ScopedFileFault>(FileFault{FileStep::Rename, EBUSY, "", 0, true}));
        return locked;
    }

    // Declared before package_path, whose initialiser uses it; members are initialised in the
    // order of declaration.
    vantarel::testing::TempDir dir;
    fs::path root;
    fs::path package_path = dir.path() / "garden.vantarel";
    managed_fs::ImportFolders folders;
};

TEST_F(ImportStaging, ContentIsPublishedAsOneFolderNamedAfterTheWorld) {
    auto parts = legacy_package();
    // Adds a file one level deeper without an entry for its folder "sub", so the import has to
    // create that parent by itself.
    parts.entries.push_back(file_entry("content/src1/docs/sub/b.txt", "second"));
    const auto package = load(parts);
    auto published = import(package);
    ASSERT_TRUE(published) << published.error().log_text();
    const std::string name = published->filename().string();
    EXPECT_EQ(published->parent_path(), root);
    // The prefix is fixed and followed by twelve more characters. Those differ between imports, so
    // their number is checked and not their value.
    ASSERT_EQ(name.size(), std::string("Imported world - Garden room - local - ").size() + 12) << name;
    EXPECT_TRUE(name.starts_with("Imported world - Garden room - local - ")) << name;
    // The leading "content" of the archive paths is gone: the published folder starts at the
    // source level.
    EXPECT_EQ(tree_of(*published), (std::vector<std::string>{"src1", "src1/docs", "src1/docs/a.txt", "src1/docs/sub",
                                                             "src1/docs/sub/b.txt"}));
    EXPECT_EQ(read_text(*published / "src1/docs/a.txt"), "hello");
    EXPECT_TRUE(tree_of(folders.staging_parent()).empty()) << "the staging folder was moved";
    // The folder is named by a record until the world is written.
    EXPECT_EQ(records(), std::vector<std::string>{std::string(kCorrelation) + "-published.json"});
    // The import does not remove its record. This separate call does, and it finds the record by
    // the correlation id, so it has to be given the same one.
    finish_import_publication(folders, kCorrelation);
    EXPECT_TRUE(records().empty());
}

TEST_F(ImportStaging, ExtractionReadsTheFileThatWasValidated) {
    const auto package = load(legacy_package());
    // Another package put under the chosen name after validation.
    auto other = legacy_package();
    other.at("content/src1/docs/a.txt").data = "swapped";
    other.writer().write(dir.path() / "other.vantarel");
    // Renaming puts a new file under the old name and leaves the first file's data intact for
    // anyone who has it open. Writing straight to package_path could change the very file that was
    // validated, and the test would prove nothing.
    fs::rename(dir.path() / "other.vantarel", package_path);
    auto published = import(package);
    ASSERT_TRUE(published) << published.error().log_text();
    // "hello" is the content from the time of validation; opening the path again would have given
    // "swapped".
    EXPECT_EQ(read_text(*published / "src1/docs/a.txt"), "hello");
}

TEST_F(ImportStaging, FolderEntriesAloneGiveEmptyFolders) {
    auto parts = legacy_package();
    // Takes out the one file and leaves the folder entries, which then have to produce folders
    // without any file needing them.
    parts.remove("content/src1/docs/a.txt");
    const auto package = load(parts);
    auto published = import(package);
    ASSERT_TRUE(published) << published.error().log_text();
    EXPECT_EQ(tree_of(*published), (std::vector<std::string>{"src1", "src1/docs"}));
}

TEST_F(ImportStaging, AVersionFivePackageIsExtractedAndChecked) {
    const auto package = load(v5_package());
    auto published = import(package);
    ASSERT_TRUE(published) << published.error().log_text();
    // Here the file lies directly under "docs", without the source level that the legacy package
    // has.
    EXPECT_EQ(read_text(*published / "docs/readme.txt"), kContent);
}

TEST(ImportFolderName, WorldNamesBecomeSafeFolderNames) {
    // Pairs of a world name and the folder name it gives. In the first, the colon and the question
    // mark become hyphens, and the outer spaces and the final dot are trimmed, which leaves
    // "Plans- 2024-". A name with nothing left becomes "World". U+0085 counts as white space as
    // well as a control character, so the result "-x" means that replacing comes before trimming.
    // The limit is 60 characters: 59 letters and one two-byte character are kept whole, at 61
    // bytes.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"  Plans: 2024?. ", "Plans- 2024-"},
        {"...", "World"},
        {"", "World"},
        {"a\"b*c/d:e<f>g?h\\i|j", "a-b-c-d-e-f-g-h-i-j"},
        {"tab\there\x7f", "tab-here-"},
        {"\xc2\x85x", "-x"},  // U+0085
        {std::string(70, 'x'), std::string(60, 'x')},
        {std::string(59, 'x') + "\xc3\xa9zzz", std::string(59, 'x') + "\xc3\xa9"},  // characters, not bytes
        {"Garden\xe2\x80\x83", "Garden"},                                           // an em space trimmed
        {"World. . .", "World"},
    };
    for (const auto& [name, folder] : cases) EXPECT_EQ(sanitize_import_folder_name(name), folder) << name;
}

TEST_F(ImportStaging, ANonTransientMoveFailureRemovesTheStagingFolder) {
    const auto package = load(legacy_package());
    // The record naming the folder is put in place first; the move itself then fails.
    ScopedFileFault cross({FileStep::Rename, EXDEV, "", 1});
    auto published = import(package);
    ASSERT_FALSE(published);
    // Checked with ASSERT because the lines below dereference it.
    ASSERT_TRUE(published.error().storage_io());
    EXPECT_EQ(published.error().storage_io()->phase, "publish_staging_directory");
    EXPECT_EQ(published.error().storage_io()->cleanup_result, "succeeded");
    EXPECT_EQ(published.error().storage_io()->correlation_id, kCorrelation);
    // The fault stays armed after its first hit, so a second attempt at the move would have raised
    // this count.
    EXPECT_EQ(cross.failures(), 1u) << "not retried";
    EXPECT_TRUE(root_names().empty());
    EXPECT_TRUE(tree_of(folders.staging_parent()).empty());
    EXPECT_TRUE(records().empty());
}

TEST_F(ImportStaging, AMoveLockedFiveTimesPublishesThroughAVerifiedSibling) {
    const auto package = load(legacy_package());
    // Set up before the import so that its log lines are caught.
    const LogWatch log;
    const auto locked = lock_record_and_direct_move();
    auto published = import(package);
    ASSERT_TRUE(published) << published.error().log_text();
    EXPECT_EQ(read_text(*published / "src1/docs/a.txt"), "hello");
    // One name in the root means that the temporary sibling either became the published folder or
    // was removed.
    EXPECT_EQ(root_names(), std::vector<std::string>{published->filename().string()}) << "no sibling left";
    EXPECT_TRUE(tree_of(folders.staging_parent()).empty());
    const auto notices = log.with_context("storage.import.publication_fallback");
    ASSERT_EQ(notices.size(), 1u);
    // The notice keeps the number of the system error that blocked the direct move, together with
    // the correlation id, so a log line can be tied to its import.
    EXPECT_NE(notices[0].line.find("raw_os_error=Some(" + std::to_string(EBUSY) +
                                   "); correlation_id=" + std::string(kCorrelation)),
              std::string::npos)
        << notices[0].line;
}

TEST_F(ImportStaging, AFailedSiblingCopyLeavesNeitherSiblingNorStaging) {
    const auto package = load(legacy_package());
    // Without these locks the direct move would succeed and the copy under test would never start.
    const auto locked = lock_record_and_direct_move();
    // The package's file is created twice on this path, first in staging and then in the sibling.
    // Skipping one creation aims the fault at the copy, which the phase checked below confirms.
    ScopedFileFault full({FileStep::CreateFile, ENOSPC, "a.txt", 1});  // the extracted file is made
    auto published = import(package);
    ASSERT_FALSE(published);
    ASSERT_TRUE(published.error().storage_io());
    EXPECT_EQ(published.error().storage_io()->phase, "create_publication_file");
    EXPECT_EQ(published.error().storage_io()->cleanup_result, "succeeded");
    // The sibling is made inside the managed root, so an empty root shows that it was removed too.
    EXPECT_TRUE(root_names().empty());
    EXPECT_TRUE(tree_of(folders.staging_parent()).empty());
    EXPECT_TRUE(records().empty());
}

TEST_F(ImportStaging, ExtractionFailuresNameTheirStepAndLeaveNothing) {
    auto parts = legacy_package();
    // Needed for the "sub" row: that folder has no entry of its own and is made as a parent, which
    // is a different phase from making a listed folder.
    parts.entries.push_back(file_entry("content/src1/docs/sub/b.txt", "second"));
    // Loaded once for all rows, so the test also relies on a failed import leaving the loaded
    // package usable.
    const auto package = load(parts);
    struct Case {
        FileFault fault;
        std::string phase;
    };
    // The name in a fault restricts it to one folder or file, so that each row stops the
    // extraction at a chosen step. The flush row has no name and hits the first flush.
    const std::vector<Case> cases = {
        {{FileStep::CreateFolder, EIO, "src1"}, "create_extracted_directory"},
        {{FileStep::CreateFolder, EIO, "sub"}, "create_extracted_parent"},
        {{FileStep::CreateFile, EIO, "a.txt"}, "create_extracted_file"},
        {{FileStep::WriteFile, ENOSPC, "a.txt"}, "write_extracted_file"},
        {{FileStep::FlushFileSystem, EIO}, "sync_extracted_file"},
    };
    for (const auto& c : cases) {
        // Lives for one turn of the loop, so the faults of different rows never overlap.
        ScopedFileFault fault(c.fault);
        auto published = import(package);
        ASSERT_FALSE(published) << c.phase;
        ASSERT_TRUE(published.error().storage_io()) << c.phase;
        EXPECT_EQ(published.error().storage_io()->phase, c.phase);
        EXPECT_TRUE(root_names().empty()) << c.phase;
        EXPECT_TRUE(tree_of(folders.staging_parent()).empty()) << c.phase;
        EXPECT_TRUE(records().empty()) << c.phase;
    }
}

TEST_F(ImportStaging, ALinkPlantedAtTheStagingParentIsRefusedAndNothingIsWrittenThere) {
    const auto package = load(legacy_package());
    fs::create_directories(dir.path() / "elsewhere");
    // Creates the path down to the folder above staging, since a link can only be made in a
    // directory that exists. The staging parent itself is left out because the link takes its
    // place.
    fs::create_directories(root / ".vantarel" / "temporary" / "imports");
    // The target is a real, writable folder, so an import that followed the link would succeed and
    // leave its files there.
    fs::create_directory_symlink(dir.path() / "elsewhere", folders.staging_parent());
    auto published = import(package);
    ASSERT_FALSE(published);
    EXPECT_EQ(published.error().kind(), ErrorKind::ManagedLinkBlocked);
    // The error alone would not show whether something was written before the refusal.
    EXPECT_TRUE(fs::is_empty(dir.path() / "elsewhere"));
    EXPECT_TRUE(root_names().empty());
}

// A child process runs the import and ends abruptly at the n-th disk change; a start-up then runs on the
// workspace. Whatever step the child reached, the start-up leaves no trace of the import: no world was
// written, so no folder may stay.
TEST_F(ImportStaging, ACrashAtAnyStepLeavesNothingAfterTheNextStartUp) {
    storage::WorkspaceLayout layout = storage::testing::layout_in(dir);
    // The start-up run after each crash needs databases it can open.
    storage::testing::place_migrated_databases(layout);
    root = fs::canonical(layout.managed_root);
    // SetUp computed these paths for a different root, so they are computed again for the
    // workspace that the start-up will examine.
    folders = managed_fs::import_folders_for(root, std::nullopt);
    auto parts = legacy_package();
    parts.entries.push_back(file_entry("content/src1/docs/sub/b.txt", "second"));
    const auto package = load(parts);
    bool completed = false;
    // Step n lets n disk changes pass and ends the child at the next one. An import with 20
    // changes would crash at steps 0 to 19 and run to its end at step 20, which stops the loop.
    // The bound of 200 keeps a child that never completes from looping forever.
    for (unsigned step = 0; !completed && step < 200; ++step) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // _exit runs no destructors and flushes no buffers, so no clean-up code gets a chance.
            // What the child had already changed on disk stays visible to the parent, as after a
            // killed process, which is not the same as a loss of power.
            ScopedFileFault crash({FileStep::AnyChange, 0, "", step, true, [] { ::_exit(3); }});
            // The child has to leave through _exit here as well. Returning would let it carry on
            // with the test loop as a second copy of the test program.
            const bool ok = import(package).has_value();
            ::_exit(ok ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        // Exit codes carry the outcome: 3 for a crash at the chosen step, 0 for a finished import,
        // 1 for an import that returned an error.
        completed = WEXITSTATUS(status) == 0;
        ASSERT_NE(WEXITSTATUS(status), 1) << "the import failed by itself at step " << step;
        // Also runs after the child that finished. Its folder is complete, but nobody called
        // finish_import_publication, so the record is still there and the start-up has to take the
        // folder away.
        auto started = use_cases::run_storage_startup(layout, true);
        ASSERT_TRUE(started) << started.error().log_text();
        // The workspace is shared by all steps, so anything left behind here would also disturb
        // the following ones.
        EXPECT_EQ(import_names(), std::vector<std::string>{}) << "step " << step;
        EXPECT_TRUE(tree_of(folders.staging_parent()).empty()) << "step " << step;
        EXPECT_EQ(records(), std::vector<std::string>{}) << "step " << step;
    }
    // Fails if the bound was reached first, in which case the later steps of the import were not
    // tested.
    EXPECT_TRUE(completed) << "the import never ran to its end";
}

}  // namespace
}  // namespace vantarel::package
