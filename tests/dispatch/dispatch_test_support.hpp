/*
 * Builds a complete dispatcher for tests, so that a command can be sent as JSON text and its reply
 * compared as text. The fixture fills a state registry with real gates and a database without
 * tables, and plugs in fakes for the remote world, terminals, portals and media. The fakes record
 * their calls and answer according to a few fixed ids or sizes, so a test picks success or failure
 * by its arguments. Commands are looked up in the program's own table through a wrapper that swaps
 * the body of two of them.
 */
#pragma once
// A dispatcher wired to the in-process host, with every state object registered and fakes for the
// services whose owners come later.

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "commands/command_table.hpp"
#include "dispatch/command_answers.hpp"
#include "dispatch/command_call.hpp"
#include "dispatch/drop_broker.hpp"
#include "dispatch/workspace_selections.hpp"
#include "internet/remote_world.hpp"
#include "json/codec.hpp"
#include "native/local_media_service.hpp"
#include "native/program_portals.hpp"
#include "native/terminals/terminal_registry.hpp"
#include "records/commands/media_records.hpp"
#include "storage/database/database.hpp"
#include "support/fake_host.hpp"
#include "support/temp_dir.hpp"
#include "use_cases/folder_views.hpp"

namespace vantarel::dispatch::testing {

// Stands for the internet side, with values the test sets directly. They are atomic so that a test
// can change them while another thread reads them.
class FakeRemoteWorld : public RemoteWorldService {
public:
    std::uint64_t loads_in_progress() const override { return loads.load(); }
    InternetSessionSlot session_slot() const override {
        // Counts the lookups, so a test can tell whether the slot was consulted at all. The
        // counter is mutable because this method is const.
        ++slot_reads;
        return slot.load();
    }
    std::atomic<std::uint64_t> loads{0};
    std::atomic<InternetSessionSlot> slot{InternetSessionSlot::Empty};
    mutable std::atomic<int> slot_reads{0};
};

// Terminal fake without real sessions. Starting one fails every time, input and stop succeed only
// for the id "running", and a restart succeeds for any id.
class FakeTerminals : public TerminalRegistry {
public:
    Result<records::TerminalSessionDto> start_session(std::string_view, std::string_view, std::uint16_t, std::uint16_t,
                                                      native::TerminalChannel) override {
        return Unexpected(CoreError(ErrorKind::TerminalUnavailable));
    }
    Result<void> write_input(std::string_view session_id, std::span<const std::uint8_t> bytes) override {
        std::lock_guard lock(mutex);
        // The input is noted before the id is checked, so refused writes appear in the list too.
        // The bytes are copied because the span does not own them.
        writes.emplace_back(std::string(session_id), std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
        if (session_id != "running") return Unexpected(CoreError(ErrorKind::NotFound));
        return {};
    }
    Result<void> resize(std::string_view session_id, std::uint16_t cols, std::uint16_t rows) override {
        std::lock_guard lock(mutex);
        resizes.push_back({std::string(session_id), cols, rows});
        // Widths up to 500 pass and 501 is refused; the attempt is already recorded by then.
        if (cols > 500) return Unexpected(CoreError(ErrorKind::InvalidTerminalRequest));
        return {};
    }
    Result<records::TerminalSessionDto> restart(std::string_view session_id, std::uint16_t, std::uint16_t) override {
        return records::TerminalSessionDto{std::string(session_id), "bash", true, false};
    }
    Result<void> stop(std::string_view session_id) override {
        if (session_id != "running") return Unexpected(CoreError(ErrorKind::TerminalSessionExpired));
        return {};
    }
    struct Resize {
        std::string session_id;
        std::uint16_t cols;
        std::uint16_t rows;
    };
    // Guards both lists below. A test that reads them while calls may still be running needs this
    // lock too.
    std::mutex mutex;
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> writes;
    std::vector<Resize> resizes;
};

// Writes each call it tracks as one line of text, so a test can compare both the calls and their
// order. The words are the fake's own: return_to_world is noted as "hide" and close_program as
// "close". The three methods that close groups of sessions leave no trace.
class FakePortals : public NativeAppPortalRegistry {
public:
    bool available() const override { return true; }
    Result<native::PortalOpening> open(const native::ProgramPortalTarget& target, const native::PortalScreenRect&,
                                       std::uint64_t) override {
        calls.push_back("open " + target.poster_id);
        return native::PortalOpening{};
    }
    Result<void> redock(std::string_view session_id, const native::PortalScreenRect& rect) override {
        calls.push_back("redock " + std::string(session_id) + " " + std::to_string(rect.width));
        // Any id but "docked" counts as an expired session here, after the call has been noted.
        if (session_id != "docked") return Unexpected(CoreError(ErrorKind::NativeAppPortalSessionExpired));
        return {};
    }
    Result<void> resume(std::string_view session_id, const native::PortalScreenRect&) override {
        calls.push_back("resume " + std::string(session_id));
        return {};
    }
    Result<native::PortalPreview> return_to_world(std::string_view session_id) override {
        calls.push_back("hide " + std::string(session_id));
        return native::PortalPreview{};
    }
    Result<native::PortalPreview> detach(std::string_view session_id) override {
        calls.push_back("detach " + std::string(session_id));
        return native::PortalPreview{};
    }
    Result<native::PortalPreview> close_program(std::string_view session_id) override {
        calls.push_back("close " + std::string(session_id));
        return native::PortalPreview{};
    }
    void abandon(std::string_view session_id) override { calls.push_back("abandon " + std::string(session_id)); }
    void close_poster_sessions(std::string_view) override {}
    void close_all_sessions() override {}
    void close_world_sessions(std::string_view) override {}
    std::vector<std::string> calls;
};

// Accepts every release except that of the id "not-a-uuid", which is noted as well before it
// fails.
class FakeMedia : public LocalMediaService {
public:
    Result<void> release(std::string_view media_id) override {
        released.emplace_back(media_id);
        if (media_id == "not-a-uuid") return Unexpected(CoreError(ErrorKind::LocalMediaExpired));
        return {};
    }
    std::vector<std::string> released;
};

inline const std::string kMoveBoxArguments =
    R"({"id":"b1","gridX":1,"gridY":0,"gridZ":2,"rotationQuarterTurns":0,"revision":3})";

// A command whose body is still to come: it answers `unsupported`. Every command of the program has its
// body now, so this fixture's table serves one of them without it.
inline const std::string kAwaitingCommand = "load_internet_world_chunks";
inline const std::string kAwaitingArguments = R"({"sessionId":"s","chunkIds":[]})";

// A guarded task command without arguments whose service this fixture leaves out: its body stands in
// for one, so that it passes every gate and answers `unsupported`.
inline const std::string kGuardedCommand = "synchronize_portable_workspace";
inline const std::string kGuardedArguments = "{}";
inline Outcome answer_without_the_service(CommandCall&) {
    return dispatch::answer(Result<void>(fail(ErrorKind::CommandUnavailable)));
}

// The program's table, with `kAwaitingCommand` as it stood before its body was built and
// `kGuardedCommand` with the stand-in body.
inline const CommandSpec* find_command_awaiting_one_body(std::string_view name) {
    const CommandSpec* found = commands::find_command(name);
    // Unknown names and ordinary commands go straight through, so for them the program's table is
    // what gets tested.
    if (found == nullptr || (name != kAwaitingCommand && name != kGuardedCommand)) return found;
    // The changed rows are static copies: the caller receives a pointer that must stay valid, and
    // the program's table must not change. Both copies are made on the first request for either
    // name, so both commands have to exist in the real table.
    static const CommandSpec awaiting = [] {
        CommandSpec spec = *commands::find_command(kAwaitingCommand);
        spec.body = nullptr;
        return spec;
    }();
    static const CommandSpec guarded = [] {
        CommandSpec spec = *commands::find_command(kGuardedCommand);
        spec.body = dispatch::body<&answer_without_the_service>().body;
        return spec;
    }();
    return name == kAwaitingCommand ? &awaiting : &guarded;
}

inline const std::string kUnsupported =
    R"({"code":"unsupported","message":"This action is not available in this version of Vantarel.","retryable":false})";
// The guard test compares this text whole with a refusal's json(), so member order, spacing and
// wording all count.
inline const std::string kBlockedByInternetWorld =
    R"({"code":"permission_denied","message":"Local Vantarel data and native actions are unavailable while an internet world is active.","retryable":false})";
// What a command body that reaches the schema-less database answers: a database failure record.
inline bool database_failure(const Reply& reply) {
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // The message after the code is left open, and a resolved reply does not count.
    return !reply.resolved && reply.json.rfind(R"({"code":"database",)", 0) == 0;
}
inline const std::string kBriefly =
    R"({"code":"busy","message":"Vantarel is briefly finishing trusted local workspace maintenance.","retryable":true})";

// A plain-text rejection as it travels: a JSON string.
inline std::string text_value(std::string_view text) { return json::to_compact(std::string(text)); }
// Both helpers expect text that is already JSON; a plain-text rejection goes through text_value
// first.
inline Reply rejected(std::string json) { return Reply{false, std::move(json)}; }
inline Reply resolved(std::string json) { return Reply{true, std::move(json)}; }

class DispatchTest : public ::testing::Test {
protected:
    DispatchTest() {
        // A database without the schema: a command body that reaches storage answers a database failure.
        states.local_state = std::make_shared<LocalState>();
        // Needs the local state from the line above, since the views are attached to that very
        // object.
        states.folder_views = use_cases::attach_folder_views(*states.local_state);
        auto pool =
            storage::open_database_pool(scratch.path() / "schema-less.sqlite3", storage::ConnectionProfile::local());
        // This is the local result of opening the database, which hides the fixture's task pool of
        // the same name inside the constructor.
        if (pool) states.local_state->database = *pool;
        states.local_state->write_gate = storage::WriteGate::create();
        // The preference commands reach the same database and write gate, as in the running program.
        states.preferences = std::make_shared<PreferenceState>(
            PreferenceState{states.local_state->database, states.local_state->write_gate});
        states.world_load = std::make_shared<WorldLoadGate>();
        states.local_access = LocalAccessGate::create();
        // The registry and the fixture share each fake. Commands reach it through its interface,
        // while a test uses the fixture's pointer to set its answers and read its records.
        states.media = media;
        states.remote_world = remote;
        states.broker = broker;
        states.terminals = terminals;
        states.native_app_portals = portals;
        states.selections = std::make_shared<WorkspaceSelectionState>();
    }

