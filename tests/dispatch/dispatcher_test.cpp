#include <gtest/gtest.h>

#include <condition_variable>
#include <fstream>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <thread>
#include <variant>

#include "diagnostics/service.hpp"
#include "dispatch_test_support.hpp"
#include "support/process_log.hpp"
#include "use_cases/folder_views.hpp"

namespace vantarel::dispatch::testing {
namespace {

using namespace std::chrono_literals;

// Near misses must not be folded into a real command: a typo, another letter case, a trailing
// space, a trailing NUL and the empty name.
TEST_F(DispatchTest, UnknownNameIsAnsweredWithTheNotFoundText) {
    // The length 9 keeps the NUL as the ninth character. Built from the literal alone the string
    // would end before it and be plain "move_box", which is a command.
    for (const std::string& name :
         std::vector<std::string>{"move_bx", "Move_box", "move_box ", std::string("move_box\0", 9), ""}) {
        EXPECT_EQ(call(name), rejected(text_value("Command " + name + " not found"))) << name;
    }
    // Spelled out once as a literal, so the check does not rest on `text_value` alone.
    EXPECT_EQ(call("move_bx"), rejected(R"("Command move_bx not found")"));
}

TEST_F(DispatchTest, CommandWithoutItsBodyAnswersUnsupported) {
    EXPECT_EQ(call(kAwaitingCommand, kAwaitingArguments), rejected(kUnsupported));
}

// One refused call: the command, its JSON arguments and the text of the refusal, before that text
// is encoded as a JSON string.
struct ArgumentCase {
    const char* command;
    const char* arguments;
    const char* rejection;
};

// The texts name the argument, the command and the offending value, and tell a wrong type from a
// value out of range.
TEST_F(DispatchTest, ArgumentFailuresAreAnsweredWithTheirExactTexts) {
    // The integers lie outside their types: 2147483648 is one above the largest i32, 70000 is
    // above the u16 limit of 65535, and 256 is one above the largest u8. A bad array element is
    // reported under the name of the whole argument, as with 256 in `data`.
    const ArgumentCase cases[] = {
        {"move_box", R"({"gridX":1,"gridY":0,"gridZ":2,"rotationQuarterTurns":0,"revision":3})",
         "invalid args `id` for command `move_box`: command move_box missing required key id"},
        {"move_box", R"({"id":null,"gridX":1,"gridY":0,"gridZ":2,"rotationQuarterTurns":0,"revision":3})",
         "invalid args `id` for command `move_box`: invalid type: null, expected a string"},
        {"move_box", R"({"id":"b1","gridX":"1","gridY":0,"gridZ":2,"rotationQuarterTurns":0,"revision":3})",
         "invalid args `gridX` for command `move_box`: invalid type: string \"1\", expected i32"},
        {"move_box", R"({"id":"b1","gridX":2147483648,"gridY":0,"gridZ":2,"rotationQuarterTurns":0,"revision":3})",
         "invalid args `gridX` for command `move_box`: invalid value: integer `2147483648`, expected i32"},
        {"move_box", R"({"id":"b1","gridX":1.5,"gridY":0,"gridZ":2,"rotationQuarterTurns":0,"revision":3})",
         "invalid args `gridX` for command `move_box`: invalid type: floating point `1.5`, expected i32"},
        {"terminal_resize", R"({"sessionId":"s","cols":70000,"rows":24})",
         "invalid args `cols` for command `terminal_resize`: invalid value: integer `70000`, expected u16"},
        {"terminal_write", R"({"sessionId":"running","data":[104,256]})",
         "invalid args `data` for command `terminal_write`: invalid value: integer `256`, expected u8"},
        {"set_appearance_theme", R"({"appearanceTheme":"blue"})",
         "invalid args `appearanceTheme` for command `set_appearance_theme`: unknown variant `blue`, expected "
         "`light` or `dark`"},
        {"add_wall_segments", R"({"roomId":"r","segments":{}})",
         "invalid args `segments` for command `add_wall_segments`: invalid type: map, expected a sequence"},
    };
    for (const ArgumentCase& c : cases) {
        EXPECT_EQ(call(c.command, c.arguments), rejected(text_value(c.rejection))) << c.command << " " << c.arguments;
    }
}

TEST_F(DispatchTest, ArgumentsAreDecodedInTheirDeclaredOrder) {
    // Both `id` and `revision` are missing: the first declared one is named.
    EXPECT_EQ(call("remove_cabinet"),
              rejected(text_value("invalid args `id` for command `remove_cabinet`: command remove_cabinet missing "
                                  "required key id")));
}

TEST_F(DispatchTest, OptionalArgumentSentAsNullIsOmitted) {
    // No command without a body takes an optional argument any more: a null `label` must reach the body
    // exactly as a missing one does (here the body meets a database without its tables), while a value of
    // another type is refused before it.
    const auto without_reference = [](const Reply& reply) {
        // Cuts the reply before its reference, which need not be the same in two replies. Without
        // that word `find` gives npos and the whole text is kept.
        return reply.json.substr(0, reply.json.find("Reference:"));
    };
    const auto omitted = call("update_door_label", R"({"id":"missing","revision":1})");
    const auto null = call("update_door_label", R"({"id":"missing","label":null,"revision":1})");
    // The two replies are compared with each other, so this test does not depend on the full
    // wording of the database failure.
    EXPECT_EQ(null.resolved, omitted.resolved);
    EXPECT_EQ(without_reference(null), without_reference(omitted));
    // Equal replies alone would prove little, since both calls could have been refused while
    // decoding. The word "database" shows that they got as far as the body.
    EXPECT_NE(omitted.json.find("database"), std::string::npos) << omitted.json;
    EXPECT_EQ(call("update_door_label", R"({"id":"missing","label":5,"revision":1})"),
              rejected(text_value("invalid args `label` for command `update_door_label`: invalid type: integer `5`, "
                                  "expected a string")));
}

TEST_F(DispatchTest, UndeclaredMembersAndRepeatedKeysFollowTheArgumentReader) {
    // Without an open workspace folder the publication answers null without reading anything.
    EXPECT_EQ(call("publish_portable_workspace_session", R"({"worldId":"w1","extra":[1]})"), resolved("null"));
    // The last of a repeated key counts.
    EXPECT_EQ(call("publish_portable_workspace_session", R"({"worldId":5,"worldId":"w1"})"), resolved("null"));
    // The same keys in the other order: a reader that kept the first value would accept "w1" here
    // and answer null, and one that kept the first above would have refused 5.
    EXPECT_EQ(call("publish_portable_workspace_session", R"({"worldId":"w1","worldId":5})"),
              rejected(text_value("invalid args `worldId` for command `publish_portable_workspace_session`: invalid "
                                  "type: integer `5`, expected a string")));
}

TEST_F(DispatchTest, ByteBodyFailsEveryNamedArgument) {
    // A raw byte body has no keys to look up, so the refusal differs from the one for a key
    // missing in JSON.
    auto replies = host.deliver_bytes(dispatcher, "terminal_stop", {1, 2, 3});
    EXPECT_EQ(replies->wait_first(5s),
              rejected(text_value("invalid args `sessionId` for command `terminal_stop`: command terminal_stop "
                                  "expected a value for key sessionId but the IPC call used a bytes payload")));
    // A command without arguments does not read the body.
    EXPECT_EQ(host.deliver_bytes(dispatcher, kGuardedCommand, {1})->wait_first(5s), rejected(kUnsupported));
}

TEST_F(DispatchTest, ArgumentTextThatIsNotJsonIsRejected) {
    // The text breaks off after the colon, so it fails as JSON before any argument can be looked
    // up.
    Reply reply = call(kGuardedCommand, R"({"id":)");
    EXPECT_FALSE(reply.resolved);
    // `rfind` with position 0 can match only at the start, so this is a prefix test. The parser's
    // own message after the colon is left open, and the escaped quote at the front opens the JSON
    // string.
    EXPECT_EQ(reply.json.rfind("\"invalid JSON arguments for command `" + kGuardedCommand + "`: ", 0), 0u)
        << reply.json;
}

// The order matters here: gate first, then the lookup of the name, then decoding. A call stopped
// by the gate therefore reveals neither whether its name exists nor whether its arguments are
// valid.
TEST_F(DispatchTest, InternetWorldGateRefusesEverythingOffTheAllowlistBeforeDecoding) {
    remote->slot = InternetSessionSlot::Open;
    EXPECT_EQ(call("move_box"), rejected(kBlockedByInternetWorld));  // no arguments read
    EXPECT_EQ(call("set_video_playback_preferences"), rejected(kBlockedByInternetWorld));
    // These arguments are valid and the session exists, so nothing but the gate can refuse this
    // call, and the empty list of writes shows that the body did not run.
    EXPECT_EQ(call("terminal_write", R"({"sessionId":"running","data":[1]})"), rejected(kBlockedByInternetWorld));
    EXPECT_TRUE(terminals->writes.empty());
    // An unknown name is refused like any other, not answered with the not-found text.
    EXPECT_EQ(call("move_bx"), rejected(kBlockedByInternetWorld));

    // Allowlisted commands reach their arm: here decoding, then the body.
    EXPECT_TRUE(database_failure(call("set_language", R"({"language":"nl"})")));
    // The text about the missing key can come only from decoding, so it shows that the gate let
    // the call pass.
    EXPECT_EQ(call("set_language"),
              rejected(text_value("invalid args `language` for command `set_language`: command set_language missing "
                                  "required key language")));
    EXPECT_EQ(call(kAwaitingCommand, kAwaitingArguments), rejected(kUnsupported));
}

// The gate closes when in doubt: a world that is still loading and a slot in the broken state both
// count as active.
TEST_F(DispatchTest, InternetWorldGateTreatsALoadOrABrokenSlotAsActive) {
    remote->loads = 1;
    // Set to zero just before the call, so that the count below covers this call alone.
    remote->slot_reads = 0;
    EXPECT_EQ(call(kGuardedCommand, kGuardedArguments), rejected(kBlockedByInternetWorld));
    EXPECT_EQ(remote->slot_reads.load(), 0);  // the counter decides; the slot is not read

    remote->loads = 0;
    remote->slot = InternetSessionSlot::Broken;
    EXPECT_EQ(call(kGuardedCommand, kGuardedArguments), rejected(kBlockedByInternetWorld));

    // With no load and an empty slot the same call gets through to its body again, so the gate
    // keeps no memory of the earlier refusals.
    remote->slot = InternetSessionSlot::Empty;
    EXPECT_EQ(call(kGuardedCommand, kGuardedArguments), rejected(kUnsupported));
}

TEST_F(DispatchTest, EveryCommandPassesTheGateWhenNoInternetWorldIsActive) {
    // Goes through the table itself, so a new command is covered without a change here. Its reply
    // may be a decoding failure or anything else except the gate's refusal and the not-found text,
    // the latter of which would mean a table entry without an arm.
    for (const CommandSpec& spec : commands::command_table()) {
        Reply reply = call(std::string(spec.name));
        EXPECT_NE(reply.json, kBlockedByInternetWorld) << spec.name;
        EXPECT_NE(reply.json, text_value(command_not_found_text(spec.name))) << spec.name;
    }
}

TEST_F(DispatchTest, WithoutTheInternetWorldServiceTheGateLetsEverythingThrough) {
    // A missing service opens the gate, unlike a broken slot, which closes it.
    states.remote_world.reset();
    EXPECT_EQ(call(kGuardedCommand, kGuardedArguments), rejected(kUnsupported));
    EXPECT_EQ(call("move_bx"), rejected(R"("Command move_bx not found")"));
}

TEST_F(DispatchTest, EachAllowlistedCommandReachesItsArmBesideAnInternetWorld) {
    remote->slot = InternetSessionSlot::Open;
    std::size_t refused = 0;
    for (const CommandSpec& spec : commands::command_table()) {
        Reply reply = call(std::string(spec.name));
        // Compares two truth values, so it fails both when a listed command is refused and when an
        // unlisted one gets through.
        EXPECT_EQ(reply.json == kBlockedByInternetWorld, !spec.allowed_in_internet_world) << spec.name;
        refused += reply.json == kBlockedByInternetWorld;
    }
    // The loop only checks the gate against the table's own flags, so a flag set wrongly would
    // agree with itself. The fixed total catches that, and it has to be changed along with any
    // command added to or taken off the refused ones.
    EXPECT_EQ(refused, 144u);
}

TEST_F(DispatchTest, ClosedLocalAccessAnswersBusyUntilReleased) {
    // Holding exclusive access shuts out the shared holds that guarded commands take. The refusal
    // comes at once as a reply; the call does not wait for the release.
    auto exclusive = states.local_access->exclusive();
    EXPECT_EQ(call(kGuardedCommand, kGuardedArguments), rejected(kBriefly));
    // The preference guard does not refuse; it goes on without a hold.
    EXPECT_TRUE(database_failure(call("set_language", R"({"language":"nl"})")));
    exclusive.reset();
    EXPECT_EQ(call(kGuardedCommand, kGuardedArguments), rejected(kUnsupported));
}

// Takes away one state object at a time. The local state and the access gate are put back before
// the next step, so that each refusal has one possible cause.
TEST_F(DispatchTest, MissingStateObjectsAreAnsweredWithPlainTexts) {
    states.local_state.reset();
    EXPECT_EQ(call(kGuardedCommand, kGuardedArguments), rejected(text_value("Vantarel local state is unavailable.")));
    // Taken directly, without the guard: the text names the parameter and the command.
    EXPECT_EQ(call("close_application_window"),
              rejected(text_value("command close_application_window needs the state object state, which is not "
                                  "registered")));
    states.local_state = std::make_shared<LocalState>();
    // The views are attached to a particular `LocalState`, so the replacement needs its own, and
    // it has to exist before they can be attached.
    states.folder_views = use_cases::attach_folder_views(*states.local_state);

    states.local_access.reset();
    EXPECT_EQ(call(kGuardedCommand, kGuardedArguments),
              rejected(text_value("Vantarel local access state is unavailable.")));
    states.local_access = LocalAccessGate::create();

    states.preferences.reset();
    EXPECT_EQ(call("set_language", R"({"language":"nl"})"),
              rejected(text_value("Vantarel preference state is unavailable.")));

    // The preferences are still missing at this point, yet the refusal names the terminals: a
    // command is answered about the state it uses itself.
    states.terminals.reset();
    EXPECT_EQ(call("terminal_write", R"({"sessionId":"running","data":[1]})"),
              rejected(text_value("command terminal_write needs the state object terminals, which is not registered")));
}

TEST_F(DispatchTest, MainThreadCommandAnswersBeforeTheDispatcherReturns) {
    auto replies = host.deliver(dispatcher, "terminal_write", R"({"sessionId":"nobody","data":[]})");
    // Read without waiting, so a reply sent later from another thread would be missing here.
    // Comparing the whole list also rules out a second reply.
    EXPECT_EQ(replies->all(), std::vector<Reply>{resolved("null")});
}

TEST_F(DispatchTest, TaskCommandRunsOffTheCallingThreadAndAnswersOnce) {
    // Occupy both workers: the task cannot have run inline when the dispatcher returns without answer.
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    // Each of the two tasks blocks one worker on the shared future until `release` is set, so
    // whatever is posted after them has to queue.
    for (int i = 0; i < 2; ++i) pool.post([released] { released.wait(); });

    auto first = host.deliver(dispatcher, kGuardedCommand, kGuardedArguments);
    auto second = host.deliver(dispatcher, kGuardedCommand, kGuardedArguments);
    EXPECT_TRUE(first->all().empty());
    EXPECT_TRUE(second->all().empty());
    // Must come before the waits below: until then no worker is free to produce a reply.
    release.set_value();

    ASSERT_TRUE(first->wait_first(10s).has_value());
    ASSERT_TRUE(second->wait_first(10s).has_value());
    // Joining lets the tasks run to their end, so a second reply to the same call would be in the
    // lists compared next.
    pool.join();
    EXPECT_EQ(first->all(), std::vector<Reply>{rejected(kUnsupported)});
    EXPECT_EQ(second->all(), std::vector<Reply>{rejected(kUnsupported)});
}

// A host that receives calls beside its main thread takes every call there but a main-thread command's,
// which it must leave untouched for the main thread; what it takes is gated and answered as `handle` does.
TEST_F(DispatchTest, OffTheMainThreadEveryCallButAMainThreadCommandsIsTaken) {
    // One call with the situation it arrives in. The answer doubles as the expected return value:
    // a call with an answer must be taken, one without must be declined.
    struct Case {
        std::string command;
        std::string arguments;
        bool internet_world;
        std::optional<Reply> answer;  // none: left for the main thread
        bool main_thread_idle = true;
    };
    // The fixture registers no app object, so this text shows that `answer_dialog` reached its
    // arm. In the last case it also shows that the internet-world gate lets this command pass.
    const Reply app_missing =
        rejected(text_value("command answer_dialog needs the state object app, which is not registered"));
    const std::vector<Case> cases = {
        {kGuardedCommand, kGuardedArguments, false, rejected(kUnsupported)},
        {"move_bx", "{}", false, rejected(R"("Command move_bx not found")")},
        {"terminal_write", R"({"sessionId":"running","data":[1]})", false, std::nullopt},
        {kGuardedCommand, kGuardedArguments, true, rejected(kBlockedByInternetWorld)},
        {"move_bx", "{}", true, rejected(kBlockedByInternetWorld)},
        // The gate of a main-thread command runs with its arm, on the main thread.
        {"terminal_write", R"({"sessionId":"running","data":[1]})", true, std::nullopt},
        {"subscribe_external_drops", R"({"channel":1})", true, std::nullopt},
        // While the main thread runs a command, only the calls serving the page's own dialogs pass it.
        {kGuardedCommand, kGuardedArguments, false, std::nullopt, false},
        {"move_bx", "{}", false, std::nullopt, false},
        {"answer_dialog", R"({"requestId":"d1","path":null,"button":"Ok"})", false, app_missing, false},
        {"answer_dialog", R"({"requestId":"d1","path":null,"button":"Ok"})", true, app_missing, false},
    };
    for (const Case& c : cases) {
        // Set for each case, in both directions, so no case inherits the slot of the one before.
        remote->slot = c.internet_world ? InternetSessionSlot::Open : InternetSessionSlot::Empty;
        auto replies = std::make_shared<RecordedReplies>();
        Invocation invocation{c.command, c.arguments, [replies](Reply reply) { replies->add(std::move(reply)); }};
        const bool taken = dispatcher.handle_unless_main_thread(invocation, c.main_thread_idle);
        EXPECT_EQ(taken, c.answer.has_value()) << c.command;
        // The host passes a declined invocation on, so the command, the body and the reply
        // function must all still be in it. Moving any of them out before deciding would lose the
        // call.
        if (!taken) {
            EXPECT_EQ(invocation.command, c.command);
            EXPECT_EQ(std::get<std::string>(invocation.body), c.arguments);
            EXPECT_TRUE(invocation.reply) << c.command;
            EXPECT_TRUE(replies->all().empty()) << c.command;
            continue;
        }
        EXPECT_EQ(replies->wait_first(10s), c.answer) << c.command;
    }
    // The writes are looked at only after the pool has finished, so no task can still add one.
    pool.join();
    EXPECT_TRUE(terminals->writes.empty());
}

// A cheap read the host's receiving thread answers itself while its answer is known without waiting, and
// hands to its task otherwise: here both workers are busy, so only an answer given at once is there at once.
TEST_F(DispatchTest, AnUndoStatusKnownAtOnceIsAnsweredOnTheReceivingThreadAndOtherwiseByItsTask) {
    const std::string kNothingToUndo = R"({"canUndo":false,"label":null})";
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    // Keeps both workers busy until `release` is set, far down in this test. A reply seen before
    // that was given on this thread.
    for (int i = 0; i < 2; ++i) pool.post([released] { released.wait(); });
    auto invoke = [](const std::shared_ptr<RecordedReplies>& replies, std::string body) {
        return Invocation{"get_undo_status", std::move(body),
                          [replies](Reply reply) { replies->add(std::move(reply)); }};
    };

    EXPECT_EQ(host.deliver(dispatcher, "get_undo_status", "{}")->all(), std::vector<Reply>{resolved(kNothingToUndo)});
    auto direct = std::make_shared<RecordedReplies>();
    Invocation at_once = invoke(direct, "{}");
    // Calls the quick path directly, without the host, to check its return value along with the
    // reply.
    EXPECT_TRUE(dispatcher.answer_at_once(at_once));
    EXPECT_EQ(direct->all(), std::vector<Reply>{resolved(kNothingToUndo)});

    // What only the task can answer or refuse is left to it, untouched: arguments it refuses, the
    // internet-world gate, closed local access, and an undo entry whose rows other devices' changes may
    // have touched since they were compared.
    struct Declined {
        std::string name;
        std::string body;
        std::function<void()> arrange;
        std::function<void()> restore;
    };
    // Lives outside the lambdas because one of them takes the exclusive hold and another gives it
    // back.
    std::optional<LocalAccessHold> exclusive;
    const std::vector<Declined> declined = {
        {"arguments that are not JSON", "[", [] {}, [] {}},
        {"an internet world", "{}", [&] { remote->slot = InternetSessionSlot::Open; },
         [&] { remote->slot = InternetSessionSlot::Empty; }},
        {"closed local access", "{}", [&] { exclusive = states.local_access->exclusive(); },
         [&] { exclusive.reset(); }},
    };
    for (const Declined& d : declined) {
        d.arrange();
        auto replies = std::make_shared<RecordedReplies>();
        Invocation invocation = invoke(replies, d.body);
        // False promises that nothing was consumed and no reply was sent, so the host can give the
        // same invocation to a task. A reply sent here as well would answer the call twice.
        EXPECT_FALSE(dispatcher.answer_at_once(invocation)) << d.name;
        EXPECT_TRUE(invocation.reply) << d.name;
        EXPECT_EQ(std::get<std::string>(invocation.body), d.body) << d.name;
        EXPECT_TRUE(replies->all().empty()) << d.name;
        d.restore();
    }
    {
        // The inner block ends the hold on the write gate before the status is read again.
        auto hold = states.local_state->write_gate->acquire().get();
        hold.undo_slot() = storage::UndoEntry{"Move box", {}};
    }
    EXPECT_EQ(host.deliver(dispatcher, "get_undo_status", "{}")->all(),
              std::vector<Reply>{resolved(R"({"canUndo":true,"label":"Move box"})")});
    // From here on the entry might no longer be undoable, so the status is not known without a
    // check. With both workers blocked the list of replies stays empty until the release.
    states.local_state->write_gate->note_incoming_changes();
    auto unchecked = host.deliver(dispatcher, "get_undo_status", "{}");
    EXPECT_TRUE(unchecked->all().empty());
    release.set_value();
    ASSERT_TRUE(unchecked->wait_first(10s).has_value());
    pool.join();
    // Neither the answered nor the declined attempts may leave a shared hold behind, since one
    // left over would keep exclusive access from being granted.
    EXPECT_EQ(states.local_access->shared_holders(), 0u);
}

TEST_F(DispatchTest, HoldsTakenByACallEndWithIt) {
    // Covers two ways for a call to end: refused by its body, and refused while decoding after the
    // guards could already have taken their holds.
    EXPECT_EQ(call(kGuardedCommand, kGuardedArguments), rejected(kUnsupported));
    EXPECT_EQ(call("move_box", "{}"), rejected(text_value("invalid args `id` for command `move_box`: command move_box "
                                                          "missing required key id")));
    pool.join();
    // So a load waiting for exclusive access gets it at once.
    EXPECT_EQ(states.local_access->shared_holders(), 0u);
}

TEST_F(DispatchTest, TerminalWriteHandsTheBytesToTheSession) {
    EXPECT_EQ(call("terminal_write", R"({"sessionId":"running","data":[104,105,0,255]})"), resolved("null"));
    ASSERT_EQ(terminals->writes.size(), 1u);
    EXPECT_EQ(terminals->writes[0].first, "running");
    // 0 and 255 are the ends of the byte range, and the zero in the middle shows that the data is
    // passed by length and does not stop at a NUL.
    EXPECT_EQ(terminals->writes[0].second, (std::vector<std::uint8_t>{104, 105, 0, 255}));

    // Empty input answers null without looking the session up.
    EXPECT_EQ(call("terminal_write", R"({"sessionId":"nobody","data":[]})"), resolved("null"));
    // The count is still one, so the empty write did not reach the session list.
    EXPECT_EQ(terminals->writes.size(), 1u);

    // A failure of the session answers the mapped record.
    EXPECT_EQ(call("terminal_write", R"({"sessionId":"nobody","data":[1]})"),
              rejected(R"({"code":"not_found","message":"This object no longer exists.","retryable":false})"));

    EXPECT_EQ(call("terminal_write", R"({"sessionId":"running","data":["a"]})"),
              rejected(text_value("invalid args `data` for command `terminal_write`: invalid type: string \"a\", "
                                  "expected u8")));
}

TEST_F(DispatchTest, ChannelArgumentMustBePresent) {
    EXPECT_EQ(call("subscribe_external_drops"),
              rejected(text_value("invalid args `channel` for command `subscribe_external_drops`: command "
                                  "subscribe_external_drops missing required key channel")));
    // The other arguments are present, so the channel is the one thing that can be missing.
    EXPECT_EQ(call("terminal_open", R"({"posterId":"p","cols":80,"rows":24,"confirmSafety":false})"),
              rejected(text_value("invalid args `channel` for command `terminal_open`: command "
                                  "terminal_open missing required key channel")));
}

// Gives no lines when the file cannot be opened, so a log that does not exist yet counts as empty.
// Moving the string out is fine because `getline` clears it before reading the next line.
std::vector<std::string> file_lines(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(std::move(line));
    return lines;
}

// A page or a peer gone wrong: 100,000 refused calls, from four callers as fast as they can send them.
// Each refusal is in the log, as its own short record or counted by kind in a dropped-records record.
TEST_F(DispatchTest, AFloodOfRefusedCallsIsEveryOneWrittenOrCounted) {
    constexpr std::size_t kCalls = 100000;
    constexpr int kCallers = 4;
    auto service = diagnostics::process_diagnostics();
    ASSERT_TRUE(service);
    // 4 GiB. The 64-bit type is needed, since shifting a 32-bit one by 32 is undefined.
    service->set_local_size_limit(std::uint64_t{1} << 32);  // every line stays in the one file
    const std::filesystem::path file = vantarel::testing::process_log_file();
    // Writes out what earlier tests left pending, so those records fall before `lines_before` and
    // are not counted with the flood.
    diagnostics::flush_error_records();
    const std::size_t lines_before = file_lines(file).size();

    const std::string refusal = json::to_compact(CoreError::fixed_record(ErrorKind::InternetWorldSessionExpired));
    // One list per caller, created before the threads start. Each thread appends only to its own,
    // so no lock is needed.
    std::vector<std::vector<std::shared_ptr<RecordedReplies>>> replies(kCallers);
    std::vector<std::thread> callers;
    for (int c = 0; c < kCallers; ++c) {
        callers.emplace_back([&, c] {
            // 25,000 calls for each of the four callers. The number of callers must divide
            // `kCalls` evenly, or the total checked below cannot be reached.
            for (std::size_t i = 0; i < kCalls / kCallers; ++i)
                replies[c].push_back(host.deliver(dispatcher, "close_internet_world", R"({"sessionId":"gone"})"));
        });
    }
    for (auto& caller : callers) caller.join();
    std::size_t refused = 0;
    for (const auto& of_caller : replies) {
        for (const auto& r : of_caller) {
            const auto first = r->wait_first(120s);
            // Adds one for the expected refusal and nothing for a timeout or another reply; the
            // test for a value comes first, before it is read.
            refused += first && *first == rejected(refusal);
        }
    }
    EXPECT_EQ(refused, kCalls);
    // Records may still be waiting to be written, so the file is complete for the count only after
    // this flush.
    diagnostics::flush_error_records();
    // The service belongs to the whole process, so the usual limit is set again for the tests that
    // follow.
    service->set_local_size_limit(diagnostics::kLocalSizeLimit);

    const std::string record = R"("details":"kind=InternetWorldSessionExpired command=close_internet_world")";
    // The colon keeps the two forms apart: in a written record the kind is followed by a space, in
    // a dropped-records record by its count.
    const std::string counted = "InternetWorldSessionExpired:";
    std::size_t written = 0;
    std::size_t dropped = 0;
    const auto lines = file_lines(file);
    for (std::size_t i = lines_before; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (line.find(record) != std::string::npos) {
            ++written;
            EXPECT_EQ(line.find("backtrace"), std::string::npos);
        } else if (const std::size_t at = line.find(counted); at != std::string::npos) {
            EXPECT_NE(line.find(R"("context":"diagnostics.dropped_records")"), std::string::npos) << line;
            // `stoul` reads the digits after the colon and stops at the first other character, so
            // "InternetWorldSessionExpired:1200," adds 1200.
            dropped += std::stoul(line.substr(at + counted.size()));
        }
    }
    EXPECT_GT(written, 0u);
    // The split depends on timing, the sum does not: 30,000 written records, say, need 70,000
    // counted ones. A lower sum means lost refusals, a higher one refusals recorded twice.
    EXPECT_EQ(written + dropped, kCalls) << written << " written, " << dropped << " counted as dropped";
}

}  // namespace
}  // namespace vantarel::dispatch::testing
