// Opening a document item's file with its program and giving a portable source its place on this
// device, called as the interface calls them.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "storage/startup_test_support.hpp"
#include "support/workspace_session_support.hpp"

namespace vantarel::testing {
namespace {
namespace fs = std::filesystem;

// Drives two session commands by name with JSON arguments and checks their answers, the recorded
// opener and dialog calls, and the rows left in the database. The first test opens items through a
// recording opener, the second answers the file and folder dialogs with prepared paths. Both lean
// on the fixture's shared file, folder and box. Within a test the order matters, since call counts
// add up and prepared answers or failures affect the calls after them.
constexpr std::string_view kInvalidItem = "This workspace item contains invalid or unsupported session state.";
constexpr std::string_view kMetadata = "Workspace metadata is invalid. The last valid local world was kept.";
constexpr std::string_view kFileTitle = "Locate this workspace file on this device";
constexpr std::string_view kFolderTitle = "Zoek deze werkruimtebron op dit apparaat";

class ItemSourceTest : public SessionTest {
protected:
    // An empty `box` falls back to the fixture's `file_box`. Only the title is JSON-encoded; kind
    // and box id are pasted in raw, so they must need no escaping.
    std::string locate_args(std::string_view kind, std::string_view title, std::string box = "") {
        return "{\"boxId\":\"" + (box.empty() ? file_box : box) + "\",\"sourceKind\":\"" + std::string(kind) +
               "\",\"title\":" + json::to_compact(std::string(title)) + "}";
    }
};

TEST_F(ItemSourceTest, ADocumentItemOpensItsFileWithItsProgram) {
    ItemInput text;
    text.kind = "text";
    const std::string item = text_of(create(text), "id");
    EXPECT_EQ(answer("open_workspace_item_with_default_program", "{\"itemId\":\"" + item + "\"}"), "null");
    ASSERT_EQ(opener->calls().size(), 1u);
    EXPECT_EQ(opener->calls()[0].target, file.string());

    // The watch starts before the failing call, so the one entry counted below belongs to that
    // failure.
    storage::testing::LogWatch log;
    opener->fail_with(IoError{});
    EXPECT_EQ(text_of(err("open_workspace_item_with_default_program", "{\"itemId\":\"" + item + "\"}"), "code"), "io");
    EXPECT_EQ(log.with_context("open_workspace_item_with_default_program").size(), 1u);

    ItemInput image;
    image.kind = "image";
    const std::string picture = text_of(create(image), "id");
    EXPECT_EQ(error_message("open_workspace_item_with_default_program", "{\"itemId\":\"" + picture + "\"}"),
              kInvalidItem);
    // Two calls: the successful one and the one that failed with `io`. The image item was refused
    // without reaching the opener.
    EXPECT_EQ(opener->calls().size(), 2u);
}

TEST_F(ItemSourceTest, LocatingAPortableSourceRecordsItsPlaceOnThisDevice) {
    // A title the interface never sends: refused before any dialog.
    EXPECT_EQ(error_message("locate_workspace_source", locate_args("file", "Pick a file")), kMetadata);
    // The title is valid for a file, so this shows that kind and title must match.
    EXPECT_EQ(error_message("locate_workspace_source", locate_args("directory", kFileTitle)), kMetadata);
    EXPECT_TRUE(dialogs->shown().empty());
    // Cancelled: nothing changes.
    EXPECT_EQ(answer("locate_workspace_source", locate_args("file", kFileTitle)), "null");
    // The stored kind decides: a folder for a file source is refused.
    dialogs->answer_file(folder);
    EXPECT_EQ(text_of(err("locate_workspace_source", locate_args("file", kFileTitle)), "code"), "validation");

    TempDir elsewhere;
    const fs::path moved = elsewhere.path() / "guide.md";
    write_file(moved, "# moved\n");
    const std::string source = one("SELECT folder_source_id FROM boxes WHERE id = '" + file_box + "'");
    // Read before the change, so the query below can subtract it: going from 3 to 4 yields the
    // trailing 1.
    const std::string revision = one("SELECT revision FROM folder_sources WHERE id = '" + source + "'");
    // Count and newest timestamp together reveal an added or a rewritten row. COALESCE matters
    // because NULL would swallow the whole string on an empty table.
    const std::string outbox = "SELECT COUNT(*) || ' ' || COALESCE(MAX(updated_at), 0) FROM portable_workspace_outbox";
    const std::string queued = one(outbox);
    // Starting from `missing` makes the later `available` proof that the command set it.
    exec("UPDATE folder_sources SET status = 'missing' WHERE id = '" + source + "'");
    dialogs->answer_file(moved);
    auto box = ok("locate_workspace_source", locate_args("file", kFileTitle));
    EXPECT_EQ(text_of(box, "id"), file_box);
    EXPECT_EQ(one("SELECT status || ' ' || CAST(locator_native AS TEXT) || ' ' || (revision - " + revision +
                  ") FROM folder_sources WHERE id = '" + source + "'"),
              "available " + fs::canonical(moved).string() + " 1");
    EXPECT_EQ(one("SELECT platform || ' ' || CAST(locator_native AS TEXT) || ' ' || available || ' ' || "
                  "identity_kind FROM portable_source_bindings WHERE portable_source_id = '" +
                  source + "'"),
              "linux " + fs::canonical(moved).string() + " 1 linux_dev_ino_v1");
    EXPECT_EQ(one(outbox), queued);  // the location stays on this device

    // With a folder ready to be chosen, `not_found` comes from the unknown box id and not from a
    // cancelled dialog.
    dialogs->answer_folder(folder);
    EXPECT_EQ(text_of(err("locate_workspace_source",
                          locate_args("directory", kFolderTitle, "0190aaaa-0000-7000-8000-000000000000")),
                      "code"),
              "not_found");
}

}  // namespace
}  // namespace vantarel::testing
