// Folder pages and the identifiers they hand out, on real directories.

#include "native/folder_entries.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "storage/state/local_state.hpp"
#include "support/temp_dir.hpp"
#include "util/unicode.hpp"
#include "util/uuid.hpp"

namespace vantarel::native {
namespace {

namespace fs = std::filesystem;

// Runs each test on a box folder of its own, with a registry and a request counter that last for
// the whole test, so identifiers from one page can be used for the next.
class FolderPageTest : public ::testing::Test {
protected:
    void SetUp() override { fs::create_directory(root); }

    // Makes the folders above the file as well, so a test can name a nested path directly.
    static void write(const fs::path& path, std::size_t bytes, char fill = 'x') {
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << std::string(bytes, fill);
    }

    // Without a directory identifier the page shows the box folder itself. Page numbers start at
    // 0.
    Result<records::FolderViewDto> page(std::optional<std::string> directory_id = std::nullopt,
                                        std::uint32_t number = 0, std::string box = "box-a",
                                        bool hide_reserved = false) {
        FolderViewRequest request;
        request.box_id = std::move(box);
        request.root = root;
        request.box_name = "My box";
        request.directory_id = std::move(directory_id);
        request.page = number;
        request.hide_reserved_names = hide_reserved;
        // fetch_add returns the value before the addition, so the generation equals the counter's
        // new value: 1 for the first call, 2 for the second. The request is thereby the newest
        // one; a builder that finds a different count gives up.
        request.generation = counter.fetch_add(1) + 1;
        return build_folder_view_page(registry, counter, request);
    }

    // Folders and files come in two separate lists, so each keeps the order of the view while the
    // slash tells the kinds apart.
    static std::vector<std::string> names(const records::FolderViewDto& view) {
        std::vector<std::string> out;
        for (const auto& f : view.folders) out.push_back(f.name + "/");
        for (const auto& f : view.files) out.push_back(f.name);
        return out;
    }

