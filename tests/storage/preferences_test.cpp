/*
 * Stores preferences through their functions and reads them back, checking texts, numeric ranges,
 * the revision counter, the outbox and undo. The preferences are one row with id 1 that a fresh
 * database already has. An accepted store returns the updated record; a refused one leaves the row
 * as it was. Loading checks the values again, which is how bad ones that entered the database
 * another way are found.
 */
#include "storage/preferences/preferences.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "storage/undo/undo_restore.hpp"
#include "storage_test_support.hpp"

namespace vantarel::storage {
namespace {

using testing::exec_ok;
using testing::one;
using testing::TempDir;

class Preferences : public ::testing::Test {
protected:
    std::string revision() { return one(*pool_, "SELECT revision FROM app_preferences WHERE id = 1"); }
    // The fatal check returns from this helper only, not from the calling test, so the remaining
    // values of a loop are still tried.
    void expect_refused(const Result<records::PreferencesDto>& result, const std::string& what) {
        ASSERT_FALSE(result) << what;
        EXPECT_EQ(result.error().kind(), ErrorKind::InvalidPreferences) << what;
    }
    TempDir dir_;
    // The initializer uses dir_, so dir_ must be declared first.
    PoolHandle pool_ = testing::fresh_database(dir_);
};

TEST_F(Preferences, FreshRowLoadsWithTheSchemaDefaults) {
    auto loaded = load_preferences(*pool_);
    ASSERT_TRUE(loaded) << loaded.error().debug_form();
    EXPECT_EQ(loaded->language, "en");
    EXPECT_EQ(json::wire_name(loaded->appearance_theme), "light");
    EXPECT_EQ(json::wire_name(loaded->lighting_mode), "manual");
    EXPECT_EQ(loaded->location_name, "Amsterdam");
    EXPECT_DOUBLE_EQ(loaded->latitude, 52.3676);
    EXPECT_FALSE(loaded->master_password_configured);
    EXPECT_EQ(loaded->graphics.shadow_resolution, 512);
}

TEST_F(Preferences, LanguageIsExactlyEnOrNl) {
    ASSERT_TRUE(store_language(*pool_, "nl"));
    EXPECT_EQ(load_preferences(*pool_)->language, "nl");
    ASSERT_TRUE(store_language(*pool_, "en"));
    const auto before = revision();
    for (const char* bad : {"EN", "de", "eng", ""}) expect_refused(store_language(*pool_, bad), bad);
    EXPECT_EQ(revision(), before);
}

TEST_F(Preferences, NumbersMustBeFiniteAndInRange) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_DOUBLE_EQ(store_walk_speed(*pool_, 40.0)->walk_speed, 40.0);
    // The limit itself is allowed: 40.0 is stored and 40.01 refused. NaN needs its own case
    // because it compares false with both limits, so a check for too small or too large alone
    // would miss it.
    for (double bad : {40.01, 1.99, inf, nan}) expect_refused(store_walk_speed(*pool_, bad), std::to_string(bad));
    EXPECT_TRUE(store_field_of_view(*pool_, 25.0));
    EXPECT_TRUE(store_field_of_view(*pool_, 90.0));
    expect_refused(store_field_of_view(*pool_, 24.9), "24.9");
    EXPECT_TRUE(store_keyboard_look_speed(*pool_, 0.4));
    expect_refused(store_keyboard_look_speed(*pool_, 4.01), "4.01");
    EXPECT_DOUBLE_EQ(load_preferences(*pool_)->walk_speed, 40.0);
}

TEST_F(Preferences, ThemeAndSoundAreStoredAsTheirTexts) {
    const auto dark = *json::from_wire_name<records::AppearanceTheme>("dark");
    EXPECT_EQ(store_appearance_theme(*pool_, dark)->appearance_theme, dark);
    EXPECT_EQ(one(*pool_, "SELECT appearance_theme FROM app_preferences"), "dark");
    EXPECT_FALSE(store_sound_enabled(*pool_, false)->sound_enabled);
    EXPECT_EQ(one(*pool_, "SELECT sound_enabled FROM app_preferences"), "0");
}

TEST_F(Preferences, LightingLocationIsTrimmedAndChecked) {
    const auto astronomical = *json::from_wire_name<records::LightingMode>("astronomical");
    auto lighting = [&](std::string_view name, double latitude, double longitude) {
        return store_lighting_preferences(*pool_, {astronomical, 1.5, name, latitude, longitude});
    };
    auto stored = lighting("  Utrecht  ", -90.0, 180.0);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->location_name, "Utrecht");
    EXPECT_EQ(stored->lighting_mode, astronomical);
    std::string accented;
    // Each of these letters takes two bytes in UTF-8, so the name has 200 bytes but 100
    // characters. It is accepted while 101 plain letters are not: the limit counts characters.
    for (int i = 0; i < 100; ++i) accented += "\u00E9";
    EXPECT_EQ(lighting(accented, 0, 0)->location_name, accented);
    expect_refused(lighting("   ", 0, 0), "blank");
    expect_refused(lighting(std::string(101, 'x'), 0, 0), "101 characters");
    expect_refused(lighting("Den\tHaag", 0, 0), "tab inside");
    expect_refused(lighting("Utrecht", 90.5, 0), "latitude 90.5");
    expect_refused(store_lighting_preferences(*pool_, {astronomical, 2.5, "x", 0, 0}), "brightness 2.5");
}

