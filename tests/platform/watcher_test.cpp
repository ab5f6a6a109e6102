/*
 * Runs the real directory watcher on temporary folders and checks what it delivers. The watcher
 * calls a Collector from its own thread; the Collector stores events, errors and rescan requests
 * under one mutex, and the test thread changes files and waits for the matching event. To show
 * that something is not reported, tests make a later "sentinel" change and look at the stored
 * events once it has arrived. In each test the Collector is declared before the watcher, so it
 * outlives it.
 */
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>

#include "platform/file_faults.hpp"
#include "platform/watcher.hpp"
#include "platform_test_support.hpp"

namespace vantarel::platform {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;
using testing::write_file;
using Kind = WatchEventKind;

// Gathers what the watcher delivers and lets a test wait for an event.
class Collector {
public:
    // The callback keeps a pointer to this Collector, which must therefore outlive the watcher.
    WatchCallback callback() {
        return [this](WatchBatch batch) {
            std::unique_lock lock(mutex_);
            // Counted and announced before the hold, so a test can learn that the callback has
            // been entered while its events are not yet stored.
            ++batches_;
            changed_.notify_all();
            // Waiting gives up the mutex, so the test can go on using the Collector while the
            // watcher's thread is stopped here.
            if (hold_) held_.wait(lock, [this] { return !hold_; });
            // Once set, it stays set for the rest of the test.
            rescan_ = rescan_ || batch.rescan_needed;
            if (batch.error) errors_.push_back(batch.error->display());
            for (auto& e : batch.events) events_.push_back(std::move(e));
            // The second wake-up is for waits on events and rescans, which are stored only after
            // the hold.
            changed_.notify_all();
        };
    }

    // Waits up to 10 s; a missing event fails the test rather than hanging it.
    bool wait_for(const WatchEvent& wanted) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(10), [&] { return has(wanted); });
    }
    bool wait_for_rescan() {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(10), [&] { return rescan_; });
    }
    // Counts callbacks entered, not finished: under hold() this returns although the batch's
    // events are still missing from events_.
    bool wait_for_batches(int count) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(10), [&] { return batches_ >= count; });
    }
    // Takes effect at the next callback, so call it before the change that is to be held.
    void hold() {
        std::lock_guard lock(mutex_);
        hold_ = true;
    }
    void release() {
        {
            std::lock_guard lock(mutex_);
            hold_ = false;
        }
        held_.notify_all();
    }
    // Compares path text, not path components: "link/" matches what lies below the link but not
    // the link's own event, and "gone" would also match "gone2".
    bool any_below(const std::string& prefix) {
        std::lock_guard lock(mutex_);
        return std::any_of(events_.begin(), events_.end(),
                           [&](const WatchEvent& e) { return e.path.native().starts_with(prefix); });
    }
    std::vector<WatchEvent> events() {
        std::lock_guard lock(mutex_);
        return events_;
    }
    int batches() {
        std::lock_guard lock(mutex_);
        return batches_;
    }
    std::vector<std::string> errors() {
        std::lock_guard lock(mutex_);
        return errors_;
    }

private:
    // The caller must hold mutex_. Kind and path must both match, and events are never cleared, so
    // waiting twice for the same event succeeds at once the second time; tests use a new name for
    // each change.
    bool has(const WatchEvent& wanted) const {
        return std::find(events_.begin(), events_.end(), wanted) != events_.end();
    }
    // Guards all the fields below except the condition variables.
    std::mutex mutex_;
    std::condition_variable changed_;
    // Separate from changed_, so that release() wakes the held callback and not the waiting test.
    std::condition_variable held_;
    std::vector<WatchEvent> events_;
    std::vector<std::string> errors_;
    int batches_ = 0;
    bool rescan_ = false;
    bool hold_ = false;
};

// Gives nullptr after recording the error, so callers must check with ASSERT_NE before going on.
std::unique_ptr<DirectoryWatcher> start(const fs::path& root, Collector& collector) {
    auto watcher = start_directory_watcher(root, collector.callback());
    if (!watcher) ADD_FAILURE() << watcher.error().display();
    return watcher ? std::move(watcher).value() : nullptr;
}

void append(const fs::path& file, const std::string& text) {
    std::ofstream out(file, std::ios::app);
    out << text;
}

