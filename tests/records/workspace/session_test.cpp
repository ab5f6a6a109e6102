/*
 * Checks the saved session snapshot and the items inside it, both as a file and as records. Two
 * builders give a filled item and a snapshot holding it, and a literal text states the file they
 * must produce. Reading takes two steps: the snapshot is read into a wire record that keeps its
 * items as raw JSON values, then read_session_item converts them one at a time. The rule tests
 * start from the valid text, change one fragment, and check the value or the error that results.
 * One bad item therefore does not prevent the snapshot itself from being read.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "records/workspace/session.hpp"
#include "test_support.hpp"

namespace vantarel::records::workspace {
namespace {

using testing::read_ok;
using testing::refusal;
using testing::tree;
using testing::written;

// Sets each optional member, so that the tests can clear or replace one at a time. The values must
// stay in step with kSnapshotFile.
PortableSessionItem item() {
    PortableSessionItem i;
    i.id = "item-1";
    i.item_kind = WorkspaceItemKind::Pdf;
    i.object_id = "box-1";
    i.source_ref = "manual.pdf";
    i.content_type = "application/pdf";
    i.title = "Manual";
    i.presentation_mode = WorkspacePresentationMode::Overlay;
    i.lifecycle_status = WorkspaceLifecycleStatus::Minimized;
    i.pinned = true;
    // The values follow declaration order: x, y, z, the three rotations, then width and height.
    // None of them is rounded in the expected text.
    i.transform = WorkspaceTransformDto{1.0, 1.5, -2.0, 0.0, 3.25, 0.0, 0.8, 0.6};
    i.viewer_state = WorkspaceViewerState{PdfViewerState{3, 0.5, 120}};
    return i;
}

PortableSessionSnapshot snapshot() {
    PortableSessionSnapshot s;
    s.format = std::string(kSessionSnapshotFormat);
    s.format_version = 1;
    s.workspace_id = "w";
    s.device_id = "d";
    s.app_session_id = "s";
    s.device_name = "Device d";
    s.app_version = "0.1.207";
    s.saved_at = "2026-01-31T12:00:00.000Z";
    s.world_id = "world-1";
    s.session_revision = 4;
    s.max_open_items = 32;
    s.active_item_id = "item-1";
    s.items.push_back(item());
    return s;
}

// Compared byte for byte with the writer's output, so the two-space indent, the member order, the
// ".0" on whole floats and the missing final newline all matter. Several tests also search it for
// fragments, which must keep the same spacing.
constexpr std::string_view kSnapshotFile = R"({
  "format": "vantarel.device-session",
  "formatVersion": 1,
  "workspaceId": "w",
  "deviceId": "d",
  "appSessionId": "s",
  "deviceName": "Device d",
  "appVersion": "0.1.207",
  "savedAt": "2026-01-31T12:00:00.000Z",
  "worldId": "world-1",
  "sessionRevision": 4,
  "maxOpenItems": 32,
  "activeItemId": "item-1",
  "items": [
    {
      "id": "item-1",
      "itemKind": "pdf",
      "objectId": "box-1",
      "sourceRef": "manual.pdf",
      "contentType": "application/pdf",
      "title": "Manual",
      "presentationMode": "overlay",
      "lifecycleStatus": "minimized",
      "pinned": true,
      "transform": {
        "x": 1.0,
        "y": 1.5,
        "z": -2.0,
        "rotationX": 0.0,
        "rotationY": 3.25,
        "rotationZ": 0.0,
        "width": 0.8,
        "height": 0.6
      },
      "viewerState": {
        "kind": "pdf",
        "page": 3,
        "scrollRatio": 0.5,
        "zoomPercent": 120
      }
    }
  ]
})";

TEST(SessionSnapshot, GoldenFileAndRoundTrip) {
    EXPECT_EQ(written(snapshot()), kSnapshotFile);

    const PortableSessionSnapshotWire wire = read_ok<PortableSessionSnapshotWire>(kSnapshotFile);
    // Guards the index below: with an empty list, items[0] would be undefined behaviour.
    ASSERT_EQ(wire.items.size(), 1u);
    EXPECT_EQ(read_session_item(wire.items[0]).value(), item());
    EXPECT_EQ(wire.session_revision, 4);
    EXPECT_EQ(wire.active_item_id, "item-1");
}

TEST(SessionSnapshot, AbsentOptionalsAreWrittenAsNull) {
    PortableSessionSnapshot s = snapshot();
    s.active_item_id.reset();
    s.items[0].source_ref.reset();
    s.items[0].transform.reset();
    // A YouTube state with no position covers an optional nested inside the viewer state,
    // alongside those of the snapshot and the item.
    s.items[0].viewer_state = WorkspaceViewerState{YoutubeViewerState{std::nullopt, true}};
    const std::string file = written(s);
    // Absent members keep their place in the file with a null value instead of being left out. The
    // comma in each search text shows that another member follows.
    EXPECT_NE(file.find("\"activeItemId\": null,"), std::string::npos);
    EXPECT_NE(file.find("\"sourceRef\": null,"), std::string::npos);
    EXPECT_NE(file.find("\"transform\": null,"), std::string::npos);
    EXPECT_NE(file.find("\"positionSeconds\": null,"), std::string::npos);
    const auto wire = read_ok<PortableSessionSnapshotWire>(file);
    EXPECT_FALSE(wire.active_item_id.has_value());
    // The nulls must read back as absent optionals, so the item equals the one that was written.
    EXPECT_EQ(read_session_item(wire.items.at(0)).value(), s.items[0]);

    s.items.clear();
    // An empty list stays on one line, and being the last member it is followed directly by the
    // closing brace.
    EXPECT_NE(written(s).find("\"items\": []\n}"), std::string::npos);
    EXPECT_TRUE(read_ok<PortableSessionSnapshotWire>(written(s)).items.empty());
}

// An item holding an infinity (a transform set in memory) must not reach the file as null.
TEST(SessionSnapshot, NonFiniteTransformIsRefusedOnWrite) {
    PortableSessionSnapshot s = snapshot();
    // The arrow is valid because item() always sets the transform; on an empty optional it would
    // be undefined behaviour.
    s.items[0].transform->height = std::numeric_limits<double>::infinity();
    auto file = to_indented_finite(s);
    ASSERT_FALSE(file.has_value());
    EXPECT_EQ(file.error(), kInvalidFloatText);
}

TEST(SessionSnapshot, ReadingRules) {
    const std::string file(kSnapshotFile);
    // Returns a copy of the valid file with the first occurrence of one fragment replaced. If the
    // fragment is not found the expectation fails, and replace() then throws std::out_of_range
    // because npos lies past the end, so a stale fragment cannot pass unnoticed.
    auto with = [&](std::string_view from, std::string_view to) {
        std::string t = file;
        const auto at = t.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return t.replace(at, from.size(), to);
    };
    // Items stay values whatever they hold; their conversion comes later.
    const auto numbers = read_ok<PortableSessionSnapshotWire>(with(R"("items": [)", R"("items": [1, "x", null,)"));
    // The three inserted values come before the original item, which makes four. Reading the
    // snapshot succeeds although the number 1 cannot become an item.
    ASSERT_EQ(numbers.items.size(), 4u);
    EXPECT_FALSE(read_session_item(numbers.items[0]).has_value());

    // Builds 65 zeros, one to start with and 64 from the loop. With the original item that makes
    // 66, more than the file's maxOpenItems of 32, so the reader does not enforce that count.
    std::string many = R"("items": [0)";
    for (int i = 1; i < 65; ++i) many += ",0";
    EXPECT_EQ(read_ok<PortableSessionSnapshotWire>(with(R"("items": [)", many + ",")).items.size(), 66u);

    // A missing activeItemId reads as absent, just as null does. A missing worldId is an error in
    // the table below.
    EXPECT_EQ(read_ok<PortableSessionSnapshotWire>(with(R"("activeItemId": "item-1",)", "")).active_item_id,
              std::nullopt);
    // This and the next two checks show that reading tests types, not meaning: another format
    // version, a negative revision and a savedAt that is no date all pass through unchanged.
    EXPECT_EQ(
        read_ok<PortableSessionSnapshotWire>(with(R"("formatVersion": 1)", R"("formatVersion": 2)")).format_version,
        2u);
    EXPECT_EQ(read_ok<PortableSessionSnapshotWire>(with(R"("sessionRevision": 4)", R"("sessionRevision": -5)"))
                  .session_revision,
              -5);
    EXPECT_EQ(
        read_ok<PortableSessionSnapshotWire>(with(R"("savedAt": "2026-01-31T12:00:00.000Z")", R"("savedAt": "later")"))
            .saved_at,
        "later");

    // An empty failure leaves the message open. 2147483648 is one above the largest i32. The row
    // that sets items to null moves the old list to a member named x, which keeps the text
    // well-formed JSON, so the refusal comes from reading the record.
    const struct {
        std::string text;
        std::string_view failure;
    } refused[] = {
        {with(R"("worldId": "world-1",)", ""), "missing field `worldId`"},
        {with(R"("formatVersion": 1)", R"("formatVersion": -1)"), "invalid value: integer `-1`, expected u32"},
        {with(R"("formatVersion": 1)", R"("formatVersion": 1.5)"), "invalid type: floating point `1.5`, expected u32"},
        {with(R"("formatVersion": 1)", R"("formatVersion": "1")"), "invalid type: string \"1\", expected u32"},
        {with(R"("maxOpenItems": 32)", R"("maxOpenItems": 2147483648)"),
         "invalid value: integer `2147483648`, expected i32"},
        {with(R"("savedAt": "2026-01-31T12:00:00.000Z")", R"("savedAt": 1769860800000)"), ""},
        {with(R"("worldId": "world-1",)", R"("worldId": "world-1", "activeWorldId": "world-1",)"),
         "unknown field `activeWorldId`, expected one of `format`, `formatVersion`, `workspaceId`, `deviceId`, "
         "`appSessionId`, `deviceName`, `appVersion`, `savedAt`, `worldId`, `sessionRevision`, `maxOpenItems`, "
         "`activeItemId`, `items`"},
        {with(R"("items": [)", R"("items": null, "x": [)"), ""},
        {with("\"transform\": {", "\"transform\": null, \"transform\": {"), ""},  // refused by the parser
    };
    for (const auto& r : refused) {
        const std::string failure = refusal<PortableSessionSnapshotWire>(r.text);
        // refusal() returns an empty string when the document was read, so this line is what
        // catches a document accepted by mistake.
        EXPECT_FALSE(failure.empty()) << r.text;
        if (!r.failure.empty()) {
            EXPECT_EQ(failure, r.failure);
        }
    }
    // activeItemId is left out here and draws no complaint; the error is about items being an
    // object instead of an array.
    EXPECT_EQ(
        refusal<PortableSessionSnapshotWire>(R"({"format":"f","formatVersion":1,"workspaceId":"w","deviceId":"d",)"
                                             R"("appSessionId":"s","deviceName":"n","appVersion":"v","savedAt":"t",)"
                                             R"("worldId":"x","sessionRevision":1,"maxOpenItems":16,"items":{}})"),
        "invalid type: map, expected a sequence");

    // A snapshot may also be an array of its 13 values in declaration order. An optional one still
    // needs its place, so activeItemId is written as null. The next two lines have 12 and 14
    // values and are refused.
    EXPECT_EQ(read_ok<PortableSessionSnapshotWire>(R"(["f",1,"w","d","s","n","v","t","x",1,16,null,[]])").world_id,
              "x");
    EXPECT_FALSE(refusal<PortableSessionSnapshotWire>(R"(["f",1,"w","d","s","n","v","t","x",1,16,null])").empty());
    EXPECT_FALSE(refusal<PortableSessionSnapshotWire>(R"(["f",1,"w","d","s","n","v","t","x",1,16,null,[],0])").empty());
}

TEST(SessionItem, ReadingRules) {
    // The compact form has no spaces after colons and commas, so fragments searched for in this
    // test are written without them, unlike those for the file text.
    const std::string text = json::to_compact(item());
    auto with = [&](std::string_view from, std::string_view to) {
        std::string t = text;
        const auto at = t.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return t.replace(at, from.size(), to);
    };
    // Goes through a JSON value, as the items of a wire snapshot do, and not directly from text.
    auto read = [](const std::string& t) { return read_session_item(tree(t)); };
    EXPECT_EQ(read(text).value(), item());

    // sourceRef may be missing or null with the same result, an empty optional.
    EXPECT_FALSE(read(with(R"("sourceRef":"manual.pdf",)", "")).value().source_ref.has_value());
    // Covers three allowances at once: the kind given as a one-key object with a null value, both
    // optional members missing, and a whole number for the zoom, which is a floating-point member.
    const auto no_transform =
        read(R"({"id":"i","itemKind":{"svg":null},"objectId":"o","contentType":"image/svg+xml",)"
             R"("title":"t","presentationMode":"spatial","lifecycleStatus":"open","pinned":false,)"
             R"("viewerState":{"kind":"image","zoom":1}})");
    // Stops here with the error text if the read fails, because the lines below use the result
    // through the arrow.
    ASSERT_TRUE(no_transform.has_value()) << no_transform.error();
    EXPECT_EQ(no_transform->item_kind, WorkspaceItemKind::Svg);
    EXPECT_FALSE(no_transform->source_ref.has_value());
    EXPECT_FALSE(no_transform->transform.has_value());
    EXPECT_EQ(read(with(R"("sourceRef":"manual.pdf")", R"("sourceRef":null)")).value().source_ref, std::nullopt);

    // Unlike sourceRef, pinned and viewerState must be present, and null does not stand in for
    // them. A number is not taken as a boolean either. The row without width shows that an error
    // inside the nested transform fails the whole item.
    const struct {
        std::string text;
        std::string_view failure;
    } refused[] = {
        {with(R"("sourceRef":"manual.pdf")", R"("sourceRef":1)"), "invalid type: integer `1`, expected a string"},
        {with(R"("id":"item-1",)", R"("id":"item-1","worldId":"w",)"), ""},
        {with(R"("pinned":true,)", ""), "missing field `pinned`"},
        {with(R"("pinned":true)", R"("pinned":null)"), "invalid type: null, expected a boolean"},
        {with(R"("pinned":true)", R"("pinned":0)"), "invalid type: integer `0`, expected a boolean"},
        {with(R"(,"viewerState":{"kind":"pdf","page":3,"scrollRatio":0.5,"zoomPercent":120})", ""),
         "missing field `viewerState`"},
        {with(R"({"kind":"pdf","page":3,"scrollRatio":0.5,"zoomPercent":120})", "null"),
         "invalid type: null, expected internally tagged enum WorkspaceViewerState"},
        {with(R"("itemKind":"pdf")", R"("itemKind":"PDF")"), ""},
        {with(R"("width":0.8,)", ""), "missing field `width`"},
        {"7", ""},
    };
    for (const auto& r : refused) {
        auto failure = read(r.text);
        ASSERT_FALSE(failure.has_value()) << r.text;
        if (!r.failure.empty()) {
            EXPECT_EQ(failure.error(), r.failure);
        }
    }

    // The same item rules in array form, with 11 values in declaration order. The nulls in fourth
    // and tenth place stand for sourceRef and transform.
    std::string positional = R"(["i","text","o",null,"text/plain","t","preview","open",false,null,)"
                             R"({"kind":"text","viewMode":"source","scrollRatio":0,"zoomPercent":100,"dirty":false}])";
    const auto by_position = read(positional);
    ASSERT_TRUE(by_position.has_value()) << by_position.error();
    EXPECT_FALSE(by_position->source_ref.has_value());
    EXPECT_FALSE(by_position->transform.has_value());
    // Ten values: the last one, the viewer state, is missing.
    EXPECT_FALSE(read(R"(["i","text","o",null,"text/plain","t","preview","open",false,null])").has_value());
    // Inserts a twelfth value just before the closing bracket, so the array is one too long.
    positional.insert(positional.size() - 1, ",1");
    EXPECT_FALSE(read(positional).has_value());
}

}  // namespace
}  // namespace vantarel::records::workspace
