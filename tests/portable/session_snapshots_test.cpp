// The checks a session snapshot and each of its items pass when read: frozen viewer states, ranges,
// texts, transforms, and the snapshot-wide rules.

#include "portable/session_snapshots.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>

#include "portable/portable_test_values.hpp"
#include "portable/workspace_documents.hpp"
#include "support/temp_dir.hpp"
#include "util/time.hpp"

namespace vantarel::portable {
namespace {

using testing::kDevice;
using testing::kWorkspace;

namespace ws = records::workspace;
using ws::WorkspaceItemKind;

// The baseline the cases start from: it passes validate_session_item as it stands, so a refused
// case can be put down to its one change. The selection 3 to 3 is empty and allowed, while a
// selection from 5 to 4 is refused below.
ws::PortableSessionItem item(std::string id = "7a000000-0000-4000-8000-000000000001") {
    ws::PortableSessionItem i;
    i.id = std::move(id);
    i.item_kind = WorkspaceItemKind::Text;
    i.object_id = "6a000000-0000-4000-8000-000000000001";
    i.content_type = "text/plain";
    i.title = "Notes";
    i.viewer_state.state = ws::TextViewerState{"preview", 0, 75, 3, 3, false};
    return i;
}

TEST(ValidateSessionItem, FrozenStatesAndRanges) {
    struct Case {
        std::string name;
        std::function<void(ws::PortableSessionItem&)> change;
        bool valid;
    };
    // Sets the kind and the state together because the check compares them: a PDF state left on a
    // text item is refused even when the page and zoom are fine by themselves.
    const auto viewer = [](WorkspaceItemKind kind, ws::ViewerStateVariant state) {
        return [kind, state](ws::PortableSessionItem& i) {
            i.item_kind = kind;
            i.viewer_state.state = state;
        };
    };
    // Several rows pair up to pin a rule from both sides. A folder state with a layout string is
    // refused while page 100,000 without one passes, and a video passes when paused but not when
    // playing. An SVG item has no state type of its own here and carries ImageViewerState.
    const std::vector<Case> cases = {
        {"text", [](auto&) {}, true},
        {"dirty text", viewer(WorkspaceItemKind::Text, ws::TextViewerState{"source", 0, 100, {}, {}, true}), false},
        {"selection backwards", viewer(WorkspaceItemKind::Text, ws::TextViewerState{"source", 0, 100, 5, 4, false}),
         false},
        {"zoom 201", viewer(WorkspaceItemKind::Text, ws::TextViewerState{"source", 0, 201, {}, {}, false}), false},
        {"pdf page 4096", viewer(WorkspaceItemKind::Pdf, ws::PdfViewerState{4096, 1, 400}), true},
        {"pdf page 0", viewer(WorkspaceItemKind::Pdf, ws::PdfViewerState{0, 0, 100}), false},
        {"svg shown as an image", viewer(WorkspaceItemKind::Svg, ws::ImageViewerState{32}), true},
        {"image zoom 0.05", viewer(WorkspaceItemKind::Image, ws::ImageViewerState{0.05}), false},
        {"paused video of seven days",
         viewer(WorkspaceItemKind::LocalVideo, ws::LocalVideoViewerState{604800, 1, false, true}), true},
        {"playing video", viewer(WorkspaceItemKind::LocalVideo, ws::LocalVideoViewerState{1, 1, false, false}), false},
        {"youtube without position", viewer(WorkspaceItemKind::Youtube, ws::YoutubeViewerState{std::nullopt, true}),
         true},
        {"youtube position NaN", viewer(WorkspaceItemKind::Youtube, ws::YoutubeViewerState{std::nan(""), true}), false},
        {"terminal to restart", viewer(WorkspaceItemKind::Terminal, ws::TerminalViewerState{true}), true},
        {"terminal still running", viewer(WorkspaceItemKind::Terminal, ws::TerminalViewerState{false}), false},
        {"program window not to resume", viewer(WorkspaceItemKind::NativeApp, ws::NativeAppViewerState{false}), false},
        {"folder with its layout",
         viewer(WorkspaceItemKind::ExpandedFolder, ws::ExpandedFolderViewerState{2, std::nullopt, "{}"}), false},
        {"folder page 100,000",
         viewer(WorkspaceItemKind::ExpandedFolder, ws::ExpandedFolderViewerState{100000, {}, {}}), true},
        {"pdf state on a text item", viewer(WorkspaceItemKind::Text, ws::PdfViewerState{1, 0, 100}), false},
        {"title of 121 characters", [](auto& i) { i.title = std::string(121, 't'); }, false},
        {"title with a control character", [](auto& i) { i.title = "a\x7f"; }, false},
        {"upper-case id", [](auto& i) { i.id = "7A000000-0000-4000-8000-000000000001"; }, false},
        {"source ref with a separator", [](auto& i) { i.source_ref = "a/b"; }, false},
        {"source ref of 256 bytes", [](auto& i) { i.source_ref = std::string(256, 'r'); }, true},
        {"width 0.05", [](auto& i) { i.transform = ws::WorkspaceTransformDto{0, 0, 0, 0, 0, 0, 0.05, 1}; }, false},
        {"x 10,001", [](auto& i) { i.transform = ws::WorkspaceTransformDto{10001, 0, 0, 0, 0, 0, 4.9, 3.55}; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new item for each case, so a change made by one row cannot leak into the next.
        ws::PortableSessionItem i = item();
        c.change(i);
        auto checked = validate_session_item(i);
        EXPECT_EQ(checked.has_value(), c.valid);
        // The kind is looked at whenever the item is refused, so a row that should have passed but
        // did not also reports an unexpected kind of error.
        if (!checked) {
            EXPECT_EQ(checked.error().kind(), ErrorKind::InvalidWorkspaceMetadata);
        }
    }
}

// The clock is a fixed 09:15, passed in as an argument, so the verdict on saved_at does not depend
// on when the test runs. The base is saved at 09:19 and accepted; the same snapshot saved at 09:25
// is refused, so the allowance for a clock running ahead lies somewhere from four to under ten
// minutes.
TEST(ValidateSessionSnapshot, SnapshotWideRules) {
    const std::int64_t now = *util::parse_rfc3339_millis("2026-03-01T09:15:00.000Z");
    ws::PortableSessionSnapshot base;
    base.format = std::string(ws::kSessionSnapshotFormat);
    base.format_version = 1;
    base.workspace_id = std::string(kWorkspace);
    base.device_id = std::string(kDevice);
    base.app_session_id = "5d2f8e1a-3c4b-4d6e-9f7a-8b9c0d1e2f3a";
    base.device_name = "Laptop";
    base.app_version = "0.1.207";
    base.saved_at = "2026-03-01T09:19:00.000Z";
    base.world_id = "3e9a1c52-7b4d-4f80-9a1e-5c6d7e8f9a0b";
    base.session_revision = 1;
    // The limit is checked as a value and not just as a ceiling: 64 passes here although there is
    // one item, and 48 is refused below although it is smaller.
    base.max_open_items = 64;
    base.items = {item()};
    // Must follow the assignment of items, since the active id has to name one of them. A case
    // that points it at ...09 is refused for that reason.
    base.active_item_id = base.items[0].id;
    struct Case {
        std::string name;
        std::function<void(ws::PortableSessionSnapshot&)> change;
        // The error the case must give, or none for a valid snapshot. It is kept per case because
        // the kinds differ: a device name with a trailing space gives InvalidPreferences, the
        // other refusals InvalidWorkspaceMetadata.
        std::optional<ErrorKind> expected;
    };
    const std::vector<Case> cases = {
        {"valid, four minutes ahead", [](auto&) {}, std::nullopt},
        {"ten minutes ahead", [](auto& s) { s.saved_at = "2026-03-01T09:25:00.000Z"; },
         ErrorKind::InvalidWorkspaceMetadata},
        {"two items with one id", [](auto& s) { s.items.push_back(item()); }, ErrorKind::InvalidWorkspaceMetadata},
        {"active item not among the items", [](auto& s) { s.active_item_id = "7a000000-0000-4000-8000-000000000009"; },
         ErrorKind::InvalidWorkspaceMetadata},
        {"limit of 48", [](auto& s) { s.max_open_items = 48; }, ErrorKind::InvalidWorkspaceMetadata},
        {"revision 0", [](auto& s) { s.session_revision = 0; }, ErrorKind::InvalidWorkspaceMetadata},
        {"another device", [](auto& s) { s.device_id = "1b5c3a4e-8a51-4c4b-9f0e-2d6f1f3c7a10"; },
         ErrorKind::InvalidWorkspaceMetadata},
        {"name with surrounding space", [](auto& s) { s.device_name = "Laptop "; }, ErrorKind::InvalidPreferences},
        {"version of 33 bytes", [](auto& s) { s.app_version = std::string(33, 'v'); },
         ErrorKind::InvalidWorkspaceMetadata},
        {"world id in upper case", [](auto& s) { s.world_id = "3E9A1C52-7B4D-4F80-9A1E-5C6D7E8F9A0B"; },
         ErrorKind::InvalidWorkspaceMetadata},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ws::PortableSessionSnapshot s = base;
        c.change(s);
        // The workspace and device are what the caller expects, compared with what the snapshot
        // says of itself. The "another device" case is a well-formed id that differs in its first
        // digit, so it fails on the comparison and not on its form.
        auto checked = validate_session_snapshot(s, kWorkspace, kDevice, now);
        if (!c.expected) {
            ASSERT_TRUE(checked);
            // On success the check hands back saved_at in milliseconds: 09:19 is four minutes
            // after now, and 4 * 60 * 1000 = 240,000.
            EXPECT_EQ(*checked, now + 240'000);
        } else {
            ASSERT_FALSE(checked);
            EXPECT_EQ(checked.error().kind(), *c.expected);
        }
    }
}

// A session of `count` text items with ids ...01, ...02, ...; the first is active.
records::WorkspaceSessionDto session_of(std::size_t count) {
    records::WorkspaceSessionDto session;
    session.world_id = "5b000000-0000-4000-8000-000000000001";
    // Revision 0 is refused by the snapshot check, so publication has to raise it; the first
    // publication test expects 1.
    session.revision = 0;
    for (std::size_t n = 1; n <= count; ++n) {
        records::WorkspaceItemDto i;
        char id[40];
        // Pads n to twelve digits, the length of the last group of a UUID: n = 70 gives
        // ...8000-000000000070. The text is 36 characters and a terminator, which fits the 40
        // bytes.
        std::snprintf(id, sizeof id, "7a000000-0000-4000-8000-%012zu", n);
        i.id = id;
        i.world_id = session.world_id;
        i.item_kind = WorkspaceItemKind::Text;
        i.object_id = "6a000000-0000-4000-8000-000000000001";
        i.content_type = "text/plain";
        i.title = "Notes";
        // Dirty on purpose: a live session may hold unsaved text, but validate_session_item
        // refuses that state, so these items reach the file only if publication freezes them
        // first.
        i.viewer_state.state = ws::TextViewerState{"source", 0, 100, {}, {}, true};
        session.items.push_back(i);
    }
    // An empty session has no first item to point at, so its active id stays unset.
    if (count > 0) session.active_item_id = session.items[0].id;
    return session;
}

// Gives each test its own workspace and local data directory under a new temporary directory. The
// tests publish through the real function and look at the resulting file.
class PublishSessionSnapshot : public ::testing::Test {
protected:
    PublishSessionSnapshot() {
        layout.managed_root = dir.path() / "workspace";
        layout.metadata_root = layout.managed_root / ".vantarel";
        layout.local_data_dir = dir.path() / "data";
        layout.workspace_id = std::string(kWorkspace);
        layout.device_id = std::string(kDevice);
        std::filesystem::create_directories(layout.local_data_dir);
        std::filesystem::create_directories(layout.managed_root);
        // EXPECT and not ASSERT, because a fatal GoogleTest assertion returns from the function
        // and cannot be used in a constructor.
        EXPECT_TRUE(prepare_workspace_metadata_layout(layout.managed_root, layout.device_id));
    }
    // The file is named after the world and not the run or the revision, so two sessions from
    // session_of share one file. The refusal test depends on this: its bad sessions aim at the
    // file the good one wrote.
    std::filesystem::path file(const records::WorkspaceSessionDto& s) const {
        return layout.metadata_root / "device-state" / layout.device_id / "sessions" / (s.world_id + ".json");
    }
    // Publishes and then reads the file back through the checking reader, so a returned snapshot
    // has been written, parsed and accepted. An error from either step comes back as the result.
    Result<ws::PortableSessionSnapshot> published(const records::WorkspaceSessionDto& s, std::int32_t limit = 32) {
        VANTAREL_TRY(publish_portable_session_snapshot(layout, kRunId, s, limit));
        SnapshotRead read =
            VANTAREL_TRY(read_session_snapshot_file(file(s), kWorkspace, kDevice, util::now_unix_millis()));
        // A member of a local is not moved implicitly on return; without std::move the snapshot
        // would be copied.
        return std::move(read.snapshot);
    }

    static constexpr std::string_view kRunId = "1c000000-0000-4000-8000-000000000001";
    vantarel::testing::TempDir dir;
    ActiveWorkspaceLayout layout;
};

// Of the 70 items, indexes 0 to 63 are looked at and index 1 fails, which leaves 63. The gap is
// not filled from index 64, and the limit of 32 passed along does not cut the list.
TEST_F(PublishSessionSnapshot, OnlyTheFirst64ItemsAreLookedAtAndTheWrittenOnesAreFrozen) {
    auto seventy = session_of(70);
    seventy.items[1].title = "";                    // fails the item checks: left out
    seventy.active_item_id = seventy.items[65].id;  // beyond the first 64
    seventy.items[2].item_kind = WorkspaceItemKind::ExpandedFolder;
    seventy.items[2].viewer_state.state = ws::ExpandedFolderViewerState{3, "dir-ref", "{\"x\":1}"};
    seventy.items[3].item_kind = WorkspaceItemKind::LocalVideo;
    seventy.items[3].viewer_state.state = ws::LocalVideoViewerState{12, 0.5, false, false};
    auto snapshot = published(seventy);
    ASSERT_TRUE(snapshot) << snapshot.error().log_text();
    EXPECT_EQ(snapshot->items.size(), 63u);
    // The last written item is index 63 of the session, which shows that the cut is made before
    // bad items are dropped.
    EXPECT_EQ(snapshot->items.back().id, seventy.items[63].id);
    // The active item was index 65 and is not in the file, so the id is left out; keeping it would
    // break the rule that the active item is among the items.
    EXPECT_FALSE(snapshot->active_item_id.has_value());
    EXPECT_EQ(snapshot->session_revision, 1);  // raised to 1
    EXPECT_EQ(snapshot->app_session_id, kRunId);
    EXPECT_EQ(std::get<ws::TextViewerState>(snapshot->items[0].viewer_state.state).dirty, false);
    // Leaving out index 1 moves the rest down by one, so this is the folder from index 2. It keeps
    // page 3 and loses its directory reference and layout. The next check is the video from index
    // 3, which keeps position and volume but is now paused.
    EXPECT_EQ(snapshot->items[1].viewer_state.state, ws::ViewerStateVariant(ws::ExpandedFolderViewerState{3, {}, {}}));
    EXPECT_EQ(snapshot->items[2].viewer_state.state,
              ws::ViewerStateVariant(ws::LocalVideoViewerState{12, 0.5, false, true}));
}

TEST_F(PublishSessionSnapshot, ARefusedPublicationWritesNothingAndKeepsTheFileBefore) {
    const auto good = session_of(2);
    ASSERT_TRUE(published(good));
    // Taken after a publication that must succeed, so there is a file to protect. The modification
    // time can also show a rewrite with identical contents, which comparing the text would miss.
    const auto before = std::filesystem::last_write_time(file(good));
    auto twins = session_of(2);
    twins.items[1].id = twins.items[0].id;
    // Twin ids refuse the whole publication, unlike an empty title, which just drops its item:
    // each twin is valid alone, and the fault is in the set.
    EXPECT_EQ(publish_portable_session_snapshot(layout, kRunId, twins, 32).error().kind(),
              ErrorKind::InvalidWorkspaceMetadata);
    // The limit is refused here as a preference, although validate_session_snapshot reports the
    // same 48 as bad workspace metadata.
    EXPECT_EQ(publish_portable_session_snapshot(layout, kRunId, good, 48).error().kind(),
              ErrorKind::InvalidPreferences);
    EXPECT_EQ(publish_portable_session_snapshot(layout, "not-a-run", good, 32).error().kind(),
              ErrorKind::InvalidWorkspaceMetadata);
    EXPECT_EQ(std::filesystem::last_write_time(file(good)), before);
}

}  // namespace
}  // namespace vantarel::portable
