#pragma once
// Shared set-up of the synchronisation tests: fresh migrated databases, the small world of every
// synchronised kind (tests/fixtures/portable_sync/world.sql), and running the module's operations on a
// pool's connection.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "portable/active_layout.hpp"
#include "portable/sync/change_application.hpp"
#include "portable/workspace_documents.hpp"
#include "storage/database/database.hpp"
#include "storage/storage_test_support.hpp"
#include "support/test_paths.hpp"

namespace vantarel::portable::sync::testing {

using storage::testing::exec_ok;
using storage::testing::one;
using storage::testing::rows;
using TempDir = ::vantarel::testing::TempDir;

// Runs `work` in a forked child on a connection of its own to `database` and kills the child when it
// reaches `step`; the test fails unless the child stopped there. The caller lets go of its own pool first.
inline void run_in_child_killed_at(const std::filesystem::path& database, ApplicationStep step,
                                   const std::function<void(storage::DatabasePool&)>& work) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        auto own = storage::open_database_pool_raw(database, storage::ConnectionProfile::local());
        if (!own) ::_exit(5);
        ScopedApplicationHook hook([step](ApplicationStep reached) {
            if (reached == step) ::_exit(0);
        });
        work(**own);
        ::_exit(3);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child did not stop at its step";
}

inline constexpr const char* kRoom = "11111111-1111-4111-8111-111111111111";
inline constexpr const char* kSource = "22222222-2222-4222-8222-222222222222";
inline constexpr const char* kBox = "33333333-3333-4333-8333-333333333333";
inline constexpr const char* kSegment = "44444444-4444-4444-8444-444444444444";
inline constexpr const char* kBoundary = "11111111-1111-4111-8111-111111111111:boundary:south:4";
inline constexpr const char* kLight = "55555555-5555-4555-8555-555555555555";
inline constexpr const char* kLine = "66666666-6666-4666-8666-666666666666";
inline constexpr const char* kCabinet = "77777777-7777-4777-8777-777777777777";
inline constexpr const char* kPoster = "88888888-8888-4888-8888-888888888888";
inline constexpr const char* kSourcePoster = "99999999-9999-4999-8999-999999999999";

inline constexpr const char* kWorkspaceId = "a1b2c3d4-e5f6-4789-8abc-def012345678";
inline constexpr const char* kDevice = "0f0e0d0c-0b0a-4908-8706-050403020100";

// This device's view of a workspace folder at `root`, its metadata folders made.
inline ActiveWorkspaceLayout workspace_at(const std::filesystem::path& root, const char* device = kDevice) {
    ActiveWorkspaceLayout layout;
    layout.managed_root = root;
    layout.metadata_root = root / ".vantarel";
    layout.workspace_id = kWorkspaceId;
    layout.device_id = device;
    if (!prepare_workspace_metadata_layout(root, device)) ADD_FAILURE() << "no metadata layout";
    return layout;
}

inline std::string fixture_text(const std::string& name) {
    std::ifstream in(test_paths::fixtures_dir() / "portable_sync" / name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A migrated database in `dir`, with the fixture world when asked.
inline storage::PoolHandle fresh_pool(const TempDir& dir, const std::string& name, bool with_world) {
    ::vantarel::testing::copy_migrated_database(dir / name);
    storage::PoolHandle pool = storage::testing::open_pool(dir / name);
    if (with_world) exec_ok(*pool, fixture_text("world.sql"));
    return pool;
}

// Runs work(Connection&) -> Result<T> on the pool, outside any transaction.
template <class F>
auto on(storage::DatabasePool& pool, F&& work) -> std::invoke_result_t<F&, storage::Connection&> {
    using R = std::invoke_result_t<F&, storage::Connection&>;
    std::optional<R> out;
    auto ran = pool.run([&](storage::Connection& c) -> storage::SqlResult<void> {
        out.emplace(work(c));
        return {};
    });
    if (!ran) return Unexpected(CoreError::database(std::move(ran).error()));
    return std::move(*out);
}

}  // namespace vantarel::portable::sync::testing
