// The path gate on handles and the name rules of new entries.

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "managed_fs/managed_entries.hpp"
#include "managed_fs/managed_handles.hpp"
#include "managed_fs/managed_moves.hpp"
#include "managed_fs/managed_paths.hpp"
#include "managed_tree_support.hpp"
#include "platform/file_faults.hpp"
#include "support/temp_dir.hpp"
#include "util/path_components.hpp"

namespace vantarel::managed_fs {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;
using testing::tree_of;
using testing::write_file;

// Checks which names and paths the managed operations accept, first on plain text and then on a
// real folder tree. The name tests cover single names, reserved top-level names and relative
// paths; the gate tests resolve paths against a root holding links, a FIFO, a socket and a
// reserved folder. Later tests change the disk between calls or in the middle of a step: the root
// is renamed, or a checked folder is replaced by a link, and the operation must refuse without
// writing through it. Results are compared by error kind, or through this helper as "ok" or the
// error's name, which keeps the tables readable.
std::string kind_of(const Result<fs::path>& result) { return result ? "ok" : std::string(result.error().name()); }

TEST(ManagedNames, NameRules) {
    struct Case {
        std::string name;
        bool valid;
    };
    // 120 characters of two bytes each make 240 bytes. With one "a" more, the name has just 121
    // characters but 241 bytes and is refused: the limit counts bytes.
    std::string two_byte_240;
    for (int i = 0; i < 120; ++i) two_byte_240 += "\xC3\xA9";
    // Device names are matched without regard to case on the part before the first dot, less
    // trailing spaces: "nul.tar.gz" and "NUL .x" are refused. The number must be one digit from 1
    // to 9, so "COM0" and "LPT10" pass, and a longer word such as "console" is no match.
    const Case cases[] = {
        {"report.txt", true},
        {"", false},
        {std::string(241, 'a'), false},
        {std::string(240, 'a'), true},
        {two_byte_240, true},
        {two_byte_240 + "a", false},
        {"name.", false},
        {"name ", false},
        {" name", false},
        {"name\xC2\xA0", false},  // U+00A0 at the end
        {"a:b", false},
        {"a|b", false},
        {"a\tb", false},
        {"a/b", false},
        {"a\\b", false},
        {"a*b", false},
        {"a?b", false},
        {"a<b>", false},
        {"a\"b", false},
        {std::string("a\0b", 3), false},
        {"a\xC2\x85"
         "b",
         false},  // U+0085, a control character
        {".", false},
        {"..", false},
        {"con", false},
        {"Con.txt", false},
        {"nul.tar.gz", false},
        {"COM7", false},
        {"lpt3.log.md", false},
        {"NUL .x", false},
        {"COM0", true},
        {"LPT10", true},
        {"CONIN$", true},
        {"console", true},
        {".gitignore", true},
        {"\xFF\xFE", false},  // not UTF-8
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto checked = validate_managed_name(c.name);
        EXPECT_EQ(checked.has_value(), c.valid);
        if (!checked) {
            EXPECT_EQ(checked.error().kind(), ErrorKind::InvalidManagedName);
        }
    }
}

TEST(ManagedNames, ReservedTopLevelNames) {
    // Letter case does not matter for reserved names, even though the file system itself tells
    // such names apart.
    for (const char* reserved :
         {".vantarel", ".VANTAREL", "LOCAL-WORLDS", "local-worlds", "Local-Worlds", ".vantarel-publish-0001.partial",
          ".Vantarel-Publish-x.partial", ".Vantarel-Publish-x.PARTIAL"})
        EXPECT_TRUE(is_reserved_managed_name(reserved)) << reserved;
    // A publication folder is reserved only while it carries the unfinished ending.
    for (const char* plain : {".vantarel-publish-0001", "x.partial", "", ".vantarel-publish.partial", "vantarel",
                              ".vantarel-publish-.partia", ".vantarel2", "local-worlds-old"})
        EXPECT_FALSE(is_reserved_managed_name(plain)) << plain;

    TempDir root;
    // Reserved names bind directly below the root; one level down, "local-worlds" is an ordinary
    // name. A bad name and a reserved one also report different kinds.
    fs::create_directory(root / "sub");
    EXPECT_EQ(join_managed_child(root.path(), root.path(), "LOCAL-WORLDS").error().kind(),
              ErrorKind::ManagedRootMismatch);
    EXPECT_EQ(join_managed_child(root.path(), root.path(), "con").error().kind(), ErrorKind::InvalidManagedName);
    EXPECT_EQ(*join_managed_child(root.path(), root / "sub", "local-worlds"), root / "sub" / "local-worlds");
    EXPECT_EQ(join_managed_child(root.path(), "/elsewhere", "x").error().kind(), ErrorKind::ManagedRootMismatch);
}

TEST(ManagedPathComparison, ComponentsNotText) {
    EXPECT_TRUE(util::path_lies_under("/r/Work/x", "/r/Work"));
    // A path counts as lying under itself, and a trailing slash makes no difference.
    EXPECT_TRUE(util::path_lies_under("/r/Work", "/r/Work/"));
    EXPECT_FALSE(util::path_lies_under("/r/Work2", "/r/Work"));
    EXPECT_FALSE(util::path_lies_under("/r/work/x", "/r/Work"));
    // A relative path is never under an absolute one, even when the remaining components would
    // fit.
    EXPECT_FALSE(util::path_lies_under("r/Work", "/r"));
    // ".." is handed back as a component and not folded away, so a caller can still see and refuse
    // it.
    EXPECT_EQ(*util::components_below("/r/a/../b", "/r"), (std::vector<std::string>{"a", "..", "b"}));
}

// Stricter than joining a single child: "Trash" and "local-worlds" are refused at every depth
// tried here, in either letter case for the trash. Empty parts and an inner "." are dropped, but a
// leading "./" is refused.
TEST(ManagedNames, RelativePathRules) {
    struct Case {
        std::string text;
        bool parses;
    } cases[] = {
        {"a/b/c", true},
        {"a//b/./c/", true},
        {"Trash/x", false},
        {"x/TRASH", false},
        {"x/Trash2", true},
        {"local-worlds", false},
        {"x/local-worlds", false},
        {"docs/COM1.txt", false},
        {"docs/COM10", true},
        {"docs/lpt9 .md", false},
        {"../a", false},
        {"./a", false},
        {"/a", false},
        {"a\\b", false},
        {"a:b", false},
        {"name.", false},
        {"name ", false},
        {std::string("a\x01", 2), false},
        {std::string(1025, 'a'), false},
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parse_managed_relative_path(c.text).has_value(), c.parses);
    }
    // The parsed form holds just the real components, so "a//b/./c/" and "a/b/c" give the same
    // list.
    EXPECT_EQ(*parse_managed_relative_path("a//b/./c/"), (std::vector<std::string>{"a", "b", "c"}));
}

