/*
 * Pins the file forms and reading rules of the records that describe a device: its identity, its
 * claim on a workspace, its profile, its presence settings and its live presence. Most tests write
 * a record and compare the exact text, then read edited or positional JSON and check either the
 * value or the refusal message. The records treat an unset optional differently: DeviceRecord
 * leaves it out of the file, while PresenceRecord writes null. Reading checks names, types and
 * number ranges but accepts placeholder text for formats, ids and times.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "records/workspace/device.hpp"
#include "records/workspace/presence.hpp"
#include "test_support.hpp"

namespace vantarel::records::workspace {
namespace {

using testing::read_ok;
using testing::refusal;
using testing::written;

// Serves both as input and as the expected output, so its spacing and member order must match the
// writer byte for byte.
constexpr std::string_view kThreeMembers = R"({
  "format": "vantarel.local-device",
  "deviceId": "a3b4c5d6-e7f8-4901-8234-56789abcdef0",
  "createdAt": "2026-01-31T12:00:00.000Z"
})";

TEST(DeviceRecord, OptionalMembersAreLeftOutWhenAbsent) {
    const DeviceRecord bare = read_ok<DeviceRecord>(kThreeMembers);
    EXPECT_FALSE(bare.installation_id.has_value());
    EXPECT_FALSE(bare.host_fingerprint.has_value());
    EXPECT_EQ(written(bare), kThreeMembers);

    // An explicit null reads the same as a missing member, so it is dropped when the record is
    // written again and the file returns to three members.
    const DeviceRecord with_null =
        read_ok<DeviceRecord>(R"({"format":"vantarel.local-device","deviceId":"a3b4c5d6-e7f8-4901-8234-56789abcdef0",)"
                              R"("createdAt":"2026-01-31T12:00:00.000Z","installationId":null})");
    EXPECT_EQ(with_null, bare);
    EXPECT_EQ(written(with_null), kThreeMembers);

    DeviceRecord full = bare;
    full.installation_id = "0b1c2d3e-4f50-4617-8283-949596979899";
    full.host_fingerprint = "sha256:" + std::string(64, 'a');
    testing::expect_round_trip(full);
    // Searching across the line break proves that the two optional members are written next to
    // each other and in this order.
    EXPECT_NE(
        written(full).find("\"installationId\": \"0b1c2d3e-4f50-4617-8283-949596979899\",\n  \"hostFingerprint\""),
        std::string::npos);
}

// Only the optional tail may be left off. Three elements set neither optional and four set the
// installation id; setting the fingerprint alone takes five, with null holding the fourth place.
TEST(DeviceRecord, ArrayFormTakesThreeToFiveElements) {
    EXPECT_EQ(read_ok<DeviceRecord>(R"(["vantarel.local-device","d","t"])").device_id, "d");
    EXPECT_EQ(read_ok<DeviceRecord>(R"(["vantarel.local-device","d","t",null,"sha256:x"])").host_fingerprint,
              "sha256:x");
    EXPECT_EQ(read_ok<DeviceRecord>(R"(["vantarel.local-device","d","t","i"])").installation_id, "i");
    // Two elements leave out the required createdAt. The message still names the full count of 5,
    // although 3 would be enough.
    EXPECT_EQ(refusal<DeviceRecord>(R"(["vantarel.local-device","d"])"),
              "invalid length 2, expected struct DeviceRecord with 5 elements");
    // Too many elements gives a different wording from too few, without the record's name.
    EXPECT_EQ(refusal<DeviceRecord>(R"(["vantarel.local-device","d","t","i","h","x"])"),
              "invalid length 6, expected fewer elements in array");
}

TEST(DeviceRecord, Refusals) {
    // A repeated member fails the parse even when one of the two is null.
    EXPECT_FALSE(refusal<DeviceRecord>(
                     R"({"format":"f","deviceId":"d","createdAt":"t","installationId":null,"installationId":"i"})")
                     .empty());
    // Member names are matched by exact case. The unknown name is reported even though deviceId is
    // also missing, and the message lists the accepted names in file order.
    EXPECT_EQ(refusal<DeviceRecord>(R"({"format":"f","DeviceId":"d","createdAt":"t"})"),
              "unknown field `DeviceId`, expected one of `format`, `deviceId`, `createdAt`, `installationId`, "
              "`hostFingerprint`");
    // Null stands for absence only in the optional members; in a required one it is a type error,
    // not a missing field.
    EXPECT_EQ(refusal<DeviceRecord>(R"({"format":"f","deviceId":null,"createdAt":"t"})"),
              "invalid type: null, expected a string");
    EXPECT_EQ(refusal<DeviceRecord>(R"({"format":"f","createdAt":"t"})"), "missing field `deviceId`");
    EXPECT_EQ(refusal<DeviceRecord>("true"), "invalid type: boolean `true`, expected struct DeviceRecord");
}

TEST(WorkspaceDeviceClaim, ReadsInAnyOrderAndRefusesExtrasAndGaps) {
    // The values are positional, so they must follow the declared member order, which the written
    // text below shows as well.
    const WorkspaceDeviceClaim claim{std::string(kWorkspaceDeviceClaimFormat), 1, "w", "d", "i", "t"};
    EXPECT_EQ(written(claim), R"({
  "format": "vantarel.workspace-device-claim",
  "formatVersion": 1,
  "workspaceId": "w",
  "deviceId": "d",
  "installationId": "i",
  "createdAt": "t"
})");
    testing::expect_round_trip(claim);
    EXPECT_EQ(read_ok<WorkspaceDeviceClaim>(
                  R"({"createdAt":"t","installationId":"i","deviceId":"d","workspaceId":"w","formatVersion":1,)"
                  R"("format":"vantarel.workspace-device-claim"})"),
              claim);
    // 4294967295 is 2^32 - 1, the largest u32, and must be accepted. The odd format and time show
    // that reading checks that they are strings, not what they say.
    EXPECT_EQ(read_ok<WorkspaceDeviceClaim>(R"(["f",4294967295,"w","d","i","not a time"])").format_version,
              4294967295u);

    // Lacks both formatVersion and createdAt, so that each text below adds just the members it
    // needs. Without createdAt the record is incomplete even with a valid version.
    const std::string base = R"("format":"f","workspaceId":"w","deviceId":"d","installationId":"i")";
    EXPECT_EQ(refusal<WorkspaceDeviceClaim>("{" + base + R"(,"formatVersion":1})"), "missing field `createdAt`");
    EXPECT_FALSE(refusal<WorkspaceDeviceClaim>("{" + base + R"(,"formatVersion":1,"createdAt":"t","x":0})").empty());
    // A whole number written with a fraction part is still a floating point token, so 1.0 is not
    // taken for 1.
    EXPECT_EQ(refusal<WorkspaceDeviceClaim>("{" + base + R"(,"formatVersion":1.0,"createdAt":"t"})"),
              "invalid type: floating point `1.0`, expected u32");
    EXPECT_EQ(refusal<WorkspaceDeviceClaim>("{" + base + R"(,"formatVersion":-1,"createdAt":"t"})"),
              "invalid value: integer `-1`, expected u32");
    // Five of six elements are refused, since no member of a claim is optional and nothing can be
    // left off the end.
    EXPECT_FALSE(refusal<WorkspaceDeviceClaim>(R"(["f",1,"w","d","i"])").empty());
}

TEST(DeviceProfileRecord, FileForm) {
    // Checked in the writing direction only: the names, their order and the quoting of each value
    // are fixed by the text below.
    const DeviceProfileRecord profile{
        std::string(kDeviceProfileFormat), 1, "w", "d", "Device a3b4c5d6", "0.1.207", "#1A2B3C",
        "2026-01-31T12:00:00.000Z"};
    EXPECT_EQ(written(profile), R"({
  "format": "vantarel.device-profile",
  "formatVersion": 1,
  "workspaceId": "w",
  "deviceId": "d",
  "deviceName": "Device a3b4c5d6",
  "appVersion": "0.1.207",
  "avatarColor": "#1A2B3C",
  "updatedAt": "2026-01-31T12:00:00.000Z"
})");
}

TEST(LocalPresenceSettings, FileFormAndRefusals) {
    const LocalPresenceSettings settings{
        std::string(kLocalPresenceSettingsFormat), 1, "d", "Device d", true, "#00FF7A"};
    EXPECT_EQ(written(settings), R"({
  "format": "vantarel.local-presence-settings",
  "formatVersion": 1,
  "deviceId": "d",
  "deviceName": "Device d",
  "sharePresence": true,
  "avatarColor": "#00FF7A"
})");
    testing::expect_round_trip(settings);
    // False is read from the fifth place, which shows that the flag comes from the text and not
    // from a default.
    EXPECT_EQ(read_ok<LocalPresenceSettings>(R"(["f",1,"d","n",false,"#000000"])").share_presence, false);
    EXPECT_EQ(refusal<LocalPresenceSettings>(R"({"format":"f","formatVersion":1,"deviceId":"d","deviceName":"n",)"
                                             R"("avatarColor":"#000000"})"),
              "missing field `sharePresence`");
    // The quoted word is a string and is not converted to a boolean.
    EXPECT_EQ(refusal<LocalPresenceSettings>(R"({"format":"f","formatVersion":1,"deviceId":"d","deviceName":"n",)"
                                             R"("sharePresence":"true","avatarColor":"#000000"})"),
              "invalid type: string \"true\", expected a boolean");
}

// The shared sample has no active world and uses positions that a double holds exactly, so written
// text and comparisons need no tolerance. The whole number 3.0 also shows whether the writer keeps
// the fraction part.
PresenceRecord presence() {
    return PresenceRecord{std::string(kPresenceRecordFormat),
                          1,
                          "w",
                          "d",
                          "s",
                          "Device d",
                          "0.1.207",
                          std::nullopt,
                          3.0,
                          -2.5,
                          0.25,
                          PortablePresenceStatus::Away,
                          "2026-01-31T12:00:00.000Z",
                          7,
                          "#00FF7A"};
}

TEST(PresenceRecord, FileFormWritesNoActiveWorldAsNull) {
    EXPECT_EQ(written(presence()), R"({
  "format": "vantarel.device-presence",
  "formatVersion": 1,
  "workspaceId": "w",
  "deviceId": "d",
  "appSessionId": "s",
  "deviceName": "Device d",
  "appVersion": "0.1.207",
  "activeWorldId": null,
  "x": 3.0,
  "z": -2.5,
  "yaw": 0.25,
  "status": "away",
  "heartbeatAt": "2026-01-31T12:00:00.000Z",
  "sequence": 7,
  "avatarColor": "#00FF7A"
})");
    // Covers what the sample leaves out: a world id that is set, and the largest u64, which must
    // return without rounding.
    PresenceRecord in_world = presence();
    in_world.active_world_id = "world-1";
    in_world.sequence = std::numeric_limits<std::uint64_t>::max();
    testing::expect_round_trip(in_world);
}

TEST(PresenceRecord, ReadingRules) {
    const std::string text = written(presence());
    // Replaces the first match in a copy of the written sample, so a case differs from a valid
    // file in one place. The searched text must match the writer's spacing exactly.
    auto with = [&](std::string_view from, std::string_view to) {
        std::string t = text;
        const auto at = t.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return t.replace(at, from.size(), to);
    };
    // Written as null, activeWorldId may nevertheless be missing on reading, and both give the
    // same record.
    EXPECT_EQ(read_ok<PresenceRecord>(with("\"activeWorldId\": null,\n", "")), presence());
    // An integer token is accepted where a double is expected. The reverse is refused below, where
    // a sequence of 1.5 fails.
    EXPECT_EQ(read_ok<PresenceRecord>(with("\"x\": 3.0", "\"x\": 3")).x, 3.0);
    // A status may also be an object with its name as the single key and null as the value. The
    // rows below refuse an empty object, and one whose value is 1.
    EXPECT_EQ(read_ok<PresenceRecord>(with("\"status\": \"away\"", "\"status\": {\"offline\": null}")).status,
              PortablePresenceStatus::Offline);
    EXPECT_EQ(
        read_ok<PresenceRecord>(with("\"heartbeatAt\": \"2026-01-31T12:00:00.000Z\"", "\"heartbeatAt\": \"soon\""))
            .heartbeat_at,
        "soon");

    // Variant names are matched by exact case, so Offline is refused although offline is valid.
    // Null is refused for x, as only the optional world id may be null.
    const struct {
        std::string text;
        std::string_view failure;
    } refused[] = {
        {with(",\n  \"avatarColor\": \"#00FF7A\"", ""), "missing field `avatarColor`"},
        {with("\"status\": \"away\"", "\"status\": \"stale\""),
         "unknown variant `stale`, expected one of `active`, `away`, `offline`"},
        {with("\"status\": \"away\"", "\"status\": \"Offline\""), ""},
        {with("\"status\": \"away\"", "\"status\": {\"offline\": 1}"), "invalid type: integer `1`, expected unit"},
        {with("\"status\": \"away\"", "\"status\": {}"), "invalid value: map, expected map with a single key"},
        {with("\"sequence\": 7", "\"sequence\": -1"), "invalid value: integer `-1`, expected u64"},
        {with("\"sequence\": 7", "\"sequence\": 1.5"), "invalid type: floating point `1.5`, expected u64"},
        {with("\"x\": 3.0", "\"x\": \"3\""), "invalid type: string \"3\", expected f64"},
        {with("\"x\": 3.0", "\"x\": null"), "invalid type: null, expected f64"},
        {with("\"heartbeatAt\": \"2026-01-31T12:00:00.000Z\"", "\"heartbeatAt\": 1769860800000"), ""},
        {with("\"sequence\": 7", "\"sequence\": 7,\n  \"battery\": 1"), ""},
    };
    for (const auto& r : refused) {
        const std::string failure = refusal<PresenceRecord>(r.text);
        EXPECT_FALSE(failure.empty()) << r.text;
        // An empty expectation means that the wording is left open and only the refusal counts.
        if (!r.failure.empty()) {
            EXPECT_EQ(failure, r.failure);
        }
    }

    // The numbers 1, 2, 3 fill x, z and yaw in that order, so z is 2. All fifteen places are
    // needed, even the null for the world; fourteen and sixteen elements are both refused below.
    EXPECT_EQ(read_ok<PresenceRecord>(R"(["f",1,"w","d","s","n","v",null,1,2,3,"active","t",1,"#000000"])").z, 2.0);
    EXPECT_FALSE(refusal<PresenceRecord>(R"(["f",1,"w","d","s","n","v",null,1,2,3,"active","t",1])").empty());
    EXPECT_FALSE(
        refusal<PresenceRecord>(R"(["f",1,"w","d","s","n","v",null,1,2,3,"active","t",1,"#000000",0])").empty());
}

// Written as null, a non-finite position would leave a presence file that no device can read.
TEST(PresenceRecord, NonFinitePositionIsRefusedOnWrite) {
    PresenceRecord p = presence();
    p.yaw = std::numeric_limits<double>::quiet_NaN();
    auto file = to_indented_finite(p);
    // ASSERT stops the test here if text was produced, so that error() is read only from a failed
    // result.
    ASSERT_FALSE(file.has_value());
    EXPECT_EQ(file.error(), "invalid float value");
}

}  // namespace
}  // namespace vantarel::records::workspace
