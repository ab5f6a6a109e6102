// Every disk step of a copy, an archive and an extraction made to fail in turn: whatever step fails, the
// workspace looks exactly as before and staging holds nothing, unless the operation reports that it
// could not restore the previous state.

#include <cerrno>
#include <functional>

#include <gtest/gtest.h>

#include "managed_fs/managed_trees.hpp"
#include "managed_fs/managed_zip_create.hpp"
#include "managed_fs/managed_zip_extract.hpp"
#include "managed_tree_test_support.hpp"
#include "platform/file_faults.hpp"
#include "support/raw_zip_writer.hpp"

namespace vantarel::managed_fs {
namespace {

using namespace testing;
using platform::FileFault;
using platform::FileStep;
using platform::ScopedFileFault;
using vantarel::testing::RawZipWriter;
using vantarel::testing::TempDir;

struct FaultedOperation {
    const char* what;
    std::function<void(const fs::path& root)> prepare;
    std::function<std::string(const fs::path& root)> run;  // the outcome() of the operation
};

void prepare_tree(const fs::path& root) {
    write_file(root / "one.txt", "1");
    write_file(root / "Two/x.txt", "2");
    write_file(root / "Two/sub/y.txt", "y");
    write_file(root / "Three/z.txt", "3");
}

TEST(ManagedFileFaults, EveryFailedStepLeavesTheWorkspaceAsItWas) {
    const std::vector<FaultedOperation> operations = {
        {"copy of three", prepare_tree,
         [](const fs::path& root) {
             return outcome(copy_managed_entries_on_disk(root, {root / "one.txt", root / "Two", root / "Three"}));
         }},
        {"zip", prepare_tree, [](const fs::path& root) { return outcome(zip_folder_on_disk(root, root / "Two")); }},
        {"extract",
         [](const fs::path& root) {
             RawZipWriter zip;
             zip.folder("a/").file("a/b.txt", "b").file("c/d.txt", "d").file("e.txt", "e");
             zip.write(root / "Archive.zip");
         },
         [](const fs::path& root) { return outcome(extract_zip_on_disk(root, root / "Archive.zip")); }},
    };
    const FileStep steps[] = {FileStep::CreateFile,   FileStep::WriteFile,  FileStep::Rename, FileStep::FlushFolder,
                              FileStep::CreateFolder, FileStep::OpenFolder, FileStep::Remove};
    for (const FaultedOperation& operation : operations) {
        unsigned refused = 0;
        for (const FileStep step : steps) {
            for (unsigned pass = 0;; ++pass) {
                SCOPED_TRACE(std::string(operation.what) + ", step kind " + std::to_string(static_cast<int>(step)) +
                             ", failing call " + std::to_string(pass + 1));
                ASSERT_LT(pass, 200u);
                TempDir root;
                operation.prepare(root.path());
                const TreeSnapshot before = snapshot(root.path());
                std::string result;
                unsigned failures = 0;
                {
                    ScopedFileFault fault(FileFault{step, EIO, {}, pass, true});
                    result = operation.run(root.path());
                    failures = fault.failures();
                }
                if (failures == 0) {
                    EXPECT_EQ(result, "ok");  // every call of this kind went ahead: done with it
                    break;
                }
                // A failed clean-up of the emptied staging folder leaves the finished result in place.
                if (result == "ok" || result == "UndoRestoreFailed") continue;
                ++refused;
                EXPECT_EQ(snapshot(root.path()), before) << result;
                EXPECT_EQ(staging_leftovers(root.path()), 0u) << result;
            }
        }
        // The seam is live: many single steps failed and were cleaned up after.
        EXPECT_GT(refused, 10u) << operation.what;
    }
}

}  // namespace
}  // namespace vantarel::managed_fs
