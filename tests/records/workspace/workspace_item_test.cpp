/*
 * Checks the parts a workspace item is made of: its enumerations, its transform and its viewer
 * state. Each is read from a parsed JSON tree, from stored text or from both, and written back in
 * compact form. Tables pair an input with the expected output or error, and the viewer state table
 * runs through both paths so that they cannot drift apart. Tests after it cover what differs or is
 * special to one path, such as repeated members, nesting depth and the lenient mode. Writing is
 * checked too: values that JSON cannot hold must give an error, not a null.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "records/workspace/workspace_item.hpp"
#include "test_support.hpp"

namespace vantarel::records::workspace {
namespace {

using testing::tree;

// tree() parses the whole text before the record reader starts, so the errors compared in these
// tests come from reading the record, not from parsing. Strict is the default mode; lenient has to
// be asked for.
template <class T>
Expected<T, std::string> from_tree(std::string_view text, json::ReadMode mode = json::ReadMode::Strict) {
    return json::read_value<T>(tree(text).value(), mode);
}

// ---- Enumerations ----

TEST(WorkspaceItemEnumerations, WireNamesAndForms) {
    // The numeric values are pinned as well as the names: they count from zero in the order text,
    // pdf, image, svg and so on up to expanded_folder at 8. Inserting a kind in the middle would
    // shift the later ones and fail here.
    EXPECT_EQ(from_tree<WorkspaceItemKind>(R"("svg")").value(), WorkspaceItemKind::Svg);
    EXPECT_EQ(static_cast<int>(WorkspaceItemKind::Svg), 3);
    EXPECT_EQ(from_tree<WorkspaceItemKind>(R"("expanded_folder")").value(), WorkspaceItemKind::ExpandedFolder);
    EXPECT_EQ(static_cast<int>(WorkspaceItemKind::ExpandedFolder), 8);
    // A variant may also be an object with the name as its one key and null as its value. The
    // refusals below try a value other than null, no key, and two keys.
    EXPECT_EQ(from_tree<WorkspaceItemKind>(R"({"text":null})").value(), WorkspaceItemKind::Text);
    EXPECT_EQ(from_tree<WorkspacePresentationMode>(R"("preview")").value(), WorkspacePresentationMode::Preview);
    EXPECT_EQ(from_tree<WorkspaceLifecycleStatus>(R"("unavailable")").value(), WorkspaceLifecycleStatus::Unavailable);
    EXPECT_EQ(json::to_compact(WorkspaceItemKind::LocalVideo), R"("local_video")");

    EXPECT_EQ(from_tree<WorkspaceItemKind>(R"({"text":{}})").error(), "invalid type: map, expected unit");
    EXPECT_EQ(from_tree<WorkspaceItemKind>(R"({})").error(), "invalid value: map, expected map with a single key");
    EXPECT_EQ(from_tree<WorkspaceItemKind>(R"({"text":null,"pdf":null})").error(),
              "invalid value: map, expected map with a single key");
    EXPECT_EQ(from_tree<WorkspaceItemKind>("5").error(), "invalid type: integer `5`, expected string or map");
    // Names are matched with case, and the error lists the accepted ones in order, so adding or
    // renaming a variant changes this text.
    EXPECT_EQ(from_tree<WorkspacePresentationMode>(R"("Spatial")").error(),
              "unknown variant `Spatial`, expected one of `spatial`, `overlay`, `preview`");
    // Takes the bare name without JSON quotes, and gives the same kind of error for an unknown
    // one.
    EXPECT_EQ(read_variant_name<WorkspaceLifecycleStatus>("minimized").value(), WorkspaceLifecycleStatus::Minimized);
    EXPECT_EQ(read_variant_name<WorkspaceItemKind>("Text").error(),
              "unknown variant `Text`, expected one of `text`, `pdf`, `image`, `svg`, `local_video`, `youtube`, "
              "`terminal`, `native_app`, `expanded_folder`");
}

// ---- Transform ----

const WorkspaceTransformDto kTransform{1.0, 1.5, -2.0, 0.0, 3.25, 0.0, 0.8, 0.6};
// The exact compact text of kTransform, in declaration order. Change both together.
constexpr std::string_view kTransformText =
    R"({"x":1.0,"y":1.5,"z":-2.0,"rotationX":0.0,"rotationY":3.25,"rotationZ":0.0,"width":0.8,"height":0.6})";

TEST(WorkspaceTransform, CompactTextRoundTrip) {
    EXPECT_EQ(transform_to_text(kTransform).value(), kTransformText);
    EXPECT_EQ(read_transform_text(kTransformText).value(), kTransform);
    // A final newline in stored text does no harm.
    EXPECT_EQ(read_transform_text(std::string(kTransformText) + "\n").value(), kTransform);
    // The array form takes eight numbers in declaration order, and whole numbers are accepted for
    // floating-point members.
    EXPECT_EQ(read_transform_text("[1,1.5,-2,0,3.25,0,0.8,0.6]").value(), kTransform);
    // Whole floats keep ".0" in the compact form and lose it in the canonical form.
    EXPECT_EQ(canonical_bytes(kTransform).value(),
              R"({"height":0.6,"rotationX":0,"rotationY":3.25,"rotationZ":0,"width":0.8,"x":1,"y":1.5,"z":-2})");
}

TEST(WorkspaceTransform, UndeclaredMembersAreDroppedOnEveryPath) {
    // Has the eight declared members and a ninth, scale, with a nested value, so the reader has to
    // skip a whole structure and not just a number.
    const std::string nine = R"({"x":1,"y":1.5,"z":-2,"rotationX":0,"rotationY":3.25,"rotationZ":0,"width":0.8,)"
                             R"("height":0.6,"scale":{"any":[1,2]}})";
    EXPECT_EQ(read_transform_text(nine).value(), kTransform);
    EXPECT_EQ(from_tree<WorkspaceTransformDto>(nine, json::ReadMode::Strict).value(), kTransform);
    EXPECT_EQ(from_tree<WorkspaceTransformDto>(nine, json::ReadMode::Lenient).value(), kTransform);
    // Reading and writing again loses the extra member for good: the output is the plain
    // eight-member text.
    EXPECT_EQ(transform_to_text(read_transform_text(nine).value()).value(), kTransformText);
}

TEST(WorkspaceTransform, Refusals) {
    // Holds five of the eight members. Each object case adds its own x, width and height, so the
    // fault lies in what the case adds or omits.
    const std::string all = R"("y":0,"z":0,"rotationX":0,"rotationY":0,"rotationZ":0)";
    // With both width and height missing, the error names width, the first in declaration order.
    // Too few array values and too many give different messages. The last two rows, a repeated x
    // and a second value after the array, must fail, but their wording is left open.
    const struct {
        std::string text;
        std::string_view failure;
    } cases[] = {
        {"{" + all + R"(,"x":null,"width":1,"height":1})", "invalid type: null, expected f64"},
        {"{" + all + R"(,"x":"1","width":1,"height":1})", "invalid type: string \"1\", expected f64"},
        {"{" + all + R"(,"x":1,"width":1})", "missing field `height`"},
        {"{" + all + R"(,"x":1})", "missing field `width`"},
        {"[1,2,3,4,5,6,7]", "invalid length 7, expected struct WorkspaceTransformDto with 8 elements"},
        {"[1,2,3,4,5,6,7,8,9]", "invalid length 9, expected fewer elements in array"},
        {"true", "invalid type: boolean `true`, expected struct WorkspaceTransformDto"},
        {"{" + all + R"(,"x":1,"width":1,"height":1,"x":2})", ""},
        {"[1,2,3,4,5,6,7,8] [1]", ""},
    };
    for (const auto& c : cases) {
        auto read = read_transform_text(c.text);
        ASSERT_FALSE(read.has_value()) << c.text;
        if (!c.failure.empty()) {
            EXPECT_EQ(read.error(), c.failure);
        }
    }
    // Lenient mode still requires all members: with x alone given, the error names y, the next one
    // declared.
    auto missing = from_tree<WorkspaceTransformDto>(R"({"x":1})", json::ReadMode::Lenient);
    EXPECT_EQ(missing.error(), "missing field `y`");
}

// Written as null, an infinite member would leave a stored transform that never reads again.
TEST(WorkspaceTransform, NonFiniteValueIsRefusedOnWrite) {
    WorkspaceTransformDto t = kTransform;
    t.width = std::numeric_limits<double>::infinity();
    auto text = transform_to_text(t);
    ASSERT_FALSE(text.has_value());
    EXPECT_EQ(text.error(), "invalid float value");
    // Restores the width so that the negative infinity in x is the one thing left to refuse.
    t.width = 0.8;
    t.x = -std::numeric_limits<double>::infinity();
    EXPECT_FALSE(transform_to_text(t).has_value());
}

// ---- Viewer state ----

Expected<WorkspaceViewerState, std::string> state_text(std::string_view text) { return read_viewer_state_text(text); }
// The counterpart of state_text for the value tree, in the default strict mode. Both return the
// same type, so the table below can choose between them with one expression.
Expected<WorkspaceViewerState, std::string> state_tree(std::string_view text) {
    return from_tree<WorkspaceViewerState>(text);
}

// Both paths (value tree and stored text) must agree on every case that a value tree can hold.
TEST(WorkspaceViewerState, ReadsTheSameFromTreesAndText) {
    // A row expects success when compact is set and an error otherwise; if failure is empty too,
    // the wording is left open. In array form the first value is the kind and is not counted:
    // ["pdf",3,0.5] reports length 2 where 3 are needed. Members of another variant, such as page
    // in a text state, are ignored even with a value that page itself would refuse. 100.0 is not
    // taken for an integer although it is whole.
    const struct {
        std::string_view text;
        std::string_view compact;  // empty: the read fails with `failure`
        std::string_view failure;
    } cases[] = {
        {R"({"kind":"image","zoom":1})", R"({"kind":"image","zoom":1.0})", ""},
        {R"({"zoom":1,"kind":"image"})", R"({"kind":"image","zoom":1.0})", ""},
        {R"(["pdf",3,0.5,120])", R"({"kind":"pdf","page":3,"scrollRatio":0.5,"zoomPercent":120})", ""},
        {R"(["pdf",3,0.5])", "", "invalid length 2, expected struct variant WorkspaceViewerState::Pdf with 3 elements"},
        {R"(["pdf",3,0.5,120,1])", "", "invalid length 4, expected 3 elements in sequence"},
        {R"(["terminal",true,1])", "", "invalid length 2, expected 1 element in sequence"},
        {R"(["image"])", "", "invalid length 0, expected struct variant WorkspaceViewerState::Image with 1 element"},
        {R"([])", "", "missing field `kind`"},
        {R"({"zoom":1})", "", "missing field `kind`"},
        {R"({"kind":"svg","zoom":1})", "",
         "unknown variant `svg`, expected one of `text`, `pdf`, `image`, `local_video`, `youtube`, `terminal`, "
         "`native_app`, `expanded_folder`"},
        {R"({"kind":"Text"})", "", ""},
        {R"({"kind":""})", "", ""},
        {R"({"kind":7})", "", "invalid type: integer `7`, expected variant identifier"},
        {R"({"kind":null})", "", "invalid type: null, expected variant identifier"},
        {R"({"kind":"text","viewMode":"source","scrollRatio":0,"zoomPercent":100,"dirty":false,"page":-4,)"
         R"("whatever":[{}]})",
         R"({"kind":"text","viewMode":"source","scrollRatio":0.0,"zoomPercent":100,"selectionStart":null,)"
         R"("selectionEnd":null,"dirty":false})",
         ""},
        {R"({"kind":"text","viewMode":"source","zoomPercent":100})", "", "missing field `scrollRatio`"},
        {R"({"kind":"text","viewMode":"preview","scrollRatio":1,"zoomPercent":90,"selectionEnd":null,"dirty":true})",
         R"({"kind":"text","viewMode":"preview","scrollRatio":1.0,"zoomPercent":90,"selectionStart":null,)"
         R"("selectionEnd":null,"dirty":true})",
         ""},
        {R"({"kind":"text","viewMode":"source","scrollRatio":0,"zoomPercent":100.0,"dirty":false})", "",
         "invalid type: floating point `100.0`, expected i32"},
        {R"({"kind":"text","viewMode":"source","scrollRatio":0,"zoomPercent":1e2,"dirty":false})", "", ""},
        {R"({"kind":"text","viewMode":"source","scrollRatio":0,"zoomPercent":2147483648,"dirty":false})", "",
         "invalid value: integer `2147483648`, expected i32"},
        {R"({"kind":"text","viewMode":"source","scrollRatio":0,"zoomPercent":100,"dirty":0})", "",
         "invalid type: integer `0`, expected a boolean"},
        {R"({"kind":"text","viewMode":1,"scrollRatio":0,"zoomPercent":100,"dirty":false})", "",
         "invalid type: integer `1`, expected a string"},
        {R"({"kind":"text","viewMode":"source","scrollRatio":0,"zoomPercent":100,"selectionStart":-1,"dirty":false})",
         "", "invalid value: integer `-1`, expected u32"},
        {R"({"kind":"pdf","page":-1,"scrollRatio":0,"zoomPercent":100})", "",
         "invalid value: integer `-1`, expected u32"},
        {R"({"kind":"youtube","paused":true})", R"({"kind":"youtube","positionSeconds":null,"paused":true})", ""},
        {R"({"kind":"local_video","volume":1,"muted":true,"paused":true})", "", "missing field `positionSeconds`"},
        {R"(["expanded_folder",0,null,null])",
         R"({"kind":"expanded_folder","page":0,"directoryRef":null,"layoutJson":null})", ""},
        {R"(["expanded_folder",0,null])", "", ""},
        {R"({"kind":"native_app","needsResume":true})", R"({"kind":"native_app","needsResume":true})", ""},
        {"null", "", "invalid type: null, expected internally tagged enum WorkspaceViewerState"},
        {"true", "", "invalid type: boolean `true`, expected internally tagged enum WorkspaceViewerState"},
        {"3", "", "invalid type: integer `3`, expected internally tagged enum WorkspaceViewerState"},
        {R"("text")", "", R"(invalid type: string "text", expected internally tagged enum WorkspaceViewerState)"},
    };
    for (const auto& c : cases) {
        // Runs each row twice, first as a tree and then as text. The suffix in the message tells
        // which path failed.
        for (const bool from_text : {false, true}) {
            auto read = from_text ? state_text(c.text) : state_tree(c.text);
            if (c.compact.empty()) {
                ASSERT_FALSE(read.has_value()) << c.text << (from_text ? " (text)" : " (tree)");
                // The text path adds the place where reading stopped.
                if (!c.failure.empty()) {
                    EXPECT_TRUE(read.error().starts_with(c.failure)) << read.error();
                }
            } else {
                ASSERT_TRUE(read.has_value()) << c.text << (from_text ? " (text) " : " (tree) ") << read.error();
                // Compares the rewritten text and not the input, which shows the defaults filled
                // in: kind comes first, absent optionals become null and whole floats gain ".0".
                EXPECT_EQ(viewer_state_to_text(*read).value(), c.compact) << c.text;
            }
        }
    }
}

TEST(WorkspaceViewerState, TextPathRepeatRules) {
    // All the required members of a text state except kind. The lambda adds kind in front and the
    // extra members at the end, so a repeat always comes after the first occurrence.
    constexpr std::string_view body = R"("viewMode":"source","scrollRatio":0,"zoomPercent":100,"dirty":false)";
    auto text_state = [&](std::string_view extra) {
        return "{\"kind\":\"text\"," + std::string(body) + std::string(extra) + "}";
    };
    EXPECT_TRUE(state_text(text_state("")).has_value());
    // A repeated declared member is an error, not a case of the last one winning. The tag itself
    // follows the same rule.
    EXPECT_TRUE(state_text(text_state(R"(,"dirty":true)")).error().starts_with("duplicate field `dirty`"));
    EXPECT_TRUE(state_text(text_state(R"(,"kind":"text")")).error().starts_with("duplicate field `kind`"));
    // Members the variant does not declare are skipped, repeated or not, whatever they hold.
    auto skipped = state_text(text_state(R"(,"page":1,"page":2,"x":{"a":1,"a":2},"x":[])"));
    ASSERT_TRUE(skipped.has_value()) << skipped.error();
    // dirty is still the value from body, so the skipped members have not disturbed the declared
    // ones.
    EXPECT_EQ(std::get<TextViewerState>(skipped->state).dirty, false);

    // Whitespace around the value is allowed. Any further content after it is refused, whether a
    // stray letter or a second JSON value.
    EXPECT_TRUE(state_text("  {\"kind\":\"terminal\",\"needsRestart\":true}\n").has_value());
    EXPECT_FALSE(state_text("{\"kind\":\"terminal\",\"needsRestart\":true}\nx").has_value());
    EXPECT_FALSE(state_text("{\"kind\":\"terminal\",\"needsRestart\":true} {}").has_value());

    // The outer object adds one level to the arrays, so 126 arrays make a depth of 127, which is
    // read, and 127 make 128, which is refused. The limit applies although the member is
    // undeclared and skipped.
    auto nested = [](int levels) {
        return R"({"kind":"terminal","needsRestart":false,"deep":)" + std::string(levels, '[') +
               std::string(levels, ']') + "}";
    };
    EXPECT_TRUE(state_text(nested(126)).has_value());
    EXPECT_FALSE(state_text(nested(127)).has_value());
}

TEST(WorkspaceViewerState, WritesKindFirstThenDeclarationOrder) {
    // The values are position, volume, muted and paused, the same order in which they are written
    // after kind.
    WorkspaceViewerState s{LocalVideoViewerState{12.5, 0.75, false, true}};
    EXPECT_EQ(viewer_state_to_text(s).value(),
              R"({"kind":"local_video","positionSeconds":12.5,"volume":0.75,"muted":false,"paused":true})");
    EXPECT_EQ(json::to_indented(s, json::ExponentForm::Plain), R"({
  "kind": "local_video",
  "positionSeconds": 12.5,
  "volume": 0.75,
  "muted": false,
  "paused": true
})");
    // Here kind stands in the middle, after members that belong to the variant. The reader must
    // still use them, so it cannot depend on seeing the tag first.
    auto reordered =
        state_text(R"({"paused":true,"muted":false,"kind":"local_video","volume":0.75,"positionSeconds":12.5})");
    EXPECT_EQ(reordered.value(), s);

    WorkspaceViewerState image{ImageViewerState{2.0}};
    EXPECT_EQ(viewer_state_to_text(image).value(), R"({"kind":"image","zoom":2.0})");
    // NaN has no JSON form, just like infinity, so the write must fail for it as well.
    image = WorkspaceViewerState{ImageViewerState{std::numeric_limits<double>::quiet_NaN()}};
    EXPECT_FALSE(viewer_state_to_text(image).has_value());
}

TEST(WorkspaceViewerState, CommandArgumentsReadLeniently) {
    // Lenient mode ignores the undeclared extra and leaves the missing layoutJson empty.
    auto read = from_tree<WorkspaceViewerState>(R"({"kind":"expanded_folder","page":2,"directoryRef":"d-1","extra":1})",
                                                json::ReadMode::Lenient);
    ASSERT_TRUE(read.has_value()) << read.error();
    // std::get throws if another variant is held, so this line also checks that kind selected the
    // right one.
    const auto& folder = std::get<ExpandedFolderViewerState>(read->state);
    EXPECT_EQ(folder.page, 2u);
    EXPECT_EQ(folder.directory_ref, "d-1");
    EXPECT_FALSE(folder.layout_json.has_value());
}

}  // namespace
}  // namespace vantarel::records::workspace