    // The box lies one level below the temporary folder, which leaves room beside it for things a
    // link can point to outside the box. The order of the two members matters, because `root` is
    // initialised from `dir`.
    testing::TempDir dir;
    fs::path root = dir / "root";
    FolderEntryRegistry registry;
    std::atomic<std::uint64_t> counter{0};
};

// Box, kind and path together decide the identifier: repeating all three returns the same one, and
// changing the box or the kind gives another.
TEST(FolderEntryRegistryTest, KeepsIdentifiersAndRefusesOtherBoxesAndKinds) {
    FolderEntryRegistry registry;
    const auto id = register_folder_entry(registry, "box-a", FolderEntryKind::Directory, "/w/docs");
    EXPECT_EQ(register_folder_entry(registry, "box-a", FolderEntryKind::Directory, "/w/docs"), id);
    EXPECT_NE(register_folder_entry(registry, "box-b", FolderEntryKind::Directory, "/w/docs"), id);
    EXPECT_NE(register_folder_entry(registry, "box-a", FolderEntryKind::File, "/w/docs"), id);
    ASSERT_TRUE(util::Uuid::parse_canonical(id));
    EXPECT_EQ(id[14], '4');  // the version digit

    EXPECT_EQ(resolve_folder_entry(registry, "box-a", id, FolderEntryKind::Directory)->path, "/w/docs");
    // A known identifier used with the wrong box or kind is InvalidEntry; one the registry does
    // not hold is EntryMissing. Callers can thus tell misuse from an entry that is gone.
    EXPECT_EQ(resolve_folder_entry(registry, "box-b", id, FolderEntryKind::Directory).error().kind(),
              ErrorKind::InvalidEntry);
    EXPECT_EQ(resolve_folder_entry(registry, "box-a", id, FolderEntryKind::File).error().kind(),
              ErrorKind::InvalidEntry);
    EXPECT_EQ(resolve_folder_entry(registry, "box-a", "nope", FolderEntryKind::File).error().kind(),
              ErrorKind::EntryMissing);
    // Clearing forgets identifiers that were valid a moment ago, so they now fail like one that
    // was never handed out.
    clear_folder_entry_registry(registry);
    EXPECT_EQ(resolve_folder_entry(registry, "box-a", id, FolderEntryKind::Directory).error().kind(),
              ErrorKind::EntryMissing);
}

TEST(FolderEntryRegistryTest, RebaseMovesEntriesBelowTheOldPathOnly) {
    FolderEntryRegistry registry;
    const auto folder = register_folder_entry(registry, "b", FolderEntryKind::Directory, "/w/old");
    const auto inner = register_folder_entry(registry, "b", FolderEntryKind::File, "/w/old/sub/n.md");
    // "/w/older" begins with the same characters as "/w/old" but does not lie below it, so a plain
    // prefix comparison would wrongly move it.
    const auto sibling = register_folder_entry(registry, "b", FolderEntryKind::Directory, "/w/older");
    rebase_folder_entries(registry, "/w/old", "/w/new");
    EXPECT_EQ(resolve_folder_entry(registry, "b", folder, FolderEntryKind::Directory)->path, "/w/new");
    EXPECT_EQ(resolve_folder_entry(registry, "b", inner, FolderEntryKind::File)->path, "/w/new/sub/n.md");
    EXPECT_EQ(resolve_folder_entry(registry, "b", sibling, FolderEntryKind::Directory)->path, "/w/older");
    // The reverse index follows, so registering the new path hands out the same identifier.
    EXPECT_EQ(register_folder_entry(registry, "b", FolderEntryKind::File, "/w/new/sub/n.md"), inner);
}

// A page holds 24 entries, so 25 make two pages with one on the last, and 50 make three with 50 -
// 48 = 2. A request for page 7 is answered with the last page and not with an error. An empty
// folder still counts as one page.
TEST_F(FolderPageTest, PagesOf24WithTheLastPageForARequestBeyondIt) {
    struct Case {
        int entries;
        std::uint32_t requested;
        std::uint32_t page;
        std::uint32_t page_count;
        std::size_t shown;
    };
    for (const Case c : {Case{0, 0, 0, 1, 0}, Case{24, 0, 0, 1, 24}, Case{25, 1, 1, 2, 1}, Case{25, 7, 1, 2, 1},
                         Case{50, 7, 2, 3, 2}}) {
        // Files of the previous case would otherwise add to the total of this one.
        fs::remove_all(root);
        fs::create_directory(root);
        // Starting at 100 keeps all numbers three digits long, so order by name is also order by
        // number.
        for (int i = 0; i < c.entries; ++i) write(root / ("f" + std::to_string(100 + i) + ".txt"), 1);
        auto view = page(std::nullopt, c.requested);
        ASSERT_TRUE(view) << view.error().log_text();
        EXPECT_EQ(view->page, c.page) << c.entries;
        EXPECT_EQ(view->page_count, c.page_count) << c.entries;
        EXPECT_EQ(view->total_entry_count, static_cast<std::uint64_t>(c.entries));
        EXPECT_EQ(view->files.size(), c.shown) << c.entries;
    }
}

// Capitals would sort before small letters in a plain byte comparison, putting B.txt ahead of a
// small a; here Y comes before z and A before both b names. Names equal but for case still need a
// fixed order, and there the capital goes first. The two b files can exist side by side only on a
// case-sensitive file system.
TEST_F(FolderPageTest, FoldersFirstThenNamesIgnoringLetterCase) {
    write(root / "b.txt", 1);
    write(root / "A.txt", 1);
    write(root / "B.txt", 1);
    fs::create_directory(root / "z");
    fs::create_directory(root / "Y");
    auto view = page();
    ASSERT_TRUE(view);
    EXPECT_EQ(names(*view), (std::vector<std::string>{"Y/", "z/", "A.txt", "B.txt", "b.txt"}));
}

// Two rules meet here. Scratch files are left out by their name, but a folder with such a name
// stays. The program's own names are hidden only directly in the box folder and only on request,
// and other dot files are shown.
TEST_F(FolderPageTest, LeavesOutEditorScratchFilesAndReservedNamesAtTheTopOnly) {
    write(root / "~$report.docx", 1);
    write(root / ".~lock.notes.odt#", 1);
    write(root / ".vantarel-edit-1.tmp", 1);
    fs::create_directory(root / "~$folder");
    fs::create_directory(root / "local-worlds");
    fs::create_directory(root / ".vantarel");
    fs::create_directories(root / "sub" / "local-worlds");
    write(root / ".hidden", 1);

    auto top = page(std::nullopt, 0, "box-a", true);
    ASSERT_TRUE(top);
    EXPECT_EQ(names(*top), (std::vector<std::string>{"sub/", "~$folder/", ".hidden"}));

    // The identifier is needed to open "sub", where a folder called local-worlds is an ordinary
    // one and must be listed.
    const auto sub = std::find_if(top->folders.begin(), top->folders.end(), [](auto& f) { return f.name == "sub"; });
    ASSERT_NE(sub, top->folders.end());
    auto inner = page(sub->id, 0, "box-a", true);
    ASSERT_TRUE(inner) << inner.error().log_text();
    EXPECT_EQ(names(*inner), (std::vector<std::string>{"local-worlds/"}));

    // The four are sub, ~$folder, local-worlds and .vantarel.
    auto shown = page(std::nullopt, 0, "box-a", false);
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->folders.size(), 4u);  // not hidden when the box is not the managed root
}

TEST_F(FolderPageTest, DisplayNamesAreCleanedAndNeverBlank) {
    // A name of nothing but spaces gets the same fallback as an empty one, while spaces around
    // real text are kept, as " kept " shows.
    EXPECT_EQ(folder_entry_display_name("   "), "Naamloos onderdeel");
    EXPECT_EQ(folder_entry_display_name(""), "Naamloos onderdeel");
    // The control character turns into U+FFFD, like the invalid byte in the next check. The
    // expected text is split in two because "b" is a hexadecimal digit and would otherwise be read
    // as part of the \xBD escape.
    EXPECT_EQ(folder_entry_display_name("a\tb"),
              "a\xEF\xBF\xBD"
              "b");
    EXPECT_EQ(folder_entry_display_name("bad\xFFname"), "bad\xEF\xBF\xBDname");
    EXPECT_EQ(folder_entry_display_name(" kept "), " kept ");
    // The limit is counted in code points and not in bytes, so a cut cannot fall inside a
    // character.
    EXPECT_EQ(util::count_scalars(folder_entry_display_name(std::string(300, 'n'))), 255u);
}

TEST_F(FolderPageTest, PreviewsOnlyForSmallImageFilesThatAreNotLinks) {
    // 196,608 bytes is 192 KiB and the largest size that still gets a preview; as base64 it takes
    // 196,608 / 3 * 4 = 262,144 characters. One byte more gets none, and neither does an empty
    // file.
    write(root / "exact.png", 196'608);
    write(root / "over.png", 196'609);
    write(root / "empty.png", 0);
    write(root / "caps.PNG", 10);
    write(root / "photo.bmp", 10);
    write(root / "text.jpg", 3, 'a');
    // The target gets a preview under its own name, so the link goes without one because it is a
    // link.
    fs::create_symlink(root / "caps.PNG", root / "link.png");
    auto view = page();
    ASSERT_TRUE(view);
    std::map<std::string, std::optional<std::string>> previews;
    std::map<std::string, bool> links;
    for (const auto& f : view->files) {
        previews[f.name] = f.thumbnail_data_url;
        links[f.name] = f.is_link;
    }
    ASSERT_TRUE(previews["exact.png"]);
    EXPECT_TRUE(previews["exact.png"]->starts_with("data:image/png;base64,"));
    EXPECT_FALSE(previews["over.png"]);
    EXPECT_FALSE(previews["empty.png"]);
    ASSERT_TRUE(previews["caps.PNG"]);
    EXPECT_TRUE(previews["caps.PNG"]->starts_with("data:image/png;base64,"));
    EXPECT_FALSE(previews["photo.bmp"]);
    EXPECT_EQ(previews["text.jpg"], "data:image/jpeg;base64,YWFh");  // the extension alone decides
    EXPECT_TRUE(links["link.png"]);
    EXPECT_FALSE(previews["link.png"]);
}

// Listing the link among the files means its identifier has the file kind, and every way of
// opening a folder then refuses it. verify_directory_entry takes a path and no identifier, so it
// has to recognise the link on disk.
TEST_F(FolderPageTest, ALinkToAFolderIsAFileEntryAndCannotBeOpened) {
    fs::create_directory(dir / "elsewhere");
    fs::create_directory_symlink(dir / "elsewhere", root / "jump");
    auto view = page();
    ASSERT_TRUE(view);
    ASSERT_EQ(view->files.size(), 1u);
    EXPECT_TRUE(view->files[0].is_link);
    EXPECT_FALSE(view->files[0].thumbnail_data_url);
    EXPECT_EQ(page(view->files[0].id).error().kind(), ErrorKind::InvalidEntry);
    EXPECT_EQ(verify_directory_entry(root, root / "jump").error().kind(), ErrorKind::InvalidEntry);
    EXPECT_EQ(open_workspace_directory(registry, "box-a", view->files[0].id, root).error().kind(),
              ErrorKind::InvalidEntry);
}

// The first crumb carries the box's own name and the last one the directory shown, so two levels
// down there are three. The parent is the crumb before the last, and the box folder has none.
TEST_F(FolderPageTest, BreadcrumbsLeadFromTheBoxDownToTheDirectory) {
    fs::create_directories(root / "a" / "b");
    auto top = page();
    ASSERT_TRUE(top);
    EXPECT_FALSE(top->parent_id);
    ASSERT_EQ(top->breadcrumbs.size(), 1u);
    EXPECT_EQ(top->breadcrumbs[0].name, "My box");
    EXPECT_EQ(top->breadcrumbs[0].id, top->directory_id);

    // at(0) throws when the list is empty, which fails the test where an index would read past the
    // end.
    auto a = page(top->folders.at(0).id);
    ASSERT_TRUE(a);
    auto b = page(a->folders.at(0).id);
    ASSERT_TRUE(b) << b.error().log_text();
    ASSERT_EQ(b->breadcrumbs.size(), 3u);
    EXPECT_EQ(b->breadcrumbs[1].name, "a");
    EXPECT_EQ(b->breadcrumbs[2].name, "b");
    EXPECT_EQ(b->breadcrumbs[2].id, b->directory_id);
    EXPECT_EQ(b->parent_id, b->breadcrumbs[1].id);
    // Going up through a breadcrumb works with the identifiers of this page.
    auto up = page(b->parent_id);
    ASSERT_TRUE(up);
    EXPECT_EQ(up->breadcrumbs.size(), 2u);
}

// Two boxes' views, or two pages of one, are shown at once: a view leaves the identifiers of the others
// valid, and showing the same items again hands out the same identifiers.
TEST_F(FolderPageTest, IdentifiersOfEveryViewStayValidAfterTheNextView) {
    // Thirty folders fill one page of 24 and leave 6 for the second, so both pages have
    // identifiers to try.
    for (int i = 0; i < 30; ++i) fs::create_directory(root / ("sub" + std::to_string(100 + i)));
    auto first = page(std::nullopt, 0, "box-a");
    ASSERT_TRUE(first);
    auto second_page = page(std::nullopt, 1, "box-a");
    ASSERT_TRUE(second_page);
    auto other = page(std::nullopt, 0, "box-b");
    ASSERT_TRUE(other);
    // Two other views have been built since this identifier was handed out; had either replaced
    // the registry's content, the folder could not be opened now.
    auto inner = page(first->folders[0].id, 0, "box-a");
    ASSERT_TRUE(inner) << inner.error().log_text();
    EXPECT_EQ(inner->directory_id, first->folders[0].id);
    EXPECT_TRUE(page(second_page->folders[0].id, 0, "box-a"));
    EXPECT_TRUE(page(other->folders[0].id, 0, "box-b"));
    // The identifier is valid, as the line above shows, but it belongs to the other box.
    EXPECT_EQ(page(other->folders[0].id, 0, "box-a").error().kind(), ErrorKind::InvalidEntry);
    EXPECT_EQ(page(std::nullopt, 0, "box-a")->folders[0].id, first->folders[0].id);
}

// The registry keeps at most its bound: past it the identifier handed out longest ago goes first, and one
// handed out again counts as new.
TEST(FolderEntryRegistryTest, PastItsBoundTheOldestIdentifierGoes) {
    FolderEntryRegistry registry;
    const auto first = register_folder_entry(registry, "box-a", FolderEntryKind::File, "/w/0");
    const auto second = register_folder_entry(registry, "box-a", FolderEntryKind::File, "/w/1");
    // Starting at 2 brings the total, with the two registered above, to exactly the bound, so
    // nothing has been dropped yet.
    for (std::size_t i = 2; i < managed_fs::kFolderEntryBound; ++i)
        register_folder_entry(registry, "box-a", FolderEntryKind::File, "/w/" + std::to_string(i));
    // No entry is added here, but "/w/0" moves to the newest end and "/w/1" becomes the oldest.
    // The next registration therefore removes the second identifier and not the first.
    EXPECT_EQ(register_folder_entry(registry, "box-a", FolderEntryKind::File, "/w/0"), first);  // shown again
    register_folder_entry(registry, "box-a", FolderEntryKind::File, "/w/new");
    EXPECT_EQ(registry.entries.size(), managed_fs::kFolderEntryBound);
    EXPECT_TRUE(resolve_folder_entry(registry, "box-a", first, FolderEntryKind::File));
    EXPECT_EQ(resolve_folder_entry(registry, "box-a", second, FolderEntryKind::File).error().kind(),
              ErrorKind::EntryMissing);
    // Once dropped, a path is treated as new and gets a fresh identifier; the old one does not
    // come back to life.
    EXPECT_NE(register_folder_entry(registry, "box-a", FolderEntryKind::File, "/w/1"), second);
}

TEST_F(FolderPageTest, AnOvertakenRequestGivesUpAndLeavesTheRegistryAlone) {
    write(root / "a.txt", 1);
    auto current = page();
    ASSERT_TRUE(current);
    // The request is filled in by hand because page() takes a new generation on each call and
    // could not be overtaken. Its generation stays 1 while the counter moves on to 2.
    FolderViewRequest request;
    request.box_id = "box-a";
    request.root = root;
    request.generation = counter.load();
    counter.fetch_add(1);  // a newer request has started
    EXPECT_EQ(build_folder_view_page(registry, counter, request).error().kind(), ErrorKind::EntryMissing);
    // The identifier from the finished page must still work, because that page is what the user
    // keeps seeing.
    EXPECT_TRUE(resolve_folder_entry(registry, "box-a", current->files[0].id, FolderEntryKind::File));
}

// The identifier is still registered, so the error comes from looking at the disk: an entry that
// no longer exists is reported as missing, just like an unknown identifier.
TEST_F(FolderPageTest, AVanishedDirectoryIsMissing) {
    fs::create_directory(root / "gone");
    auto view = page();
    ASSERT_TRUE(view);
    fs::remove(root / "gone");
    EXPECT_EQ(page(view->folders[0].id).error().kind(), ErrorKind::EntryMissing);
}

TEST_F(FolderPageTest, FileEntriesResolveInsideTheBoxOnly) {
    write(dir / "secret.txt", 1);
    write(root / "note.txt", 1);
    // The link itself lies inside the box, and its target does not. Checking only the path of the
    // entry would let it through, so the target has to be resolved before the comparison with the
    // box folder.
    fs::create_symlink(dir / "secret.txt", root / "escape.txt");
    auto view = page();
    ASSERT_TRUE(view);
    std::map<std::string, std::string> ids;
    for (const auto& f : view->files) ids[f.name] = f.id;
    EXPECT_EQ(*locate_file_entry_path(registry, "box-a", root, ids["note.txt"]), root / "note.txt");
    EXPECT_EQ(locate_file_entry_path(registry, "box-a", root, ids["escape.txt"]).error().kind(),
              ErrorKind::EntryOutsideSource);
    // The view's own identifier names a directory, and a file lookup refuses it by kind.
    EXPECT_EQ(locate_file_entry_path(registry, "box-a", root, view->directory_id).error().kind(),
              ErrorKind::InvalidEntry);
}

// The names run from f100 to f129, so f101 has index 1 and falls on page 0, while f125 has index
// 25 and 25 / 24 puts it on page 1. An item that is not in the folder has no page and is an error,
// not page 0.
TEST_F(FolderPageTest, PageOfANewItem) {
    for (int i = 0; i < 30; ++i) write(root / ("f" + std::to_string(100 + i)), 1);
    EXPECT_EQ(*resolve_managed_directory_entry(root, root, root / "f101", false), 0u);
    EXPECT_EQ(*resolve_managed_directory_entry(root, root, root / "f125", false), 1u);
    EXPECT_EQ(resolve_managed_directory_entry(root, root, root / "none", false).error().kind(),
              ErrorKind::EntryMissing);
}

}  // namespace
}  // namespace vantarel::native
