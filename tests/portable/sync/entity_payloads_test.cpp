// Payloads read from rows and applied to rows: every kind goes from one database into another and arrives
// with equal portable columns while the receiving device's own columns stay as they were.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "json/parse.hpp"
#include "json/writer.hpp"
#include "portable/sync/apply_transaction.hpp"
#include "portable/sync/entity_kinds.hpp"
#include "portable/sync/entity_payload_applier.hpp"
#include "portable/sync/entity_payload_reader.hpp"
#include "sync_test_support.hpp"

namespace vantarel::portable::sync {
namespace {

using namespace testing;

// Both members are plain pointers, so they must name text that outlives the table, such as
// literals and constants. One kind may occur with several ids: segment occurs twice, once for an
// ordinary segment and once for a boundary.
struct KindCase {
    const char* kind;
    const char* id;
};

// In the order another device's rows must arrive: parents first.
const std::vector<KindCase> kEveryKind = {
    {"room", kRoom},      {"segment", kSegment},    {"segment", kBoundary},
    {"light", kLight},    {"floor_line", kLine},    {"cabinet", kCabinet},
    {"box", kBox},        {"wall_poster", kPoster}, {"source_wall_poster", kSourcePoster},
    {"preferences", "1"}, {"incoming", "1"},
};

// Canonical text gives equal JSON values equal strings, so payloads can be compared with EXPECT_EQ
// and differences show up readably in the test output. The value must be serialisable, because the
// result is unwrapped without a check.
std::string canonical(const json::Value& v) { return json::to_canonical(v).value(); }

// For texts that are known to be valid JSON; the parse result is unwrapped unchecked. Where a
// caller writes parsed(text).root() inside a call, the temporary document lives until the whole
// expression ends, so the value stays usable throughout that call.
json::Document parsed(const std::string& text) { return json::parse(text).value(); }

// The two wrappers mean different things: a failed Result is a refusal or an error, while a
// successful Result with an empty optional means that there is no payload to send for this id.
// Check both before using the document.
Result<std::optional<json::Document>> read(storage::DatabasePool& pool, std::string_view kind, std::string_view id) {
    return on(pool, [&](storage::Connection& c) { return read_entity_payload(c, kind, id); });
}

// Goes through in_portable_apply_transaction rather than a bare connection, so the tests on
// unchanged rows, on the outbox and on suppress_outbox exercise that wrapper together with the
// applier.
Result<void> apply(storage::DatabasePool& pool, std::string_view kind, std::string_view id,
                   const json::Value& payload) {
    return in_portable_apply_transaction(
        pool, [&](storage::Connection& c) { return apply_entity_payload(c, kind, id, payload); });
}

std::string payload_text(storage::DatabasePool& pool, std::string_view kind, std::string_view id) {
    auto payload = read(pool, kind, id);
    if (!payload || !*payload) return "<none>";
    return canonical((*payload)->root());
}

// The kind's portable columns of one row with their SQL types, as `quote` writes them.
std::vector<std::string> portable_row(storage::DatabasePool& pool, std::string_view kind, std::string_view id) {
    // The kind must be a known one, since the optional table name is dereferenced without a check;
    // the callers take it from kEveryKind.
    const std::string table(*entity_kind_table_name(kind));
    // The columns are asked of the given database itself, so sender and receiver each build the
    // list from their own table, and a difference between the lists would show up in the
    // comparison too.
    auto columns = on(pool, [&](storage::Connection& c) { return portable_table_columns(c, kind, table); });
    std::string select;
    // For columns a and b this builds quote("a") || ',' || quote("b"), one text per row. Without
    // quote a single NULL would turn the whole concatenation into NULL, and the integer 1 would
    // look the same as the text '1'.
    for (const std::string& column : *columns)
        select += (select.empty() ? "" : " || ',' || ") + ("quote(\"" + column + "\")");
    // The id is always written as a text literal, also for the "1" of preferences and incoming;
    // SQLite converts such a literal when it is compared with a column of integer affinity.
    return rows(pool, "SELECT " + select + " FROM \"" + table + "\" WHERE id = '" + std::string(id) + "'");
}

// Two databases stand for two devices. The sender supplies the rows that the tests read, and the
// receiver gets its copies through payloads, apart from the folder source that SetUp inserts.
class EntityPayloads : public ::testing::Test {
protected:
    // Declared before the pools because they are created inside it. Members are destroyed in
    // reverse order, so both pools are released before the directory object goes.
    TempDir dir;
    storage::PoolHandle sender = fresh_pool(dir, "sender.sqlite3", true);
    storage::PoolHandle receiver = fresh_pool(dir, "receiver.sqlite3", false);