    // Sends one command through the host and returns its reply. A missing answer fails the test,
    // but an empty Reply still comes back, so the caller's own checks can run on.
    Reply call(std::string command, std::string arguments = "{}") {
        auto reply = host.call(dispatcher, std::move(command), std::move(arguments));
        EXPECT_TRUE(reply.has_value()) << "no answer";
        return reply.value_or(Reply{});
    }

    vantarel::testing::TempDir scratch;
    std::shared_ptr<FakeRemoteWorld> remote = std::make_shared<FakeRemoteWorld>();
    std::shared_ptr<FakeTerminals> terminals = std::make_shared<FakeTerminals>();
    std::shared_ptr<FakePortals> portals = std::make_shared<FakePortals>();
    std::shared_ptr<FakeMedia> media = std::make_shared<FakeMedia>();
    std::shared_ptr<ExternalDropBroker> broker = std::make_shared<ExternalDropBroker>();
    // Filled by the constructor body, which runs after the dispatcher below has already been made
    // with it.
    StateRegistry states;
    FakeHost host;
    TaskPool pool{2};  // joined before the host and the states go
    // Declared last because it is built from the three members above; it is therefore also the
    // first to be destroyed.
    Dispatcher dispatcher{states, host, pool, &find_command_awaiting_one_body};
};

}  // namespace vantarel::dispatch::testing
