// Importing a world package through the command: the dialog, the new world as stored and as the world
// view shows it, the undo entry, and the refusals that leave nothing behind.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>

#include "commands/worlds/import/import_test_support.hpp"
#include "package/package_reader.hpp"
#include "use_cases/managed_sync_calls.hpp"
#include "util/hex.hpp"
#include "util/sha.hpp"
#include "util/unicode.hpp"

namespace vantarel::commands {
namespace {

namespace fs = std::filesystem;
using testing::error_record;
using testing::archives::PackageParts;
using vantarel::testing::RawZipEntry;

const std::string kManagedRootRequired =
    error_record("unsupported", "Folders and files can only be imported into the active Vantarel workspace.");
const std::string kInvalidPackage =
    error_record("validation",
                 "Choose a valid .vantarel ZIP or standalone world.json. Vantarel could not identify a more specific "
                 "manifest error.");

const std::string kStandaloneNote =
    "This world was imported directly from standalone world.json without ZIP processing.";

// A version-5 world.json that carries no content: its one source a placeholder.
std::string standalone_document(const std::string& name = "Garden room") {
    auto parts = testing::archives::v5_package();
    auto& m = parts.manifest;
    m.world.name = name;
    m.content_mode = records::package::PackageContentMode::LayoutOnly;
    m.world.sources[0].availability = records::world::SourceAvailability::Placeholder;
    m.world.sources[0].uri.reset();
    m.integrity->files.clear();
    package::testing::seal(m);
    return m.to_pretty_json();
}

class WorldPackageImport : public testing::PackageImportTest {
protected:
    // Every entry below the workspace folder.
    std::set<std::string> workspace_tree() const {
        std::set<std::string> entries;
        for (const auto& entry : fs::recursive_directory_iterator(layout.managed_root))
            entries.insert(entry.path().lexically_relative(layout.managed_root).string());
        return entries;
    }
    std::string standard_ids(const std::string& world, const std::string& kind) {
        std::string out;
        for (const auto& id : rows("SELECT standard_id FROM world_standard_identities WHERE world_id = '" + world +
                                   "' AND entity_kind = '" + kind + "' ORDER BY standard_id"))
            out += id + " ";
        return out;
    }
    // The entity a package key became.
    std::string entity_of(const std::string& world, const std::string& key) {
        return one("SELECT entity_id FROM world_standard_identities WHERE world_id = '" + world +
                   "' AND standard_id = '" + key + "'");
    }
    // The keys of one kind as the reader gives them (a legacy package's keys are upgraded).
    template <class List>
    static std::string keys_of(const List& list) {
        std::set<std::string> keys;
        for (const auto& item : list) keys.insert(item.key);
        std::string out;
        for (const auto& key : keys) out += key + " ";
        return out;
    }
    records::world::WorldPackageManifest read_back(const PackageParts& parts) {
        parts.writer().write(dir / "read.vantarel");
        auto loaded = package::load_and_validate_world_package(dir / "read.vantarel");
        EXPECT_TRUE(loaded) << loaded.error().log_text();
        return loaded ? loaded->manifest : records::world::WorldPackageManifest{};
    }
};

TEST_F(WorldPackageImport, EveryRecordKindIsStoredAsTheImportSaysAndShownAsTheNewWorld) {
    seed_undo_entry();
    const PackageParts parts = testing::every_record_kind(home);
    const auto upgraded = read_back(parts);
    const auto& w = upgraded.world;
    const auto reply = imported(parts);
    const std::string id = shown_world(reply);
    expect_switched_to(id);
    ASSERT_EQ(dialogs->shown().size(), 1u);
    EXPECT_EQ(dialogs->shown()[0].kind, platform::DialogKind::PickFile);
    EXPECT_EQ(dialogs->shown()[0].title, "Import a Vantarel world package or standalone world.json");

    // The answer: the package's counts and notes, the world as the world view shows it.
    const json::Value& root = reply.root();
    EXPECT_EQ(root.find("sourceCount")->as_uint(), 3u);
    EXPECT_EQ(root.find("fileCount")->as_uint(), 1u);       // a.txt below content/; the artwork is no content
    EXPECT_EQ(root.find("directoryCount")->as_uint(), 1u);  // the included folder's own entry
    EXPECT_EQ(root.find("contentBytes")->as_uint(), 5u);
    ASSERT_NE(root.find("warnings"), nullptr);
    EXPECT_FALSE(root.find("warnings")->as_array().empty());
    const json::Value& bootstrap = *root.find("bootstrap");
    EXPECT_EQ(bootstrap.find("room")->find("name")->as_string(), "Garden room (imported)");
    EXPECT_EQ(bootstrap.find("boxes")->as_array().size(), 2u);  // the mounted source hangs on its wall
    const json::Value& plan = *bootstrap.find("floorPlan");
    EXPECT_EQ(plan.find("segments")->as_array().size(), 7u);
    EXPECT_EQ(plan.find("wallPosters")->as_array().size(), 5u);  // four posters and the mounted source
    EXPECT_EQ(plan.find("lights")->as_array().size(), 1u);
    EXPECT_EQ(plan.find("floorLines")->as_array().size(), 1u);
    EXPECT_EQ(plan.find("cabinets")->as_array().size(), 1u);
    EXPECT_TRUE(plan.find("doorLocks")->as_array().empty()) << "door locks are never imported";

    // The world row: sorted last, no password, the package's surfaces.
    EXPECT_EQ(one("SELECT name || '|' || grid_width || 'x' || grid_depth || '|' || (password_hash IS NULL) || '|' || "
                  "revision || '|' || (sort_order = (SELECT MAX(sort_order) FROM rooms)) FROM rooms WHERE id = '" +
                  id + "'"),
              "Garden room (imported)|32x32|1|1|1");
    // Every entity keeps its package key as its standard identity.
    EXPECT_EQ(standard_ids(id, "world"), *w.id + " ");
    EXPECT_EQ(entity_of(id, *w.id), id);
    EXPECT_EQ(standard_ids(id, "segment"), keys_of(w.segments));
    EXPECT_EQ(standard_ids(id, "floor_line"), keys_of(w.floor_lines));
    EXPECT_EQ(standard_ids(id, "light"), keys_of(w.lights));
    EXPECT_EQ(standard_ids(id, "storage_container"), keys_of(w.storage_containers));
    EXPECT_EQ(standard_ids(id, "source"), keys_of(w.sources));
    EXPECT_EQ(standard_ids(id, "source_object"), keys_of(w.objects));
    EXPECT_EQ(standard_ids(id, "wall_poster"), keys_of(w.wall_posters)) << "the program poster too";
    EXPECT_EQ(standard_ids(id, "poster_asset"), keys_of(*w.poster_assets));
    EXPECT_EQ(one("SELECT (canonical_url IS NULL) || '|' || (imported_snapshot_digest IS NULL) || '|' || "
                  "imported_revision FROM world_standard_metadata WHERE world_id = '" +
                  id + "'"),
              "1|1|1");

    // The plan: a window is a wall with its flag, a door leads to the local world its URI names.
    const auto key = [&](std::string_view legacy) {
        for (const auto& s : w.segments)
            if (s.grid_x == (legacy == "win1" ? 5
                             : legacy == "d1" ? 20
                                              : 10) &&
                s.grid_z == (legacy == "win1" ? 10 : 5))
                return s.key;
        return std::string();
    };
    EXPECT_EQ(one("SELECT kind || ' ' || is_window FROM plan_segments WHERE id = '" + entity_of(id, key("win1")) + "'"),
              "wall 1");
    const std::string door = entity_of(id, key("d1"));
    EXPECT_EQ(one("SELECT kind || ' ' || portal_target_room_id || ' ' || (internet_target_url IS NULL) FROM "
                  "plan_segments WHERE id = '" +
                  door + "'"),
              "door " + home + " 1");
    EXPECT_EQ(one("SELECT target_uri FROM world_standard_links WHERE entity_id = '" + door + "'"), "urn:uuid:" + home);

    // Sources: the included folder is a managed copy in the imported world folder, named after the copy;
    // each placeholder is missing and names no real path.
    const fs::path folder = imported_folder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(storage::testing::read_text(folder / "src1" / "docs" / "a.txt"), "hello");
    const std::string included = entity_of(id, w.sources[0].key);
    EXPECT_EQ(one("SELECT display_name || '|' || status || '|' || managed || '|' || platform || '|' || "
                  "(last_seen_at IS NOT NULL) || '|' || CAST(locator_native AS TEXT) FROM folder_sources WHERE id = '" +
                  included + "'"),
              "docs|available|1|linux|1|" + (folder / "src1" / "docs").string());
    std::set<std::string> placeholder_hashes;
    for (std::size_t i = 1; i < 3; ++i) {
        const std::string source = entity_of(id, w.sources[i].key);
        EXPECT_EQ(
            one("SELECT display_name || '|' || status || '|' || managed || '|' || platform || '|' || "
                "(last_seen_at IS NULL) || '|' || (identity_kind IS NULL) || '|' || lower(hex(locator_native)) || '|' "
                "|| lower(hex(locator_hash)) FROM folder_sources WHERE id = '" +
                source + "'"),
            w.sources[i].display_name + "|missing|0|windows|1|1|" +
                util::hex_lower(util::ByteView(util::encode_utf16le(".vantarel-placeholder\\" + source))) + "|" +
                util::sha256_hex("vantarel-placeholder:" + id + ":" + source));
        placeholder_hashes.insert(one("SELECT hex(locator_hash) FROM folder_sources WHERE id = '" + source + "'"));
    }
    EXPECT_EQ(placeholder_hashes.size(), 2u);

    // Objects: a box as the package places it; a mounted source has no box, only its poster row.
    const std::string wide = entity_of(id, w.objects[1].key);
    EXPECT_EQ(
        one("SELECT label_override || '|' || color || '|' || size_preset || '|' || grid_x || ',' || grid_z || '|' "
            "|| rotation_quarter_turns FROM boxes WHERE id = '" +
            wide + "'"),
        "Left out|#445566|wide|6,2|1");
    const std::string mounted_box = entity_of(id, w.objects[2].key);
    EXPECT_EQ(count("boxes", "id = '" + mounted_box + "'"), "0");
    EXPECT_EQ(one("SELECT side || '|' || label_override || '|' || body || '|' || video_volume || '|' || video_loop || "
                  "video_autoplay || '|' || video_aspect_ratio || '|' || last_grid_x || ',' || last_grid_z FROM "
                  "source_wall_posters WHERE box_id = '" +
                  mounted_box + "'"),
              "positive|Clip|Some words|0.0|00|source|8,8");

    // Posters: faces in order, artwork checked and stored, links before rows, a program poster unlinked.
    const std::string website = entity_of(id, w.wall_posters[0].key);
    EXPECT_EQ(
        rows("SELECT ordinal || ' ' || segment_id FROM wall_poster_faces WHERE poster_id = '" + website +
             "' ORDER BY ordinal"),
        (std::vector<std::string>{"0 " + entity_of(id, key("w1")), "1 " + one("SELECT segment_id FROM "
                                                                              "wall_poster_faces WHERE poster_id = '" +
                                                                              website + "' AND ordinal = 1")}));
    EXPECT_EQ(one("SELECT mime_type || ' ' || width || 'x' || height || ' ' || size_bytes FROM poster_assets WHERE "
                  "poster_id = '" +
                  website + "'"),
              "image/png 4x3 " + std::to_string(testing::archives::kPng.size()));
    const std::string internet = entity_of(id, w.wall_posters[1].key);
    EXPECT_EQ(one("SELECT kind || ' ' || internet_target_url FROM wall_posters WHERE id = '" + internet + "'"),
              "internet_world https://worlds.example.com/elsewhere");
    EXPECT_EQ(one("SELECT target_uri FROM world_standard_links WHERE entity_id = '" + internet + "'"),
              "urn:uuid:9d3c1e7a-2b4f-4a6e-8c1d-5e7f9a0b1c2d");
    const std::string program = entity_of(id, w.wall_posters[3].key);
    EXPECT_EQ(one("SELECT kind || ' ' || (target_platform IS NULL) || (target_native IS NULL) || ' ' || title FROM "
                  "wall_posters WHERE id = '" +
                  program + "'"),
              "program 11 Editor");

    // Files came into the workspace: nothing can be undone, not even the change before.
    EXPECT_EQ(undo_label(), "(none)");
    EXPECT_EQ(import_leftovers(), std::vector<std::string>{folder.filename().string()}) << "no staging, no record";
}

TEST_F(WorldPackageImport, AClosedDialogAnswersNullAndChangesNothing) {
    seed_undo_entry();
    const std::string before = count("rooms");
    dialogs->answer_file(std::nullopt);
    EXPECT_EQ(answer("choose_and_import_world_package", "{}"), "null");
    EXPECT_EQ(count("rooms"), before);
    EXPECT_EQ(undo_label(), testing::kEarlierChange);
    expect_no_switch();
}

// The imported folder reaches the mirror with the next scan: the program's own change, so an undo
// recorded after the import (which itself cannot be undone) stays.
TEST_F(WorldPackageImport, TheScanThatFirstSeesTheImportedFolderKeepsALaterUndo) {
    // The new objects of a whole scan; none when it fails.
    const auto scan_to_end = [&]() -> std::uint64_t {
        std::uint64_t created = 0;
        auto scanned = use_cases::scan_managed_root(*state, true);
        for (int i = 0; scanned && i < 100; ++i) {
            created += scanned->created_objects;
            if (!scanned->has_more) return created;
            scanned = use_cases::scan_managed_root(*state, false);
        }
        ADD_FAILURE() << (scanned ? "the scan did not end" : scanned.error().log_text());
        return 0;
    };
    scan_to_end();
    shown_world(imported(testing::every_record_kind(home)));
    seed_undo_entry();
    EXPECT_GE(scan_to_end(), 1u);
    EXPECT_EQ(undo_label(), testing::kEarlierChange);
}

// Packages written before workspace roots kept their own entries to themselves still import; a source
// folder that was a workspace root (it holds the metadata folder) comes back without the workspace's
// metadata, Trash and world content, while the same names elsewhere, or in an ordinary folder, stay.
TEST_F(WorldPackageImport, AWorkspaceRootInAnOlderPackageComesBackWithoutTheWorkspacesOwnEntries) {
    struct Case {
        const char* what;
        bool workspace_root;
    };
    for (const Case c : {Case{"a workspace root", true}, Case{"an ordinary folder", false}}) {
        PackageParts parts = testing::archives::legacy_package();
        std::vector<RawZipEntry> extra = {
            RawZipEntry("content/src1/docs/Trash/"),
            testing::archives::file_entry("content/src1/docs/Trash/deleted.txt", "gone"),
            RawZipEntry("content/src1/docs/Local-Worlds/"),
            testing::archives::file_entry("content/src1/docs/Local-Worlds/w.txt", "world"),
            RawZipEntry("content/src1/docs/b/"),
            RawZipEntry("content/src1/docs/b/Trash/"),
            testing::archives::file_entry("content/src1/docs/b/Trash/kept.txt", "kept")};
        if (c.workspace_root) {
            extra.push_back(RawZipEntry("content/src1/docs/.vantarel/"));
            extra.push_back(testing::archives::file_entry("content/src1/docs/.vantarel/installation.json", "{}"));
        }
        parts.entries.insert(parts.entries.begin() + 4, extra.begin(), extra.end());
        imported(parts);
        const fs::path docs = imported_folder() / "src1" / "docs";
        std::set<std::string> names;
        for (const auto& entry : fs::recursive_directory_iterator(docs))
            names.insert(entry.path().lexically_relative(docs).generic_string());
        std::set<std::string> expected = {"a.txt", "b", "b/Trash", "b/Trash/kept.txt"};
        if (!c.workspace_root) expected.insert({"Trash", "Trash/deleted.txt", "Local-Worlds", "Local-Worlds/w.txt"});
        EXPECT_EQ(names, expected) << c.what;
        fs::remove_all(imported_folder());
    }
}

TEST_F(WorldPackageImport, AStandaloneWorldJsonLeavesTheWorkspaceFolderAloneAndCanBeUndone) {
    seed_undo_entry();
    choose_text(standalone_document(), dir / "packages" / "world.json");
    const auto reply = ok("choose_and_import_world_package");
    const std::string id = shown_world(reply);
    expect_switched_to(id);
    const json::Value& root = reply.root();
    EXPECT_EQ(root.find("fileCount")->as_uint(), 0u);
    EXPECT_EQ(root.find("directoryCount")->as_uint(), 0u);
    EXPECT_EQ(root.find("contentBytes")->as_uint(), 0u);
    EXPECT_EQ(root.find("sourceCount")->as_uint(), 1u);
    const auto& warnings = root.find("warnings")->as_array();
    ASSERT_FALSE(warnings.empty());
    EXPECT_EQ(warnings.back().as_string(), kStandaloneNote);
    EXPECT_TRUE(import_leftovers().empty());
    EXPECT_EQ(one("SELECT status || ' ' || managed FROM folder_sources f JOIN boxes b ON b.folder_source_id = f.id "
                  "WHERE b.room_id = '" +
                  id + "'"),
              "missing 0");
    EXPECT_EQ(
        one("SELECT imported_snapshot_digest IS NOT NULL FROM world_standard_metadata WHERE world_id = '" + id + "'"),
        "1");
    EXPECT_EQ(undo_label(), "Import world");
    undo();
    EXPECT_EQ(count("rooms", "id = '" + id + "'"), "0");
}

TEST_F(WorldPackageImport, NamesAreNumberedWhileTakenAndCutToFitEightyCharacters) {
    const std::string path = (dir / "packages" / "world.json").string();
    std::vector<std::string> names;
    for (int i = 0; i < 3; ++i) {
        choose_text(standalone_document(), path);
        names.push_back(
            one("SELECT name FROM rooms WHERE id = '" + shown_world(ok("choose_and_import_world_package")) + "'"));
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Garden room (imported)", "Garden room (imported 2)",
                                               "Garden room (imported 3)"}));
    // 68 letters, a space, 11 letters: the first 69 characters end in the space, which goes.
    const std::string long_name = std::string(68, 'a') + " " + std::string(11, 'b');
    choose_text(standalone_document(long_name), path);
    EXPECT_EQ(one("SELECT name FROM rooms WHERE id = '" + shown_world(ok("choose_and_import_world_package")) + "'"),
              std::string(68, 'a') + " (imported)");
}

