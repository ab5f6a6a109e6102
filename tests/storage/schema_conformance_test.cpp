// The schema after all migrations, compared with one reviewed description of it: every table with its
// columns (type, NOT NULL, default, key), foreign keys with their actions, unique constraints, CHECKs
// (in the table's SQL), every named index and every trigger.
//
// Regenerate after a deliberate schema change with VANTAREL_UPDATE_FIXTURES=1 and review the diff.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "storage_test_support.hpp"
#include "support/test_paths.hpp"

namespace vantarel::storage {
namespace {
using namespace testing;

// The rewriting branch and the comparison in the first test share this one path under the source
// root, so a regenerated description is what the next run reads.
const std::filesystem::path kSchemaFixture =
    test_paths::source_root() / "tests" / "storage" / "fixtures" / "schema.txt";

// Folds each run of spaces, tabs and line breaks into one space and drops those at both ends, so
// "CREATE  TABLE\n t " becomes "CREATE TABLE t". Quotes get no special treatment: whitespace
// inside a SQL literal is folded too.
std::string collapse(const std::string& text) {
    std::string out;
    bool space = false;
    for (char c : text) {
        if (c == ' ' || c == '\n' || c == '\t' || c == '\r') {
            // While nothing has been written yet no space becomes pending, which is what drops
            // leading whitespace.
            space = !out.empty();
            continue;
        }
        // The pending space is written only once another character follows, so trailing whitespace
        // never reaches the result.
        if (space) out += ' ';
        space = false;
        out += c;
    }
    return out;
}

// Builds the whole schema as text, tables first and then indexes and triggers. Each query that can
// give several rows has an ORDER BY, so the text does not depend on the order in which SQLite
// happens to return them.
std::string describe_schema(DatabasePool& pool) {
    std::ostringstream out;
    // Names that begin with sqlite_ belong to the engine and are left out. The schema_migrations
    // table is not filtered here, unlike in the count test below.
    for (const auto& table :
         rows(pool, "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' ORDER BY name")) {
        out << "table " << table << "\n";
        for (const auto& column : rows(pool,
                                       "SELECT cid, name, type, \"notnull\", coalesce(dflt_value, '-'), pk "
                                       "FROM pragma_table_info('" +
                                           table + "') ORDER BY cid"))
            out << "  column " << column << "\n";
        // The columns of a composite key share one id, and seq puts them in order.
        for (const auto& key : rows(pool,
                                    "SELECT \"from\", \"table\", \"to\", on_delete, on_update "
                                    "FROM pragma_foreign_key_list('" +
                                        table + "') ORDER BY id, seq"))
            out << "  foreign key " << key << "\n";
        // Origin 'u' is a UNIQUE constraint and 'pk' a primary key. Indexes made by CREATE INDEX
        // have origin 'c' and appear with their SQL in the last loop instead. An INTEGER PRIMARY
        // KEY has no index of its own, so it shows only in the column lines.
        for (const auto& index : rows(pool, "SELECT name, origin FROM pragma_index_list('" + table +
                                                "') WHERE origin IN ('u', 'pk') ORDER BY name")) {
            // A row joins its columns with '|', so "sqlite_autoindex_t_1|pk" gives the index name
            // before the bar and the origin after it.
            const std::string name = index.substr(0, index.find('|'));
            std::string columns;
            // The order by seqno matters, because UNIQUE (a, b) and UNIQUE (b, a) are different
            // indexes.
            for (const auto& column : rows(pool, "SELECT name FROM pragma_index_info('" + name + "') ORDER BY seqno"))
                columns += (columns.empty() ? "" : ", ") + column;
            out << "  " << (index.ends_with("|pk") ? "primary key" : "unique") << " (" << columns << ")\n";
        }
        out << "  sql " << collapse(one(pool, "SELECT sql FROM sqlite_master WHERE name = '" + table + "'")) << "\n";
    }
    // Indexes that SQLite creates for constraints have NULL as their sql. The filter skips them
    // here, and the table section has already listed them.
    for (const auto& kind : {"index", "trigger"})
        for (const auto& name : rows(pool, std::string("SELECT name FROM sqlite_master WHERE type = '") + kind +
                                               "' AND sql IS NOT NULL ORDER BY name"))
            out << kind << " " << name << "\n  sql "
                << collapse(one(pool, "SELECT sql FROM sqlite_master WHERE name = '" + name + "'")) << "\n";
    return out.str();
}

TEST(SchemaConformance, AllMigrationsGiveTheReviewedSchema) {
    TempDir dir;
    auto pool = fresh_database(dir);
    const std::string actual = describe_schema(*pool);
    // Only the presence of the variable counts, so a value of 0 rewrites the fixture too. The test
    // then reports itself as skipped, since comparing the text with itself would prove nothing.
    if (std::getenv("VANTAREL_UPDATE_FIXTURES")) {
        // The temporary stream is closed at the end of this statement. Binary mode here and in the
        // reader keeps line ends the same on every platform.
        std::ofstream(kSchemaFixture, std::ios::binary) << actual;
        GTEST_SKIP() << "fixture rewritten: " << kSchemaFixture;
    }
    std::ifstream in(kSchemaFixture, std::ios::binary);
    ASSERT_TRUE(in) << "missing " << kSchemaFixture;
    std::stringstream expected;
    expected << in.rdbuf();
    EXPECT_EQ(actual, expected.str());
}

TEST(SchemaConformance, CountsOfTablesIndexesAndTriggers) {
    TempDir dir;
    auto pool = fresh_database(dir);
    // Automatic indexes carry sqlite_ names and so are not counted, which leaves just the named
    // ones.
    auto count = [&](const std::string& type) {
        return one(*pool, "SELECT count(*) FROM sqlite_master WHERE type = '" + type +
                              "' AND name NOT LIKE 'sqlite_%' AND name <> 'schema_migrations'");
    };
    // Regenerating the fixture does not touch these numbers; a migration that adds or drops an
    // object needs them changed by hand.
    EXPECT_EQ(count("table"), "43");
    EXPECT_EQ(count("index"), "29");
    EXPECT_EQ(count("trigger"), "45");
    // SQLite creates this table itself once a table with AUTOINCREMENT exists, and the filter
    // above hides it from the count.
    EXPECT_EQ(one(*pool, "SELECT count(*) FROM sqlite_master WHERE name = 'sqlite_sequence'"), "1");
}

TEST(SchemaConformance, EmbeddedListIsContiguousWithLiteralDescriptions) {
    const auto& list = embedded_migrations();
    // This has to stop the test on failure, because the lines below index the list up to 54.
    ASSERT_EQ(list.size(), 55u);
    // Versions start at 1 without gaps, so index 38 is version 39, the migration in the file
    // numbered 0039 that is read below.
    for (std::size_t i = 0; i < list.size(); ++i) EXPECT_EQ(list[i].version, static_cast<std::int64_t>(i + 1));
    EXPECT_EQ(list[0].description, "initial");
    EXPECT_EQ(list[26].description, "vantarel world standard");
    EXPECT_EQ(list[29].description, "frameless source wall media");
    EXPECT_EQ(list[33].description, "windows source identity");
    EXPECT_EQ(list[38].description, "portable workspace sync");
    EXPECT_EQ(list[51].description, "room ceiling style");
    EXPECT_EQ(list[52].description, "portable sync waiting");
    EXPECT_EQ(list[54].description, "quarter resolution scale");
    // The checksum is the SHA-384 of the embedded bytes, which are the file's bytes exactly.
    const auto file = test_paths::source_root() / "src/storage/database/migrations/0039_portable_workspace_sync.sql";
    // Without binary mode, line-end translation on Windows could change the text and with it the
    // checksum.
    std::ifstream in(file, std::ios::binary);
    ASSERT_TRUE(in);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(list[38].sql, text.str());
    EXPECT_EQ(list[38].checksum, util::sha384(text.str()));
}

TEST(SchemaConformance, NewDatabaseHoldsExactlyTheSeedRows) {
    auto now_ms = [] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::system_clock::now().time_since_epoch())
            .count();
    };
    TempDir dir;
    // The two clock readings enclose the migration run, so each seeded stamp has to fall between
    // them.
    const auto started = now_ms();
    auto pool = open_pool(dir / "new.sqlite3");
    migrate(*pool, embedded_migrations());
    const auto finished = now_ms();
    // The final column compares the two stamps inside SQL and yields 1, which keeps clock values
    // out of the expected text.
    EXPECT_EQ(one(*pool,
                  "SELECT id, walk_speed, field_of_view, master_salt, master_hash, revision, sound_enabled, "
                  "lighting_mode, light_brightness, location_name, latitude, longitude, language, "
                  "active_room_id, pause_videos_out_of_view, pause_videos_outside_active_room, "
                  "max_active_videos, keyboard_look_speed, appearance_theme, terminal_safety_acknowledged, "
                  "max_open_workspace_items, render_distance_chunks, max_rendered_objects, frame_rate_limit, "
                  "resolution_scale_percent, anti_aliasing, max_shadow_lights, shadow_resolution, "
                  "labels_enabled, posters_enabled, transparency_enabled, decorations_enabled, "
                  "floor_lines_enabled, graphics_chosen, created_at = updated_at FROM app_preferences"),
              "1|8.5|72.0|NULL|NULL|1|1|manual|1.0|Amsterdam|52.3676|4.9041|en|NULL|1|1|3|1.8|light|0|32|3|NULL|60|"
              "100|1|4|512|1|1|1|1|1|0|1");
    // With SELECT * the number and order of the columns are part of the expectation.
    EXPECT_EQ(one(*pool, "SELECT * FROM portable_sync_runtime"), "1|0");
    EXPECT_EQ(one(*pool,
                  "SELECT id, local_sequence, lamport_clock, status, last_error_code, last_synchronized_at "
                  "FROM portable_sync_status"),
              "1|0|0|up_to_date|NULL|NULL");
    EXPECT_EQ(one(*pool, "SELECT id, max_open_items, revision FROM workspace_session_settings"), "1|32|1");
    // Comparing the full list of rows also proves that the outbox holds no second entry.
    EXPECT_EQ(rows(*pool,
                   "SELECT id, entity_kind, entity_id, tombstone, generation, created_at = updated_at "
                   "FROM portable_workspace_outbox"),
              std::vector<std::string>{"1|preferences|1|0|1|1"});

