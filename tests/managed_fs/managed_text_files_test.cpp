// Saving edited text over a file below the managed root, and writing recovery drafts as new files.

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "managed_fs/managed_text_files.hpp"
#include "managed_tree_support.hpp"
#include "platform/file_faults.hpp"
#include "support/temp_dir.hpp"
#include "util/sha.hpp"

namespace vantarel::managed_fs {
namespace {

namespace fs = std::filesystem;
using platform::FileStep;
using platform::ScopedFileFault;
using testing::TempDir;
using testing::tree_of;
using testing::write_file;

using testing::kind;

// Looks at the entry itself without following a link. The mask drops the file type and keeps the
// permission bits with setuid, setgid and sticky. The zeroed struct makes a failed call read as
// mode 0.
mode_t mode_of(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0);
    return info.st_mode & 07777;
}

TEST(ManagedTextReplacement, ReplacesWholeAndKeepsThePermissions) {
    TempDir root;
    const fs::path r = root.path();
    write_file(r / "Notes" / ".hidden.md", "old");
    // A mode a newly created file would not usually get, so a replacement that forgot to carry the
    // old permissions over would show.
    ASSERT_EQ(::chmod((r / "Notes" / ".hidden.md").c_str(), 0640), 0);
    ASSERT_TRUE(replace_file_contents_atomically(r, r / "Notes" / ".hidden.md", "new text", util::sha256("old")));
    // The folder must hold exactly this one entry, which also rules out a temporary sibling left
    // beside it, dot files included.
    EXPECT_EQ(tree_of(r / "Notes"), (testing::Tree{{".hidden.md", "file: new text"}}));
    EXPECT_EQ(mode_of(r / "Notes" / ".hidden.md"), 0640u);
}

TEST(ManagedTextReplacement, RefusalsLeaveTheFileAndNoTemporaryFile) {
    TempDir root;
    const fs::path r = root.path();
    write_file(r / "Notes" / "a.md", "mine");
    write_file(r / "Notes" / "locked.md", "locked");
    // The row for this file passes the hash of its true content, so the missing write permission
    // is the only reason left for the refusal.
    ASSERT_EQ(::chmod((r / "Notes" / "locked.md").c_str(), 0444), 0);
    fs::create_directory(r / "Notes" / "folder");
    // Its row likewise expects "mine", the content behind the link: the hash would match if the
    // link were followed, so the refusal must come from the link.
    fs::create_symlink(r / "Notes" / "a.md", r / "Notes" / "link.md");
    const testing::Tree before = tree_of(r);

    struct Case {
        const char* what;
        fs::path target;
        std::string expected_content;
        ErrorKind expected;
    };
    const Case cases[] = {
        {"changed by another program", r / "Notes" / "a.md", "what I read", ErrorKind::TextDocumentSaveConflict},
        {"read-only file", r / "Notes" / "locked.md", "locked", ErrorKind::Io},
        {"a folder", r / "Notes" / "folder", "", ErrorKind::InvalidFile},
        {"a link", r / "Notes" / "link.md", "mine", ErrorKind::ManagedLinkBlocked},
        {"the root", r, "", ErrorKind::ManagedRootMismatch},
        {"outside the root", r / ".." / "x.md", "", ErrorKind::ManagedRootMismatch},
        {"missing", r / "Notes" / "gone.md", "", ErrorKind::Io},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(kind(replace_file_contents_atomically(r, c.target, "saved", util::sha256(c.expected_content))),
                  c.expected)
            << c.what;
        // Covers the whole root, so it catches both an altered file and a stray temporary one. The
        // rows expecting Io depend on it, because kind() reads a success as Io too.
        EXPECT_EQ(tree_of(r), before) << c.what;
    }
}

// Every step of the save failing in turn: the file is as it was and no temporary sibling stays.
TEST(ManagedTextReplacement, AFailureAtAnyStepChangesNothing) {
    TempDir root;
    const fs::path r = root.path();
    write_file(r / "a.md", "old");
    const testing::Tree before = tree_of(r);
    // Step n lets n disk steps through and fails the next. The loop ends at the first save that
    // succeeds, when the failure point lies beyond the save's last step.
    for (unsigned step = 0;; ++step) {
        ScopedFileFault fault({FileStep::AnyChange, EIO, "", step, true});
        const auto saved = replace_file_contents_atomically(r, r / "a.md", "new", util::sha256("old"));
        if (saved) {
            // A success at step 0 would mean that no disk step was ever made to fail.
            ASSERT_GT(step, 0u);
            break;
        }
        EXPECT_EQ(saved.error().kind(), ErrorKind::Io) << step;
        // The last step flushes the folder after the rename: the new content is then in place.
        if (tree_of(r) != before) {
            EXPECT_EQ(tree_of(r), (testing::Tree{{"a.md", "file: new"}})) << step;
        }
        // One entry means the temporary file is gone, whichever content a.md holds.
        EXPECT_EQ(tree_of(r).size(), 1u) << step;
        // A failure after the rename leaves "new" in place. Without this reset the next pass would
        // no longer match the hash of "old" and would report a conflict instead of Io.
        write_file(r / "a.md", "old");
    }
    EXPECT_EQ(tree_of(r), (testing::Tree{{"a.md", "file: new"}}));
}

// A change that lands while the new bytes are written is caught by the check right before the rename.
TEST(ManagedTextReplacement, AChangeDuringTheWriteIsAConflict) {
    TempDir root;
    const fs::path r = root.path();
    write_file(r / "a.md", "old");
    // The error number is 0 and a callback is given: reaching the flush writes "theirs" to the
    // target. The callback uses r by reference, so the fault is declared after r and ends before
    // it.
    ScopedFileFault meanwhile({FileStep::FlushFile, 0, "a.md", 0, true, [&] { write_file(r / "a.md", "theirs"); }});
    // The hash of "old" still matches when the save begins. A single check at that point would let
    // "mine" overwrite "theirs".
    EXPECT_EQ(kind(replace_file_contents_atomically(r, r / "a.md", "mine", util::sha256("old"))),
              ErrorKind::TextDocumentSaveConflict);
    EXPECT_EQ(tree_of(r), (testing::Tree{{"a.md", "file: theirs"}}));
}

TEST(ManagedRecoveryDraftFile, WritesANewFileWithinTheLimits) {
    TempDir root;
    const fs::path r = root.path();
    fs::create_directory(r / "Drafts");
    // Exactly at the limit, so it must be accepted; the first refused row below adds a single byte
    // to it.
    const std::string full(kMaxRecoveryDraftBytes, 'x');
    const auto written = write_new_managed_text_file(r, r / "Drafts" / "draft.md", full);
    ASSERT_TRUE(written) << written.error().log_text();
    EXPECT_EQ(*written, r / "Drafts" / "draft.md");
    EXPECT_EQ(tree_of(r / "Drafts"), (testing::Tree{{"draft.md", "file: " + full}}));

    write_file(r / "Drafts" / "taken.md", "kept");
    // Taken after the accepted draft and taken.md are written, so each refusal is also shown to
    // leave both of them alone.
    const testing::Tree before = tree_of(r);
    struct Case {
        const char* what;
        fs::path path;
        std::string text;
        ErrorKind expected;
    };
    // The NUL row gives its length explicitly, since a plain literal would end at the NUL and
    // become the valid text "a". The missing folder is refused, not created.
    const Case cases[] = {
        {"one byte too many", r / "Drafts" / "big.md", full + "x", ErrorKind::InvalidTextDocumentContent},
        {"a NUL byte", r / "Drafts" / "nul.md", std::string("a\0b", 3), ErrorKind::InvalidTextDocumentContent},
        {"a taken name", r / "Drafts" / "taken.md", "new", ErrorKind::ManagedDestinationExists},
        {"top-level local-worlds", r / "local-worlds", "new", ErrorKind::ManagedRootMismatch},
        {"a bad name", r / "Drafts" / "a:b.md", "new", ErrorKind::InvalidManagedName},
        {"a missing folder", r / "Missing" / "a.md", "new", ErrorKind::Io},
        {"outside the root", r / ".." / "a.md", "new", ErrorKind::ManagedRootMismatch},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(kind(write_new_managed_text_file(r, c.path, c.text)), c.expected) << c.what;
        EXPECT_EQ(tree_of(r), before) << c.what;
    }
}

// The name taken by another program while the text is written: the new file does not replace it.
TEST(ManagedRecoveryDraftFile, ANameTakenMeanwhileIsKept) {
    TempDir root;
    const fs::path r = root.path();
    // The name is still free when the write starts and is taken only as the finished text is about
    // to receive it. An existence check made earlier would miss that; the final rename itself has
    // to refuse an occupied name.
    ScopedFileFault meanwhile(
        {FileStep::Rename, 0, "draft.md", 0, true, [&] { write_file(r / "draft.md", "theirs"); }});
    EXPECT_EQ(kind(write_new_managed_text_file(r, r / "draft.md", "mine")), ErrorKind::ManagedDestinationExists);
    // A single entry shows that the refused text left no temporary file either.
    EXPECT_EQ(tree_of(r), (testing::Tree{{"draft.md", "file: theirs"}}));
}

}  // namespace
}  // namespace vantarel::managed_fs
