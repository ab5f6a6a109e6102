// Reading a text item's document and keeping its unsaved text as a recovery draft, called as the
// interface calls them: the default world's file box is a text file below the workspace folder.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "storage/startup_test_support.hpp"
#include "support/workspace_session_support.hpp"
#include "use_cases/managed_sync_calls.hpp"
#include "util/sha.hpp"

namespace vantarel::testing {
namespace {
namespace fs = std::filesystem;

constexpr std::string_view kInvalidItem = "This workspace item contains invalid or unsupported session state.";
constexpr std::string_view kNotFound = "This object no longer exists.";
// Also the answer for text with a NUL character, whatever its length.
constexpr std::string_view kTooLarge = "This recovery draft exceeds the 1 MiB safety limit.";
constexpr std::string_view kCapacity = "Workspace recovery storage has reached its 16 MiB safety limit.";
constexpr std::string_view kExpired = "This text-editing session expired. Close and reopen the document before saving.";
constexpr std::size_t kMiB = 1'048'576;

class RecoveryDraftsTest : public SessionTest {
protected:
    // Reading the document is what opens the edit session. Each save must name both the item and
    // that session, so both ids are kept for the tests.
    RecoveryDraftsTest() {
        ItemInput in;
        in.kind = "text";
        in.content_type = "\"text/markdown\"";
        item = text_of(create(in), "id");
        auto document = ok("read_workspace_text_document", "{\"itemId\":\"" + item + "\"}");
        EXPECT_EQ(text_of(document, "editable"), "true");
        session = text_of(document, "editSessionId");
    }
    // An empty id stands for the fixture's own, so an empty id itself cannot be sent this way. The
    // values go through the JSON writer, which escapes quotes and control characters in the
    // content.
    std::string save_args(const std::string& content, std::string item_id = "", std::string session_id = "") {
        return "{\"workspaceItemId\":" + json::to_compact(item_id.empty() ? item : item_id) +
               ",\"editSessionId\":" + json::to_compact(session_id.empty() ? session : session_id) +
               ",\"content\":" + json::to_compact(content) + "}";
    }
    // Gives one "id conflict" string per draft, in the order of the reply, so a single comparison
    // checks order, membership and conflict state.
    std::vector<std::string> drafts() {
        std::vector<std::string> out;
        auto list = ok("load_workspace_recovery_drafts", "{\"worldId\":\"" + world + "\"}");
        for (const auto& d : list.root().as_array())
            out.push_back(std::string(d.find("workspaceItemId")->as_string()) + " " +
                          json::to_compact(*d.find("sourceConflict")));
        return out;
    }
    // Drafts of other items holding `bytes` in all (their rows count whether or not they read).
    void fill_drafts(std::int64_t bytes) {
        // Works in rows of at most 1 MiB, each on a text item of its own. 16,777,206 bytes become
        // 15 rows of 1,048,576 and one of 1,048,566.
        while (bytes > 0) {
            const std::int64_t n = std::min<std::int64_t>(bytes, kMiB);
            // The content is empty and only the byte_count column carries the size, so the total
            // is reached without storing megabytes. Such rows are damaged for a reader but still
            // count towards the limit.
            exec("INSERT INTO workspace_recovery_drafts VALUES ('" + insert_item("text") + "', zeroblob(32), '', " +
                 std::to_string(n) + ", 1, 1)");
            bytes -= n;
        }
    }

