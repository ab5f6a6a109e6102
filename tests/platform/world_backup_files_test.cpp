// Moving an unusable backup database aside, its companions with it.

#include "platform/world_backup_files.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "support/temp_dir.hpp"
#include "support/text_patterns.hpp"
#include "util/time.hpp"

namespace vantarel::platform {
namespace {

namespace fs = std::filesystem;
using ::vantarel::testing::TempDir;

void write_text(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

std::string read_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The moved-aside database keeps its companions' suffixes after its new name, never replaces a leftover
// of an earlier failure, and is moved even when only a companion is left.
TEST(WorldBackupFiles, MovingAsideNamesTheCompanionsAfterTheDatabaseAndSkipsTakenNames) {
    struct Case {
        const char* name;
        std::vector<std::string> present;   // suffixes of the files that exist before
        bool leftover;                      // a "-wal" of an earlier move-aside takes the first name
        std::vector<std::string> expected;  // suffixes after the chosen name, as found afterwards
    };
    const std::vector<Case> cases = {
        {"nothing there", {}, false, {}},
        {"database and log", {"", "-wal"}, false, {"", "-wal"}},
        {"all three", {"", "-wal", "-shm"}, false, {"", "-shm", "-wal"}},
        {"only the companions", {"-wal", "-shm"}, false, {"-shm", "-wal"}},
        {"first name taken by a companion", {""}, true, {""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const fs::path path = dir / "db-world-backups.sqlite3";
        for (const auto& suffix : c.present) write_text(fs::path(path.string() + suffix), "file" + suffix);
        // The name of this millisecond is taken by an earlier leftover's log.
        const auto now = util::now_unix_millis();
        if (c.leftover) write_text(fs::path(path.string() + ".corrupt-" + std::to_string(now) + "-wal"), "old");
        auto moved = move_aside_unusable_backup_database(path, now);
        ASSERT_TRUE(moved) << moved.error().log_text();
        if (c.present.empty()) {
            EXPECT_FALSE(moved->has_value());
            continue;
        }
        ASSERT_TRUE(moved->has_value());
        const std::string chosen = (*moved)->string();
        EXPECT_TRUE(vantarel::testing::matches_pattern(
            (*moved)->filename().string(), c.leftover ? R"(db-world-backups\.sqlite3\.corrupt-[0-9]+-[0-9]+)"
                                                      : R"(db-world-backups\.sqlite3\.corrupt-[0-9]+)"))
            << chosen;
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(dir.path())) {
            const std::string name = entry.path().string();
            EXPECT_NE(name, path.string()) << "nothing stays under the database's own names";
            if (name.starts_with(chosen)) found.push_back(name.substr(chosen.size()));
        }
        std::sort(found.begin(), found.end());
        EXPECT_EQ(found, c.expected);
        for (const auto& suffix : c.present) EXPECT_EQ(read_text(fs::path(chosen + suffix)), "file" + suffix);
    }
}

}  // namespace
}  // namespace vantarel::platform