TEST_F(WorldPackageImport, ContentWithoutAWorkspaceFolderIsRefusedBeforeAnythingIsWritten) {
    seed_undo_entry();
    state->managed_root.reset();
    state->workspace_layout.reset();
    const std::string before = count("rooms") + " " + count("folder_sources");
    const auto files_before = workspace_tree();
    EXPECT_EQ(refused(testing::every_record_kind(home)), kManagedRootRequired);
    EXPECT_EQ(count("rooms") + " " + count("folder_sources"), before);
    EXPECT_EQ(workspace_tree(), files_before);
    EXPECT_EQ(undo_label(), testing::kEarlierChange);
    expect_no_switch();

    // A package whose sources are all placeholders needs no workspace folder.
    choose_text(standalone_document(), dir / "packages" / "world.json");
    const std::string id = shown_world(ok("choose_and_import_world_package"));
    expect_switched_to(id);
    EXPECT_EQ(workspace_tree(), files_before);
}

// Whatever is refused leaves no world, no folder and no record, and the undo entry as it was.
TEST_F(WorldPackageImport, RefusalsAnswerTheirRecordAndLeaveNothing) {
    seed_undo_entry();
    const std::string before = count("rooms");
    struct Case {
        std::string name;
        std::function<void()> choose;
        std::string record;
    };
    auto art = testing::every_record_kind(home);
    // Declared 640 by 480, the picture is 641 pixels wide.
    const std::string wide_png = vantarel::testing::images::as_string(vantarel::testing::images::png(641, 480));
    art.at("assets/posters/a1.png").data = wide_png;
    auto& asset = art.manifest.world.poster_assets->at(0);
    asset.size_bytes = wide_png.size();
    asset.sha256 = util::sha256_hex(wide_png);
    asset.width_pixels = 640;
    asset.height_pixels = 480;
    const std::vector<Case> cases = {
        {"not a package", [&] { choose_text("just words", dir / "packages" / "notes.vantarel"); },
         error_record("validation", "This world package is invalid: the selected file is not a readable ZIP archive")},
        {"not a local file", [&] { dialogs->answer_file(fs::path("https://example.com/world.vantarel")); },
         "(a storage record)"},
        {"artwork unlike its declaration", [&] { choose(art); },
         error_record("validation", R"(This world package is invalid: poster asset \"assets/posters/a1.png\" does )"
                                    "not match its declared MIME type or dimensions")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.choose();
        const std::string record = refusal("choose_and_import_world_package", "{}");
        if (c.record == "(a storage record)") {
            EXPECT_TRUE(record.starts_with(R"({"code":"io","message":"Vantarel could not complete this storage )"
                                           R"(operation. Step: resolve_native_selection.)"))
                << record;
        } else {
            EXPECT_EQ(record, c.record);
        }
        EXPECT_EQ(count("rooms"), before);
        EXPECT_TRUE(import_leftovers().empty());
        EXPECT_EQ(undo_label(), testing::kEarlierChange);
    }
    show_internet_world();
    dialogs->answer_file(package_path);
    EXPECT_EQ(refusal("choose_and_import_world_package", "{}"), std::string(testing::kLocalAccessBlocked));
    EXPECT_EQ(dialogs->pending(), 1u) << "refused before the dialog";
    expect_no_switch();
}