    std::string item, session;
};

// The conflict is worked out anew at each listing, by comparing the file's present bytes with the
// fingerprint stored at the save. That is why putting the old bytes back clears it.
TEST_F(RecoveryDraftsTest, ADraftConflictsOnceItsFileMovesOn) {
    auto saved = ok("save_workspace_recovery_draft", save_args("unsaved text"));
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The fingerprint is the SHA-256 of the file on disk, not of the unsaved text in the draft.
    EXPECT_EQ(text_of(saved, "sourceFingerprint"), util::sha256_hex(util::as_bytes(bytes)));
    EXPECT_EQ(text_of(saved, "sourceConflict"), "false");
    EXPECT_EQ(drafts(), (std::vector<std::string>{item + " false"}));
    write_file(file, bytes + "changed elsewhere");
    EXPECT_EQ(drafts(), (std::vector<std::string>{item + " true"}));
    write_file(file, bytes);
    EXPECT_EQ(drafts(), (std::vector<std::string>{item + " false"}));
    // A file that has grown to 1 MiB and one byte counts as a conflict; the listing itself still
    // succeeds.
    write_file(file, std::string(kMiB + 1, 'a'));
    EXPECT_EQ(drafts(), (std::vector<std::string>{item + " true"}));
    fs::remove(file);
    // With its file gone the draft is still listed, so the unsaved text remains within reach.
    EXPECT_EQ(drafts(), (std::vector<std::string>{item + " true"}));
}

TEST_F(RecoveryDraftsTest, OneDraftHoldsAtMostOneMebibyteOfTextWithoutNul) {
    struct Case {
        std::string name;
        std::string content;
        bool stored;
    };
    std::string two_byte;
    // 524,288 characters of two bytes each make exactly 1,048,576 bytes. The stored count has to
    // be the bytes, not the characters.
    for (std::size_t i = 0; i < kMiB / 2; ++i) two_byte += "\xc3\xa9";
    const std::vector<Case> cases = {
        {"exactly 1 MiB", std::string(kMiB, 'a'), true},
        {"one byte more", std::string(kMiB + 1, 'a'), false},
        {"1 MiB of two-byte characters", two_byte, true},
        {"a NUL character", std::string("a\0b", 3), false},
        {"empty", "", true},
    };
    for (const Case& c : cases) {
        // Starting from an empty table lets the queries below go without a WHERE: one row after a
        // save, none after a refusal.
        exec("DELETE FROM workspace_recovery_drafts");
        auto reply = call("save_workspace_recovery_draft", save_args(c.content));
        EXPECT_EQ(reply.resolved, c.stored) << c.name;
        if (c.stored) {
            EXPECT_EQ(one("SELECT byte_count FROM workspace_recovery_drafts"), std::to_string(c.content.size()))
                << c.name;
        } else {
            // The NUL case is only three bytes long and gets the same message as the text that is
            // too long.
            EXPECT_NE(reply.json.find(kTooLarge), std::string::npos) << c.name << ": " << reply.json;
            EXPECT_EQ(one("SELECT COUNT(*) FROM workspace_recovery_drafts"), "0") << c.name;
        }
    }
}

TEST_F(RecoveryDraftsTest, AllDraftsTogetherStayWithinSixteenMebibytes) {
    struct Case {
        std::string name;
        std::int64_t others;
        std::int64_t own;  // the item's present draft, 0 for none
        std::size_t content;
        bool stored;
    };
    // The limit is 16 x 1,048,576 = 16,777,216 bytes, itself allowed: 16,777,206 + 10 fits and +
    // 11 is one too many. An item's present draft is left out of the sum, as the new one replaces
    // it: 15 MiB of others + 1 MiB new is exactly full, whether the old draft held 1 MiB or one
    // byte less. With one more byte among the others the same save is refused.
    const std::vector<Case> cases = {
        {"16,777,206 + 10", 16'777'206, 0, 10, true},
        {"16,777,206 + 11", 16'777'206, 0, 11, false},
        {"full, replacing its own 1 MiB", 15 * static_cast<std::int64_t>(kMiB), static_cast<std::int64_t>(kMiB), kMiB,
         true},
        {"full, growing its own draft", 15 * static_cast<std::int64_t>(kMiB), static_cast<std::int64_t>(kMiB) - 1, kMiB,
         true},
        {"past full by its growth", 15 * static_cast<std::int64_t>(kMiB) + 1, static_cast<std::int64_t>(kMiB) - 1, kMiB,
         false},
    };
    for (const Case& c : cases) {
        exec("DELETE FROM workspace_recovery_drafts");
        // `fill_drafts` adds new items in each round; without this they would pile up from case to
        // case. The fixture's item must stay, because the session belongs to it.
        exec("DELETE FROM workspace_items WHERE id <> '" + item + "'");
        fill_drafts(c.others);
        if (c.own > 0)
            exec("INSERT INTO workspace_recovery_drafts VALUES ('" + item + "', zeroblob(32), '', " +
                 std::to_string(c.own) + ", 7, 7)");
        auto reply = call("save_workspace_recovery_draft", save_args(std::string(c.content, 'x')));
        EXPECT_EQ(reply.resolved, c.stored) << c.name << ": " << reply.json.substr(0, 200);
        // No draft reads as 0, which matches `own` in the cases that start without one.
        const std::string own =
            one("SELECT COALESCE((SELECT byte_count FROM workspace_recovery_drafts WHERE "
                "workspace_item_id = '" +
                item + "'), 0)");
        if (!c.stored) {
            EXPECT_NE(reply.json.find(kCapacity), std::string::npos) << c.name;
            EXPECT_EQ(own, std::to_string(c.own)) << c.name;  // the present draft stays as it was
        } else {
            EXPECT_EQ(own, std::to_string(c.content)) << c.name;
        }
    }
    // A replaced draft keeps its first creation time.
    EXPECT_EQ(one("SELECT created_at FROM workspace_recovery_drafts WHERE workspace_item_id = '" + item + "'"), "7");
}

TEST_F(RecoveryDraftsTest, SessionsAndItemsAreFoundOnlyAsTheyAreNamed) {
    std::string upper = session;
    for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    // A session id is accepted in upper case and in braces, while an item id has to match as it is
    // written.
    ok("save_workspace_recovery_draft", save_args("a", "", upper));
    ok("save_workspace_recovery_draft", save_args("b", "", "{" + session + "}"));
    std::string upper_item = item;
    for (char& ch : upper_item) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    // An upper-case item id is well formed but names no stored item, hence not found; "item-1" is
    // no id at all and is refused as invalid. A malformed session id gets the same answer as an
    // expired one.
    EXPECT_EQ(error_message("save_workspace_recovery_draft", save_args("c", upper_item)), kNotFound);
    EXPECT_EQ(error_message("save_workspace_recovery_draft", save_args("c", "item-1")), kInvalidItem);
    EXPECT_EQ(error_message("save_workspace_recovery_draft", save_args("c", "", "not-a-session")), kExpired);

    // A session of another document belongs to another item.
    const fs::path other = folder / "other.md";
    write_file(other, "# other\n");
    ItemInput in;
    in.kind = "text";
    in.object_id = folder_box;
    in.source_ref = "\"" + entry(folder_box, other) + "\"";
    const std::string other_item = text_of(create(in), "id");
    // Reading the second document opens a second session, which is alive but bound to the other
    // item. Using it for the first item is therefore an invalid request and not an expired
    // session.
    auto document = ok("read_workspace_text_document", "{\"itemId\":\"" + other_item + "\"}");
    EXPECT_EQ(text_of(document, "content"), "# other\n");
    EXPECT_EQ(error_message("save_workspace_recovery_draft", save_args("d", "", text_of(document, "editSessionId"))),
              kInvalidItem);

    // Every lookup restarts the session's 7200 seconds; idle longer, it is gone.
    auto now = std::chrono::steady_clock::now();
    // The clock holds a reference to the local `now`, so moving `now` moves the sessions' time
    // without waiting. It must be replaced again before this test returns, or it would refer to a
    // variable that is gone.
    state->text_sessions->now = [&now] { return now; };
    ok("save_workspace_recovery_draft", save_args("d"));
    now += std::chrono::seconds(7200);
    // Exactly 7200 idle seconds are still accepted. "f" is saved 14,400 seconds after "d" and
    // works only because "e" restarted the count; 7201 seconds after "f" the session has ended.
    ok("save_workspace_recovery_draft", save_args("e"));
    now += std::chrono::seconds(7200);
    ok("save_workspace_recovery_draft", save_args("f"));
    now += std::chrono::seconds(7201);
    EXPECT_EQ(error_message("save_workspace_recovery_draft", save_args("g")), kExpired);
    // The refused save of "g" left the earlier draft as it was.
    EXPECT_EQ(one("SELECT content FROM workspace_recovery_drafts WHERE workspace_item_id = '" + item + "'"), "f");
    state->text_sessions->now = [] { return std::chrono::steady_clock::now(); };
}

TEST_F(RecoveryDraftsTest, ListsPutTheLatestFirstAndSkipDamagedRows) {
    // Has to exist before the first listing, as the count further down covers both calls of
    // `drafts`.
    storage::testing::LogWatch log;
    EXPECT_EQ(error_message("load_workspace_recovery_drafts", R"({"worldId":"world"})"), kInvalidItem);
    // A well-formed id of no world gives an empty list, not an error.
    EXPECT_EQ(answer("load_workspace_recovery_drafts", R"({"worldId":"0190aaaa-0000-7000-8000-000000000000"})"), "[]");
    const std::string older = insert_item("text");
    // Its byte count of 3 agrees with 'abc', so the row can be read. The all-zero fingerprint does
    // not match the item's file, which makes it a conflict.
    exec("INSERT INTO workspace_recovery_drafts VALUES ('" + older + "', zeroblob(32), 'abc', 3, 1, 5)");
    const std::string damaged = insert_item("text");
    // Says 2 bytes where 'abc' has 3. That mismatch is the damage: the row is skipped, though its
    // last timestamp is later than that of the older draft.
    exec("INSERT INTO workspace_recovery_drafts VALUES ('" + damaged + "', zeroblob(32), 'abc', 2, 1, 6)");
    ok("save_workspace_recovery_draft", save_args("newest"));
    EXPECT_EQ(drafts(), (std::vector<std::string>{item + " false", older + " true"}));
    EXPECT_EQ(drafts().size(), 2u);
    // One entry for the damaged row from each of the two listings.
    EXPECT_EQ(log.with_context("workspace_session.invalid_draft").size(), 2u);
    // Skipping does not delete: the damaged row is still stored beside the two listed ones.
    EXPECT_EQ(one("SELECT COUNT(*) FROM workspace_recovery_drafts"), "3");

    EXPECT_EQ(answer("discard_workspace_recovery_draft", "{\"workspaceItemId\":\"" + older + "\"}"), "null");
    // Discarding a draft that is already gone succeeds too, so the call can be repeated.
    EXPECT_EQ(answer("discard_workspace_recovery_draft", "{\"workspaceItemId\":\"" + older + "\"}"), "null");
    EXPECT_EQ(error_message("discard_workspace_recovery_draft", R"({"workspaceItemId":"x"})"), kInvalidItem);
}

TEST_F(RecoveryDraftsTest, OnlyTextItemsOfBoxesAreReadHere) {
    ItemInput pdf;
    auto pdf_item = text_of(create(pdf), "id");
    EXPECT_EQ(error_message("read_workspace_text_document", "{\"itemId\":\"" + pdf_item + "\"}"), kInvalidItem);
    // The session in the arguments is the fixture's live one, so it is the item that gets the
    // request refused.
    EXPECT_EQ(error_message("save_workspace_recovery_draft", save_args("x", pdf_item)), kInvalidItem);
    EXPECT_EQ(error_message("read_workspace_text_document", R"({"itemId":"0190aaaa-0000-7000-8000-000000000000"})"),
              kNotFound);
}

// The new file reaches the mirror through the refresh the program runs after the save: a box in the
// world, the program's own change, so the undo recorded before stays.
TEST_F(RecoveryDraftsTest, SaveAsKeepsTheEarlierUndoThroughItsOwnRefreshOfTheMirror) {
    states.managed_mirror = std::make_shared<dispatch::ManagedMirrorServices>();
    // Stands in for the program's refresh. One call may handle only part of the work, so it is
    // repeated with the same paths until nothing is left; 100 rounds are the bound that keeps a
    // test from hanging. An error ends it at once and is passed on.
    states.managed_mirror->apply_path_changes = [](const storage::LocalState& s,
                                                   std::vector<fs::path> paths) -> Result<void> {
        for (int i = 0; i < 100; ++i) {
            auto done = use_cases::apply_managed_path_changes(s, paths);
            if (!done) return Unexpected(std::move(done).error());
            if (!done->has_more) break;
        }
        return {};
    };
    // Brings the mirror up to date first: `true` for the first pass, `false` for those that
    // follow. What the later refresh finds is then the new file and not a backlog.
    for (auto scanned = use_cases::scan_managed_root(*state, true); scanned && scanned->has_more;)
        scanned = use_cases::scan_managed_root(*state, false);
    ok("save_workspace_recovery_draft", save_args("recovered text"));
    // Comes after the scan and the draft's save, so that only the save under a new name stands
    // between this entry and the check of the label.
    seed_undo_entry();
    const std::string boxes =
        "SELECT COUNT(*) FROM boxes b JOIN folder_sources s ON s.id = b.folder_source_id "
        "WHERE s.display_name = 'Recovered.md'";
    dialogs->answer_save_file(*state->managed_root / "Recovered.md");
    EXPECT_EQ(answer("save_workspace_recovery_draft_as", "{\"workspaceItemId\":\"" + item + "\"}"), "true");
    // The refresh ran within the command: by the time it answers, the new file has its box.
    EXPECT_EQ(one(boxes), "1");
    EXPECT_EQ(undo_label(), "Earlier change");
}

TEST_F(RecoveryDraftsTest, SaveAsWritesANewManagedFileAndThenDropsTheDraft) {
    ok("save_workspace_recovery_draft", save_args("recovered text"));
    // Cancelled: nothing changes.
    EXPECT_EQ(answer("save_workspace_recovery_draft_as", "{\"workspaceItemId\":\"" + item + "\"}"), "false");
    // Stops the test here if no dialog was shown, since the next line reads the first entry.
    ASSERT_EQ(dialogs->shown().size(), 1u);
    EXPECT_EQ(dialogs->shown()[0].title, "Save recovered managed text as");
    // A taken name: refused, the draft stays.
    dialogs->answer_save_file(file);
    // The chosen path is the item's own file, which exists; the command reports a conflict and
    // does not overwrite it.
    EXPECT_EQ(text_of(err("save_workspace_recovery_draft_as", "{\"workspaceItemId\":\"" + item + "\"}"), "code"),
              "conflict");
    EXPECT_EQ(one("SELECT COUNT(*) FROM workspace_recovery_drafts"), "1");
    // Written, then the draft goes.
    const fs::path target = *state->managed_root / "Recovered.md";
    dialogs->answer_save_file(target);
    EXPECT_EQ(answer("save_workspace_recovery_draft_as", "{\"workspaceItemId\":\"" + item + "\"}"), "true");
    // Read as raw bytes, so the file must hold the draft's text with nothing added and no line
    // ending changed.
    std::ifstream in(target, std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), "recovered text");
    EXPECT_EQ(one("SELECT COUNT(*) FROM workspace_recovery_drafts"), "0");
    // Without a draft: NotFound, only once the dialog was answered.
    dialogs->answer_save_file(*state->managed_root / "Again.md");
    EXPECT_EQ(error_message("save_workspace_recovery_draft_as", "{\"workspaceItemId\":\"" + item + "\"}"), kNotFound);
    // The queued answer was used up, which shows that the dialog came before the search for a
    // draft.
    EXPECT_EQ(dialogs->pending(), 0u);
    EXPECT_FALSE(fs::exists(*state->managed_root / "Again.md"));
}

}  // namespace
}  // namespace vantarel::testing