    void SetUp() override {
        // Sources arrive through their bindings, not the payload applier; the receiver knows it already.
        exec_ok(*receiver,
                std::string("INSERT INTO folder_sources (id, platform, locator_native, locator_hash, display_name, "
                            "created_at, updated_at) VALUES ('") +
                    kSource + "', 'linux', CAST('/home/other/notes' AS BLOB), randomblob(32), 'Notes', 5, 5)");
        // Empties whatever the insert above may have queued, so a later count of 0 speaks about
        // the applied payloads alone.
        exec_ok(*receiver, "DELETE FROM portable_workspace_outbox");
    }
};

TEST_F(EntityPayloads, EveryKindArrivesWithEqualPortableColumnsAndKeepsDeviceLocalOnes) {
    // The order matters as much as the content: a light needs its room and a poster its segment.
    // The two ASSERT lines in the loop end the test at the first failure, because later kinds
    // would otherwise fail merely for want of a parent row.
    for (const KindCase& c : kEveryKind) {
        SCOPED_TRACE(std::string(c.kind) + " " + c.id);
        auto payload = read(*sender, c.kind, c.id);
        ASSERT_TRUE(payload && *payload);
        ASSERT_TRUE(apply(*receiver, c.kind, c.id, (*payload)->root()));
        // Compared in SQL as well as in JSON: this check sees the stored type and value of the
        // columns, while the payload comparison below also takes in members that come from other
        // tables.
        EXPECT_EQ(portable_row(*sender, c.kind, c.id), portable_row(*receiver, c.kind, c.id));
        // Read back on the receiver, the payload is the same object.
        EXPECT_EQ(payload_text(*receiver, c.kind, c.id), canonical((*payload)->root()));
    }
    // Applied changes are not recorded for publication again.
    EXPECT_EQ(one(*receiver, "SELECT count(*) FROM portable_workspace_outbox"), "0");
    // An empty outbox does not prove that suppression has ended, since a flag stuck at 1 would go
    // with an empty outbox as well. Hence the separate check that it is back at 0.
    EXPECT_EQ(one(*receiver, "SELECT suppress_outbox FROM portable_sync_runtime"), "0");
    // What never travels keeps the receiver's own values (here its defaults).
    EXPECT_EQ(
        rows(*receiver, std::string("SELECT player_x, player_z, quote(password_salt), quote(password_hash), revision "
                                    "FROM rooms WHERE id = '") +
                            kRoom + "'"),
        std::vector<std::string>{"0.0|10.0|NULL|NULL|1"});
    // A poster's native target belongs to the device it was chosen on, so both target columns stay
    // NULL on the receiver although the rest of the poster row has arrived.
    EXPECT_EQ(rows(*receiver,
                   std::string("SELECT quote(target_platform), quote(target_native) FROM wall_posters WHERE id = '") +
                       kPoster + "'"),
              std::vector<std::string>{"NULL|NULL"});
    EXPECT_EQ(one(*receiver, std::string("SELECT document_scroll_ratio FROM source_wall_posters WHERE id = '") +
                                 kSourcePoster + "'"),
              "0.0");
    EXPECT_EQ(rows(*receiver,
                   "SELECT quote(master_hash), quote(active_room_id), max_open_workspace_items FROM app_preferences"),
              std::vector<std::string>{"NULL|NULL|64"});
    // The open-item limit is held in a second table as well, and both tables must show the same 64
    // after the preferences have been applied.
    EXPECT_EQ(one(*receiver, "SELECT max_open_items FROM workspace_session_settings"), "64");
    // The extension members landed in their own tables.
    EXPECT_EQ(
        rows(*receiver,
             "SELECT poster_owner, poster_id, segment_id, side, ordinal FROM wall_poster_faces ORDER BY 1, 2, 5"),
        rows(*sender,
             "SELECT poster_owner, poster_id, segment_id, side, ordinal FROM wall_poster_faces ORDER BY 1, 2, 5"));
    // Whole rows are compared here, without a column list, so a column added to either table is
    // covered at once. The three sort columns put both results in the same order.
    for (const char* table : {"world_standard_links", "world_standard_identities"})
        EXPECT_EQ(rows(*receiver, std::string("SELECT * FROM ") + table + " ORDER BY 1, 2, 3"),
                  rows(*sender, std::string("SELECT * FROM ") + table + " ORDER BY 1, 2, 3"));
    // The metadata member is spread over columns. An absent digest becomes SQL NULL, whereas the
    // null roomId inside derivedFrom remains a member of the stored JSON text, which has its keys
    // in canonical order, roomId before worldId.
    EXPECT_EQ(
        rows(*receiver,
             "SELECT world_id, canonical_url, derived_from_json, quote(imported_snapshot_digest), imported_revision "
             "FROM world_standard_metadata"),
        std::vector<std::string>{
            std::string(kRoom) +
            "|https://example.org/atelier|{\"roomId\":null,\"worldId\":\"eeeeeeee-eeee-4eee-8eee-eeeeeeeeeeee\"}|NULL|4"});
}

// The payload format, one golden text per kind (canonical JSON).
TEST_F(EntityPayloads, GoldenPayloadPerKind) {
    // The included text is spliced into this initializer, so it has to consist of entries of the
    // form {{kind, id}, text}, separated by commas. The ids have to be those of the sender's rows.
    const std::vector<std::pair<KindCase, std::string>> golden = {
#include "golden_payloads.inc"
    };
    // A row added to kEveryKind needs a golden text too, otherwise this count stops the test
    // before any text is compared.
    ASSERT_EQ(golden.size(), kEveryKind.size());
    // EXPECT rather than ASSERT, so one run after a format change lists all the texts that differ.
    for (const auto& [c, text] : golden) EXPECT_EQ(payload_text(*sender, c.kind, c.id), text) << c.kind << " " << c.id;
}

TEST_F(EntityPayloads, RowsThatDoNotTravelGiveNoPayload) {
    // The box row stays in place and only its scope changes, which shows that the scope alone can
    // stop a row from travelling.
    exec_ok(*sender, std::string("UPDATE boxes SET storage_scope = 'local_world' WHERE id = '") + kBox + "'");
    EXPECT_EQ(payload_text(*sender, "box", kBox), "<none>");
    // A row that does not exist reads the same as one that stays at home: neither has a payload.
    EXPECT_EQ(payload_text(*sender, "light", "no-such-light"), "<none>");
    // An unknown kind is an error instead of an absent payload. "lights" differs from the real
    // kind by one letter, so a misspelt kind cannot pass for a row that does not travel.
    auto unknown = read(*sender, "lights", kLight);
    ASSERT_FALSE(unknown);
    EXPECT_EQ(unknown.error().kind(), ErrorKind::InvalidWorkspaceMetadata);
    // These two are known kinds, but they are not served by this reader, and the error differs
    // from that of an unknown kind. The same id is passed for both because the refusal depends on
    // the kind.
    for (const char* shaped : {"source", "poster_asset"}) {
        auto own_shape = read(*sender, shaped, kSource);
        ASSERT_FALSE(own_shape);
        EXPECT_EQ(own_shape.error().kind(), ErrorKind::CorruptData);
    }
}

TEST_F(EntityPayloads, ExtensionMembersFollowTheirRows) {
    // Members such as faces, worldUri and worldStandardMetadata come from tables beside the
    // entity's own. Deleting the side rows while the entity rows stay shows what the reader makes
    // of their absence.
    exec_ok(*sender, "DELETE FROM wall_poster_faces WHERE poster_owner = 'normal'");
    exec_ok(*sender, "DELETE FROM world_standard_links; DELETE FROM world_standard_metadata");
    auto poster = read(*sender, "wall_poster", kPoster);
    // Having no face rows gives an empty array, so the member is still there to be dereferenced.
    // Having no link or metadata row leaves the member out altogether, and find returns null in
    // the checks below.
    EXPECT_EQ(canonical(*(*poster)->root().find("faces")), "[]");
    auto segment = read(*sender, "segment", kSegment);
    EXPECT_EQ((*segment)->root().find("worldUri"), nullptr);
    auto room = read(*sender, "room", kRoom);
    EXPECT_EQ((*room)->root().find("worldStandardMetadata"), nullptr);
    // A REAL holding a whole number stays a float; no device-local column appears.
    EXPECT_EQ((*room)->root().find("entry_x")->kind(), json::Kind::Float);
    // A null pointer from find means that the member is absent, which is stronger than being
    // present with a JSON null. The revision and the timestamps are kept by each device for
    // itself.
    for (const char* local : {"player_x", "password_hash", "revision", "created_at", "updated_at"})
        EXPECT_EQ((*room)->root().find(local), nullptr) << local;
}

// Refusals of the applier: each leaves the receiver's database as it was.
TEST_F(EntityPayloads, BadPayloadsAreRefusedAndWriteNothing) {
    const std::string room = payload_text(*sender, "room", kRoom);
    // The room goes in first so that the light cases fail for the member they add and not for want
    // of a room.
    ASSERT_TRUE(apply(*receiver, "room", kRoom, parsed(room).root()));
    // The smallest light used here, with its closing brace as the last character. Cases cut that
    // brace with substr and append one member and a new brace, so each differs from this text in a
    // single point.
    const std::string light =
        std::string(R"({"grid_x":1,"grid_z":2,"id":")") + kLight + R"(","room_id":")" + kRoom + R"("})";
    struct Case {
        const char* name;
        std::string kind;
        std::string id;
        std::string payload;
        ErrorKind expected;
    };
    // Most cases are refused as metadata. The limit 48 is a known column whose value fails in the
    // database, hence ErrorKind::Database. The missing segment has a kind of its own, since the
    // segment may still arrive. A null ceiling_style is refused, whereas a payload without that
    // member is accepted as an update in the next test.
    const std::vector<Case> cases = {
        {"device-local column", "room", kRoom, R"({"id":")" + std::string(kRoom) + R"(","player_x":1.0})",
         ErrorKind::InvalidWorkspaceMetadata},
        {"unknown member", "light", kLight, light.substr(0, light.size() - 1) + R"(,"brightness":3})",
         ErrorKind::InvalidWorkspaceMetadata},
        // A program's native locator never comes from another device.
        {"program target", "wall_poster", kPoster,
         R"({"id":")" + std::string(kPoster) +
             R"(","kind":"program","target_native":"/bin/sh","target_platform":"linux"})",
         ErrorKind::InvalidWorkspaceMetadata},
        {"master password", "preferences", "1", R"({"id":1,"master_hash":"00"})", ErrorKind::InvalidWorkspaceMetadata},
        {"open-item limit 48", "preferences", "1", R"({"id":1,"max_open_workspace_items":48})", ErrorKind::Database},
        {"null ceiling", "room", kRoom, R"({"ceiling_style":null,"id":")" + std::string(kRoom) + R"("})",
         ErrorKind::InvalidWorkspaceMetadata},
        {"faces on a light", "light", kLight, light.substr(0, light.size() - 1) + R"(,"faces":[]})",
         ErrorKind::InvalidWorkspaceMetadata},
        {"poster of a missing segment", "wall_poster", kPoster,
         R"({"id":")" + std::string(kPoster) +
             R"(","kind":"internet_world","segment_id":"missing","side":"negative","title":"W","worldUri":"urn:uuid:bbbbbbbb-bbbb-4bbb-8bbb-bbbbbbbbbbbb"})",
         ErrorKind::PortableWorkspaceDependencyPending},
        {"not an object", "light", kLight, "[1]", ErrorKind::InvalidWorkspaceMetadata},
        {"standard id not canonical", "light", kLight, light.substr(0, light.size() - 1) + R"(,"standardId":"ABC"})",
         ErrorKind::InvalidWorkspaceMetadata},
        {"metadata on a light", "light", kLight,
         light.substr(0, light.size() - 1) + R"(,"worldStandardMetadata":{"importedRevision":1}})",
         ErrorKind::InvalidWorkspaceMetadata},
    };
    // Includes the room's revision, so even a write that put back the same values would show if it
    // raised the revision. Lights, posters and links have no rows yet, so any row that slipped in
    // would change the result.
    const std::string snapshot =
        "SELECT id || revision || name FROM rooms UNION ALL SELECT id || revision FROM plan_lights "
        "UNION ALL SELECT count(*) FROM wall_posters UNION ALL SELECT count(*) FROM world_standard_links";
    const auto before = rows(*receiver, snapshot);
    for (const Case& c : cases) {
        auto applied = apply(*receiver, c.kind, c.id, parsed(c.payload).root());
        // Must be an ASSERT, because the next line reads the error, which exists only in a failed
        // result.
        ASSERT_FALSE(applied) << c.name;
        EXPECT_EQ(applied.error().kind(), c.expected) << c.name;
        EXPECT_EQ(rows(*receiver, snapshot), before) << c.name;
    }
}

