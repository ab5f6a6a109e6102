/*
 * Checks how watcher notifications are sorted into two outputs: path batches for the managed-root
 * sync and requests for the workspace sync. The tests call handle_watcher_event() directly with a
 * context holding the sending ends, then read the queue, the request counter and the rescan permit
 * from the receiving ends. The permit is the fallback for a batch that the queue cannot take. A
 * separate test covers the step before, where a raw watch batch is turned into these
 * notifications.
 */
#include "background_test_support.hpp"

namespace vantarel::app::background::testing {
namespace {

namespace fs = std::filesystem;
using platform::WatchEventKind;

class WatcherEvents : public ::testing::Test {
protected:
    // The managed root is the parent of the metadata folder given here, so paths below
    // /w/.vantarel are judged as workspace metadata and other paths under /w as content. The
    // receiving end of the signal is kept for the whole test to read the requests.
    WatcherEvents() {
        process_log_file();
        auto [sender, receiver] = WorkspaceChangeSignal::create();
        receiver_.emplace(std::move(receiver));
        context_.emplace(WatcherEventContext{"/w/.vantarel", sender, PathBatchSender(queue_), rescan_,
                                             diagnostics::process_diagnostics()});
    }

    std::uint64_t workspace_requests() { return receiver_->take(); }

    // Must be declared before `queue_receiver_`, whose initializer uses it.
    std::shared_ptr<PathBatchQueue> queue_ = std::make_shared<PathBatchQueue>();
    // Counts as the live receiver of the queue; without one, a batch is not queued and a rescan
    // permit is left instead.
    PathBatchReceiver queue_receiver_{queue_};
    std::shared_ptr<RescanRequest> rescan_ = std::make_shared<RescanRequest>();
    std::optional<WorkspaceChangeReceiver> receiver_;
    std::optional<WatcherEventContext> context_;
};

// `message` is the one batch the event must queue, with nullopt for none. `workspace_requests` is
// what this event alone adds, not the running total.
struct EventCase {
    const char* name;
    WatchEventKind kind;
    std::vector<fs::path> paths;
    std::optional<ManagedPathBatch> message;
    std::uint64_t workspace_requests;
};

// Metadata paths never enter a batch; they raise at most one workspace request, and only for
// certain entries such as changes, assets, the top-level workspace.json or the folder itself.
// Remaining paths are passed on in their order, so {a, .vantarel/changes/c, b} gives the batch {a,
// b} and one request. For the kind Other the paths are not trusted to be complete: a plain file
// becomes an empty batch with the rescan flag, while a lone change file still asks for no rescan.
TEST_F(WatcherEvents, EachNotificationBecomesTheRightMessageAndRequest) {
    const std::vector<EventCase> cases = {
        {"plain file", WatchEventKind::Creation, {"/w/notes.txt"}, ManagedPathBatch{{"/w/notes.txt"}, false}, 0},
        {"access counts as a change", WatchEventKind::Access, {"/w/a"}, ManagedPathBatch{{"/w/a"}, false}, 0},
        {"change file of another device",
         WatchEventKind::Modification,
         {"/w/.vantarel/changes/dev/0001-op.json"},
         std::nullopt,
         1},
        {"workspace.json", WatchEventKind::Modification, {"/w/.vantarel/workspace.json"}, std::nullopt, 1},
        {"workspace.json deeper down is not the manifest",
         WatchEventKind::Modification,
         {"/w/.vantarel/device-state/workspace.json"},
         std::nullopt,
         0},
        {"device state", WatchEventKind::Modification, {"/w/.vantarel/device-state/d/presence.json"}, std::nullopt, 0},
        {"the metadata folder itself", WatchEventKind::Removal, {"/w/.vantarel"}, std::nullopt, 1},
        {"assets", WatchEventKind::Creation, {"/w/.vantarel/assets/sha256/ab"}, std::nullopt, 1},
        {"names compare exactly", WatchEventKind::Creation, {"/w/.vantarel/Checkpoints/x"}, std::nullopt, 0},
        {"per-world content is passed on",
         WatchEventKind::Creation,
         {"/w/local-worlds/w1/a.png"},
         ManagedPathBatch{{"/w/local-worlds/w1/a.png"}, false},
         0},
        {"publication staging folder", WatchEventKind::Creation, {"/w/.VANTAREL-publish-x.partial/f"}, std::nullopt, 0},
        {"outside the managed root",
         WatchEventKind::Creation,
         {"/elsewhere/f"},
         ManagedPathBatch{{"/elsewhere/f"}, false},
         0},
        {"the managed root itself", WatchEventKind::Modification, {"/w"}, ManagedPathBatch{{"/w"}, false}, 0},
        {"kept and dropped in one event",
         WatchEventKind::Creation,
         {"/w/a", "/w/.vantarel/changes/c", "/w/b"},
         ManagedPathBatch{{"/w/a", "/w/b"}, false},
         1},
        {"other without paths", WatchEventKind::Other, {}, ManagedPathBatch{{}, true}, 1},
        {"any without paths", WatchEventKind::Any, {}, ManagedPathBatch{{}, true}, 1},
        {"other with only a change file", WatchEventKind::Other, {"/w/.vantarel/changes/c"}, std::nullopt, 1},
        {"other with a plain file", WatchEventKind::Other, {"/w/a"}, ManagedPathBatch{{}, true}, 0},
    };
    std::uint64_t requests = 0;  // the signal counts every request since it was made
    for (const auto& c : cases) {
        // All cases share one context, so each must leave the queue empty and the rescan permit
        // unset for the next.
        handle_watcher_event(*context_, WatcherEvent{c.kind, c.paths});
        EXPECT_EQ(queue_->try_take(), c.message) << c.name;
        EXPECT_EQ(queue_->size(), 0u) << c.name;
        requests += c.workspace_requests;
        EXPECT_EQ(workspace_requests(), requests) << c.name;
        EXPECT_FALSE(rescan_->try_take()) << c.name;
    }
}

// The 5000 content paths exceed the limit of 4096, so the batch drops them all and carries only
// the rescan flag. The extra device-state path must not raise a workspace request.
TEST_F(WatcherEvents, MoreThan4096PathsInOneEventAskForAFullScan) {
    std::vector<fs::path> paths;
    for (int i = 0; i < 5000; ++i) paths.push_back("/w/docs/f" + std::to_string(i));
    paths.push_back("/w/.vantarel/device-state/x");
    handle_watcher_event(*context_, WatcherEvent{WatchEventKind::Creation, paths});
    EXPECT_EQ(queue_->try_take(), (ManagedPathBatch{{}, true}));
    EXPECT_EQ(workspace_requests(), 0u);
}

// A failure names no paths, so nothing can be narrowed down: the managed root gets a rescan batch
// and the workspace one request.
TEST_F(WatcherEvents, AWatcherErrorIsLoggedAndRequestsBothSynchronisations) {
    LogWatch log;
    handle_watcher_event(*context_, WatcherFailure{"boom"});
    EXPECT_EQ(queue_->try_take(), (ManagedPathBatch{{}, true}));
    EXPECT_EQ(workspace_requests(), 1u);
    auto records = log.with_context("managed_sync.watcher");
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].level, "ERROR");
    EXPECT_EQ(records[0].message, "The managed-root filesystem watcher reported an error; a full scan was requested.");
    EXPECT_EQ(records[0].details, "watcher_error=boom");
}