TEST_F(WorldPackageImport, AFailureInTheLastPosterLeavesNoWorldAndNoFolder) {
    seed_undo_entry();
    const std::string before =
        count("rooms") + " " + count("folder_sources") + " " + count("world_standard_identities");
    exec(
        "CREATE TEMP TRIGGER refuse_last_poster BEFORE INSERT ON main.world_standard_identities WHEN "
        "NEW.entity_kind = 'wall_poster' AND (SELECT COUNT(*) FROM main.world_standard_identities WHERE entity_kind "
        "= 'wall_poster' AND world_id = NEW.world_id) = 3 BEGIN SELECT RAISE(ABORT, 'refused'); END");
    const std::string record = refused(testing::every_record_kind(home));
    EXPECT_TRUE(record.starts_with(R"({"code":"database")")) << record;
    EXPECT_EQ(count("rooms") + " " + count("folder_sources") + " " + count("world_standard_identities"), before);
    EXPECT_TRUE(import_leftovers().empty());
    EXPECT_EQ(undo_label(), testing::kEarlierChange);
    expect_no_switch();
}

TEST_F(WorldPackageImport, AWorldThatCannotBeShownIsTakenBackWithItsFolder) {
    seed_undo_entry();
    const std::string before = count("rooms") + " " + count("folder_sources");
    refuse_activating("Garden room (imported)");
    const std::string record = refused(testing::every_record_kind(home));
    EXPECT_TRUE(record.starts_with(R"({"code":"database")")) << record;
    EXPECT_EQ(count("rooms") + " " + count("folder_sources"), before);
    EXPECT_EQ(active_world(), home);
    EXPECT_TRUE(import_leftovers().empty());
    EXPECT_EQ(undo_label(), testing::kEarlierChange);
    expect_no_switch();
}