// The room is applied twice with a local change in between. The first application leaves revision
// 1, the local UPDATE does not touch it, and the second application makes it 2.
TEST_F(EntityPayloads, AnUpdateWritesOnlyTheColumnsItCarries) {
    ASSERT_TRUE(apply(*receiver, "room", kRoom, parsed(payload_text(*sender, "room", kRoom)).root()));
    exec_ok(*receiver,
            std::string("UPDATE rooms SET player_x = 7.5, password_salt = X'01', password_hash = X'02' WHERE id = '") +
                kRoom + "'");
    // Remembered before the second application, since the creation time has to survive an update.
    // No WHERE is needed: this room is the only one in the receiver.
    const std::string created = one(*receiver, "SELECT created_at FROM rooms");
    // A device that knows neither ceiling style nor floor material sends neither.
    const std::string older =
        std::string(
            R"({"boundary_east_color":"#D8D4CC","boundary_north_color":"#D8D4CC","boundary_south_color":"#D8D4CC","boundary_west_color":"#D8D4CC","ceiling_color":"#101010","entry_x":1.0,"entry_yaw":0.0,"entry_z":2.0,"floor_color":"#202020","grid_depth":9,"grid_width":12,"id":")") +
        kRoom + R"(","name":"Renamed","sort_order":1})";
    ASSERT_TRUE(apply(*receiver, "room", kRoom, parsed(older).root()));
    EXPECT_EQ(
        rows(
            *receiver,
            "SELECT name, ceiling_style, floor_material, player_x, hex(password_hash), revision, created_at FROM rooms"),
        std::vector<std::string>{"Renamed|smooth|solid|7.5|02|2|" + created});
}

