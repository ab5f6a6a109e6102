// Exporting a world through the dispatcher: the save dialog, the package it leaves (read back through the
// program's own package reader and byte by byte), the sources that change under an export, the
// destinations it refuses, its limits, and publication that never leaves a half-written file.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "commands/packages/export/export_test_support.hpp"
#include "platform/file_faults.hpp"
#include "records/package/extension_ids.hpp"
#include "util/hex.hpp"
#include "util/sha.hpp"
#include "util/uuid.hpp"

namespace vantarel::testing {
namespace {

namespace fs = std::filesystem;
using platform::FileFault;
using platform::FileStep;
using platform::ScopedFileFault;

// Puts a bar after each warning, the last one included. A test can then ask for "|text|" at the
// end, which matches a complete last warning and also needs another warning before it. No warnings
// give an empty string. The reply must have a warnings array, since the lookup is dereferenced
// unchecked.
std::string warnings_of(const json::Document& reply) {
    std::string out;
    for (const json::Value& w : reply.root().find("warnings")->as_array()) out += std::string(w.as_string()) + "|";
    return out;
}

// The suggested name swaps unsuitable characters one for one and does not merge runs: the two
// spaces become "--", the colon and the space after it "--", and the question mark "-". Cancelling
// is a successful call whose result is null, not an error.
TEST_F(ExportTest, TheDialogProposesTheWorldsNameAndCancellingWritesNothing) {
    exec("UPDATE rooms SET name = 'My  room: draft?' WHERE id = 'w'");
    dialogs->answer_save_file(std::nullopt);
    EXPECT_EQ(answer("choose_and_export_world_package", export_args("w", true, true)), "null");
    ASSERT_EQ(save_dialogs->saves.size(), 1u);
    const auto& shown = save_dialogs->saves.front();
    EXPECT_EQ(shown.title, "Export a Vantarel world");
    EXPECT_EQ(shown.suggested_name, "My--room--draft-.vantarel");
    ASSERT_EQ(shown.filters.size(), 1u);
    EXPECT_EQ(shown.filters[0].name, "Vantarel world");
    EXPECT_EQ(shown.filters[0].extensions, std::vector<std::string>{"vantarel"});
    EXPECT_TRUE(names_in(exports).empty());
    // An unknown world id, unlike a cancelled dialog, is answered with an error.
    EXPECT_EQ(refusal("choose_and_export_world_package", export_args("nowhere", false, false)), kNotFound);
}

// The reply's file name shows what became of the chosen one: .zip is replaced, a missing extension
// is added, and .VANTAREL is brought to lower case.
TEST_F(ExportTest, AnEmptyWorldIsAStandaloneDocumentUnderTheVantarelExtension) {
    const struct {
        const char* chosen;
        const char* written;
    } cases[] = {{"Plan.zip", "Plan.vantarel"},
                 {"Plan", "Plan.vantarel"},
                 {"Plan.VANTAREL", "Plan.vantarel"},
                 {"Other.vantarel", "Other.vantarel"}};
    for (const auto& c : cases) {
        // The first three cases all end at Plan.vantarel, so the second and third export replace
        // the package written before them. That is why the folder holds two files after four
        // exports.
        const auto reply = exported(exports / c.chosen);
        EXPECT_EQ(std::string(reply.root().find("fileName")->as_string()), c.written);
        EXPECT_TRUE(warnings_of(reply).ends_with("|" + std::string(kStandaloneNote) + "|")) << warnings_of(reply);
        EXPECT_EQ(json::to_compact(*reply.root().find("contentIncluded")), "false");
        const auto read = package::load_and_validate_world_package(exports / c.written);
        ASSERT_TRUE(read) << read.error().log_text();
        EXPECT_TRUE(read->standalone);
        // A standalone package is the bare JSON document. A ZIP archive would start with other
        // bytes.
        EXPECT_EQ(read_bytes(exports / c.written).front(), '{');
    }
    EXPECT_EQ(names_in(exports), (std::vector<std::string>{"Other.vantarel", "Plan.vantarel"}));
    // Asked to include folders and files, a world without any writes the same layout package.
    const auto reply = exported(exports / "With content.vantarel", true);
    EXPECT_EQ(json::to_compact(*reply.root().find("contentIncluded")), "false");
    const auto read = package::load_and_validate_world_package(exports / "With content.vantarel");
    ASSERT_TRUE(read) << read.error().log_text();
    EXPECT_TRUE(read->standalone);
}

// A world made at any size carries the starter room's door over with both its edges, so that the world
// can be exported and read back.
TEST_F(ExportTest, AWorldCreatedAtAnySizeExportsAndReadsBack) {
    // Covers square and oblong floors from 10 by 10 to 200 by 200. The size is part of the world's
    // name and of the file name, so a failure tells which size it was and no package replaces
    // another.
    const std::pair<int, int> sizes[] = {{10, 10}, {12, 12}, {14, 12}, {37, 20}, {200, 200}};
    for (const auto& [width, depth] : sizes) {
        const std::string name = "Sized " + std::to_string(width) + "x" + std::to_string(depth);
        const auto created = ok("create_world", R"({"name":")" + name + R"(","gridWidth":)" + std::to_string(width) +
                                                    R"(,"gridDepth":)" + std::to_string(depth) + "}");
        // The new world's id comes from the creation reply. It has to be passed on, because the
        // export would otherwise not concern the world just made.
        const std::string id(created.root().find("bootstrap")->find("room")->find("id")->as_string());
        exported(exports / (name + ".vantarel"), false, false, id);
        const auto read = package::load_and_validate_world_package(exports / (name + ".vantarel"));
        ASSERT_TRUE(read) << name << ": " << read.error().log_text();
    }
}

// Asking for the guide is enough to turn the package from a bare document into an archive, even
// when the world has no content to include.
TEST_F(ExportTest, TheGuideAloneMakesAZipOfTwoEntries) {
    const auto reply = exported(exports / "g.vantarel", false, true);
    EXPECT_TRUE(warnings_of(reply).ends_with("|" + std::string(kGuideNote) + "|")) << warnings_of(reply);
    std::uint16_t comment = 1;
    const auto entries = central_directory(exports / "g.vantarel", &comment);
    ASSERT_EQ(entries.size(), 2u);
    // The world document comes first and the guide second, in the same order as in a package with
    // content.
    EXPECT_EQ(entries[0].name, "world.json");
    EXPECT_EQ(entries[1].name, "AI_WORLD_BUILD_GUIDE.md");
    const std::string guide = *entry_bytes(exports / "g.vantarel", "AI_WORLD_BUILD_GUIDE.md");
    // The guide states facts of this very package, such as its 20 by 20 floor and layout_only
    // mode, next to the format's limits. Each line is searched for on its own, so their order is
    // not tested. The byte limit shown is 32 x 1,024 x 1,024 = 33,554,432.
    for (const char* line :
         {"- format: `vantarel.world-package`", "- format version: `5`", "- minimum reader version: `5`",
          "- profiles: `archive`, `web`", "- conformance level: `level_1`", "- content mode: `layout_only`",
          "- The room is 20 x 20; all geometry is within bounds.",
          "The world uses an integer X/Z floor grid of 20 by 20", "- world password excluded: false",
          "- cross-world portals require relinking: false",
          "- combined entries in `sources`, `objects`, `segments`, `floorLines`, `lights`, "
          "`storageContainers`, `wallPosters` and `doorLocks`: 2000",
          "- ceiling-light records: 14", "- `world.json` bytes: 33554432 (32 MiB)"})
        EXPECT_NE(guide.find(line), std::string::npos) << line;
}

// Checks one package from three sides: the reply's counts, the manifest as the program's reader
// returns it, and the stored entries. A second export of the same world then shows that the result
// is repeatable.
TEST_F(ExportTest, ARichWorldReadsBackWithEveryEntityItsContentAndItsArtwork) {
    build_rich_world();
    const auto reply = exported(exports / "rich.vantarel", true, true);
    const auto member = [&](std::string_view key) { return json::to_compact(*reply.root().find(key)); };
    EXPECT_EQ(member("fileName"), R"("rich.vantarel")");
    EXPECT_EQ(member("contentIncluded"), "true");
    EXPECT_EQ(member("sourceCount"), "2");
    EXPECT_EQ(member("fileCount"), "4");
    // The three directories are Photos, sub and deeper. A source's own top folder counts, while
    // the archive's content folder and the folder named after the source key do not.
    EXPECT_EQ(member("directoryCount"), "3");
    // The sum is 70,024 bytes: 5 for "alpha" in a.txt, 70,000 for c.bin, and 7 and 12 for b.md and
    // the clip. Neither the world document nor the artwork is counted.
    EXPECT_EQ(member("contentBytes"), std::to_string(5 + 7 + 70'000 + 12));
    const std::string warnings = warnings_of(reply);
    // The joined text is compared as a whole, so this fixes the order of the warnings as well as
    // their wording.
    EXPECT_EQ(warnings,
              "Door lock answers were not included.|Native program targets require relinking after import.|"
              "Cross-world portal destinations require relinking after "
              "import.|This Level 2 world contains 15 ceiling lights. Vantarel preserves them but activates "
              "only the first 14; no more than four nearby active lights cast dynamic shadows.|" +
                  std::string(kGuideNote) + "|");

    const auto read = package::load_and_validate_world_package(exports / "rich.vantarel");
    ASSERT_TRUE(read) << read.error().log_text();
    const auto& m = read->manifest;
    const auto& world = m.world;
    EXPECT_EQ(m.conformance_level, records::package::ConformanceLevel::Level2);
    EXPECT_EQ(m.content_mode, records::package::PackageContentMode::WithSources);
    EXPECT_EQ(world.lights.size(), 15u);
    EXPECT_EQ(world.floor_lines.size(), 1u);
    EXPECT_EQ(world.storage_containers.size(), 1u);
    EXPECT_EQ(world.door_locks.size(), 1u);
    EXPECT_TRUE(world.door_locks[0].answer_excluded);
    ASSERT_EQ(world.wall_posters.size(), 3u);
    // The equality works both ways: a program poster must ask to be linked again, and a poster of
    // another kind must not.
    for (const auto& p : world.wall_posters)
        EXPECT_EQ(p.requires_user_relink, p.kind == records::WallPosterKind::Program) << p.title;
    EXPECT_TRUE(m.omissions.native_program_targets_excluded);
    EXPECT_EQ(world.sources.size(), 2u);
    EXPECT_EQ(world.objects.size(), 3u);  // two boxes of the folder, the mounted clip
    ASSERT_TRUE(world.poster_assets && world.poster_assets->size() == 1u);
    EXPECT_EQ(read->poster_asset_bytes.size(), 1u);
    // The outer-wall faces under the display poster travel as segments; the others do not.
    std::size_t faces = 0;
    // has_value() adds 0 or 1, so this counts the segments that carry a boundary side.
    for (const auto& s : world.segments) faces += s.boundary_side.has_value();
    EXPECT_EQ(faces, 2u);
    EXPECT_EQ(world.segments.size(), 15u);  // twelve walls, the door, two faces
    // The feature lists are optional in the manifest. An absent list counts as not naming the
    // feature instead of being dereferenced.
    const auto has = [](const auto& list, std::string_view name) {
        return list && std::find(list->begin(), list->end(), name) != list->end();
    };
    EXPECT_TRUE(has(m.required_features, "shared-source-placements"));
    EXPECT_TRUE(has(m.required_features, "boundary-wall-surfaces"));
    EXPECT_TRUE(has(m.optional_features, "wall-source-media"));
    EXPECT_TRUE(has(m.optional_features, "included-source-content"));
    EXPECT_TRUE(m.omissions.door_lock_answers_excluded);
    EXPECT_TRUE(m.omissions.cross_world_portals_require_relink);
    const auto portal = std::find_if(world.segments.begin(), world.segments.end(),
                                     [](const auto& s) { return s.portal_target.has_value(); });
    // Stops the test if no segment has a portal target, since the next line dereferences the
    // iterator.
    ASSERT_NE(portal, world.segments.end());
    EXPECT_EQ(portal->portal_target->world_id, kOtherWorld);

    // Every included file is stored byte for byte under its source's folder, bound by its digest.
    std::size_t content_files = 0;
    // The integrity record also lists files outside content/, so the prefix picks out the four
    // that the reply reported as fileCount.
    for (const auto& f : m.integrity->files) content_files += f.uri.starts_with("content/");
    EXPECT_EQ(content_files, 4u);
    const std::string photos_root = "content/" + world.sources[0].key + "/Photos/";
    // Content lies under content/<source key>/<display name>. The key is not known in advance and
    // the order of the sources is not assumed, so the source is looked up by its display name.
    const auto source_of = [&](std::string_view name) {
        for (const auto& s : world.sources)
            if (s.display_name == name) return "content/" + s.key + "/" + s.display_name;
        return std::string();
    };
    EXPECT_EQ(*entry_bytes(exports / "rich.vantarel", source_of("Photos") + "/sub/deeper/c.bin"),
              std::string(70'000, 'x'));
    EXPECT_EQ(*entry_bytes(exports / "rich.vantarel", source_of("Photos") + "/a.txt"), "alpha");
    EXPECT_EQ(*entry_bytes(exports / "rich.vantarel", source_of("clip.mp4")), read_bytes(outside / "clip.mp4"));
    const auto media = std::find_if(m.integrity->files.begin(), m.integrity->files.end(),
                                    [](const auto& f) { return f.uri.ends_with("/sub/b.md"); });
    // b.md is recorded as text/plain; the assertion before the dereference catches a missing
    // entry.
    ASSERT_NE(media, m.integrity->files.end());
    EXPECT_EQ(media->media_type, "text/plain");

    // An unchanged world exported again gets the same keys, documents and digests; only the time moves.
    const auto again = exported(exports / "again.vantarel", true, true);
    auto second = package::load_and_validate_world_package(exports / "again.vantarel");
    ASSERT_TRUE(second);
    auto first_manifest = m;
    auto second_manifest = second->manifest;
    // The export time is copied across and the integrity record is taken out of both manifests, so
    // the equality below speaks for the rest. The chunk names are compared separately further
    // down.
    second_manifest.exported_at_utc_ms = first_manifest.exported_at_utc_ms;
    first_manifest.integrity.reset();
    second_manifest.integrity.reset();
    EXPECT_EQ(first_manifest, second_manifest);
    std::uint16_t comment = 0;
    std::vector<std::string> first_chunks, second_chunks;
    for (const auto& e : central_directory(exports / "rich.vantarel", &comment))
        if (e.name.starts_with("chunks/")) first_chunks.push_back(e.name);
    for (const auto& e : central_directory(exports / "again.vantarel", &comment))
        if (e.name.starts_with("chunks/")) second_chunks.push_back(e.name);
    // Two empty lists would also be equal. Asking for more than one chunk makes sure that the next
    // comparison has something to compare.
    EXPECT_GT(first_chunks.size(), 1u);
    EXPECT_EQ(first_chunks, second_chunks);
}

// Reads the ZIP central directory itself, because the package reader would not show these details.
// Fixed dates and modes keep the time of the export and the rights of the source files out of the
// archive's entries.
TEST_F(ExportTest, TheCentralDirectoryHasTheFixedOrderMethodsModesAndDate) {
    build_rich_world();
    exported(exports / "cd.vantarel", true, true);
    // Starts at 1 so that the 0 expected below can come only from central_directory having written
    // it.
    std::uint16_t comment = 1;
    const auto entries = central_directory(exports / "cd.vantarel", &comment);
    EXPECT_EQ(comment, 0u);
    // Guards the fixed indexes that follow.
    ASSERT_GT(entries.size(), 6u);
    EXPECT_EQ(entries[0].name, "world.json");
    EXPECT_EQ(entries[1].name, "AI_WORLD_BUILD_GUIDE.md");
    EXPECT_EQ(entries[2].name, "chunks/");
    std::vector<std::string> kinds;  // w(orld) g(uide) c(hunk folder) C(hunk) a(ssets) A(sset) t(content) ...
    for (const auto& e : entries) {
        const bool folder = e.name.ends_with("/");
        // In the ZIP format method 8 is Deflate and method 0 is stored. Folders have no data, so
        // there is nothing to compress in them.
        EXPECT_EQ(e.method, folder ? 0 : 8) << e.name;
        EXPECT_EQ(e.mode, folder ? (S_IFDIR | 0700u) : (S_IFREG | 0600u)) << e.name;
        // The DOS date packs year, month and day as year * 512 + month * 32 + day, counting years
        // from 1980. 0x0021 is 33 = 0 + 32 + 1, which is 1 January 1980, the earliest valid date
        // in this form.
        EXPECT_EQ(e.dos_date, 0x0021) << e.name;
        EXPECT_EQ(e.dos_time, 0) << e.name;
        EXPECT_EQ(e.comment_length, 0) << e.name;
        EXPECT_EQ(e.made_by_system, 3) << e.name;  // Unix
        // A name without a slash, such as world.json, is kept whole because find returns npos and
        // substr then takes everything. "chunks/" becomes "chunks".
        const std::string top = e.name.substr(0, e.name.find('/'));
        // Merges neighbours with the same top folder, not all equal names. If a chunk entry came
        // after the assets, "chunks" would appear twice and the comparison would fail, so this
        // also proves that each group is contiguous.
        if (kinds.empty() || kinds.back() != top) kinds.push_back(top);
    }
    EXPECT_EQ(kinds,
              (std::vector<std::string>{"world.json", "AI_WORLD_BUILD_GUIDE.md", "chunks", "assets", "content"}));
    const auto content =
        std::find_if(entries.begin(), entries.end(), [](const auto& e) { return e.name.starts_with("content"); });
    // The first entry of the group is the folder itself, so it precedes what lies inside it.
    EXPECT_EQ(content->name, "content/");
    // Depth first below each source, names in byte order.
    std::vector<std::string> photos;
    // Cuts the name just after the slash before Photos, which drops the content folder and the
    // source key. The expected order shows the walk: b.md comes before deeper because b sorts
    // before d, and sub is finished before anything after it.
    for (const auto& e : entries)
        if (e.name.find("/Photos") != std::string::npos) photos.push_back(e.name.substr(e.name.find("/Photos") + 1));
    EXPECT_EQ(photos, (std::vector<std::string>{"Photos/", "Photos/a.txt", "Photos/sub/", "Photos/sub/b.md",
                                                "Photos/sub/deeper/", "Photos/sub/deeper/c.bin"}));
}

// A change made to an included file between its collection and its copy into the archive.
struct ChangeCase {
    // Shown in the failure message to tell the cases apart.
    const char* what;
    // Receives the path of the included a.txt and changes it while the export is running.
    std::function<void(const fs::path&)> change;
};

TEST_F(ExportTest, AFileThatChangesBeforeItIsCopiedFailsTheExportAndPublishesNothing) {
    const auto photos = folder("Photos");
    write(photos / "a.txt", "alpha");
    write(outside / "other.txt", "other");
    register_folder(photos, 3, 3);
    write(exports / "kept.vantarel", "old content");
    // The original is 5 bytes long. The first two changes alter the size to 6 and 4, while "ALPHA"
    // and the link's target "other" are 5 bytes again, so comparing sizes would not be enough to
    // notice those.
    const ChangeCase cases[] = {
        {"grows", [](const fs::path& p) { std::ofstream(p, std::ios::app) << "!"; }},
        {"shrinks", [](const fs::path& p) { fs::resize_file(p, 4); }},
        {"changes", [](const fs::path& p) { std::ofstream(p, std::ios::binary) << "ALPHA"; }},
        {"becomes a link",
         [this](const fs::path& p) {
             fs::remove(p);
             fs::create_symlink(outside / "other.txt", p);
         }},
    };
    // The old entry is removed before it is written again. After the link case a.txt points at
    // other.txt, and writing through the link would change that file and leave the link in place.
    const auto reset = [&] {
        fs::remove(photos / "a.txt");
        write(photos / "a.txt", "alpha");
    };
    for (const auto& c : cases) {
        // The temporary file is the first file an export creates: by then every file has been collected.
        ScopedFileFault between(FileFault{FileStep::CreateFile, 0, "", 0, false, [&] { c.change(photos / "a.txt"); }});
        // Each change is tried against a destination that does not exist and against one that
        // does, since both must come through a failed export unchanged.
        for (const char* name : {"new.vantarel", "kept.vantarel"}) {
            reset();
            dialogs->answer_save_file(exports / name);
            EXPECT_EQ(refusal("choose_and_export_world_package", export_args("w", true, false)), kSourceChanged)
                << c.what << " " << name;
        }
        // The folder listing covers two things at once: new.vantarel was not published and no
        // temporary file was left.
        EXPECT_EQ(names_in(exports), std::vector<std::string>{"kept.vantarel"}) << c.what;
        EXPECT_EQ(read_bytes(exports / "kept.vantarel"), "old content") << c.what;
    }
}

// An empty file is a file like any other: it travels as an entry of no bytes, bound by the integrity
// record, and the package reads back.
TEST_F(ExportTest, EmptyFilesInAnIncludedFolderTravelAsEmptyFiles) {
    photos = folder("Photos");
    write(photos / "a.txt", "alpha");
    write(photos / "__init__.py", "");
    write(photos / "sub" / ".keep", "");
    photo_box = register_folder(photos, 3, 3);
    const auto reply = exported(exports / "empty.vantarel", true);
    // The two empty files count like a.txt, which makes three. The directories are Photos and sub.
    EXPECT_EQ(json::to_compact(*reply.root().find("fileCount")), "3");
    EXPECT_EQ(json::to_compact(*reply.root().find("directoryCount")), "2");
    EXPECT_EQ(warnings_of(reply), "");
    const auto read = package::load_and_validate_world_package(exports / "empty.vantarel");
    ASSERT_TRUE(read) << read.error().log_text();
    std::uint16_t comment = 0;
    std::vector<std::string> content;
    // "content/" is 8 characters long, so the search from position 8 finds the slash that ends the
    // source key. What is left no longer depends on the key: content/<key>/Photos/a.txt becomes
    // "/Photos/a.txt", and the key's own folder becomes "/".
    for (const auto& e : central_directory(exports / "empty.vantarel", &comment))
        if (e.name.starts_with("content/") && e.name != "content/")
            content.push_back(e.name.substr(e.name.find('/', 8)));
    EXPECT_EQ(content, (std::vector<std::string>{"/", "/Photos/", "/Photos/__init__.py", "/Photos/a.txt",
                                                 "/Photos/sub/", "/Photos/sub/.keep"}));
    for (const auto& e : central_directory(exports / "empty.vantarel", &comment))
        if (e.name.ends_with("/__init__.py") || e.name.ends_with("/.keep"))
            EXPECT_EQ(entry_bytes(exports / "empty.vantarel", e.name), "") << e.name;
}

// The workspace folder shown by a box travels with the user's content only: its metadata folder, its
// Trash and this device's world content stay home, while folders of those names deeper down travel.
TEST_F(ExportTest, TheWorkspaceFolderTravelsWithoutTheWorkspacesOwnFolders) {
    // The left-out folders are recognised by their place directly under the workspace root, not by
    // name alone. The Trash inside Notes is there to show the difference.
    const fs::path root = layout.managed_root;
    write(root / "Notes" / "a.txt", "alpha");
    write(root / "Notes" / "Trash" / "kept.txt", "kept");
    write(root / "Trash" / "deleted.txt", "gone");
    write(root / "local-worlds" / "w" / "world.txt", "world");
    write(root / ".vantarel" / "device.txt", "identity");
    register_folder(root, 3, 3);
    exported(exports / "workspace.vantarel", true);
    ASSERT_TRUE(package::load_and_validate_world_package(exports / "workspace.vantarel"));
    std::uint16_t comment = 0;
    std::vector<std::string> content;
    for (const auto& e : central_directory(exports / "workspace.vantarel", &comment))
        if (e.name.starts_with("content/") && e.name != "content/")
            content.push_back(e.name.substr(e.name.find('/', 8)));
    const std::string top = "/" + root.filename().string() + "/";
    // The expected guide and example note are not written by this test; they already belong to the
    // fixture's workspace, and here they are ordinary content. Names are in byte order, in which
    // capitals come before small letters, so Notes/Trash/ stands before Notes/a.txt.
    EXPECT_EQ(content,
              (std::vector<std::string>{"/", top, top + "AI_WORLD_BUILD_GUIDE.md", top + "Getting started/",
                                        top + "Getting started/Example note.md", top + "Notes/", top + "Notes/Trash/",
                                        top + "Notes/Trash/kept.txt", top + "Notes/a.txt"}));
}

// A file source that is still empty (a new file box) travels with every box and mount that shows it, its
// content an entry of no bytes; without content it is a placeholder like every other source.
TEST_F(ExportTest, AnEmptyFileSourceTravelsWithItsBoxesAsAnEmptyFile) {
    add_wall("w3", 3, 8);
    const std::string notes = register_file(file("notes.txt", ""), 2, 2);
    // Puts a second box on the same source by copying folder_source_id from the first. This gives
    // the two sources and three objects expected below: notes.txt in two boxes and the clip once.
    exec(
        "INSERT INTO boxes (id, room_id, folder_source_id, color, size_preset, grid_x, grid_y, grid_z, "
        "rotation_quarter_turns, revision, created_at, updated_at) SELECT 'again', 'w', folder_source_id, "
        "'#E6B84A', 'normal', 4, 0, 4, 0, 1, 1, 1 FROM boxes WHERE id = '" +
        notes + "'");
    // The clip is empty as well, so the test also covers a mounted file that has no bytes yet.
    const std::string clip = register_file(file("clip.mp4", ""), 6, 6);
    const auto mount =
        ok("mount_box_on_wall",
           R"({"boxId":")" + clip + R"(","segmentId":"w3","side":"positive","rotationQuarterTurns":0,"revision":1})");
    // The mount shows artwork of its own, which goes wherever the mount goes.
    const auto png = images::png(16, 9);
    const std::string hex = util::hex_lower(util::ByteView(png.data(), png.size()));
    // The artwork belongs to the mount through the poster owner and id. The stored digest must be
    // the SHA-256 of the stored bytes, because an export refuses artwork that does not match its
    // digest.
    exec(
        "INSERT INTO poster_assets (id, poster_owner, poster_id, mime_type, size_bytes, digest, width, height, bytes, "
        "created_at, updated_at) VALUES ('still', 'source', '" +
        std::string(mount.root().find("id")->as_string()) + "', 'image/png', " + std::to_string(png.size()) + ", X'" +
        util::hex_lower(util::sha256(util::ByteView(png.data(), png.size()))) + "', 16, 9, X'" + hex + "', 1, 1)");
    exec("UPDATE source_wall_posters SET alt_text = 'A still' WHERE id = '" +
         std::string(mount.root().find("id")->as_string()) + "'");

    // The same world is exported in both modes. The reply counts what was included, so it says 2
    // or 0, while the manifest names both sources and all three objects either way.
    for (const bool content : {true, false}) {
        SCOPED_TRACE(content ? "with content" : "layout only");
        const fs::path destination = exports / (content ? "with.vantarel" : "layout.vantarel");
        const auto reply = exported(destination, content);
        EXPECT_EQ(warnings_of(reply).find("Empty"), std::string::npos) << warnings_of(reply);
        EXPECT_EQ(json::to_compact(*reply.root().find("contentIncluded")), content ? "true" : "false");
        EXPECT_EQ(json::to_compact(*reply.root().find("sourceCount")), content ? "2" : "0");
        EXPECT_EQ(json::to_compact(*reply.root().find("fileCount")), content ? "2" : "0");
        const auto read = package::load_and_validate_world_package(destination);
        ASSERT_TRUE(read) << read.error().log_text();
        const auto& world = read->manifest.world;
        EXPECT_EQ(world.sources.size(), 2u);
        EXPECT_EQ(world.objects.size(), 3u);
        const auto& features = *read->manifest.required_features;
        // Counts instead of searching: the feature has to be named exactly once, not repeated for
        // each shared box.
        EXPECT_EQ(std::count(features.begin(), features.end(), "shared-source-placements"), 1);
        const auto& extensions = read->manifest.extensions;
        EXPECT_TRUE(extensions && extensions->contains(std::string(records::package::kWallMediaExtensionId)));
        EXPECT_EQ(world.poster_assets ? world.poster_assets->size() : 0u, 1u);
        // A source has a URI exactly when content was asked for. The entry read is compared
        // without being dereferenced, so a missing entry does not pass for an empty one.
        for (const auto& source : world.sources) {
            EXPECT_EQ(source.uri.has_value(), content);
            if (content) EXPECT_EQ(entry_bytes(destination, *source.uri), "") << *source.uri;
        }
    }
}

TEST_F(ExportTest, ADestinationInsideAnIncludedFolderIsRefusedBeforeAnythingIsWritten) {
    const auto photos = folder("Photos");
    write(photos / "a.txt", "alpha");
    folder("Photos2");
    register_folder(photos, 3, 3);
    // Must exist on disk for the path below that goes down into sub, back up and down again.
    folder("Photos/sub");
    const auto file = outside / "single.vantarel";
    write(file, "one");
    register_file(file, 5, 5);
    // In the folder, below it through a path that climbs back in, or the included file itself.
    for (const fs::path& inside : {photos / "in.vantarel", photos / "sub" / ".." / "sub" / "x.vantarel",
                                   outside / "single.vantarel", outside / "single"}) {
        // The last of the four destinations has no extension. The extension is added before the
        // check, which turns "single" into single.vantarel, the included file itself.
        dialogs->answer_save_file(inside);
        EXPECT_EQ(refusal("choose_and_export_world_package", export_args("w", true, false)), kInsideSource) << inside;
    }
    // Neither a package nor a temporary file has been added to the included folder.
    EXPECT_EQ(names_in(photos), (std::vector<std::string>{"a.txt", "sub"}));
    EXPECT_EQ(read_bytes(file), "one");
    // A sibling whose name begins with the folder's is outside it.
    const auto beside = exported(outside / "Photos2" / "out.vantarel", true, false);
    // Both the folder and the single file are still included; the destination's place beside them
    // does not change that.
    EXPECT_EQ(json::to_compact(*beside.root().find("sourceCount")), "2");
    EXPECT_TRUE(package::load_and_validate_world_package(outside / "Photos2" / "out.vantarel"));
}

TEST_F(ExportTest, TwoNamesOneFolderCannotTellApartAreRefused) {
    const auto photos = folder("Photos");
    write(photos / "Photo.jpg", "a");
    // Needs a file system that tells upper and lower case apart, otherwise this write would
    // replace Photo.jpg. The two names would collide when such a package is unpacked where case is
    // ignored.
    write(photos / "photo.jpg", "b");
    register_folder(photos, 3, 3);
    dialogs->answer_save_file(exports / "x.vantarel");
    EXPECT_EQ(refusal("choose_and_export_world_package", export_args("w", true, false)), kUnsafe);
    EXPECT_TRUE(names_in(exports).empty());
}

TEST_F(ExportTest, ALinkOrAPipeInsideAnIncludedFolderIsNeverFollowed) {
    const auto photos = folder("Photos");
    write(photos / "a.txt", "alpha");
    register_folder(photos, 3, 3);
    // The link points at the folder that contains Photos, so following it would lead back into
    // Photos without end.
    fs::create_symlink(outside, photos / "loop");
    dialogs->answer_save_file(exports / "x.vantarel");
    EXPECT_EQ(refusal("choose_and_export_world_package", export_args("w", true, false)), kUnsafe);
    fs::remove(photos / "loop");
    // An ordinary read-only open of a pipe waits until somebody writes to it. A pipe therefore has
    // to be recognised by its type before it is read, or the export would hang.
    ASSERT_EQ(::mkfifo((photos / "pipe").c_str(), 0600), 0);
    dialogs->answer_save_file(exports / "x.vantarel");
    EXPECT_EQ(refusal("choose_and_export_world_package", export_args("w", true, false)), kUnsafe);
    EXPECT_TRUE(names_in(exports).empty());
}

TEST_F(ExportTest, ContentPastTheEntryAndByteLimitsIsRefusedWhileItIsGathered) {
    const auto many = folder("Many");
    for (int i = 0; i < 20'000; ++i) std::ofstream(many / ("f" + std::to_string(i))) << 'x';
    register_folder(many, 3, 3);
    // 20,000 files and the folder itself: one entry too many.
    dialogs->answer_save_file(exports / "many.vantarel");
    EXPECT_EQ(refusal("choose_and_export_world_package", export_args("w", true, false)), kTooLarge);
    // 19,999 files and their folder pass the gathering, but with world.json and the source's own folders
    // the archive would hold more than 20,000 entries.
    fs::remove(many / "f19999");
    dialogs->answer_save_file(exports / "many.vantarel");
    // This refusal has a text of its own, naming the archive's limits of 20,000 entries and
    // 536,870,912 bytes (512 MiB). It differs from kTooLarge, which the gathering step gives.
    EXPECT_EQ(
        refusal("choose_and_export_world_package", export_args("w", true, false)),
        R"({"code":"unsupported","message":"This world package exceeds a safe limit: exports allow at most 20000 )"
        R"(ZIP entries and 536870912 content bytes","retryable":false})");
    // Clears the files but keeps the folder, because the box registered above still refers to it.
    const auto empty_many = [&] {
        for (const auto& e : fs::directory_iterator(many)) fs::remove(e.path());
    };
    empty_many();

    // Four files of 128 MiB and one byte more: 512 MiB + 1 (sparse, so nothing is really written).
    for (int i = 0; i < 4; ++i) {
        // Each file is 134,217,728 bytes, which is exactly the limit for one file and so passes
        // it. Four of them make 536,870,912, exactly the limit for the total, and the one-byte
        // file goes past that.
        std::ofstream(many / ("big" + std::to_string(i)));
        fs::resize_file(many / ("big" + std::to_string(i)), 134'217'728);
    }
    write(many / "one", "1");
    dialogs->answer_save_file(exports / "big.vantarel");
    EXPECT_EQ(refusal("choose_and_export_world_package", export_args("w", true, false)), kTooLarge);
    // One file one byte over the per-file limit.
    empty_many();
    std::ofstream(many / "huge");
    // One byte over the limit for a single file, with a total far below 512 MiB, so the per-file
    // rule alone can refuse it.
    fs::resize_file(many / "huge", 134'217'729);
    dialogs->answer_save_file(exports / "huge.vantarel");
    EXPECT_EQ(refusal("choose_and_export_world_package", export_args("w", true, false)), kTooLarge);
    EXPECT_TRUE(names_in(exports).empty());
}

TEST_F(ExportTest, AFailedMoveOrReplacementLeavesTheDestinationAsItWasAndNoTemporaryFile) {
    write(exports / "kept.vantarel", "old content");
    {
        // Each fault lives in a block of its own, so it ends before the next one is set up. The
        // name in the fault picks which rename fails.
        ScopedFileFault refused(FileFault{FileStep::Rename, EIO, "new.vantarel"});
        dialogs->answer_save_file(exports / "new.vantarel");
        const std::string message = error_message("choose_and_export_world_package", export_args("w", false, false));
        // A new destination fails in the publish step, while an existing one, in the blocks below,
        // fails in the replace step. The number is the system's error code: EIO is 5 and EBUSY is
        // 16.
        EXPECT_NE(message.find("Step: publish_temporary_export. OS error: 5."), std::string::npos) << message;
    }
    {
        // A busy destination is tried three times in all.
        ScopedFileFault busy(FileFault{FileStep::Rename, EBUSY, "kept.vantarel"});
        dialogs->answer_save_file(exports / "kept.vantarel");
        const std::string message = error_message("choose_and_export_world_package", export_args("w", false, false));
        EXPECT_NE(message.find("Step: replace_destination. OS error: 16."), std::string::npos) << message;
        // Three failures mean one attempt and two more after it.
        EXPECT_EQ(busy.failures(), 3u);
    }
    {
        ScopedFileFault refused(FileFault{FileStep::Rename, EIO, "kept.vantarel"});
        dialogs->answer_save_file(exports / "kept.vantarel");
        const std::string message = error_message("choose_and_export_world_package", export_args("w", false, false));
        EXPECT_NE(message.find("Step: replace_destination. OS error: 5."), std::string::npos) << message;
        // An input/output error is not tried again, in contrast to the busy destination above.
        EXPECT_EQ(refused.failures(), 1u);
    }
    // Checked after all three failures: no temporary file and no backup copy remains from any of
    // them.
    EXPECT_EQ(names_in(exports), std::vector<std::string>{"kept.vantarel"});
    EXPECT_EQ(read_bytes(exports / "kept.vantarel"), "old content");

    // Without a fault the old package is replaced and no backup is left behind.
    exported(exports / "kept.vantarel");
    EXPECT_EQ(names_in(exports), std::vector<std::string>{"kept.vantarel"});
    EXPECT_TRUE(package::load_and_validate_world_package(exports / "kept.vantarel"));
}

TEST_F(ExportTest, AFileThatAppearsAtANewDestinationIsReplacedNotOverwrittenBlindly) {
    // The destination appears between the check and the move: the move that replaces nothing fails, and
    // the replacement with its backup takes over.
    ScopedFileFault appears(FileFault{FileStep::Rename, 0, "late.vantarel", 0, true,
                                      [this] { write(exports / "late.vantarel", "someone else's"); }});
    // The fault has error number 0 and a callback, so the failure of the move comes from the file
    // that the callback has just put in its way. The export as a whole still succeeds.
    exported(exports / "late.vantarel");
    EXPECT_EQ(names_in(exports), std::vector<std::string>{"late.vantarel"});
    // Being readable as a package proves that the exported data, not the other program's text, is
    // in the file.
    EXPECT_TRUE(package::load_and_validate_world_package(exports / "late.vantarel"));
}

// Goes through a missing, a wrong and the right password. Each attempt opens the dialog again and
// therefore needs a new answer prepared. The password argument is raw JSON, which is why its
// quotes are part of the string.
TEST_F(ExportTest, AProtectedWorldNeedsItsPasswordAfterTheDialog) {
    ok("set_world_password", R"({"roomId":"w","currentPassword":null,"newPassword":"open sesame","revision":1})");
    dialogs->answer_save_file(exports / "p.vantarel");
    EXPECT_EQ(error_message("choose_and_export_world_package", export_args("w", false, false)),
              "Enter the password to open this world.");
    // The dialog was shown even though the request had no password, so the password is checked
    // after the destination has been chosen.
    EXPECT_EQ(save_dialogs->saves.size(), 1u);
    dialogs->answer_save_file(exports / "p.vantarel");
    EXPECT_EQ(error_message("choose_and_export_world_package", export_args("w", false, false, "\"wrong\"")),
              "The world password is incorrect.");
    EXPECT_TRUE(names_in(exports).empty());
    dialogs->answer_save_file(exports / "p.vantarel");
    const auto reply = ok("choose_and_export_world_package", export_args("w", false, false, "\"open sesame\""));
    EXPECT_EQ(warnings_of(reply).find("password") != std::string::npos, true) << warnings_of(reply);
    const auto read = package::load_and_validate_world_package(exports / "p.vantarel");
    ASSERT_TRUE(read);
    EXPECT_TRUE(read->manifest.omissions.world_password_excluded);
}

// This refusal comes earlier than the one for a missing password: the save dialog is not opened at
// all.
TEST_F(ExportTest, AnExportIsRefusedWhileAnInternetWorldIsShown) {
    show_internet_world();
    EXPECT_EQ(refusal("choose_and_export_world_package", export_args("w", false, false)), kLocalAccessBlocked);
    EXPECT_TRUE(save_dialogs->saves.empty());
}

}  // namespace
}  // namespace vantarel::testing

namespace vantarel::testing {
namespace {

// The manifest of the package an export of "w" writes to `name`.
class ExportManifestTest : public ExportTest {
protected:
    // Returns a value, so it cannot use ASSERT, which leaves a function by a plain return. A
    // package that cannot be read is recorded as a failure, and the caller gets an empty manifest
    // instead of a dereferenced error.
    records::world::WorldPackageManifest manifest_of(const std::string& name, bool sources = false) {
        exported(exports / name, sources);
        auto read = package::load_and_validate_world_package(exports / name);
        EXPECT_TRUE(read) << (read ? "" : read.error().log_text());
        return read ? read->manifest : records::world::WorldPackageManifest{};
    }
    // Adds lights for from up to but not including to, with ids l0, l1 and so on, each in its own
    // column. A later call can go on where the last one ended: (0, 14) and then (14, 15) give 15
    // different lights.
    void add_lights(int from, int to) {
        for (int i = from; i < to; ++i)
            exec("INSERT INTO plan_lights (id, room_id, grid_x, grid_z, created_at, updated_at) VALUES ('l" +
                 std::to_string(i) + "', 'w', " + std::to_string(i) + ", 1, 1, 1)");
    }
};

TEST_F(ExportManifestTest, AnInternetAddressWithoutALinkTravelsAsTheWorldUri) {
    // The first letter of the id chooses the column: "web door" stands at 2 and "plain door" at 6.
    // The columns identify the doors in the manifest further down.
    for (const char* id : {"web door", "plain door"})
        exec(
            "INSERT INTO plan_segments (id, room_id, grid_x, grid_z, orientation, kind, span, created_at, updated_at) "
            "VALUES ('" +
            std::string(id) + "', 'w', " + (id[0] == 'w' ? "2" : "6") + ", 8, 'horizontal', 'door', 2, 1, 1)");
    ok("set_door_portal", R"({"id":"web door","targetRoomId":null,)"
                          R"("internetTargetUrl":"https://worlds.example.org/door","revision":1})");
    add_wall("w0", 10, 8);
    ok("upsert_wall_poster",
       R"({"input":{"anchorSegmentId":"w0","side":"positive","spanCells":1,"kind":"internet_world",)"
       R"("title":"Elsewhere","internetTargetUrl":"https://worlds.example.org/w","style":"classic","frame":"slim",)"
       R"("imageFit":"cover","textAlign":"center","heightMeters":1.0,"verticalCenterMeters":2.0,)"
       R"("backgroundColor":"#172033","textColor":"#f8fafc","accentColor":"#E6B84A"}})");
    const auto m = manifest_of("web.vantarel");
    // The segments are looked up by label or, without one, by column, with "-" for a missing URI.
    // The expected map shows that the address goes to the web door alone and that /index.vantarel
    // is appended to it.
    std::map<std::string, std::string> uris;
    for (const auto& s : m.world.segments)
        uris[s.label.value_or(std::to_string(s.grid_x))] = s.portal_uri.value_or("-");
    EXPECT_EQ(uris, (std::map<std::string, std::string>{
                        {"2", "https://worlds.example.org/door/index.vantarel"}, {"6", "-"}, {"10", "-"}}));
    ASSERT_EQ(m.world.wall_posters.size(), 1u);
    EXPECT_EQ(m.world.wall_posters[0].world_uri.value_or("-"), "https://worlds.example.org/w/index.vantarel");
    // The address travels once, as the poster's world URI, and is not repeated in its other
    // address field.
    EXPECT_FALSE(m.world.wall_posters[0].internet_target_url);
    EXPECT_TRUE(m.omissions.cross_world_portals_require_relink);
}

// Wherever the door's link points, the target world is named through portal_target and the
// separate URI stays empty. A web link survives as the target's canonical URL; a urn:uuid link
// merely repeats the world's id and adds nothing.
TEST_F(ExportManifestTest, ADoorThatLeadsToAStoredWorldNamesItOnceWhateverItsLink) {
    exec("INSERT INTO rooms (id, name, sort_order, grid_width, grid_depth, created_at, updated_at) VALUES ('" +
         std::string(kOtherWorld) + "', 'Other', 10, 10, 10, 1, 1)");
    const struct {
        std::optional<std::string> link;
        std::optional<std::string> canonical_url;
    } cases[] = {{std::nullopt, std::nullopt},
                 {"urn:uuid:" + std::string(kOtherWorld), std::nullopt},
                 {"https://worlds.example.org/other", "https://worlds.example.org/other"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.link.value_or("no link"));
        // The link and the door are removed and made again for each case, so that no case sees the
        // link of the one before.
        exec("DELETE FROM world_standard_links");
        exec("DELETE FROM plan_segments");
        exec(
            "INSERT INTO plan_segments (id, room_id, grid_x, grid_z, orientation, kind, span, portal_target_room_id, "
            "created_at, updated_at) VALUES ('door', 'w', 2, 8, 'horizontal', 'door', 2, '" +
            std::string(kOtherWorld) + "', 1, 1)");
        if (c.link)
            exec(
                "INSERT INTO world_standard_links (world_id, entity_kind, entity_id, link_kind, target_uri) VALUES "
                "('w', 'segment', 'door', 'world_uri', '" +
                *c.link + "')");
        const auto m = manifest_of("door.vantarel");
        ASSERT_EQ(m.world.segments.size(), 1u);
        const auto& door = m.world.segments[0];
        // The dereference in the message is evaluated only if the check fails, and then there is a
        // value to show.
        EXPECT_FALSE(door.portal_uri) << *door.portal_uri;
        ASSERT_TRUE(door.portal_target);
        EXPECT_EQ(door.portal_target->world_id, kOtherWorld);
        EXPECT_EQ(door.portal_target->canonical_url, c.canonical_url);
    }
}

TEST_F(ExportManifestTest, TheLevelFollowsTheGridTheLightsAndTheEntities) {
    using records::package::ConformanceLevel;
    // The first export is at the edge of Level 1 on both counts, with a 200 by 200 grid and 14
    // lights.
    exec("UPDATE rooms SET grid_width = 200, grid_depth = 200 WHERE id = 'w'");
    add_lights(0, 14);
    EXPECT_EQ(manifest_of("a.vantarel").conformance_level, ConformanceLevel::Level1);
    add_lights(14, 15);
    EXPECT_EQ(manifest_of("b.vantarel").conformance_level, ConformanceLevel::Level2);
    // Back to 14 lights before the grid grows, so that the width of 201 is the one reason left for
    // Level 2.
    exec("DELETE FROM plan_lights WHERE id = 'l14'");
    exec("UPDATE rooms SET grid_width = 201 WHERE id = 'w'");
    EXPECT_EQ(manifest_of("c.vantarel").conformance_level, ConformanceLevel::Level2);
}

// l0 has a stored identity and l1 has none, so the same package shows a key that is kept and a key
// that is derived.
TEST_F(ExportManifestTest, StoredIdentitiesAndTheImportedRevisionAreKept) {
    add_lights(0, 2);
    exec(
        "INSERT INTO world_standard_identities (world_id, entity_kind, entity_id, standard_id) VALUES "
        "('w', 'world', 'w', '6ba7b810-9dad-11d1-80b4-00c04fd430c8'), "
        "('w', 'light', 'l0', '6ba7b811-9dad-11d1-80b4-00c04fd430c8')");
    exec(
        "INSERT INTO world_standard_metadata (world_id, canonical_url, imported_revision, created_at, updated_at) "
        "VALUES ('w', 'https://worlds.example.org/w', 12, 1, 1)");
    const auto m = manifest_of("k.vantarel");
    EXPECT_EQ(m.world.id, "6ba7b810-9dad-11d1-80b4-00c04fd430c8");
    EXPECT_EQ(m.world.revision, 12u);
    EXPECT_EQ(m.metadata->canonical_url, "https://worlds.example.org/w");
    EXPECT_EQ(m.metadata->title, "World w");
    EXPECT_EQ(m.metadata->language, "en");
    ASSERT_EQ(m.world.lights.size(), 2u);
    EXPECT_EQ(m.world.lights[0].key, "6ba7b811-9dad-11d1-80b4-00c04fd430c8");
    // Not a UUID and without a stored key: the name-based key in the world's namespace.
    const auto ns = *util::Uuid::parse_canonical("6ba7b810-9dad-11d1-80b4-00c04fd430c8");
    // A version 5 UUID is computed from the namespace and the name, so the same light gets the
    // same key in every export. The namespace is the world's stored identity, not its local id w.
    EXPECT_EQ(m.world.lights[1].key, util::Uuid::new_v5(ns, "light:l1").to_string());
    // The first package carried the imported revision 12. With 1 as the imported number and the
    // room at 5, the package carries the room's number.
    exec("UPDATE world_standard_metadata SET imported_revision = 1 WHERE world_id = 'w'");
    exec("UPDATE rooms SET revision = 5 WHERE id = 'w'");
    EXPECT_EQ(manifest_of("r.vantarel").world.revision, 5u);
}

TEST_F(ExportManifestTest, AWorldIdThatIsNoUuidOrDamagedArtworkFailsBeforeAnythingIsWritten) {
    exec(
        "INSERT INTO world_standard_identities (world_id, entity_kind, entity_id, standard_id) VALUES "
        "('w', 'world', 'w', 'not-a-uuid')");
    dialogs->answer_save_file(exports / "x.vantarel");
    EXPECT_EQ(error_message("choose_and_export_world_package", export_args("w", false, false)),
              "The local Vantarel data cannot be read safely.");
    // The broken identity has to go first, because the second part expects the same message and
    // would otherwise not show that the artwork caused it.
    exec("DELETE FROM world_standard_identities");

    build_rich_world();
    // 32 random bytes have the length of a SHA-256 digest but do not match the artwork, so the
    // digest must be compared with the bytes for this to be noticed.
    exec("UPDATE poster_assets SET digest = randomblob(32)");
    dialogs->answer_save_file(exports / "x.vantarel");
    EXPECT_EQ(error_message("choose_and_export_world_package", export_args("w", false, false)),
              "The local Vantarel data cannot be read safely.");
    EXPECT_TRUE(names_in(exports).empty());
}

TEST_F(ExportManifestTest, ArtworkThatStaysOnThisDeviceIsLeftOutAndThePosterTravelsWithoutIt) {
    build_rich_world();
    // Changes the artwork's scope only. The posters' rows are untouched, which is why all three
    // are still expected in the manifest.
    exec("UPDATE poster_assets SET storage_scope = 'local_world'");
    const auto m = manifest_of("local.vantarel");
    EXPECT_TRUE(m.world.poster_assets->empty());
    // Counts posters that still name an asset. The package would otherwise refer to artwork it
    // does not contain.
    std::size_t with_art = 0;
    for (const auto& p : m.world.wall_posters) with_art += p.presentation && p.presentation->asset_key.has_value();
    EXPECT_EQ(with_art, 0u);
    EXPECT_EQ(m.world.wall_posters.size(), 3u);
}

TEST_F(ExportManifestTest, WithoutContentSourcesArePlaceholdersAndNothingOnDiskIsRead) {
    build_rich_world();
    // Gone from disk: a layout-only export never looks.
    std::filesystem::remove_all(photos);
    // The sources are still registered in the database, so their descriptions and the three
    // objects come from there although the folder is gone.
    const auto m = manifest_of("layout.vantarel");
    EXPECT_EQ(m.content_mode, records::package::PackageContentMode::LayoutOnly);
    EXPECT_FALSE(m.permissions->local_file_access);
    // A placeholder has no URI, so a reader of the package is not sent to content that was never
    // stored.
    for (const auto& s : m.world.sources) {
        EXPECT_EQ(s.availability, records::world::SourceAvailability::Placeholder);
        EXPECT_FALSE(s.uri.has_value());
    }
    EXPECT_EQ(m.world.objects.size(), 3u);
}

}  // namespace
}  // namespace vantarel::testing

namespace vantarel::testing {
namespace {

// The same missing folder fails at different steps. Without sources the first look at the
// destination is its own check. With sources its real path is needed earlier, to compare it with
// the included folders.
TEST_F(ExportTest, ADestinationWhoseFolderIsMissingFailsAtItsCheck) {
    dialogs->answer_save_file(exports / "missing" / "x.vantarel");
    std::string message = error_message("choose_and_export_world_package", export_args("w", false, false));
    EXPECT_NE(message.find("Step: validate_destination."), std::string::npos) << message;
    // With sources the destination's folder is resolved first.
    register_folder(folder("Photos"), 3, 3);
    std::ofstream(outside / "Photos" / "a.txt") << "a";
    dialogs->answer_save_file(exports / "missing" / "x.vantarel");
    message = error_message("choose_and_export_world_package", export_args("w", true, false));
    // Error 2 is ENOENT: the folder does not exist, and the export does not create it.
    EXPECT_NE(message.find("Step: canonicalize_destination. OS error: 2."), std::string::npos) << message;
    EXPECT_TRUE(names_in(exports).empty());
}

// An entry of an included folder that goes away between the folder's listing and the look at the entry
// itself, as when another program deletes it during the export.
TEST_F(ExportTest, AnEntryThatCannotBeInspectedFailsTheExportWithItsStepAndPath) {
    const auto photos = folder("Photos");
    write(photos / "album" / "a.txt", "alpha");
    write(photos / "notes.txt", "notes");
    register_folder(photos, 3, 3);
    write(exports / "kept.vantarel", "old content");
    for (const char* name : {"new.vantarel", "kept.vantarel"}) {
        // Needed in the second round too, because the callback of the first has deleted the file.
        write(photos / "notes.txt", "notes");
        // "album" sorts first: opening it to walk it comes after the listing of Photos and before
        // "notes.txt" is looked at.
        ScopedFileFault vanish(
            FileFault{FileStep::OpenFolder, 0, "album", 0, true, [&] { fs::remove(photos / "notes.txt"); }});
        // Created anew in each round, so the single record expected below is that round's own.
        const storage::testing::LogWatch log;
        dialogs->answer_save_file(exports / name);
        const json::Document record = err("choose_and_export_world_package", export_args("w", true, false));
        // Confirms that the callback ran exactly once. Without this check, a failure with another
        // cause could be taken for the one intended.
        EXPECT_EQ(vanish.failures(), 1u) << name;
        EXPECT_EQ(json::to_compact(*record.root().find("code")), R"("io")") << name;
        const std::string message(record.root().find("message")->as_string());
        // The reply to the user gives the step and the system's error number; the log line checked
        // below adds the path.
        EXPECT_NE(message.find("Step: inspect_source_entry. OS error: 2."), std::string::npos) << message;
        // The one log record of the failure names the entry's role and path.
        const auto logged = log.with_context("core_error");
        ASSERT_EQ(logged.size(), 1u) << name;
        EXPECT_NE(logged[0].line.find("failed during inspect_source_entry for included source entry"),
                  std::string::npos)
            << logged[0].line;
        EXPECT_NE(logged[0].line.find("notes.txt"), std::string::npos) << logged[0].line;
    }
    EXPECT_EQ(names_in(exports), std::vector<std::string>{"kept.vantarel"});
    EXPECT_EQ(read_bytes(exports / "kept.vantarel"), "old content");
}

// Two faults work together. The first changes a.txt once the temporary file is being created, so
// the export fails. The second then makes the removal of that temporary file fail as well.
TEST_F(ExportTest, ATemporaryFileThatCannotBeRemovedIsReportedAndTheExportsOwnFailureAnswers) {
    const auto photos = folder("Photos");
    write(photos / "a.txt", "alpha");
    register_folder(photos, 3, 3);
    ScopedFileFault grow(FileFault{FileStep::CreateFile, 0, "", 0, true, [&] { write(photos / "a.txt", "alpha!"); }});
    ScopedFileFault stuck(FileFault{FileStep::Remove, EIO});
    const storage::testing::LogWatch log;
    dialogs->answer_save_file(exports / "x.vantarel");
    // The answer is still the changed source, the reason the export failed. The failed removal
    // goes to the log under its own context and does not take the answer's place.
    EXPECT_EQ(refusal("choose_and_export_world_package", export_args("w", true, false)), kSourceChanged);
    EXPECT_EQ(stuck.failures(), 1u);
    const auto records = log.with_context("storage.cleanup");
    ASSERT_EQ(records.size(), 1u);
    EXPECT_NE(records[0].line.find("cleanup"), std::string::npos) << records[0].line;
    const auto left = names_in(exports);
    ASSERT_EQ(left.size(), 1u);
    // The temporary file lies beside the destination, which lets the final move stay within one
    // folder. Its name starts with a dot and the destination's name and ends in .partial; the part
    // between is not fixed, so the test leaves it open.
    EXPECT_TRUE(left[0].starts_with(".x.vantarel.") && left[0].ends_with(".partial")) << left[0];
}

}  // namespace
}  // namespace vantarel::testing
