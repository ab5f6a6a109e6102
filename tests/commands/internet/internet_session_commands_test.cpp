// The internet-world service through the commands that reach it: cancelling a load before and after it
// registered, leaving a world (and failing to, while its folder cannot go), replacing a session, and
// local commands refused while a world is open and allowed once it is closed.

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>

#include "commands/internet/refusing_remover.hpp"
#include "internet/internet_sessions.hpp"
#include "support/command_test_support.hpp"
#include "support/temp_dir.hpp"

namespace vantarel::testing {
namespace {

namespace fs = std::filesystem;
using internet::InternetWorldSession;

constexpr const char* kSessionMediaBase = "http://vantarel-media.localhost:4321/";
constexpr std::string_view kRequest = "7f3b9c2e-1d4a-4e8b-9a6f-2c5d8e1f4a7b";
const std::string kInvalidContent =
    "This internet-world content item is invalid or no longer belongs to the active object.";
const std::string kSessionExpired = "This temporary internet-world session is no longer active.";
const std::string kCleanup =
    "Vantarel could not remove all temporary internet-world data. Close active media and try leaving again.";

// Runs real commands against a real service. The service and the local commands share one access
// gate, so opening a world here is what blocks commands such as `list_world_backups`.
class InternetSessionCommands : public CommandTest {
protected:
    InternetSessionCommands() {
        // The remover passed in can be told to fail for a chosen folder, which stands in for a
        // file held open without depending on how the platform locks files.
        service = internet::prepare_internet_session_root(
            data.path(), states.local_access, internet::MediaSite{kSessionMediaBase, ""}, refusing.remover());
        states.remote_world = service;
    }

    // A session as a load installs it: its own folder, and the gate's exclusive side when entering.
    InternetWorldSession session(std::string id) {
        auto folder = service->create_session_folder();
        EXPECT_TRUE(folder);
        // A file in the folder gives the failed-removal test something to look for afterwards.
        std::ofstream(folder->path() / "world.vantarel") << "package";
        InternetWorldSession s;
        s.session_id = std::move(id);
        s.package_role = "world";
        s.session_folder = std::move(*folder);
        return s;
    }
    // Installs a session, taking the gate's exclusive side only if the service does not hold it
    // yet. A second `enter` is a replacement and passes no hold, as the first one is still in
    // force.
    void enter(std::string id) {
        std::optional<util::LocalAccessHold> hold;
        if (!service->holds_local_access()) hold = states.local_access->exclusive();
        ASSERT_TRUE(service->install_internet_session(session(std::move(id)), std::move(hold)));
    }
    std::string close(std::string_view id) { return R"({"sessionId":")" + std::string(id) + R"("})"; }
    std::string cancel(std::string_view id) { return R"({"requestId":")" + std::string(id) + R"("})"; }
    // Counts what lies directly under the sessions folder, so a folder left behind by a failed or
    // replaced session shows up in the number.
    std::size_t folders() const {
        return static_cast<std::size_t>(
            std::distance(fs::directory_iterator(data.path() / internet::kInternetSessionsFolder), {}));
    }

    // A folder whose removal fails, as while a file in it is held open.
    void hold_open(fs::path folder) { refusing.hold_open(std::move(folder)); }
    // Returns an empty path when no session with this id is open. The path is copied out of the
    // callback, so it stays valid after the session has gone.
    fs::path open_folder(std::string_view id) {
        return service->read_session(id, [](const InternetWorldSession& s) { return s.session_folder.path(); })
            .value_or(fs::path());
    }