TEST(EntityKinds, KindsAreMatchedExactly) {
    // A kind is the name used between devices and need not equal the table name, so code that
    // builds SQL has to go through this lookup.
    EXPECT_EQ(entity_kind_table_name("light"), std::optional<std::string_view>("plan_lights"));
    // Near misses: another case, a trailing space, a plural, the empty string and a longer name
    // that begins with a real kind. Nothing is trimmed, folded or matched by prefix.
    for (const char* text : {"Room", "room ", "lights", "", "box_placement"})
        EXPECT_FALSE(entity_kind_table_name(text)) << text;
}

// The kind of each entity's world-standard identity row: rooms are worlds, boxes source objects, cabinets
// storage containers; segments, lights, floor lines and wall posters keep their own kind; the rest have none.
TEST(EntityKinds, WorldStandardIdentityKinds) {
    const std::vector<std::pair<const char*, std::optional<std::string_view>>> cases{
        {"room", "world"},
        {"box", "source_object"},
        {"cabinet", "storage_container"},
        {"segment", "segment"},
        {"light", "light"},
        {"floor_line", "floor_line"},
        {"wall_poster", "wall_poster"},
        {"source", std::nullopt},
        {"preferences", std::nullopt},
        {"source_wall_poster", std::nullopt},
        {"poster_asset", std::nullopt},
        {"incoming", std::nullopt},
    };
    for (const auto& [kind, identity] : cases) {
        // The pointer is null for an unknown kind, so it is checked with ASSERT before it is
        // dereferenced.
        const EntityKindInfo* info = find_entity_kind(kind);
        ASSERT_NE(info, nullptr) << kind;
        EXPECT_EQ(info->identity_kind, identity) << kind;
    }
}

