// Creating entries below the managed root, taking them away again, and numbered names.

#include <fcntl.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "managed_fs/managed_entries.hpp"
#include "managed_tree_support.hpp"
#include "platform/file_faults.hpp"
#include "platform/file_handle.hpp"
#include "support/temp_dir.hpp"

namespace vantarel::managed_fs {
namespace {

namespace fs = std::filesystem;
using platform::FileStep;
using platform::ScopedFileFault;
using testing::TempDir;
using testing::tree_of;
using testing::write_file;

using testing::kind;

// The first creations are kept, because the table further down needs Projects and notes.md in
// place as the names it collides with.
TEST(ManagedCreation, FoldersAndFiles) {
    TempDir root;
    const fs::path r = root.path();
    EXPECT_EQ(*create_managed_folder_on_disk(r, r, "Projects"), r / "Projects");
    EXPECT_TRUE(fs::is_directory(r / "Projects"));
    EXPECT_EQ(*create_managed_file_on_disk(r, r / "Projects", "notes.md", "# hi"), r / "Projects" / "notes.md");
    EXPECT_EQ(tree_of(r)["Projects/notes.md"], "file: # hi");

    // Holds a finished result rather than a call, with the text that names the case when a
    // comparison fails.
    struct Case {
        const char* what;
        Result<fs::path> result;
        ErrorKind expected;
    };
    // The link's target does not exist, so a check that follows links would see a free name. The
    // case built on it expects the link's own name to count as taken.
    fs::create_symlink(r / "nowhere", r / "dangling");
    // Building this array runs each creation, in the order listed, and the loop below only
    // compares. The last case has two faults at once, a missing parent and one byte too many, and
    // expects the size error, so the size has to be judged before the parent is looked up.
    Case cases[] = {
        {"folder over a file", create_managed_folder_on_disk(r, r / "Projects", "notes.md"),
         ErrorKind::ManagedDestinationExists},
        {"file over a folder", create_managed_file_on_disk(r, r, "Projects", ""), ErrorKind::ManagedDestinationExists},
        {"over a dangling link", create_managed_folder_on_disk(r, r, "dangling"), ErrorKind::ManagedDestinationExists},
        {"top-level local-worlds", create_managed_folder_on_disk(r, r, "local-worlds"), ErrorKind::ManagedRootMismatch},
        {"top-level .vantarel", create_managed_file_on_disk(r, r, ".vantarel", ""), ErrorKind::ManagedRootMismatch},
        {"bad name", create_managed_folder_on_disk(r, r, "a:b"), ErrorKind::InvalidManagedName},
        {"file as parent", create_managed_folder_on_disk(r, r / "Projects" / "notes.md", "x"), ErrorKind::InvalidEntry},
        {"too large, missing parent",
         create_managed_file_on_disk(r, r / "missing", "big.bin", std::string(kMaxNewManagedFileBytes + 1, 'x')),
         ErrorKind::ManagedFileTooLarge},
    };
    for (const Case& c : cases) EXPECT_EQ(kind(c.result), c.expected) << c.what;
    // The limit is inclusive: exactly kMaxNewManagedFileBytes bytes are accepted, while the table
    // above has one byte more refused.
    EXPECT_TRUE(create_managed_file_on_disk(r, r, "full.bin", std::string(kMaxNewManagedFileBytes, 'x')));
    // The name local-worlds is refused only directly below the root. One level down it is an
    // ordinary folder name.
    EXPECT_TRUE(create_managed_folder_on_disk(r, r / "Projects", "local-worlds"));
}

// A name taken between the check and the creation is reported as taken, not as a failed disk.
TEST(ManagedCreation, NameTakenDuringTheStepIsDestinationExists) {
    TempDir root;
    const fs::path r = root.path();
    // The callback makes the folder when the creation reaches its CreateFolder step. The name is
    // therefore free when the call starts and taken by the time it is claimed.
    ScopedFileFault folder({FileStep::CreateFolder, 0, "late", 0, true, [&] { fs::create_directory(r / "late"); }});
    EXPECT_EQ(kind(create_managed_folder_on_disk(r, r, "late")), ErrorKind::ManagedDestinationExists);
    // A file with content takes its name by a rename of the staged file, one without at once.
    ScopedFileFault file({FileStep::Rename, 0, "late.txt", 0, true, [&] { write_file(r / "late.txt", "theirs"); }});
    EXPECT_EQ(kind(create_managed_file_on_disk(r, r, "late.txt", "ours")), ErrorKind::ManagedDestinationExists);
    // A plain POSIX rename silently replaces an existing file. Finding "theirs" here shows that
    // the creation claims its name without overwriting what another writer put there.
    EXPECT_EQ(tree_of(r)["late.txt"], "file: theirs");
    // With no content there is no staged file and no rename, so the rival file has to appear at
    // the CreateFile step instead.
    ScopedFileFault empty({FileStep::CreateFile, 0, "empty.txt", 0, true, [&] { write_file(r / "empty.txt", "x"); }});
    EXPECT_EQ(kind(create_managed_file_on_disk(r, r, "empty.txt", "")), ErrorKind::ManagedDestinationExists);
    EXPECT_EQ(tree_of(r)["empty.txt"], "file: x");
    // The refused "ours" had already been written to staging, so an empty folder shows that the
    // failed creation removed its staged copy.
    EXPECT_TRUE(fs::is_empty(r / ".vantarel" / "staging"));
}

// Every step of a creation failed in turn: the tree is as before each time, the staging folder of the
// managed root's own folder empty again.
TEST(ManagedCreation, AFailedStepLeavesNothingBehind) {
    TempDir root;
    const fs::path r = root.path();
    // Made before the snapshot, because a creation with content makes this folder itself when it
    // is absent, and that would show up as a difference from the tree in `before`.
    fs::create_directories(r / ".vantarel" / "staging");
    fs::create_directory(r / "in");
    const auto before = tree_of(r);
    // Each entry reduces its creation to success or failure, so one loop can drive all four. All
    // of them work inside "in", which is empty at the start of each round.
    for (const auto& [what, run] : std::initializer_list<std::pair<const char*, std::function<bool()>>>{
             {"file", [&] { return create_managed_file_on_disk(r, r / "in", "a.txt", "abc").has_value(); }},
             {"folder", [&] { return create_managed_folder_on_disk(r, r / "in", "f").has_value(); }},
             {"numbered file", [&] { return create_numbered_managed_file(r, r / "in", "NewFile", "md").has_value(); }},
             {"numbered folder", [&] { return create_numbered_managed_folder(r, r / "in", "NewFolder").has_value(); }},
         }) {
        // `step` is the number of changes let through before one fails: 0 fails the first change,
        // 1 the second. The loop has no end condition of its own and stops once `step` is past the
        // last change the creation makes.
        for (unsigned step = 0;; ++step) {
            SCOPED_TRACE(std::string(what) + " failing step " + std::to_string(step + 1));
            // Bounds the search, so that a creation which meets the fault at every position ends
            // the test instead of looping for ever.
            ASSERT_LT(step, 20u);
            bool done = false;
            unsigned failed = 0;
            {
                // The fault lives only inside this block, so it is gone before the checks and the
                // clean-up below touch the disk. Its failure count has to be read before the block
                // ends.
                ScopedFileFault fault({FileStep::AnyChange, EIO, "", step, true});
                done = run();
                failed = fault.failures();
            }
            // No failure means that the creation made `step` changes or fewer and ran undisturbed,
            // so it has to succeed. Its entry stays on disk until the folder is rebuilt after the
            // loop.
            if (failed == 0) {
                EXPECT_TRUE(done);
                break;
            }
            if (done) {
                // Only the clean-up of the staging folder may fail once the new file is in place: the
                // file stands, and what is left in staging waits for the next start's clean-up.
                testing::Tree placed = tree_of(r);
                // Only entries below the staging folder are dropped from the copy. The prefix ends
                // in a slash, so the staging folder itself is still compared with `before`.
                std::erase_if(placed, [](const auto& entry) { return entry.first.starts_with(".vantarel/staging/"); });
                // Only the "file" run creates in/a.txt. If one of the other three reported success
                // in spite of a failed step, nothing would be erased here and the check would
                // fail.
                EXPECT_EQ(placed.erase("in/a.txt"), 1u);
                EXPECT_EQ(placed, before);
                // Puts the tree back to `before` by hand, since the next round compares against
                // the same snapshot.
                fs::remove(r / "in" / "a.txt");
                for (const auto& left : fs::directory_iterator(r / ".vantarel" / "staging")) fs::remove_all(left);
                continue;
            }
            EXPECT_EQ(tree_of(r), before);
        }
        // Removes what the undisturbed last round created, so the next kind of creation also
        // starts from an empty "in".
        fs::remove_all(r / "in");
        fs::create_directory(r / "in");
    }
}

TEST(ManagedCreation, NumberedEntriesFillTheFirstGap) {
    TempDir root;
    const fs::path r = root.path();
    fs::create_directory(r / "NewFolder(1)");
    fs::create_directory(r / "NewFolder(3)");
    // Counters 1 and 3 are in use, so the gap at 2 is filled rather than the numbering continued
    // at 4.
    EXPECT_EQ(*create_numbered_managed_folder(r, r, "NewFolder"), r / "NewFolder(2)");
    write_file(r / "NewFile(1).txt", "");
    write_file(r / "NewFile(2)", "");
    write_file(r / "NewFile(4)backup", "");
    // Counters are shared across extensions: NewFile(1).txt and the bare NewFile(2) block 1 and 2
    // for an md file too. NewFile(4)backup blocks nothing, because the text after its bracket does
    // not start with a dot, so 4 is still free for the next call.
    EXPECT_EQ(*create_numbered_managed_file(r, r, "NewFile", "md"), r / "NewFile(3).md");
    EXPECT_EQ(*create_numbered_managed_file(r, r, "NewFile", "md"), r / "NewFile(4).md");
    // An empty extension adds no dot. The two files just created hold 3 and 4, which leaves 5.
    EXPECT_EQ(*create_numbered_managed_file(r, r, "NewFile", ""), r / "NewFile(5)");
}

TEST(ManagedCreation, NoCounterLeft) {
    TempDir root;
    const fs::path r = root.path();
    // 9999 is the highest counter there is. The files all end in .txt, yet the md request below is
    // refused as well, because a counter is taken whatever the extension.
    for (int n = 1; n <= 9999; ++n) {
        const std::string counter = std::to_string(n);
        fs::create_directory(r / ("NewFolder(" + counter + ")"));
        write_file(r / ("NewFile(" + counter + ").txt"), "");
    }
    // Taken after the names are filled, so an equal count at the end shows that the refused calls
    // added nothing.
    const auto before = tree_of(r).size();
    EXPECT_EQ(kind(create_numbered_managed_folder(r, r, "NewFolder")), ErrorKind::ManagedDestinationExists);
    EXPECT_EQ(kind(create_numbered_managed_file(r, r, "NewFile", "md")), ErrorKind::ManagedDestinationExists);
    EXPECT_EQ(tree_of(r).size(), before);
}

TEST(ManagedCreation, RollbacksTakeOnlyWhatIsUnchanged) {
    TempDir root;
    const fs::path r = root.path();
    const fs::path file = *create_numbered_managed_file(r, r, "NewFile", "md");
    const fs::path folder = *create_numbered_managed_folder(r, r, "NewFolder");
    // The file was created empty, so any content counts as a change and blocks its rollback. For
    // the folder, one entry inside does the same.
    write_file(file, "x");
    write_file(folder / "dropped.txt", "");
    EXPECT_EQ(kind(rollback_created_managed_file(r, file)), ErrorKind::ManagedRollbackUnsafe);
    EXPECT_EQ(kind(rollback_created_managed_folder(r, folder)), ErrorKind::ManagedRollbackUnsafe);
    // The two functions answer a wrong kind differently: a folder given to the file rollback is
    // unsafe, a file given to the folder rollback is an invalid entry.
    EXPECT_EQ(kind(rollback_created_managed_file(r, folder)), ErrorKind::ManagedRollbackUnsafe);
    EXPECT_EQ(kind(rollback_created_managed_folder(r, file)), ErrorKind::InvalidEntry);
    // The root itself is never a created entry, so it is refused for where it is, before its
    // contents could matter.
    EXPECT_EQ(kind(rollback_created_managed_folder(r, r)), ErrorKind::ManagedRootMismatch);
    EXPECT_TRUE(fs::exists(file));
    EXPECT_TRUE(fs::exists(folder / "dropped.txt"));

    // Both entries are brought back to empty. The rollbacks now succeed, so they judge the present
    // state and not whether something was written in between.
    write_file(file, "");
    fs::remove(folder / "dropped.txt");
    EXPECT_TRUE(rollback_created_managed_file(r, file));
    EXPECT_TRUE(rollback_created_managed_folder(r, folder));
    // The whole root has to be empty, so neither the numbered creations nor the rollbacks may
    // leave a .vantarel folder behind.
    EXPECT_TRUE(fs::is_empty(r));
}

TEST(ManagedNumberedNames, PatternsAndCandidates) {
    struct Parsed {
        const char* name;
        int counter;  // 0: no match
        const char* rest;
    };
    // A match needs the exact prefix with the same case and no space, a counter from 1 to 9999
    // without leading zeros, and then either nothing or text that starts with a dot.
    const Parsed parsed[] = {
        {"NewFile(3).md", 3, ".md"}, {"NewFile(3).txt.bak", 3, ".txt.bak"},
        {"NewFile(9999)", 9999, ""}, {"NewFile(03).md", 0, ""},
        {"NewFile(0)", 0, ""},       {"NewFile(10000)", 0, ""},
        {"newfile(3).md", 0, ""},    {"NewFile (3).md", 0, ""},
        {"NewFile(3)x", 0, ""},
    };
    for (const Parsed& p : parsed) {
        const auto got = parse_numbered_name(p.name, "NewFile");
        // Zero can stand for "no match" because it is not a valid counter, so one comparison
        // covers both outcomes.
        EXPECT_EQ(got ? static_cast<int>(got->counter) : 0, p.counter) << p.name;
        if (got) {
            EXPECT_EQ(got->rest, p.rest) << p.name;
        }
    }
    EXPECT_EQ(split_copy_suffix("Report (12)"), "Report");
    // Each of these keeps its full name: a leading zero, no digits, no space before the bracket,
    // text after it, and 4294967296, which is one more than an unsigned 32-bit number can hold.
    for (const char* own : {"Report (012)", "Report (x)", "Report(2)", "Report (2) final", "Report (4294967296)"})
        EXPECT_EQ(split_copy_suffix(own), own);
    // A name that is nothing but a suffix leaves an empty stem.
    EXPECT_EQ(split_copy_suffix(" (7)"), "");

    struct Candidate {
        const char* name;
        bool is_file;
        const char* expected;
    };
    // An existing copy suffix is taken off before the new one goes on, so Report (1) does not
    // become Report (1) (1). For files the counter goes before the last extension only, and a
    // leading dot does not start an extension. A folder name is never split at a dot.
    const Candidate candidates[] = {
        {"Report.docx", true, "Report (1).docx"}, {"Report (1).docx", true, "Report (1).docx"},
        {"Photos (7)", false, "Photos (1)"},      {"archive.tar.gz", true, "archive.tar (1).gz"},
        {".gitignore", true, ".gitignore (1)"},   {"a.b", false, "a.b (1)"},
    };
    for (const Candidate& c : candidates)
        EXPECT_EQ(*numbered_name_candidate(c.name, 1, c.is_file), c.expected) << c.name;
    // 236 letters and ".txt" make 240 characters. The added " (1)" makes 244, which is refused
    // rather than shortened.
    EXPECT_EQ(kind(numbered_name_candidate(std::string(236, 'a') + ".txt", 1, true)), ErrorKind::InvalidManagedName);
}

// The name a copy takes: new-entry names continue their numbering above their own counter and past
// every counter in use; any other name takes the first free copy counter from 1.
TEST(ManagedNumberedNames, CopiesTakeTheNextFreeName) {
    TempDir root;
    const fs::path r = root.path();
    for (const char* name : {"NewFile(3).md", "NewFile(5).txt", "Report (1).docx", "Report.docx"})
        write_file(r / name, "");
    for (const char* name : {"NewFolder(2)", "NewFolder(4) (1)", "Photos (1)"}) fs::create_directory(r / name);
    // The search takes an open folder descriptor instead of a path, and the handle keeps it open
    // for all the cases.
    const platform::FileHandle folder(::open(r.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct Case {
        const char* name;
        bool is_file;
        const char* expected;
    };
    // On disk NewFile has counters 3 and 5 in use. A copy of 3 therefore gets 4, while a copy of 4
    // skips 5 and gets 6. A copy suffix is dropped first, so NewFile(3) (2).md also counts on from
    // 3. The last two cases have the wrong kind for their prefix, a folder named NewFile and a
    // file named NewFolder, and are numbered like any other name.
    const Case cases[] = {
        {"NewFile(3).md", true, "NewFile(4).md"},     {"NewFile(4).md", true, "NewFile(6).md"},
        {"NewFile(3) (2).md", true, "NewFile(4).md"}, {"NewFolder(2)", false, "NewFolder(3)"},
        {"NewFolder(2) (7)", false, "NewFolder(3)"},  {"Report.docx", true, "Report (2).docx"},
        {"Report (1).docx", true, "Report (2).docx"}, {"Photos", false, "Photos (2)"},
        {"NewFile(3)", false, "NewFile(3) (1)"},      {"NewFolder(2).md", true, "NewFolder(2) (1).md"},
    };
    for (const Case& c : cases) {
        // Only picks a name and creates nothing, which is why two of the cases can both expect
        // NewFile(4).md.
        const auto got = next_numbered_name(folder.get(), c.name, c.is_file);
        ASSERT_TRUE(got) << c.name << ": " << got.error().log_text();
        EXPECT_EQ(*got, c.expected) << c.name;
    }
    fs::create_directory(r / "full");
    fs::create_directory(r / "full" / "NewFolder(9999)");
    const platform::FileHandle full(::open((r / "full").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // Numbering only goes upwards from the entry's own counter. Nothing lies above 9999, so the
    // call fails although 1 to 9998 are free in this folder.
    EXPECT_EQ(kind(next_numbered_name(full.get(), "NewFolder(9999)", false)), ErrorKind::ManagedDestinationExists);
    EXPECT_EQ(kind(next_numbered_name(full.get(), std::string(236, 'a') + ".txt", true)),
              ErrorKind::InvalidManagedName);
}

}  // namespace
}  // namespace vantarel::managed_fs