TEST(ManagedPathComparison, GateRefusesEscapesAndLinks) {
    TempDir root;
    fs::create_directories(root / "inside" / "deep");
    fs::create_directory(root / "target");
    // The target lies inside the root as well: a link is refused for being a link, wherever it
    // leads.
    fs::create_directory_symlink(root / "target", root / "inside" / "link");
    EXPECT_TRUE(resolve_managed_path(root.path(), root / "inside" / "deep", false));
    EXPECT_TRUE(resolve_managed_path(root.path(), root.path(), true));
    // The last argument decides whether the root itself is an acceptable answer; a step that acts
    // on an entry passes false.
    EXPECT_EQ(resolve_managed_path(root.path(), root.path(), false).error().kind(), ErrorKind::ManagedRootMismatch);
    EXPECT_EQ(resolve_managed_path(root.path(), root / ".." / "x", true).error().kind(),
              ErrorKind::ManagedRootMismatch);
    EXPECT_EQ(resolve_managed_path(root.path(), root / "inside" / "link", true).error().kind(),
              ErrorKind::ManagedLinkBlocked);
    // Nothing of this name exists here, yet the kind is not Io: the reserved name is refused
    // before the disk is asked for it.
    EXPECT_EQ(resolve_managed_path(root.path(), root / "local-worlds", true).error().kind(),
              ErrorKind::ManagedRootMismatch);
    EXPECT_EQ(create_managed_folder_on_disk(root.path(), root / "inside", "deep").error().kind(),
              ErrorKind::ManagedDestinationExists);
}

// One tree for the gate's table: real folders and files, links, a FIFO, a socket, a reserved name.
class ManagedGate : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(root / "a" / "deep");
        write_file(root / "a" / "file.txt", "x");
        fs::create_directory(root / ".vantarel");
        fs::create_directory(outside.path() / "far");
        fs::create_directory_symlink(outside.path() / "far", root / "a" / "link");
        fs::create_symlink(root / "a" / "file.txt", root / "a" / "file-link");
        // The target is never created, so the gate has to judge the link itself; following it
        // would end in a missing entry instead.
        fs::create_symlink(root / "nowhere", root / "dangling");
        ASSERT_EQ(::mkfifo((root / "a" / "fifo").c_str(), 0600), 0);
        const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
        // Zeroed first because std::string::copy adds no terminator; copying at most one byte less
        // than the array leaves a zero at the end.
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string socket_path = (root / "a" / "sock").string();
        socket_path.copy(address.sun_path, sizeof address.sun_path - 1);
        // Binding creates the socket's entry in the folder, and the entry stays after the
        // descriptor is closed, so the gate finds it during the test.
        ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ::close(s);
    }
    TempDir root;
    TempDir outside;
};

