/*
 * Loads the preferences row into a PreferencesDto and stores changes to its individual settings.
 * Loading takes two steps: read_row checks the storage class of the values it reads and fills a
 * RawRow, then to_record checks ranges and converts, failing with CorruptData if anything is out
 * of bounds. A storing function validates its input where the type allows bad values, then calls
 * store, which runs the UPDATE, raises the revision and loads the row again. The limits therefore
 * appear twice, once for writing and once for loading, and a value allowed only by the former
 * would make the whole row unreadable.
 */
#include "storage/preferences/preferences.hpp"

#include <cmath>
#include <initializer_list>
#include <string>

#include "json/describe.hpp"
#include "storage/database/database.hpp"
#include "util/unicode.hpp"

namespace vantarel::storage {
namespace {

using records::PreferencesDto;

// The row's columns in reading order. Each is selected with its storage class, because the access
// layer would otherwise convert a stored text to a number (or back) without saying so.
constexpr const char* kColumns[] = {
    "language",
    "appearance_theme",
    "walk_speed",
    "keyboard_look_speed",
    "field_of_view",
    "sound_enabled",
    "lighting_mode",
    "light_brightness",
    "location_name",
    "latitude",
    "longitude",
    "master_hash",
    "pause_videos_out_of_view",
    "pause_videos_outside_active_room",
    "max_active_videos",
    "max_open_workspace_items",
    "render_distance_chunks",
    "max_rendered_objects",
    "frame_rate_limit",
    "resolution_scale_percent",
    "anti_aliasing",
    "max_shadow_lights",
    "shadow_resolution",
    "labels_enabled",
    "posters_enabled",
    "transparency_enabled",
    "decorations_enabled",
    "floor_lines_enabled",
    "graphics_chosen",
};

// Builds pairs such as "language, typeof(language), appearance_theme, typeof(appearance_theme)".
// Entry n of kColumns thus lands in result column 2n and its storage class in 2n + 1, which
// ColumnReader relies on.
std::string load_sql() {
    std::string sql = "SELECT ";
    for (const char* column : kColumns) {
        // "SELECT " is 7 characters long, so only the first column goes without a comma before it.
        if (sql.size() > 7) sql += ", ";
        sql += column;
        sql += ", typeof(";
        sql += column;
        sql += ")";
    }
    return sql + " FROM app_preferences WHERE id = 1";
}

// The row's values as SQLite stored them, before any range is checked.
struct RawRow {
    std::string language, appearance_theme, lighting_mode, location_name;
    double walk_speed, keyboard_look_speed, field_of_view, light_brightness, latitude, longitude;
    // Only whether a hash is stored is kept; its bytes are not copied out of the row.
    bool master_hash_set;
    std::int64_t sound_enabled, pause_out_of_view, pause_outside_room, max_active_videos, max_open_items;
    std::int64_t render_distance, resolution_scale, anti_aliasing, max_shadow_lights, shadow_resolution;
    // These two columns may be NULL, which becomes none.
    std::optional<std::int64_t> max_rendered_objects, frame_rate_limit;
    // In order: labels, posters, transparency, decorations and floor lines, from entries 23 to 27
    // of kColumns.
    std::int64_t toggles[5];
    std::int64_t graphics_chosen;
};

// Reads the n-th column of kColumns as its declared class; another class, or NULL where none is
// allowed, is a failure.
class ColumnReader {
public:
    // Keeps a reference, so the statement must outlive the reader and stay on the row being read.
    explicit ColumnReader(const Statement& s) : s_(s) {}
    SqlResult<std::string> text(int n) {
        if (type(n) != "text") return wrong(n);
        return s_.column_text(2 * n);
    }
    // An integer is accepted too, since a whole number may be stored in that class: a stored 4
    // reads as 4.0. Text that looks like a number is still refused.
    SqlResult<double> real(int n) {
        const std::string t = type(n);
        if (t != "real" && t != "integer") return wrong(n);
        return s_.column_double(2 * n);
    }
    SqlResult<std::int64_t> integer(int n) {
        if (type(n) != "integer") return wrong(n);
        return s_.column_int64(2 * n);
    }
    // NULL is the one exception; everything else goes through integer(), so a text in the column
    // is a failure rather than none.
    SqlResult<std::optional<std::int64_t>> optional_integer(int n) {
        if (type(n) == "null") return std::optional<std::int64_t>();
        auto value = integer(n);
        if (!value) return Unexpected(std::move(value).error());
        return std::optional<std::int64_t>(*value);
    }
    bool is_null(int n) const { return type(n) == "null"; }

private:
    // For n = 7, light_brightness, the value is in result column 14 and this class name in 15.
    std::string type(int n) const { return s_.column_text(2 * n + 1); }
    // Names the column but leaves out its value.
    Unexpected<SqlFailure> wrong(int n) const {
        return Unexpected(
            SqlFailure::layer(std::string("preferences column `") + kColumns[n] + "` holds a value of the wrong type"));
    }
    const Statement& s_;
};

// Stops at the first failing column. The numbers below are positions in kColumns, so inserting a
// name in the middle of that array shifts every later index here, including those in to_record's
// toggles; a name added at the end shifts none.
SqlResult<RawRow> read_row(Connection& connection) {
    auto statement = connection.prepare(load_sql());
    if (!statement) return Unexpected(std::move(statement).error());
    auto stepped = statement->step();
    if (!stepped) return Unexpected(std::move(stepped).error());
    if (!*stepped) return Unexpected(SqlFailure::layer("the preferences row is missing"));
    ColumnReader c(*statement);
    RawRow r{};
    r.language = VANTAREL_TRY(c.text(0));
    r.appearance_theme = VANTAREL_TRY(c.text(1));
    r.walk_speed = VANTAREL_TRY(c.real(2));
    r.keyboard_look_speed = VANTAREL_TRY(c.real(3));
    r.field_of_view = VANTAREL_TRY(c.real(4));
    r.sound_enabled = VANTAREL_TRY(c.integer(5));
    r.lighting_mode = VANTAREL_TRY(c.text(6));
    r.light_brightness = VANTAREL_TRY(c.real(7));
    r.location_name = VANTAREL_TRY(c.text(8));
    r.latitude = VANTAREL_TRY(c.real(9));
    r.longitude = VANTAREL_TRY(c.real(10));
    // Tested for NULL only, so this column's storage class is not otherwise checked.
    r.master_hash_set = !c.is_null(11);
    r.pause_out_of_view = VANTAREL_TRY(c.integer(12));
    r.pause_outside_room = VANTAREL_TRY(c.integer(13));
    r.max_active_videos = VANTAREL_TRY(c.integer(14));
    r.max_open_items = VANTAREL_TRY(c.integer(15));
    r.render_distance = VANTAREL_TRY(c.integer(16));
    r.max_rendered_objects = VANTAREL_TRY(c.optional_integer(17));
    r.frame_rate_limit = VANTAREL_TRY(c.optional_integer(18));
    r.resolution_scale = VANTAREL_TRY(c.integer(19));
    r.anti_aliasing = VANTAREL_TRY(c.integer(20));
    r.max_shadow_lights = VANTAREL_TRY(c.integer(21));
    r.shadow_resolution = VANTAREL_TRY(c.integer(22));
    for (int i = 0; i < 5; ++i) r.toggles[i] = VANTAREL_TRY(c.integer(23 + i));
    r.graphics_chosen = VANTAREL_TRY(c.integer(28));
    return r;
}

// Both bounds are included, so a walk speed of 2.0 or 40.0 passes; NaN and the infinities do not.
bool in_range(double value, double low, double high) { return std::isfinite(value) && value >= low && value <= high; }
bool is_flag(std::int64_t value) { return value == 0 || value == 1; }
bool one_of(std::int64_t value, std::initializer_list<std::int64_t> allowed) {
    for (auto a : allowed)
        if (value == a) return true;
    return false;
}
// Length is counted in Unicode scalars rather than bytes, so "é" as one scalar counts 1 although
// it takes 2 bytes. Invalid UTF-8 is refused before counting. Empty text fails, but spaces alone
// pass, so a caller that minds them trims first.
bool plain_text(std::string_view text, std::size_t max_characters) {
    if (!util::is_valid_utf8(text)) return false;
    const std::size_t characters = util::count_scalars(text);
    return characters >= 1 && characters <= max_characters && !util::contains_control_character(text);
}

// One bad value rejects the entire row: no setting is clamped or replaced by a default.
Result<PreferencesDto> to_record(const RawRow& r) {
    const CoreError corrupt(ErrorKind::CorruptData);
    const auto theme = json::from_wire_name<records::AppearanceTheme>(r.appearance_theme);
    const auto lighting = json::from_wire_name<records::LightingMode>(r.lighting_mode);
    // The language is held only to 1 to 16 characters here, while store_language takes just two
    // codes, so a row with another code still loads. An unknown theme or lighting name leaves its
    // optional empty and fails the check. The two nullable limits pass when none, and otherwise
    // must be in their set.
    bool ok = plain_text(r.language, 16) && theme && lighting && in_range(r.walk_speed, 2.0, 40.0) &&
              in_range(r.keyboard_look_speed, 0.4, 4.0) && in_range(r.field_of_view, 25.0, 90.0) &&
              in_range(r.light_brightness, 0.0, 2.0) && in_range(r.latitude, -90.0, 90.0) &&
              in_range(r.longitude, -180.0, 180.0) && plain_text(r.location_name, 100) && is_flag(r.sound_enabled) &&
              is_flag(r.pause_out_of_view) && is_flag(r.pause_outside_room) && is_flag(r.anti_aliasing) &&
              r.max_active_videos >= 1 && r.max_active_videos <= 8 && one_of(r.max_open_items, {16, 32, 64}) &&
              one_of(r.render_distance, {1, 3, 5, 7}) &&
              (!r.max_rendered_objects || one_of(*r.max_rendered_objects, {500, 1000, 2000, 5000, 10000, 20000})) &&
              (!r.frame_rate_limit || one_of(*r.frame_rate_limit, {30, 60, 90, 120})) &&
              one_of(r.resolution_scale, {25, 50, 75, 100, 125, 150}) && one_of(r.max_shadow_lights, {0, 1, 2, 4, 8}) &&
              one_of(r.shadow_resolution, {256, 512, 1024});
    for (auto toggle : r.toggles) ok = ok && is_flag(toggle);
    ok = ok && is_flag(r.graphics_chosen);
    if (!ok) return Unexpected(CoreError(ErrorKind::CorruptData));

    PreferencesDto p;
    p.language = r.language;
    // Dereferencing theme, and lighting further down, relies on the check above having returned
    // when either was empty.
    p.appearance_theme = *theme;
    p.walk_speed = r.walk_speed;
    p.keyboard_look_speed = r.keyboard_look_speed;
    p.field_of_view = r.field_of_view;
    p.sound_enabled = r.sound_enabled == 1;
    p.lighting_mode = *lighting;
    p.light_brightness = r.light_brightness;
    p.location_name = r.location_name;
    p.latitude = r.latitude;
    p.longitude = r.longitude;
    p.master_password_configured = r.master_hash_set;
    p.pause_videos_out_of_view = r.pause_out_of_view == 1;
    p.pause_videos_outside_active_room = r.pause_outside_room == 1;
    // The narrowing casts from here on cannot lose anything, because each value has been checked
    // against small bounds, the largest being 20000.
    p.max_active_videos = static_cast<std::int32_t>(r.max_active_videos);
    p.max_open_workspace_items = static_cast<std::int32_t>(r.max_open_items);
    auto& g = p.graphics;
    g.render_distance_chunks = static_cast<std::int32_t>(r.render_distance);
    if (r.max_rendered_objects) g.max_rendered_objects = static_cast<std::int32_t>(*r.max_rendered_objects);
    if (r.frame_rate_limit) g.frame_rate_limit = static_cast<std::int32_t>(*r.frame_rate_limit);
    g.resolution_scale_percent = static_cast<std::int32_t>(r.resolution_scale);
    g.anti_aliasing = r.anti_aliasing == 1;
    g.max_shadow_lights = static_cast<std::int32_t>(r.max_shadow_lights);
    g.shadow_resolution = static_cast<std::int32_t>(r.shadow_resolution);
    g.labels_enabled = r.toggles[0] == 1;
    g.posters_enabled = r.toggles[1] == 1;
    g.transparency_enabled = r.toggles[2] == 1;
    g.decorations_enabled = r.toggles[3] == 1;
    g.floor_lines_enabled = r.toggles[4] == 1;
    p.graphics_chosen = r.graphics_chosen == 1;
    return p;
}

// One bound value of a store's UPDATE.
using Bound = std::variant<std::string, double, std::int64_t>;

// `assignments` is a fixed text of "column = ?" pairs from this file, never input.
Result<PreferencesDto> store(DatabasePool& pool, const char* assignments, std::vector<Bound> values) {
    // The order of values must follow the question marks in assignments, because binding is by
    // position. For "walk_speed = ?" the speed is parameter 1 and the time appended below becomes
    // parameter 2.
    const std::string sql = std::string("UPDATE app_preferences SET ") + assignments +
                            ", revision = revision + 1, updated_at = ? WHERE id = 1";
    values.emplace_back(now_unix_millis());
    auto updated = pool.run([&sql, &values](Connection& c) -> SqlResult<void> {
        auto statement = c.prepare(sql);
        if (!statement) return Unexpected(std::move(statement).error());
        // SQLite numbers parameters from 1, hence i + 1. The visit picks the bind overload for the
        // type held, which decides the storage class that ColumnReader later checks.
        for (std::size_t i = 0; i < values.size(); ++i)
            std::visit([&](const auto& v) { statement->bind(static_cast<int>(i + 1), v); }, values[i]);
        return statement->run();
    });
    if (!updated) return Unexpected(CoreError::database(std::move(updated).error()));
    // Reached only after a successful UPDATE. The reload applies the full check, so an unrelated
    // corrupt column makes this call fail although the new value was written.
    return load_preferences(pool);
}

CoreError refused() { return CoreError(ErrorKind::InvalidPreferences); }

}  // namespace

Result<PreferencesDto> load_preferences(DatabasePool& pool) {
    auto row = pool.run([](Connection& c) { return read_row(c); });
    if (!row) return Unexpected(CoreError::database(std::move(row).error()));
    return to_record(*row);
}

// For a caller already holding a connection: it also sees that connection's own uncommitted
// changes, which a read through the pool on another connection would not.
Result<PreferencesDto> load_preferences(Connection& connection) {
    auto row = read_row(connection);
    if (!row) return Unexpected(CoreError::database(std::move(row).error()));
    return to_record(*row);
}

// The comparison is exact, so "EN" is refused.
Result<PreferencesDto> store_language(DatabasePool& pool, std::string_view language) {
    if (language != "en" && language != "nl") return Unexpected(refused());
    return store(pool, "language = ?", {std::string(language)});
}

// No range check is needed for the enum; its wire name is the text that to_record parses back. It
// is copied into a std::string because Bound has no string_view alternative.
Result<PreferencesDto> store_appearance_theme(DatabasePool& pool, records::AppearanceTheme theme) {
    return store(pool, "appearance_theme = ?", {std::string(json::wire_name(theme))});
}

Result<PreferencesDto> store_walk_speed(DatabasePool& pool, double speed) {
    // Refused before store is called, so the row and its revision stay unchanged. The bounds equal
    // those in to_record.
    if (!in_range(speed, 2.0, 40.0)) return Unexpected(refused());
    return store(pool, "walk_speed = ?", {speed});
}

Result<PreferencesDto> store_keyboard_look_speed(DatabasePool& pool, double speed) {
    if (!in_range(speed, 0.4, 4.0)) return Unexpected(refused());
    return store(pool, "keyboard_look_speed = ?", {speed});
}

Result<PreferencesDto> store_field_of_view(DatabasePool& pool, double degrees) {
    if (!in_range(degrees, 25.0, 90.0)) return Unexpected(refused());
    return store(pool, "field_of_view = ?", {degrees});
}

Result<PreferencesDto> store_sound_enabled(DatabasePool& pool, bool enabled) {
    // The explicit std::int64_t selects the integer alternative of Bound, matching the integer
    // class that read_row demands for this column.
    return store(pool, "sound_enabled = ?", {std::int64_t{enabled ? 1 : 0}});
}

// The five values are checked together and written in one UPDATE, so one bad value leaves all of
// them as they were, and a success raises the revision once.
Result<PreferencesDto> store_lighting_preferences(DatabasePool& pool, const LightingPreferences& lighting) {
    // Trimming comes before the length check, so a name of only spaces becomes empty and is
    // refused, and the 100 characters count without surrounding white space. The trimmed name is
    // what gets stored.
    const std::string_view name = util::trim_white_space(lighting.location_name);
    if (!in_range(lighting.brightness, 0.0, 2.0) || !plain_text(name, 100) ||
        !in_range(lighting.latitude, -90.0, 90.0) || !in_range(lighting.longitude, -180.0, 180.0))
        return Unexpected(refused());
    return store(pool, "lighting_mode = ?, light_brightness = ?, location_name = ?, latitude = ?, longitude = ?",
                 {std::string(json::wire_name(lighting.mode)), lighting.brightness, std::string(name),
                  lighting.latitude, lighting.longitude});
}

// The pool pointer is dereferenced, so state.pool must not be null. The storing functions above do
// not call this themselves, so making one of their changes undoable is up to the caller.
Result<UndoGuard> begin_preferences_change(const PreferenceState& state, std::string_view label,
                                           std::size_t limit_bytes) {
    return begin_undoable_change(state.write_gate, *state.pool, label, limit_bytes);
}

}  // namespace vantarel::storage