    TempDir data;
    // Declared before `service`, so it outlives the service that was given its remover.
    RefusingRemover refusing;
    std::shared_ptr<internet::InternetWorldService> service;
};

// The cancel may arrive before the load it is meant for. It is remembered, ends the first load
// with that id and is used up by doing so, so the second attempt starts with its flag down.
TEST_F(InternetSessionCommands, ACancellationBeforeRegistrationEndsThatLoadOnce) {
    // The id is sent in capitals and braces while the load uses the plain lower-case form: both
    // parse to the same UUID.
    EXPECT_EQ(answer("cancel_internet_world_load", cancel("{7F3B9C2E-1D4A-4E8B-9A6F-2C5D8E1F4A7B}")), "null");
    const auto id = *util::Uuid::parse(kRequest);
    const auto first = service->begin_internet_load(id);
    ASSERT_FALSE(first);
    EXPECT_EQ(first.error().kind(), ErrorKind::InternetWorldLoadCancelled);
    const auto again = service->begin_internet_load(id);
    ASSERT_TRUE(again);
    EXPECT_FALSE(again->cancel_flag->load());
}

TEST_F(InternetSessionCommands, CancellingTheRunningLoadRaisesItsFlagAndFiresItsSignal) {
    const auto id = *util::Uuid::parse(kRequest);
    const auto ticket = service->begin_internet_load(id);
    ASSERT_TRUE(ticket);
    // One load runs at a time. A different id is refused while the first is registered, and with a
    // network error, not a cancellation.
    const auto other = service->begin_internet_load(*util::Uuid::parse("00000000-0000-4000-8000-000000000001"));
    ASSERT_FALSE(other);
    EXPECT_EQ(other.error().kind(), ErrorKind::InternetWorldNetwork);

    EXPECT_EQ(answer("cancel_internet_world_load", cancel(kRequest)), "null");
    EXPECT_TRUE(ticket->cancel_flag->load());
    // A wait of zero seconds only polls: the signal must already be ready when the command
    // returns.
    EXPECT_EQ(ticket->cancel_signal.wait_for(std::chrono::seconds(0)), std::future_status::ready);
    // The registration is gone: the next load registers, and the old load's finish changes nothing.
    service->finish_internet_load(id);
    const auto next = service->begin_internet_load(id);
    ASSERT_TRUE(next);
    EXPECT_FALSE(next->cancel_flag->load());
}

// The set of remembered cancellations holds 64. Cancellations 0 to 63 fill it, and number 64 finds
// it full, clears it and is then stored alone.
TEST_F(InternetSessionCommands, SixtyFourRememberedCancellationsMakeRoomForTheNext) {
    std::vector<util::Uuid> ids;
    for (int i = 0; i < 65; ++i) {
        // A UUID in text is 36 characters, plus one for the terminator. The counter fills the last
        // twelve digits, so each id is distinct.
        char text[37];
        std::snprintf(text, sizeof text, "00000000-0000-4000-8000-%012d", i);
        ids.push_back(*util::Uuid::parse(text));
        EXPECT_EQ(answer("cancel_internet_world_load", cancel(text)), "null");
    }
    // The 65th emptied the set before it was added: only it is remembered.
    EXPECT_TRUE(service->begin_internet_load(ids[0]));
    // Frees the registration, so the refusal on the next line comes from the remembered
    // cancellation and not from a load still running.
    service->finish_internet_load(ids[0]);
    EXPECT_FALSE(service->begin_internet_load(ids[64]));
}

TEST_F(InternetSessionCommands, ARequestIdentifierThatIsNoUuidIsRefused) {
    EXPECT_EQ(error_message("cancel_internet_world_load", cancel("not-a-uuid")), kInvalidContent);
}

TEST_F(InternetSessionCommands, LeavingGivesLocalAccessBackAndOnlyTheOpenSessionCanBeLeft) {
    // Checked before entering, so that the later refusal is known to come from the open world.
    ASSERT_TRUE(call("list_world_backups").resolved);
    enter("session-1");
    EXPECT_EQ(folders(), 1u);
    EXPECT_EQ(refusal("list_world_backups", "{}"), kLocalAccessBlocked);

    // A wrong id is an error and must leave the open session as it was, still in its slot.
    EXPECT_EQ(error_message("close_internet_world", close("session-0")), kSessionExpired);
    EXPECT_EQ(service->session_slot(), internet::InternetSessionSlot::Open);

    EXPECT_EQ(answer("close_internet_world", close("session-1")), "null");
    EXPECT_EQ(folders(), 0u);
    EXPECT_EQ(service->session_slot(), internet::InternetSessionSlot::Empty);
    EXPECT_FALSE(service->holds_local_access());
    EXPECT_TRUE(call("list_world_backups").resolved);
}

TEST_F(InternetSessionCommands, ClosingWithNoSessionOpenEmptiesTheCache) {
    {
        // The lock is held only inside this block, so it is released before the close command
        // empties the same cache.
        std::lock_guard hold(service->fetch_cache().lock);
        service->fetch_cache().cache.insert_body("k", std::make_shared<const std::vector<std::uint8_t>>(3), 3);
    }
    // With no session open any id is accepted, and the call still clears what earlier fetches
    // left.
    EXPECT_EQ(answer("close_internet_world", close("anything")), "null");
    std::lock_guard hold(service->fetch_cache().lock);
    EXPECT_FALSE(service->fetch_cache().cache.get_body("k"));
}

// Removal has to succeed before the session is given up. Otherwise the slot, the gate and the
// folder's contents stay as they were, and the same close can be tried again.
TEST_F(InternetSessionCommands, AFolderThatCannotGoKeepsTheSessionUntilItCan) {
    enter("session-1");
    hold_open(open_folder("session-1"));
    EXPECT_EQ(error_message("close_internet_world", close("session-1")), kCleanup);
    EXPECT_EQ(service->session_slot(), internet::InternetSessionSlot::Open);
    EXPECT_EQ(refusal("list_world_backups", "{}"), kLocalAccessBlocked);
    // The package file is still there, so the refused removal has not left a half-emptied folder
    // behind a session that is still open.
    EXPECT_TRUE(service
                    ->read_session("session-1",
                                   [](const InternetWorldSession& s) {
                                       return fs::exists(s.session_folder.path() / "world.vantarel");
                                   })
                    .value_or(false));

    // An empty path ends the simulated hold, and the retry then succeeds.
    hold_open({});
    EXPECT_EQ(answer("close_internet_world", close("session-1")), "null");
    EXPECT_TRUE(call("list_world_backups").resolved);
}

TEST_F(InternetSessionCommands, AReplacementWhoseOldFolderCannotGoKeepsTheOldSession) {
    enter("session-1");
    InternetWorldSession next = session("session-2");
    // Read before `next` is moved into the install call, since the test must look for the folder
    // afterwards.
    const fs::path next_folder = next.session_folder.path();
    hold_open(open_folder("session-1"));
    // No hold is passed because the service keeps the one from `session-1`.
    const auto installed = service->install_internet_session(std::move(next), std::nullopt);
    ASSERT_FALSE(installed);
    EXPECT_EQ(installed.error().kind(), ErrorKind::InternetWorldCleanup);
    hold_open({});
    EXPECT_FALSE(fs::exists(next_folder)) << "the new session's folder goes";
    // The old session can still be read after the failed replacement, so the user stays in the
    // world that was open.
    EXPECT_TRUE(service->read_session("session-1", [](const InternetWorldSession&) { return true; }));

    // A replacement that can remove the old folder keeps the hold the first load took.
    enter("session-3");
    // One folder means that the old session's was removed and the new one's kept.
    EXPECT_EQ(folders(), 1u);
    EXPECT_EQ(refusal("list_world_backups", "{}"), kLocalAccessBlocked);
    // Closing the replacement releases the hold taken for `session-1`, so local commands work
    // again.
    EXPECT_EQ(answer("close_internet_world", close("session-3")), "null");
    EXPECT_TRUE(call("list_world_backups").resolved);
}

}  // namespace
}  // namespace vantarel::testing
