// A world exported, imported into a fresh data folder and exported again comes back as it left: the
// same documents, digests, files and world, apart from what an export or an import changes by design
// (the new world's name and room id, the export time, the door locks an import leaves out, and a portal
// into a world the new folder does not have).

#include <algorithm>
#include <map>

#include "commands/packages/export/export_test_support.hpp"
#include "json/writer.hpp"
#include "package/export/export_entities.hpp"
#include "records/world/chunk.hpp"
#include "records/world/manifest.hpp"
#include "storage/world_rows/world_rows.hpp"
#include "storage/worlds/worlds.hpp"
#include "support/text_patterns.hpp"

namespace vantarel::testing {
namespace {

namespace fs = std::filesystem;
using records::world::WorldChunkDocument;
using records::world::WorldPackageManifest;

// The archive's documents as stored: world.json as read (chunks not merged), each chunk
// document by its chunk id (its path names its digest, which the room id changes) and every file.
struct StoredDocuments {
    WorldPackageManifest manifest;
    std::map<std::string, WorldChunkDocument> chunks;
    std::map<std::string, std::string> files;  // every entry below content/ and assets/, by path
};

StoredDocuments stored_documents(const fs::path& archive) {
    StoredDocuments out;
    const bool standalone = read_bytes(archive).starts_with("{");
    const auto world_json =
        standalone ? std::optional<std::string>(read_bytes(archive)) : entry_bytes(archive, "world.json");
    EXPECT_TRUE(world_json) << archive;
    if (!world_json) return out;
    auto manifest = WorldPackageManifest::from_json_bytes(*world_json);
    EXPECT_TRUE(manifest) << manifest.error();
    if (!manifest) return out;
    out.manifest = std::move(*manifest);
    if (standalone) return out;
    std::uint16_t comment = 0;
    for (const auto& entry : central_directory(archive, &comment)) {
        if (entry.name.ends_with("/")) continue;
        const auto bytes = entry_bytes(archive, entry.name);
        EXPECT_TRUE(bytes) << entry.name;
        if (!bytes) continue;
        if (entry.name.starts_with("chunks/")) {
            auto chunk = WorldChunkDocument::from_json_bytes(*bytes);
            EXPECT_TRUE(chunk) << entry.name << ": " << chunk.error();
            if (chunk) out.chunks.emplace(chunk->chunk_id, std::move(*chunk));
        } else if (entry.name.starts_with("content/") || entry.name.starts_with("assets/")) {
            out.files.emplace(entry.name, *bytes);
        }
    }
    return out;
}

// Where two documents part, with some text of each around it, or "" when they are equal.
std::string first_difference(const std::string& a, const std::string& b) {
    if (a == b) return "";
    std::size_t at = 0;
    while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
    const std::size_t from = at > 160 ? at - 160 : 0;
    return "first: ..." + a.substr(from, 320) + "\nsecond: ..." + b.substr(from, 320);
}

// What an import leaves out by design, set aside on the first export's side: the door locks with their
// omission flag, and a portal into a world the fresh folder lacks, which comes back as its world's URI.
std::size_t set_aside_import_omissions(std::vector<records::world::SegmentBlueprint>& segments) {
    std::size_t portals = 0;
    for (auto& segment : segments)
        if (segment.portal_target) {
            segment.portal_uri = "urn:uuid:" + segment.portal_target->world_id;
            segment.portal_target.reset();
            ++portals;
        }
    return portals;
}

// The integrity entries of included files and artwork, by path.
std::map<std::string, std::string> content_integrity(const WorldPackageManifest& m) {
    std::map<std::string, std::string> out;
    if (!m.integrity) return out;
    for (const auto& f : m.integrity->files)
        if (f.uri.starts_with("content/") || f.uri.starts_with("assets/")) out[f.uri] = json::to_compact(f);
    return out;
}

// Every id of the database's entities by the key an export gives it: the world's stored identities
// first, else the key derived from the id the way the export derives it.
std::map<std::string, std::string> entity_keys(storage::DatabasePool& pool, const std::string& room) {
    const auto identities = storage::read_identity_rows(pool, room);
    EXPECT_TRUE(identities);
    if (!identities) return {};
    const auto world_uuid = util::Uuid::parse_canonical(package::derive_world_standard_id(*identities, room));
    EXPECT_TRUE(world_uuid);
    if (!world_uuid) return {};
    std::map<std::string, std::string> keys;
    const auto add = [&](std::string_view kind, const std::string& sql) {
        for (const std::string& id : storage::testing::rows(pool, sql))
            keys[id] = rules::stable_entity_key(*identities, *world_uuid, kind, id);
    };
    std::string segments = "SELECT id FROM plan_segments";
    for (const std::string& column : storage::testing::rows(
             pool,
             "SELECT m.name || '.' || p.name FROM sqlite_master m, pragma_table_info(m.name) p WHERE m.type = "
             "'table' AND p.name LIKE '%segment_id' ORDER BY 1"))
        segments += " UNION SELECT \"" + column.substr(column.find('.') + 1) + "\" FROM \"" +
                    column.substr(0, column.find('.')) + "\"";
    add("segment", segments);
    add("light", "SELECT id FROM plan_lights");
    add("floor_line", "SELECT id FROM floor_lines");
    add("storage_container", "SELECT id FROM cabinets");
    add("wall_poster", "SELECT id FROM wall_posters");
    add("poster_asset", "SELECT id FROM poster_assets");
    add("source", "SELECT id FROM folder_sources");
    add("source_object", "SELECT id FROM boxes UNION SELECT box_id FROM source_wall_posters");
    // Other worlds by their standard identity.
    for (const std::string& row : storage::testing::rows(
             pool, "SELECT entity_id || ' ' || standard_id FROM world_standard_identities WHERE entity_kind = 'world'"))
        keys[row.substr(0, row.find(' '))] = row.substr(row.find(' ') + 1);
    // A mounted source has no key of its own; it travels with its box.
    for (const std::string& row : storage::testing::rows(pool, "SELECT id || ' ' || box_id FROM source_wall_posters")) {
        const std::string box = row.substr(row.find(' ') + 1);
        keys[row.substr(0, row.find(' '))] =
            "mount of " + rules::stable_entity_key(*identities, *world_uuid, "source_object", box);
    }
    keys[room] = rules::stable_entity_key(*identities, *world_uuid, "room", room);
    return keys;
}

// Compact JSON text with every string that is an entity id replaced by that entity's key.
// Outer-wall faces that no element covers have no key; they are named by their place in the world.
std::string map_ids(const std::string& text, const std::map<std::string, std::string>& keys, const std::string& room) {
    std::string out;
    for (std::size_t at = 0; at < text.size();) {
        if (text[at] != '"') {
            out += text[at++];
            continue;
        }
        std::size_t close = at + 1;
        while (close < text.size() && text[close] != '"') close += text[close] == '\\' ? 2 : 1;
        const std::string inner = text.substr(at + 1, close - at - 1);
        const auto key = keys.find(inner);
        if (out.ends_with("\"kind\":"))  // an element's kind, never an id
            out += '"' + inner + '"';
        else if (key != keys.end())
            out += '"' + key->second + '"';
        else if (inner.starts_with(room + ":boundary:"))
            out += "\"(world)" + inner.substr(room.size()) + '"';
        else
            out += '"' + inner + '"';
        at = close + 1;
    }
    return out;
}

// The world as the interface is given it to draw, every id in it replaced by its entity's key and every
// revision and the world's times set to 0: an import writes new rows, whose revisions and times start again.
records::BootstrapDto world_view(storage::DatabasePool& pool, const std::string& room,
                                 std::map<std::string, std::string> keys, const std::string& world_key) {
    const auto view = storage::load_world_view(pool, room);
    EXPECT_TRUE(view) << view.error().log_text();
    if (!view) return {};
    keys[room] = world_key;
    const std::string text = vantarel::testing::replace_pattern(map_ids(json::to_compact(*view), keys, room),
                                                                R"("revision":[0-9]+)", R"("revision":0)");
    auto mapped = json::parse(text);
    EXPECT_TRUE(mapped);
    if (!mapped) return {};
    auto out = json::read_value<records::BootstrapDto>(mapped->root(), json::ReadMode::Strict);
    EXPECT_TRUE(out) << out.error();
    if (!out) return {};
    // What belongs to the workspace rather than the world: its list of worlds, preferences and settings.
    out->rooms.clear();
    out->preferences = {};
    out->managed_sync.reset();
    out->room.created_at = 0;
    out->room.updated_at = 0;
    // An imported source lives in the new workspace's own folder.
    for (auto& box : out->boxes) box.managed = false;
    for (auto& poster : out->floor_plan.wall_posters)
        if (poster.source_box) poster.source_box->managed = false;
    std::sort(out->floor_plan.wall_posters.begin(), out->floor_plan.wall_posters.end(),
              [](const auto& x, const auto& y) { return x.id < y.id; });
    return std::move(*out);
}

// Every file below `root` (or the file itself, under "") by its relative path, and each folder as "/".
std::map<std::string, std::string> tree_bytes(const fs::path& root) {
    std::map<std::string, std::string> out;
    if (fs::is_regular_file(root)) {
        out[""] = read_bytes(root);
        return out;
    }
    for (const auto& e : fs::recursive_directory_iterator(root))
        out[e.path().lexically_relative(root).string()] = e.is_directory() ? "/" : read_bytes(e.path());
    return out;
}

// The folders and files of the world's sources by their display names.
std::map<std::string, fs::path> source_locations(storage::DatabasePool& pool, const std::string& room) {
    std::map<std::string, fs::path> out;
    for (const std::string& row : storage::testing::rows(
             pool,
             "SELECT display_name || '|' || CAST(locator_native AS TEXT) FROM folder_sources WHERE id IN "
             "(SELECT folder_source_id FROM boxes WHERE room_id = '" +
                 room + "' UNION SELECT folder_source_id FROM source_wall_posters)"))
        out[row.substr(0, row.find('|'))] = row.substr(row.find('|') + 1);
    return out;
}

// Two exports of what should be the same world: equal documents once the world's name, room id and
// export time agree, and equal files.
void expect_same_packages(const fs::path& first, const fs::path& second) {
    StoredDocuments a = stored_documents(first), b = stored_documents(second);
    EXPECT_EQ(content_integrity(a.manifest), content_integrity(b.manifest));
    EXPECT_EQ(a.files, b.files);
    b.manifest.world.name = a.manifest.world.name;
    if (b.manifest.metadata && a.manifest.metadata) b.manifest.metadata->title = a.manifest.metadata->title;
    b.manifest.exported_at_utc_ms = a.manifest.exported_at_utc_ms;
    b.manifest.world.room_id = a.manifest.world.room_id;
    for (auto* d : {&a, &b}) {
        d->manifest.integrity.reset();
        if (d->manifest.world.spatial_chunks)
            for (auto& chunk : *d->manifest.world.spatial_chunks)
                chunk.sha256.reset(), chunk.uri.reset(), chunk.size_bytes.reset();
        for (auto& [id, chunk] : d->chunks) chunk.room_id = a.manifest.world.room_id.value_or("");
    }
    EXPECT_EQ(first_difference(a.manifest.canonical_bytes().value_or("?"), b.manifest.canonical_bytes().value_or("?")),
              "");
    EXPECT_EQ(a.chunks.size(), b.chunks.size());
    for (const auto& [id, chunk] : a.chunks)
        EXPECT_EQ(first_difference(chunk.canonical_bytes(),
                                   b.chunks.contains(id) ? b.chunks.at(id).canonical_bytes() : std::string()),
                  "")
            << id;
}

class RoundTripTest : public ExportTest {
protected:
    // The rich world and what it lacks: a terminal poster, a poster and a door into an internet world.
    void build_round_trip_world() {
        build_rich_world();
        exec(
            "INSERT INTO plan_segments (id, room_id, grid_x, grid_z, orientation, kind, span, created_at, updated_at) "
            "VALUES ('web door', 'w', 17, 8, 'horizontal', 'door', 2, 1, 1)");
        ok("set_door_portal", R"({"id":"web door","targetRoomId":null,)"
                              R"("internetTargetUrl":"https://worlds.example.org/door","revision":1})");
        const auto poster = [&](const std::string& segment, const std::string& kind, const std::string& extra) {
            ok("upsert_wall_poster", R"({"input":{"anchorSegmentId":")" + segment +
                                         R"(","side":"negative","spanCells":1,"kind":")" + kind + R"(","title":"T )" +
                                         kind + R"(",)" + extra +
                                         R"("style":"classic","frame":"slim","imageFit":"cover","textAlign":"center",)"
                                         R"("heightMeters":1.0,"verticalCenterMeters":2.0,"backgroundColor":"#172033",)"
                                         R"("textColor":"#f8fafc","accentColor":"#E6B84A"}})");
        };
        // A world that differs from every default the package could fall back on.
        exec(
            "UPDATE rooms SET floor_material = 'wood', ceiling_style = 'wood_slats', ceiling_color = '#101820', "
            "floor_color = '#203040', boundary_east_color = '#405060', entry_x = 3.25, entry_z = 4.5, "
            "entry_yaw = 1.5, player_x = 7.0, player_z = 11.75, player_yaw = -0.5 WHERE id = 'w'");
        exec(
            "UPDATE plan_segments SET label = 'Front', color = '#112233', negative_color = '#223344', "
            "positive_color = '#334455' WHERE id = 'door'");
        exec(
            "UPDATE boxes SET size_preset = 'wide', rotation_quarter_turns = 1, label_override = 'Second look' "
            "WHERE id = 'second'");
        exec(
            "UPDATE source_wall_posters SET video_volume = 0.5, video_loop = 1, video_autoplay = 1, "
            "video_aspect_ratio = '16_9'");
        exec("UPDATE cabinets SET rotation_quarter_turns = 3");
        // Names beyond plain ASCII, an empty folder and an empty file in the shared folder.
        write(photos / "K\u00F6ln caf\u00E9 \u65E5\u672C.txt", "unicode");
        write(photos / "sub" / "empty.txt", "");
        fs::create_directories(photos / "nothing here");
        poster("w7", "terminal", "");
        poster("w8", "internet_world", R"("internetTargetUrl":"https://worlds.example.org/w",)");
        if (with_empty_file_box) register_file(file("Empty.txt", ""), 9, 9);
    }

    bool with_empty_file_box = false;  // a registered file of no bytes shown by a box

    // Exports world "w", imports it into a fresh workspace, exports it from there and compares.
    // With `portal_world`, the world the door leads to is imported into the fresh workspace first.
    void round_trip(bool sources, bool chunked = true, bool portal_world = false) {
        const fs::path first = exports / (sources ? "first-with.vantarel" : "first-without.vantarel");
        auto reply = export_to(first, sources);
        ASSERT_TRUE(reply.resolved) << reply.json;

        FreshWorkspace fresh;
        if (portal_world) {
            const fs::path other = exports / "other.vantarel";
            reply = export_to(other, false, false, std::string(kOtherWorld));
            ASSERT_TRUE(reply.resolved) << reply.json;
            fresh.import(other);
        }
        const std::string imported = fresh.import(first);
        const fs::path second = exports / (sources ? "second-with.vantarel" : "second-without.vantarel");
        reply = fresh.export_world(imported, second, sources);
        ASSERT_TRUE(reply.resolved) << reply.json;

        StoredDocuments a = stored_documents(first);
        StoredDocuments b = stored_documents(second);

        EXPECT_EQ(content_integrity(a.manifest), content_integrity(b.manifest));
        for (const auto& [path, bytes] : a.files) {
            const auto other = b.files.find(path);
            EXPECT_TRUE(other != b.files.end() && other->second == bytes) << path;
        }
        EXPECT_EQ(a.files.size(), b.files.size());
        EXPECT_EQ(a.chunks.empty(), !chunked);

        // What is set aside below is there to set aside.
        ASSERT_EQ(a.manifest.world.door_locks.size(), 1u);
        EXPECT_TRUE(a.manifest.omissions.door_lock_answers_excluded);
        EXPECT_TRUE(b.manifest.world.door_locks.empty());
        EXPECT_FALSE(b.manifest.omissions.door_lock_answers_excluded);

        // What an export of another world changes by design takes the first's values.
        b.manifest.world.name = a.manifest.world.name;
        if (b.manifest.metadata && a.manifest.metadata) b.manifest.metadata->title = a.manifest.metadata->title;
        b.manifest.exported_at_utc_ms = a.manifest.exported_at_utc_ms;
        b.manifest.world.room_id = a.manifest.world.room_id;
        for (auto& [id, chunk] : b.chunks) chunk.room_id = a.manifest.world.room_id.value_or("");
        std::size_t portals = 0;
        if (!portal_world) portals += set_aside_import_omissions(a.manifest.world.segments);
        for (auto& [id, chunk] : a.chunks) {
            chunk.room_id = a.manifest.world.room_id.value_or("");
            if (!portal_world) portals += set_aside_import_omissions(chunk.segments);
        }
        EXPECT_EQ(portals, portal_world ? 0u : 1u);
        a.manifest.world.door_locks.clear();
        a.manifest.omissions.door_lock_answers_excluded = false;
        a.manifest.integrity.reset();
        b.manifest.integrity.reset();
        // The chunk declarations carry each chunk document's digest, compared below by content.
        for (auto* m : {&a.manifest, &b.manifest})
            if (m->world.spatial_chunks)
                for (auto& chunk : *m->world.spatial_chunks)
                    chunk.sha256.reset(), chunk.uri.reset(), chunk.size_bytes.reset();

        EXPECT_EQ(
            first_difference(a.manifest.canonical_bytes().value_or("?"), b.manifest.canonical_bytes().value_or("?")),
            "");
        EXPECT_EQ(a.chunks.size(), b.chunks.size());
        for (const auto& [id, chunk] : a.chunks) {
            const auto other = b.chunks.find(id);
            ASSERT_NE(other, b.chunks.end()) << id;
            EXPECT_EQ(first_difference(chunk.canonical_bytes(), other->second.canonical_bytes()), "") << id;
        }

        // The world exported from the fresh workspace comes back from a third one unchanged.
        {
            FreshWorkspace third;
            if (portal_world) third.import(exports / "other.vantarel");
            const std::string again = third.import(second);
            const fs::path last = exports / (sources ? "third-with.vantarel" : "third-without.vantarel");
            reply = third.export_world(again, last, sources);
            ASSERT_TRUE(reply.resolved) << reply.json;
            expect_same_packages(second, last);
        }

        // The imported sources hold the files of the originals, byte for byte.
        const auto originals = source_locations(db(), "w");
        const auto copies = source_locations(fresh.database(), imported);
        // An empty file travels as one; without content it is a placeholder like the others.
        const std::size_t empty = with_empty_file_box ? 1 : 0;
        ASSERT_EQ(originals.size(), 2u + empty);
        ASSERT_EQ(copies.size(), 2u + empty);
        for (const auto& [name, copy] : copies) {
            SCOPED_TRACE(name);
            if (!sources) continue;  // placeholders, checked in the view below
            EXPECT_TRUE(copy.string().starts_with(fresh.workspace_root().string())) << copy;
            EXPECT_EQ(tree_bytes(originals.at(name)), tree_bytes(copy));
        }

        // The world as the interface shows it, ids mapped to keys.
        const auto keys_a = entity_keys(db(), "w");
        auto view_a = world_view(db(), "w", keys_a, keys_a.at("w"));
        auto view_b = world_view(fresh.database(), imported, entity_keys(fresh.database(), imported), keys_a.at("w"));
        view_b.room.name = view_a.room.name;
        // Without its content a source comes back as a placeholder, which is missing until relinked.
        if (!sources) {
            for (const auto& box : view_b.boxes) EXPECT_EQ(box.status, records::SourceStatus::Missing) << box.name;
            for (auto* view : {&view_a, &view_b}) {
                for (auto& box : view->boxes) box.status = records::SourceStatus::Missing;
                for (auto& poster : view->floor_plan.wall_posters)
                    if (poster.source_box) poster.source_box->status = records::SourceStatus::Missing;
            }
        }
        ASSERT_EQ(view_a.floor_plan.door_locks.size(), 1u);
        view_a.floor_plan.door_locks.clear();
        // The import keeps a door's world as its link too, and the door leads there only when the world
        // is in the fresh folder.
        portals = 0;
        for (auto& segment : view_a.floor_plan.segments)
            if (segment.portal_target_room_id) {
                segment.world_uri = "urn:uuid:" + *segment.portal_target_room_id;
                if (!portal_world) segment.portal_target_room_id.reset();
                ++portals;
            }
        EXPECT_EQ(portals, 1u);
        // An internet address without a link travels as the world URI, which the import keeps as its link.
        std::size_t addresses = 0;
        for (auto& segment : view_a.floor_plan.segments)
            if (segment.internet_target_url && !segment.world_uri)
                segment.world_uri = segment.internet_target_url, ++addresses;
        for (auto& poster : view_a.floor_plan.wall_posters)
            if (poster.internet_target_url && !poster.world_uri)
                poster.world_uri = poster.internet_target_url, ++addresses;
        EXPECT_EQ(addresses, 2u);
        EXPECT_EQ(first_difference(json::to_compact(view_a), json::to_compact(view_b)), "");
    }
};

TEST_F(RoundTripTest, ARichWorldWithItsSourcesComesBackAsItLeft) {
    build_round_trip_world();
    round_trip(true);
}

TEST_F(RoundTripTest, ARichWorldWithoutItsSourcesComesBackAsItLeft) {
    build_round_trip_world();
    round_trip(false);
}

TEST_F(RoundTripTest, AnEmptyFileBoxTravelsAsAnEmptyFileWithTheSourcesAndIsAPlaceholderWithout) {
    with_empty_file_box = true;
    build_round_trip_world();
    {
        SCOPED_TRACE("with sources");
        round_trip(true);
    }
    {
        SCOPED_TRACE("without sources");
        round_trip(false);
    }
}

TEST_F(RoundTripTest, APortalIntoAWorldTheFreshFolderHasStillLeadsThere) {
    build_round_trip_world();
    round_trip(true, true, true);
}

TEST_F(RoundTripTest, AWorldWhoseEntitiesStayInWorldJsonComesBackAsItLeft) {
    build_round_trip_world();
    exec("DELETE FROM plan_lights WHERE id = 'l14'");  // 14 lights: level 1, no chunk documents
    round_trip(true, false);
}

TEST_F(RoundTripTest, AStandaloneWorldJsonComesBackAsOne) {
    exec("UPDATE rooms SET grid_width = 31, grid_depth = 12, floor_color = '#123456' WHERE id = 'w'");
    add_wall("w1", 2, 3);
    const fs::path first = exports / "plain.vantarel";
    ASSERT_TRUE(export_to(first).resolved);
    FreshWorkspace fresh;
    const std::string imported = fresh.import(first);
    const fs::path second = exports / "plain-again.vantarel";
    ASSERT_TRUE(fresh.export_world(imported, second, false).resolved);
    ASSERT_EQ(read_bytes(first).front(), '{');
    ASSERT_EQ(read_bytes(second).front(), '{');
    StoredDocuments a = stored_documents(first), b = stored_documents(second);
    b.manifest.world.name = a.manifest.world.name;
    b.manifest.metadata->title = a.manifest.metadata->title;
    b.manifest.exported_at_utc_ms = a.manifest.exported_at_utc_ms;
    b.manifest.world.room_id = a.manifest.world.room_id;
    a.manifest.integrity.reset();
    b.manifest.integrity.reset();
    EXPECT_EQ(first_difference(a.manifest.canonical_bytes().value_or("?"), b.manifest.canonical_bytes().value_or("?")),
              "");
    EXPECT_EQ(a.manifest.world.segments.size(), 1u);
}

}  // namespace
}  // namespace vantarel::testing