// Nothing takes from the queue here, so kCapacity events fill it exactly, still without a permit.
// The next event finds no room: its path is lost, the size stays the same, and the permit makes up
// for the loss with a full scan.
TEST_F(WatcherEvents, AFullQueueDropsTheMessageAndLeavesARescanPermit) {
    for (std::size_t i = 0; i < PathBatchQueue::kCapacity; ++i) {
        handle_watcher_event(*context_, WatcherEvent{WatchEventKind::Creation, {"/w/a"}});
    }
    EXPECT_FALSE(rescan_->has_permit());
    handle_watcher_event(*context_, WatcherEvent{WatchEventKind::Creation, {"/w/b"}});
    EXPECT_EQ(queue_->size(), PathBatchQueue::kCapacity);
    EXPECT_TRUE(rescan_->try_take());
}

TEST_F(WatcherEvents, AGoneReceiverLeavesARescanPermit) {
    // The assignment destroys the receiver of `queue_`; the new one belongs to an unrelated queue,
    // so the context's sender now has nobody to send to.
    queue_receiver_ = PathBatchReceiver(std::make_shared<PathBatchQueue>());
    handle_watcher_event(*context_, WatcherEvent{WatchEventKind::Creation, {"/w/a"}});
    EXPECT_TRUE(rescan_->try_take());
}

// Four events, a lost-events flag and an error give five notifications. The two leading creations
// merge into one, but the last creation does not join them because a modification lies between, so
// order is preserved. The empty relative path stands for the root and becomes "/w" without a
// trailing slash. The flag becomes an Other event without paths, and the failure comes last.
TEST(WatcherNotifications, GroupRunsOfOneKindAndAddLostEventsAndFailures) {
    platform::WatchBatch batch;
    batch.events = {{WatchEventKind::Creation, "a"},
                    {WatchEventKind::Creation, "d/b"},
                    {WatchEventKind::Modification, "a"},
                    {WatchEventKind::Creation, ""}};
    batch.rescan_needed = true;
    batch.error = IoError::custom(IoKind::QuotaExceeded, "watch limit");
    auto out = notifications_of(batch, "/w");
    ASSERT_EQ(out.size(), 5u);
    // std::get throws if the entry is a failure instead of an event, so a wrong order also fails
    // the test.
    auto event = [&](std::size_t i) { return std::get<WatcherEvent>(out[i]); };
    EXPECT_EQ(event(0).kind, WatchEventKind::Creation);
    EXPECT_EQ(event(0).paths, (std::vector<fs::path>{"/w/a", "/w/d/b"}));
    EXPECT_EQ(event(1).kind, WatchEventKind::Modification);
    EXPECT_EQ(event(2).paths, (std::vector<fs::path>{"/w"}));
    EXPECT_EQ(event(3).kind, WatchEventKind::Other);
    EXPECT_TRUE(event(3).paths.empty());
    EXPECT_EQ(std::get<WatcherFailure>(out[4]).text, "watch limit");
}

}  // namespace
}  // namespace vantarel::app::background::testing