TEST(Watcher, ReportsChangesInNestedFoldersRelativeToTheRoot) {
    TempDir root;
    // Made before the watcher starts, so the first events below it show that existing subfolders
    // are watched too.
    fs::create_directories(root.path() / "a/b");
    Collector seen;
    auto watcher = start(root.path(), seen);
    ASSERT_NE(watcher, nullptr);

    write_file(root.path() / "a/b/f.txt", "one");
    ASSERT_TRUE(seen.wait_for({Kind::Creation, "a/b/f.txt"}));
    append(root.path() / "a/b/f.txt", "two");
    ASSERT_TRUE(seen.wait_for({Kind::Modification, "a/b/f.txt"}));
    // A move inside the tree arrives as a removal of the old path and a creation of the new one.
    fs::rename(root.path() / "a/b/f.txt", root.path() / "a/g.txt");
    ASSERT_TRUE(seen.wait_for({Kind::Removal, "a/b/f.txt"}));
    ASSERT_TRUE(seen.wait_for({Kind::Creation, "a/g.txt"}));
    fs::remove(root.path() / "a/g.txt");
    ASSERT_TRUE(seen.wait_for({Kind::Removal, "a/g.txt"}));
    fs::remove(root.path() / "a/b");
    ASSERT_TRUE(seen.wait_for({Kind::Removal, "a/b"}));
    write_file(root.path() / "top.txt", "x");
    ASSERT_TRUE(seen.wait_for({Kind::Creation, "top.txt"}));
    EXPECT_TRUE(seen.errors().empty());
}

TEST(Watcher, WatchesFoldersCreatedLaterWithTheirContents) {
    TempDir root;
    Collector seen;
    auto watcher = start(root.path(), seen);
    ASSERT_NE(watcher, nullptr);

    // Made outside, then moved in whole: its contents were never seen being created.
    TempDir outside;
    fs::create_directories(outside.path() / "pack/inner");
    write_file(outside.path() / "pack/inner/old.txt", "x");
    fs::rename(outside.path() / "pack", root.path() / "pack");
    ASSERT_TRUE(seen.wait_for({Kind::Creation, "pack"}));
    ASSERT_TRUE(seen.wait_for({Kind::Creation, "pack/inner/old.txt"}));

    // "deep" can exist before the watcher has begun to watch "new", in which case no event
    // announces it; it must then be found by looking into the new folder.
    fs::create_directories(root.path() / "new/deep");
    ASSERT_TRUE(seen.wait_for({Kind::Creation, "new"}));
    ASSERT_TRUE(seen.wait_for({Kind::Creation, "new/deep"}));
    // Written only after "new/deep" was reported, to show that the folder is watched and was not
    // merely listed once.
    write_file(root.path() / "new/deep/later.txt", "x");
    ASSERT_TRUE(seen.wait_for({Kind::Creation, "new/deep/later.txt"}));
    write_file(root.path() / "pack/inner/fresh.txt", "x");
    ASSERT_TRUE(seen.wait_for({Kind::Creation, "pack/inner/fresh.txt"}));
}

TEST(Watcher, RenamedFolderReportsUnderItsNewName) {
    TempDir root;
    fs::create_directories(root.path() / "before/sub");
    Collector seen;
    auto watcher = start(root.path(), seen);
    ASSERT_NE(watcher, nullptr);

    fs::rename(root.path() / "before", root.path() / "after");
    ASSERT_TRUE(seen.wait_for({Kind::Creation, "after"}));
    // The subfolder "sub" was not renamed itself, yet its events must carry the new parent's name.
    write_file(root.path() / "after/sub/file.txt", "x");
    ASSERT_TRUE(seen.wait_for({Kind::Creation, "after/sub/file.txt"}));
    EXPECT_FALSE(seen.any_below("before/sub/"));

    // Moved out of the tree: changes there are no longer reported.
    TempDir outside;
    // The folder keeps its inode outside the tree, so a watch left on it or on "sub" would still
    // deliver the ghost file.
    fs::rename(root.path() / "after", outside.path() / "gone");
    ASSERT_TRUE(seen.wait_for({Kind::Removal, "after"}));
    write_file(outside.path() / "gone/sub/ghost.txt", "x");
    write_file(root.path() / "sentinel", "x");
    ASSERT_TRUE(seen.wait_for({Kind::Creation, "sentinel"}));
    EXPECT_FALSE(seen.any_below("after/sub/ghost"));
    EXPECT_FALSE(seen.any_below("gone"));
}