TEST(EntityKinds, ColumnsAddedLaterTravelUnlessHeldBack) {
    // The answer goes by the names that are held back, so true does not mean that the table has
    // such a column. The applier test above refuses this same member on a light as unknown.
    EXPECT_TRUE(is_portable_column("light", "brightness"));
    EXPECT_FALSE(is_portable_column("preferences", "render_distance_chunks"));
    EXPECT_FALSE(is_portable_column("room", "player_pitch"));
    EXPECT_FALSE(is_portable_column("room", "password_hint"));
    EXPECT_FALSE(is_portable_column("wall_poster", "target_native"));
    EXPECT_FALSE(is_portable_column("box", "storage_scope"));
    EXPECT_FALSE(is_portable_column("cabinet", "local_world_id"));
}

TEST(EntityKinds, IdentityCheck) {
    const std::string tab_id = "a\tb";
    struct Case {
        std::string kind, id, payload;
        bool ok;
    };
    // For preferences and incoming the record id is the text "1" and the payload id the integer 1;
    // "1", 1.0 and "01" all fail. Other kinds need an equal string of 1 to 128 characters here.
    // The last three cases agree on both sides and still fail because they contain control
    // characters: tab, 0x7f, and U+0085, which is C2 85 in UTF-8.
    const std::vector<Case> cases = {
        {"preferences", "1", R"({"id":1})", true},
        {"preferences", "1", R"({"id":"1"})", false},
        {"preferences", "1", R"({"id":1.0})", false},
        {"preferences", "1", R"({})", false},
        {"preferences", "01", R"({"id":1})", false},
        {"incoming", "1", R"({"id":1})", true},
        {"light", "L", R"({"id":"L"})", true},
        {"light", "L", R"({"id":"M"})", false},
        {"light", std::string(128, 'x'), R"({"id":")" + std::string(128, 'x') + R"("})", true},
        {"light", std::string(129, 'x'), R"({"id":")" + std::string(129, 'x') + R"("})", false},
        {"light", "", R"({"id":""})", false},
        {"light", "a\tb", R"({"id":"a\tb"})", false},
        {"light", "a\x7f", R"({"id":"a\u007f"})", false},
        {"light", "a\xc2\x85", R"({"id":"a\u0085"})", false},
    };
    for (const Case& c : cases) {
        // The document gets a name so that root() stays valid for the whole check. The escapes in
        // the raw strings are decoded by this parse, so "a\tb" in the payload really equals the id
        // with a tab.
        const json::Document doc = parsed(c.payload);
        EXPECT_EQ(static_cast<bool>(validate_entity_payload(doc.root(), c.kind, c.id)), c.ok)
            << c.kind << " " << c.payload;
    }
}