TEST_F(WorldPackageImport, DoorsLeadToTheWorldTheirAddressNamesButNeverToTheImportedWorldItself) {
    // A world that is not stored here: no target, the link stays.
    const std::string absent = "5b0e3f7c-8d2a-4c1e-9f6b-3a7d5e9c1b2f";
    auto first = testing::every_record_kind(absent);
    const std::string world = shown_world(imported(first));
    const auto door_of = [&](const std::string& in) {
        return one("SELECT s.id FROM plan_segments s WHERE s.room_id = '" + in + "' AND s.kind = 'door'");
    };
    std::string door = door_of(world);
    EXPECT_EQ(one("SELECT portal_target_room_id IS NULL FROM plan_segments WHERE id = '" + door + "'"), "1");
    EXPECT_EQ(one("SELECT target_uri FROM world_standard_links WHERE entity_id = '" + door + "'"),
              "urn:uuid:" + absent);

    // The package's own world: the new world is never its own door's target.
    auto self = testing::every_record_kind(absent);
    self.manifest.world.name = "Self room";
    const std::string own_id = *read_back(self).world.id;
    for (auto& segment : self.manifest.world.segments)
        if (segment.key == "d1") segment.portal_uri = "urn:uuid:" + own_id;
    ASSERT_EQ(*read_back(self).world.id, own_id) << "the world id does not depend on its doors";
    fs::remove_all(imported_folder());
    const std::string second = shown_world(imported(self));
    EXPECT_EQ(entity_of(second, own_id), second) << "the address names the new world by its identity";
    EXPECT_EQ(one("SELECT portal_target_room_id IS NULL FROM plan_segments WHERE id = '" + door_of(second) + "'"), "1");

    // A world imported earlier is found by the identity its package gave it.
    auto third = testing::every_record_kind(*read_back(first).world.id);
    third.manifest.world.name = "Third room";
    fs::remove_all(imported_folder());
    const std::string later = shown_world(imported(third));
    EXPECT_EQ(one("SELECT portal_target_room_id FROM plan_segments WHERE id = '" + door_of(later) + "'"), world);
}