    // Stamps are milliseconds of the migration run, not seconds and not NULL.
    for (const char* stamp :
         {"SELECT created_at FROM app_preferences", "SELECT updated_at FROM portable_sync_status",
          "SELECT updated_at FROM workspace_session_settings", "SELECT created_at FROM portable_workspace_outbox"}) {
        // A NULL stamp arrives as text that stoll cannot parse, so it throws and the test fails. A
        // stamp in seconds would be about a thousand times too small for the lower bound.
        const long long value = std::stoll(one(*pool, stamp));
        // The millisecond of slack allows for a stamp rounded differently from the truncating
        // duration_cast.
        EXPECT_GE(value, started - 1) << stamp;
        EXPECT_LE(value, finished + 1) << stamp;
    }

    // The outbox is absent from this list because its seed row was checked above.
    const char* empty_tables[] = {"rooms",
                                  "folder_sources",
                                  "boxes",
                                  "plan_segments",
                                  "wall_posters",
                                  "managed_sync_config",
                                  "managed_sync_state",
                                  "portable_workspace_identity",
                                  "local_startup_migrations",
                                  "workspace_items"};
    for (const char* table : empty_tables) EXPECT_EQ(one(*pool, std::string("SELECT count(*) FROM ") + table), "0");
}

}  // namespace
}  // namespace vantarel::storage