TEST_F(ManagedGate, TableOfPaths) {
    struct Case {
        fs::path path;
        bool root_allowed;
        std::string expected;
    };
    const fs::path r = root.path();
    // Components are judged from left to right and the first obstacle sets the kind. "a/../a"
    // would end inside the root but is refused at its "..", and "a/link/inner" stops at the link
    // without asking whether "inner" exists. A FIFO and a socket are reported like links, since
    // neither is a regular file or a folder.
    const Case cases[] = {
        {r, true, "ok"},
        {r, false, "ManagedRootMismatch"},
        {r / "a" / "deep", false, "ok"},
        {r / "a" / "file.txt", false, "ok"},
        {r / "a" / "deep" / "", false, "ok"},
        {outside.path(), true, "ManagedRootMismatch"},
        {r.parent_path(), true, "ManagedRootMismatch"},
        {r / ".." / r.filename() / "a", true, "ManagedRootMismatch"},
        {r / "a" / ".." / "a", true, "ManagedRootMismatch"},
        {r / "a" / "." / "deep", true, "ManagedRootMismatch"},
        {r / "missing" / ".." / "a", true, "Io"},  // the walk reads "missing" first
        {r / "missing", true, "Io"},
        {r / "a" / "file.txt" / "x", true, "Io"},
        {r / "a" / "link", true, "ManagedLinkBlocked"},
        {r / "a" / "link" / "inner", true, "ManagedLinkBlocked"},
        {r / "a" / "file-link", true, "ManagedLinkBlocked"},
        {r / "dangling", true, "ManagedLinkBlocked"},
        {r / "a" / "fifo", true, "ManagedLinkBlocked"},
        {r / "a" / "sock", true, "ManagedLinkBlocked"},
        {r / ".vantarel", true, "ManagedRootMismatch"},
        {r / ".VANTAREL" / "x", true, "ManagedRootMismatch"},
        {r / "local-worlds", true, "ManagedRootMismatch"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.string());
        EXPECT_EQ(kind_of(resolve_managed_path(r, c.path, c.root_allowed)), c.expected);
    }
    // The trailing slash is accepted but gone from the result, so callers can compare and join the
    // returned path.
    EXPECT_EQ(*resolve_managed_path(r, r / "a" / "deep" / "", false), r / "a" / "deep");
}

TEST_F(ManagedGate, DirectoryChecks) {
    const fs::path r = root.path();
    EXPECT_EQ(*resolve_managed_directory(r, r), r);
    EXPECT_EQ(resolve_managed_directory(r, r / "a" / "file.txt").error().kind(), ErrorKind::InvalidEntry);
    EXPECT_EQ(*managed_path_is_root(r, r), true);
    EXPECT_EQ(*managed_path_is_root(r, r / "a"), false);
    EXPECT_EQ(*resolve_empty_managed_directory(r, r / "a" / "deep"), r / "a" / "deep");
    EXPECT_EQ(resolve_empty_managed_directory(r, r / "a").error().kind(), ErrorKind::ManagedRollbackUnsafe);
    // A hidden file of zero bytes still makes the folder non-empty; a rollback that removed it
    // would lose a user's entry.
    write_file(r / "a" / "deep" / ".hidden", "");
    EXPECT_EQ(resolve_empty_managed_directory(r, r / "a" / "deep").error().kind(), ErrorKind::ManagedRollbackUnsafe);
    // Emptiness is not enough: a folder that is itself the root is refused, so a rollback can
    // never remove the workspace folder.
    fs::create_directory(r / "empty-root");
    EXPECT_EQ(resolve_empty_managed_directory(r / "empty-root", r / "empty-root").error().kind(),
              ErrorKind::ManagedRootMismatch);
}

