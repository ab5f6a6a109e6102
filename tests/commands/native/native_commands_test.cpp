/*
 * Calls the terminal, portal, media, file-drop and look-mode commands by name with JSON text and
 * compares the replies with the exact expected text. The objects behind the commands record what
 * reaches them, so a test can tell a value refused while it was being read from one the service
 * refused. An internet world is simulated by opening the remote slot before the call. The drop
 * tests subscribe first and use the returned identifier in later calls. The look tests plant
 * failures in the fake window under a step's name, then read back which steps ran and in what
 * order.
 */
#include <gtest/gtest.h>

#include <set>

#include "dispatch/dispatch_test_support.hpp"

namespace vantarel::dispatch::testing {
namespace {

const std::string kSessionEnded =
    R"({"code":"not_found","message":"This temporary terminal session has ended. Restart it to continue.","retryable":false})";

TEST_F(DispatchTest, TerminalArmsPassTheirValuesAndAnswerTheServiceOutcome) {
    EXPECT_EQ(call("terminal_resize", R"({"sessionId":"running","cols":0,"rows":0})"), resolved("null"));
    ASSERT_EQ(terminals->resizes.size(), 1u);
    EXPECT_EQ(terminals->resizes[0].cols, 0);  // 0 reaches the registry, which reads it as the default size
    EXPECT_EQ(terminals->resizes[0].rows, 0);

    EXPECT_EQ(
        call("terminal_resize", R"({"sessionId":"running","cols":501,"rows":30})"),
        rejected(
            R"({"code":"validation","message":"The terminal input or requested terminal size is invalid.","retryable":false})"));
    // 501 above fits an unsigned 16-bit number, so it reached the service and was refused there.
    // -1 does not fit, so this call fails while its arguments are read, with a text that names the
    // argument.
    EXPECT_EQ(call("terminal_resize", R"({"sessionId":"running","cols":-1,"rows":30})"),
              rejected(text_value("invalid args `cols` for command `terminal_resize`: invalid value: integer `-1`, "
                                  "expected u16")));
    // The two recorded calls are 0 by 0 and 501 by 30. The one with -1 did not get through.
    EXPECT_EQ(terminals->resizes.size(), 2u);

    EXPECT_EQ(call("terminal_restart", R"({"sessionId":"running","cols":100,"rows":30})"),
              resolved(R"({"sessionId":"running","shell":"bash","running":true,"safetyWarningRequired":false})"));
    EXPECT_EQ(call("terminal_stop", R"({"sessionId":"running"})"), resolved("null"));
    EXPECT_EQ(call("terminal_stop", R"({"sessionId":"stopped"})"), rejected(kSessionEnded));
}

TEST_F(DispatchTest, SessionArmsAreRefusedBesideAnInternetWorldBeforeAnyArgument) {
    remote->slot = InternetSessionSlot::Open;
    for (const char* name : {"terminal_resize", "terminal_restart", "terminal_stop", "native_app_portal_redock",
                             "native_app_portal_resume", "native_app_portal_abandon"}) {
        // The commands are called with no arguments at all. If the arguments were read first, the
        // refusal would be about a missing sessionId.
        EXPECT_EQ(call(name), rejected(kBlockedByInternetWorld)) << name;
    }
    EXPECT_TRUE(portals->calls.empty());
}

TEST_F(DispatchTest, PortalArmsDelegateAndAbandonAlwaysAnswersNull) {
    // A piece of an object without its outer braces, ready to follow a sessionId.
    const std::string bounds = R"("bounds":{"x":10,"y":20,"width":640,"height":360})";
    EXPECT_EQ(call("native_app_portal_redock", R"({"sessionId":"docked",)" + bounds + "}"), resolved("null"));
    EXPECT_EQ(
        call("native_app_portal_redock", R"({"sessionId":"gone",)" + bounds + "}"),
        rejected(
            R"({"code":"not_found","message":"This temporary Native App Portal session has ended.","retryable":false})"));
    EXPECT_EQ(call("native_app_portal_resume", R"({"sessionId":"docked",)" + bounds + "}"), resolved("null"));
    EXPECT_EQ(call("native_app_portal_abandon", R"({"sessionId":"never-issued"})"), resolved("null"));
    // The list keeps the order of the calls and includes the refused redock, so it was the service
    // that refused it. The identifier that was never issued is passed on as well, although its
    // answer is null.
    EXPECT_EQ(portals->calls, (std::vector<std::string>{"redock docked 640", "redock gone 640", "resume docked",
                                                        "abandon never-issued"}));
    // An array is read as the fields by position, so three elements are one short of x, y, width
    // and height.
    EXPECT_EQ(call("native_app_portal_resume", R"({"sessionId":"docked","bounds":[1,2,3]})"),
              rejected(text_value("invalid args `bounds` for command `native_app_portal_resume`: invalid length 3, "
                                  "expected struct AppPortalBoundsDto with 4 elements")));
}

TEST_F(DispatchTest, MediaReleasesAnswerNullOrTheMappedRecord) {
    remote->slot = InternetSessionSlot::Open;  // both stay callable beside an internet world
    EXPECT_EQ(call("release_source_media", R"({"mediaId":"{6F9619FF-8B86-D011-B42D-00C04FC964FF}"})"),
              resolved("null"));
    EXPECT_EQ(
        call("release_wall_poster_media", R"({"mediaId":"not-a-uuid"})"),
        rejected(
            R"({"code":"not_found","message":"This temporary local-media session expired. Open the document or poster again.","retryable":true})"));
    // Both identifiers arrive exactly as sent, the first with its braces and the second although
    // it is no UUID. The command does not check their form; the refusal comes from the release
    // itself.
    EXPECT_EQ(media->released, (std::vector<std::string>{"{6F9619FF-8B86-D011-B42D-00C04FC964FF}", "not-a-uuid"}));
}

class DropSubscriptionTest : public DispatchTest {
protected:
    std::string subscribe(int channel) {
        Reply reply = call("subscribe_external_drops", R"({"channel":)" + std::to_string(channel) + "}");
        EXPECT_TRUE(reply.resolved) << reply.json;
        // A JSON string holding a canonical version 4 UUID.
        EXPECT_EQ(reply.json.size(), 38u) << reply.json;
        // The version digit is at index 14 of a UUID (8 digits, a dash, 4 digits, a dash), and the
        // opening quote moves it to 15. The total of 38 above is 36 characters and two quotes.
        EXPECT_EQ(reply.json[15], '4') << reply.json;
        return reply.json.substr(1, 36);
    }
};

TEST_F(DropSubscriptionTest, ANewSubscriptionReplacesTheOldOne) {
    const std::string first = subscribe(1);
    const std::string second = subscribe(2);
    EXPECT_NE(first, second);
    EXPECT_EQ(broker->subscriber(), host.channel_named("2"));

    // Leaves one drop pending, so that the counts below can tell an unsubscribe that did nothing
    // from one that cleared the list.
    ASSERT_TRUE(broker->deliver({"/home/user/a"}, 1, 2));
    // The old identifier changes nothing.
    EXPECT_EQ(call("unsubscribe_external_drops", R"({"subscriptionId":")" + first + R"("})"), resolved("null"));
    EXPECT_EQ(broker->subscriber(), host.channel_named("2"));
    EXPECT_EQ(broker->pending_count(), 1u);

    // The current one ends the subscription and forgets every pending drop.
    EXPECT_EQ(call("unsubscribe_external_drops", R"({"subscriptionId":")" + second + R"("})"), resolved("null"));
    EXPECT_EQ(broker->subscriber(), nullptr);
    EXPECT_EQ(broker->pending_count(), 0u);
}

TEST_F(DropSubscriptionTest, CancellingForgetsOneDropAndUnknownIdentifiersAreNoFailure) {
    subscribe(3);
    ASSERT_TRUE(broker->deliver({"/a"}, 1, 2));
    // Takes the 36 characters of the identifier from position 28 of the newest message. This
    // relies on the text in front of it keeping its length, so a change to the message's first
    // fields must be followed here.
    const std::string d1 = host.channel_named("3")->messages().back().substr(28, 36);
    ASSERT_TRUE(broker->deliver({"/b"}, 1, 2));
    const std::string d2 = host.channel_named("3")->messages().back().substr(28, 36);
    EXPECT_EQ(call("cancel_external_drop", R"({"dropId":")" + d1 + R"("})"), resolved("null"));
    EXPECT_EQ(call("cancel_external_drop", R"({"dropId":"never-issued"})"), resolved("null"));
    // Taking the cancelled drop finds nothing, while the other one is still there: neither cancel
    // touched it.
    EXPECT_FALSE(broker->take(d1).has_value());
    EXPECT_TRUE(broker->take(d2).has_value());
}

TEST_F(DropSubscriptionTest, AnUnavailableBridgeStillSubscribesAndSaysSoOnTheChannel) {
    // Must come before the subscription, because the expected list holds the rejection as the
    // channel's one message. The command itself still succeeds, which subscribe() checks.
    broker->mark_unavailable();
    remote->slot = InternetSessionSlot::Open;  // allowed beside an internet world
    subscribe(5);
    EXPECT_EQ(
        host.channel_named("5")->messages(),
        std::vector<std::string>{
            R"({"kind":"rejected","error":{"code":"unsupported","message":"Dragging from the file manager is not available in this window.","retryable":false}})"});
}

TEST_F(DispatchTest, LookModeGrabsHidesAndCentres) {
    // The odd width puts the centre on a half pixel, which tells rounding (401) from cutting off
    // (400).
    host.fake_window.size = {801, 600};
    EXPECT_EQ(call("set_native_look_mode", R"({"active":true})"), resolved("null"));
    EXPECT_TRUE(host.fake_window.grabbed);
    EXPECT_FALSE(host.fake_window.visible);
    EXPECT_EQ(host.fake_window.cursor, std::make_pair(401, 300));  // 400.5 rounds away from zero

    // A window without an area has its centre at 0, 0, and recentring there is no failure.
    host.fake_window.size = {0, 0};
    EXPECT_EQ(call("recenter_native_look"), resolved("null"));
    EXPECT_EQ(host.fake_window.cursor, std::make_pair(0, 0));

    EXPECT_EQ(call("set_native_look_mode", R"({"active":false})"), resolved("null"));
    EXPECT_FALSE(host.fake_window.grabbed);
    EXPECT_TRUE(host.fake_window.visible);
    // Off twice repeats the same steps and answers null.
    EXPECT_EQ(call("set_native_look_mode", R"({"active":false})"), resolved("null"));

    EXPECT_EQ(call("set_native_look_mode", R"({"active":"true"})"),
              rejected(text_value("invalid args `active` for command `set_native_look_mode`: invalid type: string "
                                  "\"true\", expected a boolean")));
}

// The step that is made to fail, and the full list of steps expected to run, including the failing
// step itself and the undoing ones.
struct LookFailure {
    const char* step;
    std::vector<std::string> steps_run;
};

TEST_F(DispatchTest, AFailedSwitchOnUndoesWhatItChanged) {
    // Undoing covers just the steps that succeeded. A failed grab leaves nothing to undo, a failed
    // hide releases the grab without showing the cursor, and a later failure does both, the
    // release first.
    const LookFailure cases[] = {
        {"grab on", {"grab on"}},
        {"hide", {"grab on", "hide", "grab off"}},
        {"size", {"grab on", "hide", "size", "grab off", "show"}},
        {"position", {"grab on", "hide", "size", "position", "grab off", "show"}},
    };
    for (const LookFailure& c : cases) {
        // A new window drops the steps and the planted failure of the previous case; otherwise the
        // lists would grow from case to case.
        host.fake_window = FakeWindow{};
        host.fake_window.failures[c.step] = std::string("window refused ") + c.step;
        EXPECT_EQ(call("set_native_look_mode", R"({"active":true})"),
                  rejected(text_value(std::string("window refused ") + c.step)));
        EXPECT_EQ(host.fake_window.steps, c.steps_run) << c.step;
        EXPECT_FALSE(host.fake_window.grabbed) << c.step;
        EXPECT_TRUE(host.fake_window.visible) << c.step;
    }
}

TEST_F(DispatchTest, SwitchingOffRunsBothStepsAndAnswersTheFirstFailure) {
    // Both steps fail, yet both run: a failed release must not leave the cursor hidden. The answer
    // carries the first failure, and the second does not replace it.
    host.fake_window.failures["grab off"] = "no ungrab";
    host.fake_window.failures["show"] = "no show";
    EXPECT_EQ(call("set_native_look_mode", R"({"active":false})"), rejected(text_value("no ungrab")));
    EXPECT_EQ(host.fake_window.steps, (std::vector<std::string>{"grab off", "show"}));
}

TEST_F(DispatchTest, LookCommandsNeedACallingWindow) {
    host.remove_window();
    EXPECT_EQ(call("recenter_native_look"),
              rejected(text_value("command recenter_native_look needs the calling window")));
}

}  // namespace
}  // namespace vantarel::dispatch::testing