TEST(Watcher, SymbolicLinksToOutsideFoldersAreNotFollowed) {
    TempDir root;
    TempDir outside;
    fs::create_directories(outside.path() / "sub");
    // One link exists before the start and another is made later, covering both the first walk and
    // the handling of new items.
    fs::create_directory_symlink(outside.path(), root.path() / "link");
    Collector seen;
    auto watcher = start(root.path(), seen);
    ASSERT_NE(watcher, nullptr);

    fs::create_directory_symlink(outside.path(), root.path() / "later-link");
    ASSERT_TRUE(seen.wait_for({Kind::Creation, "later-link"}));

    write_file(outside.path() / "x.txt", "x");
    write_file(outside.path() / "sub/y.txt", "y");
    fs::create_directory(outside.path() / "made");
    write_file(root.path() / "sentinel", "x");
    ASSERT_TRUE(seen.wait_for({Kind::Creation, "sentinel"}));
    // The trailing slash leaves out the link's own creation, which is a proper event.
    EXPECT_FALSE(seen.any_below("link/"));
    EXPECT_FALSE(seen.any_below("later-link/"));
}

TEST(Watcher, OverflowAsksForARescanAndKeepsWatchingNewFolders) {
    TempDir root;
    Collector seen;
    auto watcher = start(root.path(), seen);
    ASSERT_NE(watcher, nullptr);

    // The watcher waits in its callback while a folder is made; then the system's queue overflows and
    // the folder's creation is lost with everything else it held.
    seen.hold();
    write_file(root.path() / "first", "x");
    // From here the watcher's thread is inside the callback, so it cannot read the creation of
    // "during" before the fault is in place.
    ASSERT_TRUE(seen.wait_for_batches(1));
    fs::create_directory(root.path() / "during");
    {
        // Must be set before release(), as the watcher's next read is the one that has to report
        // the overflow.
        ScopedFileFault overflow(FileFault{FileStep::ReadWatchEvents, EOVERFLOW, {}, 0, true});
        seen.release();
        ASSERT_TRUE(seen.wait_for_rescan());
        EXPECT_EQ(overflow.failures(), 1u);
    }
    // The lost creation is not made up for by an event; the rescan request stands in for it.
    EXPECT_FALSE(seen.any_below("during"));
    // The watcher found the new folder by itself.
    write_file(root.path() / "during/after.txt", "x");
    ASSERT_TRUE(seen.wait_for({Kind::Creation, "during/after.txt"}));
    // An overflow is reported as a rescan, not as an error.
    for (auto& e : seen.errors()) ADD_FAILURE() << e;
}

TEST(Watcher, StopEndsDeliveryAndCanBeRepeated) {
    TempDir root;
    Collector seen;
    auto watcher = start(root.path(), seen);
    ASSERT_NE(watcher, nullptr);
    write_file(root.path() / "before", "x");
    ASSERT_TRUE(seen.wait_for({Kind::Creation, "before"}));

    watcher->stop();
    // Read after stop() has returned, so a batch delivered during the stop is already counted.
    int delivered = seen.batches();
    write_file(root.path() / "after", "x");
    fs::create_directory(root.path() / "folder");
    // A second stop, with changes made in between, must neither fail nor start delivery again.
    watcher->stop();
    // Nothing runs after stop() has returned, so the count cannot move however long we wait.
    usleep(100 * 1000);
    EXPECT_EQ(seen.batches(), delivered);
    watcher.reset();
}

TEST(Watcher, RemovedRootAsksForARescan) {
    // Held by pointer so that the folder can be deleted while the watcher still runs.
    auto root = std::make_unique<TempDir>();
    fs::create_directory(root->path() / "sub");
    Collector seen;
    auto watcher = start(root->path(), seen);
    ASSERT_NE(watcher, nullptr);
    root.reset();
    EXPECT_TRUE(seen.wait_for_rescan());
}

// A root that cannot be watched gives an error value at the call itself, and its kind tells a
// missing path from one that is a file.
TEST(Watcher, FailureToStartIsAValue) {
    TempDir dir;
    write_file(dir.path() / "file", "x");
    struct Case {
        fs::path root;
        IoKind kind;
    } const cases[] = {{dir.path() / "missing", IoKind::NotFound}, {dir.path() / "file", IoKind::NotADirectory}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.root.string());
        auto watcher = start_directory_watcher(c.root, [](WatchBatch) {});
        ASSERT_FALSE(watcher.has_value());
        EXPECT_EQ(watcher.error().kind(), c.kind);
    }
}

}  // namespace
}  // namespace vantarel::platform