// A root renamed after it was resolved: a path under the held root no longer opens (on this
// case-sensitive system not even when only the letter case changed), and a handle taken before the
// rename no longer answers to the held path.
TEST_F(ManagedGate, RootRenamedSinceStartIsRefused) {
    const fs::path held = root.path();
    // Replaces the first character and keeps the same parent, so the rename stays within one file
    // system.
    const fs::path moved = held.parent_path() / ("X" + held.filename().string().substr(1));
    fs::rename(held, moved);
    // Nothing at the root's path any more: the workspace is unavailable.
    EXPECT_EQ(kind_of(resolve_managed_path(held, held / "a", true)), "WorkspaceUnavailable");
    // The link leads to the very same root folder, and the path is still refused: the root may not
    // be reached through a link either.
    fs::create_directory_symlink(moved, held);
    EXPECT_EQ(kind_of(resolve_managed_path(held, held / "a", true)), "ManagedLinkBlocked");
    fs::remove(held);
    // Once the real folder is back, the same call succeeds, so an earlier refusal is not
    // remembered.
    fs::rename(moved, held);
    EXPECT_TRUE(resolve_managed_path(held, held / "a", true));
}

TEST_F(ManagedGate, ARootMovedAwayStopsEveryHandleOperation) {
    // The handle keeps pointing at the folder after its rename, so opening an entry has to check
    // that the root's path still names that folder.
    const ManagedRootHandle handle = *open_managed_root(root.path());
    const fs::path moved = root.path().string() + "-moved";
    fs::rename(root.path(), moved);
    EXPECT_EQ(open_managed_entry(handle, root / "a", true).error().kind(), ErrorKind::ManagedRootMismatch);
    // Puts the folder back under the path the fixture holds.
    fs::rename(moved, root.path());
}

// A folder swapped for a link between the gate's check and the step: the step acts on the folder it
// checked, and nothing reaches the link's target.
TEST_F(ManagedGate, FolderSwappedForALinkAfterTheCheckWritesNothingOutside) {
    using platform::FileFault;
    using platform::FileStep;
    using platform::ScopedFileFault;
    const fs::path r = root.path();
    const fs::path target = outside.path() / "far";
    const auto swap = [&] {
        fs::rename(r / "a" / "deep", r / "a" / "deep-real");
        fs::create_directory_symlink(target, r / "a" / "deep");
    };
    // The link has to go first, because its name is the one the real folder takes back; removing a
    // link leaves its target alone.
    const auto unswap = [&] {
        fs::remove(r / "a" / "deep");
        fs::rename(r / "a" / "deep-real", r / "a" / "deep");
    };
    write_file(r / "a" / "deep" / "x.txt", "keep");

    struct Step {
        const char* what;
        FileStep step;
        // The name the step works towards; the hook waits for it, so "y.txt" is the new name of
        // the rename and not the old one.
        std::string name;
        std::function<Result<fs::path>()> run;
    };
    const Step steps[] = {
        {"create folder", FileStep::CreateFolder, "new",
         [&] { return create_managed_folder_on_disk(r, r / "a" / "deep", "new"); }},
        {"create empty file", FileStep::CreateFile, "new.txt",
         [&] { return create_managed_file_on_disk(r, r / "a" / "deep", "new.txt", ""); }},
        // A file with content takes its name by a rename out of staging.
        {"create file", FileStep::Rename, "new.txt",
         [&] { return create_managed_file_on_disk(r, r / "a" / "deep", "new.txt", "data"); }},
        {"rename", FileStep::Rename, "y.txt",
         [&] { return rename_managed_entry_on_disk(r, r / "a" / "deep" / "x.txt", "y.txt"); }},
        {"move", FileStep::Rename, "file.txt",
         [&] { return move_managed_entry_on_disk(r, r / "a" / "file.txt", r / "a" / "deep"); }},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        const auto before = tree_of(r / "a");
        // Starts as a failure of another kind than the expected one, so a result that was never
        // replaced cannot pass the check below.
        Result<fs::path> done = fail(ErrorKind::Io);
        {
            // Error 0 runs swap at the moment of the step without failing it, which places the
            // change after the gate's check.
            ScopedFileFault hook({s.step, 0, s.name, 0, true, swap});
            done = s.run();
            // Proves that the swap took place; without it, a refusal for some other reason could
            // pass for the one under test.
            EXPECT_EQ(hook.failures(), 1u);
        }
        // Stops here on success, because error() may be read on a failed result only.
        ASSERT_FALSE(done);
        EXPECT_EQ(done.error().kind(), ErrorKind::ManagedLinkBlocked);
        EXPECT_TRUE(fs::is_empty(target));
        // Needed before the comparison and for the next step. With the real folder back in place,
        // any entry left in it by the refused operation shows up as a difference.
        unswap();
        EXPECT_EQ(tree_of(r / "a"), before);
    }
}

}  // namespace
}  // namespace vantarel::managed_fs
