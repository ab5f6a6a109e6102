/*
 * Gives the background tests a fixture in which time moves only when a test advances it. Tasks run
 * on the virtual clock, and the recording host and the call logs note the virtual millisecond of
 * each event, so tests can compare exact times. The recorders lock a mutex, since tasks add to
 * them while the test reads. Helpers supply a database with the migration table and a workspace
 * layout under a folder the test chooses.
 */
#pragma once
// Shared pieces of the background task tests: a virtual clock with the gates, a host that records what
// was emitted and when, the process log (support/process_log.hpp), and a local database in a temporary
// folder.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/background/tasks.hpp"
#include "diagnostics/service.hpp"
#include "json/parse.hpp"
#include "storage/database/database.hpp"
#include "support/process_log.hpp"
#include "support/temp_dir.hpp"
#include "support/virtual_clock.hpp"

namespace vantarel::app::background::testing {

using namespace std::chrono_literals;
using vantarel::testing::TempDir;

// Virtual time as milliseconds since the clock's start.
inline std::int64_t ms(TimePoint t) {
    // Fractions are cut off, not rounded: 1999.9 ms gives 1999.
    return std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
}

using vantarel::testing::LogRecord;
using vantarel::testing::LogWatch;
using vantarel::testing::process_log_file;
using vantarel::testing::read_log;

// Has no window and no channels, so code under test can reach it only through events.
class RecordingHost final : public dispatch::Host {
public:
    struct Emitted {
        std::string event;
        std::string payload;
        std::int64_t at_ms;
    };

    explicit RecordingHost(std::shared_ptr<Clock> clock) : clock_(std::move(clock)) {}

    dispatch::HostWindow* window() override { return nullptr; }
    bool emit(std::string_view event, std::string payload_json) override {
        std::lock_guard lock(mutex_);
        // Recorded even when emissions are set to fail, so a test can see that an attempt was made
        // and when.
        emitted_.push_back({std::string(event), std::move(payload_json), ms(clock_->now())});
        return !fail_;
    }
    std::shared_ptr<dispatch::ChannelSender> channel(const json::Value&) override { return nullptr; }

    void fail_emissions(bool fail) {
        std::lock_guard lock(mutex_);
        fail_ = fail;
    }
    std::vector<Emitted> emitted() const {
        std::lock_guard lock(mutex_);
        return emitted_;
    }

private:
    std::shared_ptr<Clock> clock_;
    mutable std::mutex mutex_;
    std::vector<Emitted> emitted_;
    bool fail_ = false;
};

// Virtual times of the calls of one injected service.
class CallLog {
public:
    void add(TimePoint at) {
        std::lock_guard lock(mutex_);
        times_.push_back(ms(at));
    }
    std::vector<std::int64_t> times() const {
        std::lock_guard lock(mutex_);
        return times_;
    }
    // Goes through times(), which takes the lock itself; locking here as well would deadlock, as
    // the mutex is not recursive.
    std::size_t count() const { return times().size(); }

private:
    mutable std::mutex mutex_;
    std::vector<std::int64_t> times_;
};

// Opens the database and makes sure the migration table exists, so it can be called again on the
// same file. It throws rather than asserts, because a fatal gtest assertion cannot be used in a
// function that returns a value.
inline storage::PoolHandle open_test_database(const std::filesystem::path& file) {
    auto pool = storage::open_database_pool(file, storage::ConnectionProfile::local());
    if (!pool) throw std::runtime_error("the test database could not be opened");
    auto made = (*pool)->run([](storage::Connection& c) {
        return c.execute(
            "CREATE TABLE IF NOT EXISTS local_startup_migrations ("
            "migration_key TEXT NOT NULL UNIQUE, completed_at INTEGER NOT NULL)");
    });
    if (!made) throw std::runtime_error("the test table could not be created");
    return *pool;
}

// The values follow the field order of WorkspaceLayout, so a field moved there must be moved here
// too. Nothing is created on disk; only paths are built.
inline storage::WorkspaceLayout test_layout(const std::filesystem::path& root) {
    return storage::WorkspaceLayout{root,
                                    root / ".vantarel",
                                    root / "vantarel.sqlite3",
                                    "workspace-1",
                                    "00000000-0000-4000-8000-000000000001",
                                    "Test workspace",
                                    "Custom folder",
                                    root / "data",
                                    false};
}

// A virtual clock, the two gates and a recording host; every task is stopped after the test.
class BackgroundTest : public ::testing::Test {
protected:
    BackgroundTest() { process_log_file(); }
    // Runs before the fixture's members are destroyed, including those of derived fixtures that
    // the tasks use through captured pointers.
    void TearDown() override { clock->stop_all(); }

    // A failed assertion in these helpers marks the test as failed but returns only from the
    // helper, so the test body goes on.
    void advance(Duration step) { ASSERT_TRUE(clock->advance(step)); }
    // Takes a point on the clock, not a step: 5000 means five seconds after its start, whatever
    // the time is now.
    void advance_to_ms(std::int64_t at) { ASSERT_TRUE(clock->advance_to(TimePoint{} + std::chrono::milliseconds(at))); }
    void settle() { ASSERT_TRUE(clock->settle()); }

    // Must stay declared before the host, whose initialiser uses it; members are initialised in
    // declaration order.
    std::shared_ptr<VirtualClock> clock = VirtualClock::create();
    std::shared_ptr<dispatch::WorldLoadGate> world_load = std::make_shared<dispatch::WorldLoadGate>();
    std::shared_ptr<dispatch::LocalAccessGate> gate = dispatch::LocalAccessGate::create();
    std::shared_ptr<RecordingHost> host = std::make_shared<RecordingHost>(clock);
    storage::LocalState state;
};

}  // namespace vantarel::app::background::testing