// A version-5 package: a cell of the outer wall with a poster on it, a door that
// names its world by a target record, an internet-world poster known only by its world URI, and a
// source mounted on a wall with its wall-media settings.
PackageParts version_five_walls(const std::string& portal_world) {
    using namespace records::world;
    PackageParts parts = testing::archives::v5_package();
    auto& m = parts.manifest;
    auto& w = m.world;
    const auto wall = [](std::string key, std::int32_t x, std::int32_t z) {
        SegmentBlueprint s;
        s.key = std::move(key);
        s.grid_x = x;
        s.grid_z = z;
        s.span = 1;
        s.color = s.negative_color = s.positive_color = "#C0C0C0";
        return s;
    };
    const std::string boundary_key = "a1b2c3d4-0001-4000-8000-000000000001";
    const std::string door_key = "a1b2c3d4-0002-4000-8000-000000000002";
    const std::string wall_key = "a1b2c3d4-0003-4000-8000-000000000003";
    SegmentBlueprint boundary = wall(boundary_key, 12, 0);
    boundary.boundary_side = records::BoundaryWallSide::North;
    boundary.color = boundary.negative_color = boundary.positive_color = w.boundary_north_color;
    SegmentBlueprint door = wall(door_key, 20, 5);
    door.kind = records::PlanSegmentKind::Door;
    door.span = 2;
    door.portal_target =
        records::package::WorldDeepLinkBlueprint{portal_world, std::nullopt, std::nullopt, std::nullopt, std::nullopt};
    w.segments = {boundary, door, wall(wall_key, 10, 8)};

    SourceBlueprint clip;
    clip.key = "a1b2c3d4-0004-4000-8000-000000000004";
    clip.display_name = "clip.mp4";
    clip.kind = records::SourceKind::File;
    clip.availability = SourceAvailability::Included;
    clip.uri = "content/media/clip.mp4";
    w.sources.push_back(clip);
    const std::string video = "not really a video";
    parts.entries.push_back(RawZipEntry("content/media/"));
    parts.entries.push_back(testing::archives::file_entry(*clip.uri, video));
    m.integrity->files.push_back({*clip.uri, "video/mp4", video.size(), util::sha256_hex(video)});
    SourceObjectBlueprint mounted;
    mounted.key = "a1b2c3d4-0005-4000-8000-000000000005";
    mounted.source_key = clip.key;
    mounted.name = "Clip";
    mounted.color = "#778899";
    mounted.grid_x = 10;
    mounted.grid_z = 9;
    mounted.mounted.emplace();
    mounted.mounted->segment_key = wall_key;
    mounted.mounted->side = records::DoorSide::Positive;
    mounted.mounted->covered_segment_keys = std::vector<std::string>{wall_key};
    mounted.mounted->presentation = testing::PresentationBlueprintHolder{}.value;
    w.objects.push_back(mounted);

    PosterBlueprint plain;
    plain.key = "a1b2c3d4-0006-4000-8000-000000000006";
    plain.segment_key = boundary_key;
    plain.side = records::DoorSide::Positive;
    plain.kind = records::WallPosterKind::Display;
    plain.title = "Welcome";
    PosterBlueprint internet;
    internet.key = "a1b2c3d4-0007-4000-8000-000000000007";
    internet.segment_key = wall_key;
    internet.kind = records::WallPosterKind::InternetWorld;
    internet.title = "Elsewhere";
    internet.world_uri = "urn:uuid:9d3c1e7a-2b4f-4a6e-8c1d-5e7f9a0b1c2d";
    for (PosterBlueprint* poster : {&plain, &internet}) {
        poster->covered_segment_keys = std::vector<std::string>{poster->segment_key};
        poster->presentation = testing::PresentationBlueprintHolder{}.value;
    }
    w.wall_posters = {plain, internet};

    auto& chunk = w.spatial_chunks->at(0);
    chunk.object_keys = {w.objects[0].key, mounted.key};
    chunk.segment_keys = {boundary_key, door_key, wall_key};
    chunk.wall_poster_keys = {plain.key, internet.key};
    chunk.anchors = {{ChunkEntityKind::Object, w.objects[0].key, 3, 4}, {ChunkEntityKind::Object, mounted.key, 10, 9},
                     {ChunkEntityKind::Segment, boundary_key, 12, 0},   {ChunkEntityKind::Segment, door_key, 20, 5},
                     {ChunkEntityKind::Segment, wall_key, 10, 8},       {ChunkEntityKind::WallPoster, plain.key, 12, 0},
                     {ChunkEntityKind::WallPoster, internet.key, 10, 8}};
    m.required_features->push_back("boundary-wall-surfaces");
    m.optional_features->push_back("wall-source-media");
    (*m.extensions)["app.vantarel.wall-media"] = package::testing::tree(
        R"({"videos":{")" + mounted.key + R"(":{"volume":0.5,"repeat":true,"autoplay":false,"aspectRatio":"16_9"}}})");
    package::testing::seal(m);
    return parts;
}

