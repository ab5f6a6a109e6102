#pragma once
// Shared helpers of the start-up tests: a workspace laid out in a temporary folder, and the process
// diagnostics log (support/process_log.hpp) read back by context.

#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "diagnostics/service.hpp"
#include "platform/world_backup_files.hpp"
#include "storage/state/local_state.hpp"
#include "storage_test_support.hpp"
#include "support/process_log.hpp"
#include "use_cases/storage_startup.hpp"
#include "util/uuid.hpp"

namespace vantarel::storage::testing {

inline constexpr std::string_view kDeviceId = "0190a1b2-c3d4-7e5f-8a9b-0c1d2e3f4a5b";
inline constexpr std::string_view kWorkspaceId = "0190a1b2-c3d4-4e5f-8a9b-0c1d2e3f4a5c";

// managed root = <dir>/workspace, its ".vantarel" metadata folder, the database in <dir>/data.
inline WorkspaceLayout layout_in(const TempDir& dir) {
    WorkspaceLayout layout;
    layout.managed_root = dir / "workspace";
    layout.metadata_root = layout.managed_root / kMetadataFolderName;
    layout.database_path = dir / "data" / "vantarel.sqlite3";
    layout.workspace_id = std::string(kWorkspaceId);
    layout.device_id = std::string(kDeviceId);
    std::filesystem::create_directories(layout.managed_root);
    std::filesystem::create_directories(layout.database_path.parent_path());
    return layout;
}

// The local database and the automatic-backup database as migrated copies, so a start-up on this layout
// finds both up to date and goes on with everything else a first start does.
inline void place_migrated_databases(const WorkspaceLayout& layout) {
    ::vantarel::testing::copy_migrated_database(layout.database_path);
    auto backup = platform::world_backup_database_path(layout.database_path);
    if (!backup) throw std::runtime_error("no backup database path");
    ::vantarel::testing::copy_migrated_database(*backup);
}

using ::vantarel::testing::LogWatch;

inline void write_text(const std::filesystem::path& path, std::string_view text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

inline std::string read_text(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A workspace started in a temporary folder, for tests of what runs on a started workspace.
class StartedStorageTest : public ::testing::Test {
protected:
    void SetUp() override {
        place_migrated_databases(layout);
        auto started = use_cases::run_storage_startup(layout, false);
        ASSERT_TRUE(started) << started.error().log_text();
        state = std::move(*started);
    }

    DatabasePool& pool() { return *state.database; }

    // A world of that size, listed after the template world; answers its id.
    std::string add_world(int width, int depth, int sort_order = 5) {
        const std::string id = util::Uuid::new_v7().to_string();
        exec_ok(pool(),
                "INSERT INTO rooms (id, name, sort_order, grid_width, grid_depth, created_at, updated_at) "
                "VALUES ('" +
                    id + "', 'Small room', " + std::to_string(sort_order) + ", " + std::to_string(width) + ", " +
                    std::to_string(depth) + ", 1, 1)");
        return id;
    }

    // A box with a source of its own; `created_at` orders boxes of the same level.
    void add_box(const std::string& world, const std::string& id, const std::string& size, int x, int y, int z,
                 int created_at) {
        exec_ok(pool(),
                "INSERT INTO folder_sources (id, platform, locator_native, locator_hash, display_name, "
                "source_kind, created_at, updated_at) VALUES ('src-" +
                    id +
                    "', 'linux', x'2f78', "
                    "randomblob(32), 'x', 'directory', 0, 0)");
        exec_ok(pool(),
                "INSERT INTO boxes (id, room_id, folder_source_id, color, size_preset, grid_x, grid_y, grid_z, "
                "created_at, updated_at) VALUES ('" +
                    id + "', '" + world + "', 'src-" + id + "', '#E6B84A', '" + size + "', " + std::to_string(x) +
                    ", " + std::to_string(y) + ", " + std::to_string(z) + ", " + std::to_string(created_at) + ", " +
                    std::to_string(created_at) + ")");
    }

    std::string position(const std::string& box) {
        return one(pool(), "SELECT grid_x || ',' || grid_y || ',' || grid_z FROM boxes WHERE id = '" + box + "'");
    }

    TempDir dir;
    WorkspaceLayout layout = layout_in(dir);
    LocalState state;
};

}  // namespace vantarel::storage::testing
