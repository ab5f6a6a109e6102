// Round trips inside one workspace, as a user makes them: the default world exported with its content,
// imported, the workspace synchronised (which shows the import's folder as a box in every world), the
// imported world exported and imported again. Each file travels once, no package carries a folder an
// import published into, and every import lays out the same tree below its own folder.

#include <map>
#include <set>

#include "commands/packages/export/export_test_support.hpp"
#include "managed_fs/import_cleanup.hpp"
#include "util/sha.hpp"

namespace vantarel::testing {
namespace {

namespace fs = std::filesystem;

class NestedRoundTripTest : public ExportTest {
protected:
    void synchronize() { ok("synchronize_managed_root", R"({"forceRescan":true})"); }

    // Imports the package through the file dialog; answers the new world's id and the folder the import
    // published its content into.
    std::pair<std::string, fs::path> import(const fs::path& package) {
        const std::set<fs::path> before = import_folders();
        dialogs->answer_file(package);
        const auto reply = ok("choose_and_import_world_package");
        std::string id(reply.root().find("bootstrap")->find("room")->find("id")->as_string());
        std::set<fs::path> added;
        for (const auto& folder : import_folders())
            if (!before.contains(folder)) added.insert(folder);
        EXPECT_EQ(added.size(), 1u);
        return {std::move(id), added.empty() ? fs::path() : *added.begin()};
    }
    std::set<fs::path> import_folders() {
        std::set<fs::path> out;
        for (const auto& e : fs::directory_iterator(layout.managed_root))
            if (managed_fs::is_imported_world_folder_name(e.path().filename().string())) out.insert(e.path());
        return out;
    }

    // Every entry below `root` by its relative path: "folder", or "file " and the content's digest.
    static std::map<std::string, std::string> tree(const fs::path& root) {
        std::map<std::string, std::string> out;
        for (const auto& e : fs::recursive_directory_iterator(root))
            out[e.path().lexically_relative(root).string()] =
                e.is_directory() ? "folder" : "file " + util::sha256_hex(read_bytes(e.path()));
        return out;
    }

    // The content entries of a package below their source folders, and how often each file name occurs.
    static std::map<std::string, int> file_names(const fs::path& package) {
        std::map<std::string, int> out;
        std::uint16_t comment = 0;
        for (const auto& e : central_directory(package, &comment))
            if (e.name.starts_with("content/") && !e.name.ends_with("/")) ++out[e.name.substr(e.name.rfind('/') + 1)];
        return out;
    }
    static bool names_an_import_folder(const fs::path& package) {
        std::uint16_t comment = 0;
        for (const auto& e : central_directory(package, &comment))
            if (e.name.find(managed_fs::kPublishedWorldPrefix) != std::string::npos) return true;
        return false;
    }

    fs::path export_world(const std::string& room, const std::string& name) {
        const fs::path destination = exports / name;
        const auto reply = export_to(destination, true, false, room);
        EXPECT_TRUE(reply.resolved) << name << ": " << reply.json;
        EXPECT_EQ(json::to_compact(*parsed(reply.json).root().find("contentIncluded")), "true") << name;
        const auto read = package::load_and_validate_world_package(destination);
        EXPECT_TRUE(read) << name << ": " << (read ? "" : read.error().log_text());
        return destination;
    }
};

// Once per file: the guide, the example note and the new file each travel under their own box, not again
// inside the box of the workspace folder.
const std::map<std::string, int> kEachFileOnce = {
    {"AI_WORLD_BUILD_GUIDE.md", 1}, {"Example note.md", 1}, {"Notes.txt", 1}};

TEST_F(NestedRoundTripTest, TheDefaultWorldTravelsTwiceAndEveryImportHoldsTheSameTree) {
    const std::string home = world_id();
    ok("get_world", R"({"roomId":")" + home + R"("})");
    // A new file box whose file is still empty travels as an empty file.
    ok("create_managed_file_box", R"({"name":"Notes.txt","roomId":")" + home + R"(","gridX":60,"gridY":0,"gridZ":60})");
    synchronize();

    const fs::path first = export_world(home, "first.vantarel");
    EXPECT_EQ(file_names(first), kEachFileOnce);
    const auto [once, first_folder] = import(first);
    synchronize();
    const auto first_tree = tree(first_folder);
    EXPECT_EQ(std::count_if(first_tree.begin(), first_tree.end(),
                            [](const auto& e) { return e.first.ends_with("Notes.txt"); }),
              1);

    // The imported world, now beside its own folder's box and the workspace's items, travels with its
    // content and without the folder it was imported into, twice over.
    std::string world = once;
    for (const char* name : {"second.vantarel", "third.vantarel"}) {
        SCOPED_TRACE(name);
        const fs::path again = export_world(world, name);
        EXPECT_FALSE(names_an_import_folder(again));
        EXPECT_EQ(file_names(again), kEachFileOnce);
        const auto [next, folder] = import(again);
        synchronize();
        EXPECT_EQ(tree(folder), first_tree);
        world = next;
    }

    // The world at home, which now shows the imports' folders too, still travels alone.
    const fs::path home_again = export_world(home, "home-again.vantarel");
    EXPECT_FALSE(names_an_import_folder(home_again));
    EXPECT_EQ(file_names(home_again), kEachFileOnce);
}

}  // namespace
}  // namespace vantarel::testing