TEST_F(WorldPackageImport, OuterWallCellsDeepLinksAndWallMediaOfAVersionFivePackage) {
    const PackageParts parts = version_five_walls(home);
    (void)read_back(parts);
    const std::string id = shown_world(imported(parts));
    ASSERT_NE(id, "(no world)");
    const auto& w = parts.manifest.world;
    // The outer wall's cell is the world's own addressable cell, named after the side and coordinate.
    const std::string cell = id + ":boundary:north:12";
    EXPECT_EQ(entity_of(id, w.segments[0].key), cell);
    EXPECT_EQ(one("SELECT boundary_side || ' ' || color FROM plan_segments WHERE id = '" + cell + "'"),
              "north #FFFFFF");
    // A poster hangs on the cell's inner face with its presentation, the body trimmed.
    const std::string plain = entity_of(id, w.wall_posters[0].key);
    EXPECT_EQ(one("SELECT segment_id || '|' || side || '|' || body || '|' || background_color || '|' || height_meters "
                  "FROM wall_posters WHERE id = '" +
                  plain + "'"),
              cell + "|positive|Some words|#101010|1.5");
    // A door's target record names the world; the link keeps its URI.
    const std::string door = entity_of(id, w.segments[1].key);
    EXPECT_EQ(one("SELECT portal_target_room_id FROM plan_segments WHERE id = '" + door + "'"), home);
    EXPECT_EQ(one("SELECT target_uri FROM world_standard_links WHERE entity_id = '" + door + "'"), "urn:uuid:" + home);
    // An internet world known only by its URI: no address to go to yet, its link written before it.
    const std::string internet = entity_of(id, w.wall_posters[1].key);
    EXPECT_EQ(
        one("SELECT (internet_target_url IS NULL) || ' ' || kind FROM wall_posters WHERE id = '" + internet + "'"),
        "1 internet_world");
    EXPECT_EQ(one("SELECT target_uri FROM world_standard_links WHERE entity_id = '" + internet + "'"),
              "urn:uuid:9d3c1e7a-2b4f-4a6e-8c1d-5e7f9a0b1c2d");
    // The mounted video plays as the package says.
    EXPECT_EQ(one("SELECT video_volume || ' ' || video_loop || video_autoplay || ' ' || video_aspect_ratio FROM "
                  "source_wall_posters WHERE box_id = '" +
                  entity_of(id, w.objects[1].key) + "'"),
              "0.5 10 16_9");
    EXPECT_EQ(one("SELECT imported_snapshot_digest FROM world_standard_metadata WHERE world_id = '" + id + "'"),
              parts.manifest.integrity->root_digest);
}

}  // namespace
}  // namespace vantarel::commands