TEST_F(Preferences, EveryStoreRaisesTheRevisionButUnchangedValuesPublishNothing) {
    const auto start = std::stoll(revision());
    ASSERT_TRUE(store_walk_speed(*pool_, 10.0));
    // Emptying the outbox first isolates the next store: writing 10.0 over 10.0 still raises the
    // revision, to start + 2, but adds no outbox row, while 11.0 adds one.
    exec_ok(*pool_, "DELETE FROM portable_workspace_outbox");
    ASSERT_TRUE(store_walk_speed(*pool_, 10.0));
    EXPECT_EQ(std::stoll(revision()), start + 2);
    EXPECT_EQ(one(*pool_, "SELECT count(*) FROM portable_workspace_outbox"), "0");
    ASSERT_TRUE(store_walk_speed(*pool_, 11.0));
    EXPECT_EQ(one(*pool_, "SELECT count(*) FROM portable_workspace_outbox"), "1");
}

TEST_F(Preferences, MissingRowIsADatabaseFailure) {
    exec_ok(*pool_, "DELETE FROM app_preferences");
    auto loaded = load_preferences(*pool_);
    ASSERT_FALSE(loaded);
    EXPECT_EQ(loaded.error().kind(), ErrorKind::Database);
}

TEST_F(Preferences, StoredValueOutOfRangeIsCorruptData) {
    const char* corruptions[] = {
        "walk_speed = 45",
        "language = 'e' || char(10)",
        "location_name = 'A' || char(27)",
        "max_open_workspace_items = 48",
        "frame_rate_limit = 75",
        "lighting_mode = 'sunny'",
        "shadow_resolution = 2048",
    };
    for (const char* corruption : corruptions) {
        // Each case gets its own database; a corruption left behind by an earlier one would make
        // the later loads fail for the wrong reason.
        TempDir dir;
        auto pool = testing::fresh_database(dir);
        exec_ok(*pool, std::string("PRAGMA ignore_check_constraints = ON; UPDATE app_preferences SET ") + corruption +
                           "; PRAGMA ignore_check_constraints = OFF");
        auto loaded = load_preferences(*pool);
        ASSERT_FALSE(loaded) << corruption;
        EXPECT_EQ(loaded.error().kind(), ErrorKind::CorruptData) << corruption;
    }
}

TEST_F(Preferences, ValueOfTheWrongTypeIsADatabaseFailure) {
    // SQLite keeps 'fast' as text even in a numeric column, since it does not convert to a number.
    // The wrong type is a Database error, where 45, a readable number out of range, is
    // CorruptData.
    exec_ok(*pool_,
            "PRAGMA ignore_check_constraints = ON; UPDATE app_preferences SET walk_speed = 'fast';"
            "PRAGMA ignore_check_constraints = OFF");
    auto loaded = load_preferences(*pool_);
    ASSERT_FALSE(loaded);
    EXPECT_EQ(loaded.error().kind(), ErrorKind::Database);
}

TEST_F(Preferences, ChangeIsUndoneLikeAnyOther) {
    PreferenceState state{pool_, WriteGate::create()};
    {
        // The store writes through the pool and is not given the guard, so the guard must be
        // opened before it and committed after it for the change to be undoable.
        auto guard = begin_preferences_change(state, "Change walk speed");
        ASSERT_TRUE(guard);
        ASSERT_TRUE(store_walk_speed(*pool_, 20.0));
        std::move(*guard).commit();
    }
    {
        // A refused store drops its guard: the entry of the walk speed change stays.
        auto guard = begin_preferences_change(state, "Change 3D zoom");
        ASSERT_TRUE(guard);
        EXPECT_FALSE(store_field_of_view(*pool_, 10.0));
    }
    // Both scopes have closed by now, so neither guard is alive when the gate is acquired.
    auto hold = state.write_gate->acquire().get();
    ASSERT_TRUE(hold.undo_slot());
    EXPECT_EQ(hold.undo_slot()->label, "Change walk speed");
    auto undone = undo_recorded_change(*pool_, hold.undo_slot()->changes);
    ASSERT_TRUE(undone) << undone.error().debug_form();
    EXPECT_DOUBLE_EQ(load_preferences(*pool_)->walk_speed, 8.5);
}

}  // namespace
}  // namespace vantarel::storage