TEST(EntityKinds, WorldReferencesAndMetadata) {
    // Two forms pass: urn:uuid with a lowercase UUID without braces, and an https address. The
    // same UUID in capitals is refused instead of being normalised, so one world cannot be
    // referred to by two spellings.
    EXPECT_TRUE(validate_world_uri("urn:uuid:bbbbbbbb-bbbb-4bbb-8bbb-bbbbbbbbbbbb"));
    EXPECT_FALSE(validate_world_uri("urn:uuid:BBBBBBBB-BBBB-4BBB-8BBB-BBBBBBBBBBBB"));
    EXPECT_FALSE(validate_world_uri("urn:uuid:{bbbbbbbb-bbbb-4bbb-8bbb-bbbbbbbbbbbb}"));
    EXPECT_TRUE(validate_world_uri("https://example.org/world"));
    EXPECT_FALSE(validate_world_uri("https://localhost/world"));
    EXPECT_FALSE(validate_world_uri("http://example.org/world"));
    // A bare member without braces, to be placed inside derivedFrom together with others.
    const std::string world = R"("worldId":"eeeeeeee-eeee-4eee-8eee-eeeeeeeeeeee")";
    struct Case {
        std::string metadata;
        bool ok;
    };
    // The revision starts at 1. A digest has exactly 64 characters and 'A' is not accepted for
    // 'a'. derivedFrom must be an object with a worldId; its roomId may be null, but chunk may
    // not. Unknown members are refused, not ignored.
    const std::vector<Case> cases = {
        {R"({"importedRevision":1})", true},
        {R"({"importedRevision":0})", false},
        {R"({"importedRevision":1,"importedSnapshotDigest":")" + std::string(64, 'a') + R"("})", true},
        {R"({"importedRevision":1,"importedSnapshotDigest":")" + std::string(64, 'A') + R"("})", false},
        {R"({"importedRevision":1,"importedSnapshotDigest":")" + std::string(63, 'a') + R"("})", false},
        {R"({"importedRevision":1,"derivedFrom":{)" + world + R"(,"roomId":null}})", true},
        {R"({"importedRevision":1,"derivedFrom":{"roomId":null}})", false},
        {R"({"importedRevision":1,"derivedFrom":{)" + world + R"(,"chunk":null}})", false},
        {R"({"importedRevision":1,"derivedFrom":[]})", false},
        {R"({"importedRevision":1,"extra":1})", false},
        {R"({"importedRevision":1,"canonicalUrl":"https://example.org/a"})", true},
        {R"({"importedRevision":1,"canonicalUrl":7})", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(static_cast<bool>(validate_world_standard_metadata(parsed(c.metadata).root())), c.ok) << c.metadata;
}

TEST(EntityKinds, ShapeChecks) {
    // The members shared by the boundary cases, again without braces; each case puts its own side,
    // position and id in front.
    const std::string face =
        R"("room_id":"R","orientation":"horizontal","kind":"wall","span":1,"is_window":0,"label":null,"color":"#D8D4CC","negative_color":"#D8D4CC","positive_color":"#D8D4CC")";
    struct Case {
        const char* kind;
        std::string payload;
        bool ok;
    };
    // A boundary id repeats room, side and x: with x 4 on the south side R:boundary:south:4 passes
    // and :5 fails. The case with span 2 cuts span 1 out of the shared text, so the object has one
    // span and fails for its value, not for a duplicate key. Kinds are held to their own members:
    // a website may not carry internet_target_url, though a segment may. The light passes because
    // this check has no rule for its members; unknown ones are refused by the applier.
    const std::vector<Case> cases = {
        {"segment", R"({"boundary_side":"south","grid_x":4,"grid_z":2,"id":"R:boundary:south:4",)" + face + "}", true},
        {"segment", R"({"boundary_side":"south","grid_x":4,"grid_z":1,"id":"R:boundary:south:4",)" + face + "}", false},
        {"segment", R"({"boundary_side":"north","grid_x":4,"grid_z":-1,"id":"R:boundary:north:4",)" + face + "}", true},
        {"segment", R"({"boundary_side":"north","grid_x":-1,"grid_z":-1,"id":"R:boundary:north:-1",)" + face + "}",
         false},
        {"segment", R"({"boundary_side":"up","grid_x":4,"grid_z":2,"id":"R:boundary:up:4",)" + face + "}", false},
        {"segment", R"({"boundary_side":"south","grid_x":4,"grid_z":2,"id":"R:boundary:south:5",)" + face + "}", false},
        {"segment",
         R"({"boundary_side":"south","grid_x":4,"grid_z":2,"id":"R:boundary:south:4","span":2,)" +
             face.substr(0, face.find("\"span\"")) + face.substr(face.find("\"is_window\"")) + "}",
         false},
        {"segment", R"({"boundary_side":7})", false},
        {"segment", R"({"internet_target_url":"https://example.org/w"})", true},
        {"wall_poster", R"({"kind":"internet_world"})", false},
        {"wall_poster", R"({"kind":"internet_world","worldUri":"urn:uuid:bbbbbbbb-bbbb-4bbb-8bbb-bbbbbbbbbbbb"})",
         true},
        {"wall_poster",
         R"({"kind":"website","website_url":"https://example.org","internet_target_url":"https://example.org/w"})",
         false},
        {"wall_poster", R"({"kind":"website","website_url":"https://example.org"})", true},
        {"wall_poster", R"({"kind":"display","website_url":"https://example.org"})", false},
        {"wall_poster", R"({"kind":"mural"})", false},
        {"room", R"({"ceiling_style":"smooth","floor_material":"marble"})", false},
        {"room", R"({"ceiling_style":"wood_slats","floor_material":"grass"})", true},
        {"light", R"({"anything":1})", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(static_cast<bool>(validate_entity_payload_shape(c.kind, parsed(c.payload).root())), c.ok)
            << c.kind << " " << c.payload;
}

}  // namespace
}  // namespace vantarel::portable::sync
