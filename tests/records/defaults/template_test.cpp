// The embedded_template template: its documents, the archive built from them, the acceptance rules and the
// mapping of its positions to other world sizes.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "records/defaults/template_acceptance.hpp"
#include "records/defaults/template_archive.hpp"
#include "records/defaults/template_mapping.hpp"
#include "support/test_paths.hpp"

namespace vantarel::records {
namespace {

// The documents live in the source tree beside the module that embeds them (found from the fixtures
// folder, an absolute path however the compiler was called).
const std::string kTemplateDir = (test_paths::source_root() / "src/records/defaults/template/").string();

// Binary mode keeps line ends as they are on disk, which the byte counts below depend on. A file
// that can't be opened fails the test but still returns an empty string, so the caller carries on.
std::string slurp(const std::string& name) {
    std::ifstream in(kTemplateDir + name, std::ios::binary);
    EXPECT_TRUE(in) << name;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// One central directory record, reduced to what the tests compare: the size is the uncompressed
// one, and a folder's name keeps its trailing slash.
struct ZipEntry {
    std::string name;
    std::uint16_t method;
    std::uint32_t size;
};

// Reads a little-endian number of up to four bytes, starting with the highest: 50 4b 05 06 gives
// 0x06054b50. The caller must keep `at + bytes` within the span.
std::uint32_t le(std::span<const std::uint8_t> b, std::size_t at, int bytes) {
    std::uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | b[at + static_cast<std::size_t>(i)];
    return v;
}

// The archive's central directory, read independently of the library that wrote it.
std::vector<ZipEntry> central_directory(std::span<const std::uint8_t> zip) {
    // The end record takes 22 bytes when no archive comment follows it, so the search starts there
    // and steps back until the signature matches. It relies on the signature being present.
    std::size_t eocd = zip.size() - 22;
    while (le(zip, eocd, 4) != 0x06054b50) --eocd;
    // Within the end record, offset 10 holds the number of entries and offset 16 the position of
    // the first directory record.
    const std::size_t count = le(zip, eocd + 10, 2);
    std::size_t at = le(zip, eocd + 16, 4);
    std::vector<ZipEntry> out;
    for (std::size_t i = 0; i < count; ++i) {
        EXPECT_EQ(le(zip, at, 4), 0x02014b50u);
        // A directory record has 46 fixed bytes, followed by the name, the extra field and the
        // comment, whose lengths stand at 28, 30 and 32. The method is at 10 and the uncompressed
        // size at 24.
        const std::size_t name_length = le(zip, at + 28, 2);
        const std::size_t extra = le(zip, at + 30, 2), comment = le(zip, at + 32, 2);
        out.push_back({std::string(reinterpret_cast<const char*>(zip.data() + at + 46), name_length),
                       static_cast<std::uint16_t>(le(zip, at + 10, 2)), le(zip, at + 24, 4)});
        // All three variable parts must be skipped to land on the next signature. A record for
        // `world.json` with no extra field or comment takes 46 + 10 = 56 bytes.
        at += 46 + name_length + extra + comment;
    }
    return out;
}

// Turns the archive's names into the form the acceptance rules use: `content/` becomes `content`
// with the folder flag set, because archive paths in the manifest carry no trailing slash.
std::vector<TemplateArchiveEntryInfo> embedded_listing() {
    std::vector<TemplateArchiveEntryInfo> out;
    for (const ZipEntry& e : central_directory(default_world_template_archive())) {
        const bool folder = e.name.ends_with('/');
        out.push_back({folder ? e.name.substr(0, e.name.size() - 1) : e.name, folder});
    }
    return out;
}

TEST(TemplateDocuments, HaveTheirFixedSizes) {
    // These byte counts appear again in the archive test below, so editing a document means
    // updating both places. The example note is compared as text here and by its 91 bytes there.
    EXPECT_EQ(slurp("world.json").size(), 38'646u);
    EXPECT_EQ(slurp("default-settings.json").size(), 841u);
    EXPECT_EQ(slurp("AI_WORLD_BUILD_GUIDE.md").size(), 4'233u);
    EXPECT_EQ(slurp("content/Getting started/Example note.md"),
              "# Getting started\n\nThis file is inside the example folder from the default world template.\n");
}

TEST(TemplateArchive, HoldsTheSixEntriesInOrder) {
    const auto entries = central_directory(default_world_template_archive());
    // Method numbers of the ZIP format. Folder entries carry no data, so they are stored with size
    // 0.
    constexpr std::uint16_t deflate = 8, stored = 0;
    const std::vector<std::tuple<std::string, std::uint16_t, std::uint32_t>> expected = {
        {"world.json", deflate, 38'646},
        {"default-settings.json", deflate, 841},
        {"AI_WORLD_BUILD_GUIDE.md", deflate, 4'233},
        {"content/", stored, 0},
        {"content/Getting started/", stored, 0},
        {"content/Getting started/Example note.md", deflate, 91},
    };
    // Stops the test on a different count, since the loop indexes both lists with the same `i`.
    ASSERT_EQ(entries.size(), expected.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(entries[i].name, std::get<0>(expected[i]));
        EXPECT_EQ(entries[i].method, std::get<1>(expected[i])) << entries[i].name;
        EXPECT_EQ(entries[i].size, std::get<2>(expected[i])) << entries[i].name;
    }
}

// Runs the full acceptance on the source documents together with the listing of the embedded
// archive, so it also ties the two together. Fatal assertions need a void function, so a refusal
// is reported with EXPECT and an empty template is returned; later checks in the calling test may
// then fail as well.
AcceptedTemplate embedded_template() {
    auto accepted =
        accept_default_world_template(slurp("world.json"), slurp("default-settings.json"), embedded_listing());
    EXPECT_TRUE(accepted) << (accepted ? "" : accepted.error().detail);
    return accepted ? std::move(accepted).value() : AcceptedTemplate{};
}

TEST(TemplateAcceptance, EmbeddedTemplateIsAcceptedAsDescribed) {
    const AcceptedTemplate t = embedded_template();
    const DefaultWorldDefinition& w = t.manifest.world;
    EXPECT_EQ(w.name, "My room");
    EXPECT_EQ(w.ceiling_style, CeilingStyle::Smooth);
    EXPECT_EQ(w.floor_material, FloorMaterial::Solid);
    // North and south sections alternate, so north-14 sits at index 28 and south-14 at 29. The
    // door at north-14 spans two edges and replaces north-15, which leaves 59 sections before
    // west-0 at index 59 and 60 from there on.
    ASSERT_EQ(w.segments.size(), 119u);
    EXPECT_EQ(w.segments[0].id, "north-0");
    EXPECT_EQ(w.segments[28].id, "north-14");
    EXPECT_EQ(w.segments[28].kind, PlanSegmentKind::Door);
    EXPECT_EQ(w.segments[28].span, 2);
    EXPECT_EQ(w.segments[29].id, "south-14");
    EXPECT_EQ(w.segments[30].id, "south-15");  // no north-15: the door covers it
    EXPECT_EQ(w.segments[59].id, "west-0");
    EXPECT_TRUE(w.floor_lines.empty());
    ASSERT_EQ(w.lights.size(), 1u);
    EXPECT_EQ(w.lights[0], (TemplateLight{"central-light", 100, 100}));
    ASSERT_EQ(t.manifest.sources.size(), 2u);
    EXPECT_EQ(t.manifest.sources[1].placement->label, "Import help");
    EXPECT_EQ(w.entry, (TemplatePose{0, 10, 0}));
}

// ---- Rules, each with a passing and a failing case ----

using Mutation = std::function<void(DefaultWorldManifest&, DefaultSettings&, std::vector<TemplateArchiveEntryInfo>&)>;

// Both mutations start from the accepted template. `passes` goes up to the limit or touches the
// same field harmlessly, and `fails` breaks the rule, which must give exactly `failure`. The name
// also becomes part of the test's name.
struct RuleCase {
    const char* name;
    Mutation passes;
    Mutation fails;
    TemplateFailure failure;
};

// A section with span 1, valid colours and no label, so that a case using it is decided by its id,
// place or direction.
TemplateSegment wall(std::string id, int x, int z, PlanSegmentOrientation o = PlanSegmentOrientation::Horizontal) {
    return {std::move(id), x, z, o, PlanSegmentKind::Wall, 1, "#112233", "#112233", "#112233", std::nullopt, false};
}

class TemplateRules : public testing::TestWithParam<RuleCase> {};

TEST_P(TemplateRules, PassAndFail) {
    const AcceptedTemplate base = embedded_template();
    const auto listing = embedded_listing();
    // Both halves work on fresh copies, so the passing change can't leak into the failing one. The
    // rules run on the structures directly, without passing through the JSON reader.
    for (bool failing : {false, true}) {
        DefaultWorldManifest m = base.manifest;
        DefaultSettings s = base.settings;
        auto archive = listing;
        (failing ? GetParam().fails : GetParam().passes)(m, s, archive);
        const auto result = check_default_world_template(m, s, archive);
        if (!failing) {
            EXPECT_TRUE(result) << GetParam().name << ": " << (result ? "" : result.error().detail);
        } else {
            ASSERT_FALSE(result) << GetParam().name;
            EXPECT_EQ(result.error().kind, GetParam().failure) << GetParam().name << ": " << result.error().detail;
        }
    }
}

using M = DefaultWorldManifest;
using S = DefaultSettings;
using A = std::vector<TemplateArchiveEntryInfo>;

// An empty `passes` means that the embedded template itself is the passing example. Several pairs
// fix a boundary: a name of 80 letters passes even with three blanks around it, because outer
// blanks don't count, while 81 letters fail. A horizontal and a vertical section may share a
// start, but two horizontal ones may not. A failing case must break its own rule before another
// one is noticed, so the order of the checks matters where a change breaks two.
INSTANTIATE_TEST_SUITE_P(
    EachRule, TemplateRules,
    testing::Values(
        RuleCase{"format letter case", [](M&, S&, A&) {},
                 [](M& m, S&, A&) { m.format = "Vantarel.default-world-template"; }, TemplateFailure::CorruptData},
        RuleCase{"format version", [](M&, S&, A&) {}, [](M& m, S&, A&) { m.format_version = 3; },
                 TemplateFailure::CorruptData},
        RuleCase{"settings check", [](M&, S& s, A&) { s.field_of_view = 90; },
                 [](M&, S& s, A&) { s.field_of_view = 90.5; }, TemplateFailure::InvalidPreferences},
        RuleCase{"world name length", [](M& m, S&, A&) { m.world.name = "  " + std::string(80, 'n') + " "; },
                 [](M& m, S&, A&) { m.world.name = std::string(81, 'n'); }, TemplateFailure::InvalidWorldName},
        RuleCase{"world name blank", [](M& m, S&, A&) { m.world.name = "x"; },
                 [](M& m, S&, A&) { m.world.name = "   "; }, TemplateFailure::InvalidWorldName},
        RuleCase{"world size", [](M& m, S&, A&) { m.world.grid_depth = 200; },
                 [](M& m, S&, A&) { m.world.grid_width = 201; }, TemplateFailure::InvalidWorldSize},
        RuleCase{"world colour", [](M& m, S&, A&) { m.world.floor_color = "#abcdef"; },
                 [](M& m, S&, A&) { m.world.floor_color = "abcdef0"; }, TemplateFailure::InvalidColor},
        RuleCase{"pose inside", [](M& m, S&, A&) { m.world.player.x = 100; },
                 [](M& m, S&, A&) { m.world.player.z = 100.5; }, TemplateFailure::InvalidPosition},
        RuleCase{"segment count",
                 [](M& m, S&, A&) {
                     // Fills the plan to exactly 10,000 sections with distinct starts: i = 205
                     // gives x 5, z 1. With the template's 119 sections in place, i stops at
                     // 9,880, which is row 49, well before the room's corner at 85. The failing
                     // half copies one section, which repeats its id too, so the count has to be
                     // checked before the ids.
                     for (int i = 0; m.world.segments.size() < 10'000; ++i)
                         m.world.segments.push_back(wall("grid-" + std::to_string(i), i % 200, i / 200));
                 },
                 [](M& m, S&, A&) { m.world.segments.resize(10'001, m.world.segments[0]); },
                 TemplateFailure::WorldLoadTooLarge},
        RuleCase{"segment id length", [](M& m, S&, A&) { m.world.segments[0].id = std::string(80, 'i'); },
                 [](M& m, S&, A&) { m.world.segments[0].id = std::string(81, 'i'); }, TemplateFailure::CorruptData},
        RuleCase{"segment id colon", [](M& m, S&, A&) { m.world.lights[0].id = "north-0"; },
                 [](M& m, S&, A&) { m.world.segments[0].id = "a:b"; }, TemplateFailure::CorruptData},
        RuleCase{"segment span", [](M& m, S&, A&) { m.world.segments[0].span = 2; },
                 [](M& m, S&, A&) { m.world.segments[0].span = 3; }, TemplateFailure::CorruptData},
        RuleCase{"segment extent", [](M& m, S&, A&) { m.world.segments.push_back(wall("edge", 199, 0)); },
                 [](M& m, S&, A&) { m.world.segments.push_back(wall("edge", 200, 0)); },
                 TemplateFailure::InvalidPosition},
        RuleCase{
            "segment start repeats",
            [](M& m, S&, A&) { m.world.segments.push_back(wall("turn", 86, 85, PlanSegmentOrientation::Vertical)); },
            [](M& m, S&, A&) { m.world.segments.push_back(wall("again", 85, 85)); }, TemplateFailure::CorruptData},
        RuleCase{"segment colour", [](M& m, S&, A&) { m.world.segments[0].positive_color = "#aBc123"; },
                 [](M& m, S&, A&) { m.world.segments[0].positive_color = "#12345"; }, TemplateFailure::InvalidColor},
        RuleCase{"segment label", [](M& m, S&, A&) { m.world.segments[0].label = " " + std::string(60, 'l') + " "; },
                 [](M& m, S&, A&) { m.world.segments[0].label = std::string(61, 'l'); },
                 TemplateFailure::InvalidDoorSettings},
        RuleCase{"floor line length",
                 [](M& m, S&, A&) {
                     // Floor line ends lie on grid lines, not in cells, so 200 is still valid in a
                     // world of 200 cells and a diagonal is allowed.
                     m.world.floor_lines.push_back({"diag", 0, 0, 200, 200, "#000000"});
                 },
                 [](M& m, S&, A&) {
                     // Both ends are the same point, and a line of zero length is refused.
                     m.world.floor_lines.push_back({"dot", 3, 3, 3, 3, "#000000"});
                 },
                 TemplateFailure::CorruptData},
        RuleCase{"light on the far edge", [](M& m, S&, A&) { m.world.lights[0].grid_x = 200; },
                 [](M& m, S&, A&) {
                     // The position (1, 1) is fine; the failure comes from the repeated id. The
                     // passing half shows that a light may stand on the far line, 200.
                     m.world.lights.push_back({"central-light", 1, 1});
                 },
                 TemplateFailure::CorruptData},
        RuleCase{"cabinet cell and rotation",
                 [](M& m, S&, A&) {
                     // A cabinet takes a cell, and the cells of a 200-wide world run from 0 to
                     // 199, so this is the last one in both directions, with three quarter turns.
                     m.world.cabinets.push_back({"c", StorageContainerKind::Box, 199, 199, 3});
                 },
                 [](M& m, S&, A&) {
                     // Cell 200 is the first one outside. Unlike a light, a cabinet can't stand
                     // there, and the result is CorruptData instead of InvalidPosition.
                     m.world.cabinets.push_back({"c", StorageContainerKind::Box, 200, 0, 0});
                 },
                 TemplateFailure::CorruptData},
        RuleCase{"relative path name", [](M& m, S&, A&) { m.sources[0].relative_path = "Start/Getting started"; },
                 [](M& m, S&, A&) { m.sources[0].relative_path = "Trash/Getting started"; },
                 TemplateFailure::InvalidManagedName},
        RuleCase{"device name", [](M& m, S&, A&) { m.sources[0].relative_path = "CONSOLE"; },
                 [](M& m, S&, A&) { m.sources[0].relative_path = "com1.txt"; }, TemplateFailure::InvalidManagedName},
        RuleCase{"archive path form", [](M&, S&, A&) {},
                 [](M& m, S&, A&) { m.sources[0].archive_path = "content/Getting started/"; },
                 TemplateFailure::InvalidManagedName},
        RuleCase{"archive path place", [](M&, S&, A&) {},
                 [](M& m, S&, A&) { m.sources[1].archive_path = "world.json"; }, TemplateFailure::CorruptData},
        RuleCase{"relative paths differ in case only",
                 [](M& m, S&, A&) { m.sources[1].relative_path = "Getting started 2"; },
                 [](M& m, S&, A&) { m.sources[1].relative_path = "getting STARTED"; }, TemplateFailure::CorruptData},
        RuleCase{"relative path nested", [](M&, S&, A&) {},
                 [](M& m, S&, A&) { m.sources[1].relative_path = "Getting started/guide.md"; },
                 TemplateFailure::CorruptData},
        RuleCase{"kind matches archive", [](M&, S&, A&) {},
                 [](M& m, S&, A&) { m.sources[1].kind = SourceKind::Directory; }, TemplateFailure::CorruptData},
        RuleCase{"placement stack",
                 [](M& m, S&, A&) {
                     // A Large box may stand at height 3, but the failing half shows that 4 is
                     // already too high.
                     m.sources[0].placement->size = BoxSize::Large;
                     m.sources[0].placement->grid_y = 3;
                 },
                 [](M& m, S&, A&) {
                     m.sources[0].placement->size = BoxSize::Large;
                     m.sources[0].placement->grid_y = 4;
                 },
                 TemplateFailure::InvalidPosition},
        RuleCase{"placement width unturned",
                 [](M& m, S&, A&) {
                     m.sources[0].placement->size = BoxSize::Wide;
                     m.sources[0].placement->grid_x = 198;
                 },
                 [](M& m, S&, A&) {
                     // A Wide box fits at 198 and not at 199, so it needs two cells along x. The
                     // quarter turn doesn't help it here: the limit goes by the unturned width.
                     m.sources[0].placement->size = BoxSize::Wide;
                     m.sources[0].placement->grid_x = 199;
                     m.sources[0].placement->rotation_quarter_turns = 1;
                 },
                 TemplateFailure::InvalidPosition},
        RuleCase{"placement label", [](M& m, S&, A&) { m.sources[0].placement->label = "   "; },
                 [](M& m, S&, A&) { m.sources[0].placement->label = std::string(61, 'x'); },
                 TemplateFailure::InvalidDoorSettings},
        RuleCase{"source count", [](M&, S&, A&) {}, [](M& m, S&, A&) { m.sources.resize(257, m.sources[0]); },
                 TemplateFailure::CorruptData},
        RuleCase{"archive coverage",
                 [](M&, S&, A& a) {
                     // A new file below a folder that is listed as a source needs no source of its
                     // own.
                     a.push_back({"content/Getting started/more.md", false});
                 },
                 [](M&, S&, A& a) {
                     // This file lies under `content` but below no source, so nothing would bring
                     // it into a world.
                     a.push_back({"content/stray.md", false});
                 },
                 TemplateFailure::CorruptData},
        RuleCase{"archive coverage of a folder's sibling",
                 [](M&, S&, A& a) {
                     // The folder between, `deeper`, has no entry in the listing; being below the
                     // source's path is enough.
                     a.push_back({"content/Getting started/deeper/er", true});
                 },
                 [](M&, S&, A& a) {
                     // The name begins with a covered path but goes on with a space instead of a
                     // slash, so a plain prefix comparison would wrongly accept it.
                     a.push_back({"content/Getting started 2", true});
                 },
                 TemplateFailure::CorruptData}),
    [](const testing::TestParamInfo<RuleCase>& info) {
        // GoogleTest allows no spaces or punctuation in parameter names. Two rule names that
        // differ only in such characters would collide after this and be refused.
        std::string n = info.param.name;
        for (char& c : n)
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        return n;
    });

TEST(TemplateAcceptance, AnEntryCoversItsOwnPathAndAFolderEverythingBelowIt) {
    // The folder covers itself and whatever follows a slash; the file covers its exact path alone.
    const std::vector<DefaultWorldEntry> entries = {
        {"Getting started", "content/Getting started", SourceKind::Directory, {}},
        {"notes.md", "content/notes.md", SourceKind::File, {}}};
    struct Case {
        const char* name;
        bool covered;
    };
    // Case matters, and a parent isn't covered by its child: `content` gives false. The embedded
    // listing contains that folder and is still accepted, so the acceptance check doesn't ask for
    // it to be covered.
    const Case cases[] = {
        {"content/Getting started", true},
        {"content/Getting started/a.md", true},
        {"content/Getting started/x/y/z", true},
        {"content/Getting started2", false},
        {"content/Getting started 2/a.md", false},
        {"content/getting started/a.md", false},
        {"content/notes.md", true},
        {"content/notes.md/inner", false},
        {"content/notes.mdx", false},
        {"content", false},
    };
    for (const Case& c : cases) EXPECT_EQ(template_entry_covers_path(entries, c.name), c.covered) << c.name;
    EXPECT_FALSE(template_entry_covers_path({}, "content/notes.md"));
}

TEST(TemplateAcceptance, ReadFailuresAreCorruptData) {
    std::string world = slurp("world.json");
    // The added member keeps the JSON well formed, so the refusal comes from the unknown field and
    // not from the syntax.
    world.insert(world.find("\"name\""), "\"extra\": 1, ");
    const auto result = accept_default_world_template(world, slurp("default-settings.json"), embedded_listing());
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind, TemplateFailure::CorruptData);
    EXPECT_NE(result.error().detail.find("unknown field `extra`"), std::string::npos) << result.error().detail;
}

// ---- Mapping to other sizes ----

struct Plan {
    // Sections are broken into unit edges. Orientation 0 is horizontal, with z as the line and x
    // as the edge; 1 is vertical, with the two swapped. `doors` is a subset of `walls`: a
    // horizontal door at x 4, z 7 with span 2 puts (0, 7, 4) and (0, 7, 5) into both.
    std::int32_t width, depth;
    std::set<std::tuple<int, int, int>> walls, doors;  // (orientation, line, edge)
};

Plan edges_of(const MappedTemplateWorld& m) {
    Plan p{m.world.grid_width, m.world.grid_depth, {}, {}};
    for (const TemplateSegment& s : m.world.segments) {
        const bool h = s.orientation == PlanSegmentOrientation::Horizontal;
        for (int i = 0; i < s.span; ++i) {
            const auto edge = h ? std::tuple(0, s.grid_z, s.grid_x + i) : std::tuple(1, s.grid_x, s.grid_z + i);
            // Windows are stored as walls with a flag, so the kind alone wouldn't find them. The
            // flood below treats them like doors.
            const bool opening = s.kind != PlanSegmentKind::Wall || s.is_window;
            // `insert` reports false for an edge already present, so overlapping sections are
            // caught while the plan is being built.
            EXPECT_TRUE(p.walls.insert(edge).second && (!opening || p.doors.insert(edge).second))
                << "two sections on one edge, " << s.id << " at " << p.width << "x" << p.depth;
        }
    }
    return p;
}

// Cells of a plan, one flag each (the mapping test floods every size up to the largest grid).
struct CellSet {
    // Cells are stored row by row, so (x, z) is at z * width + x. `count` is kept apart from the
    // flags to save a pass over the cells.
    std::int32_t width = 0, depth = 0;
    std::vector<char> cells;
    std::size_t count = 0;
    bool contains(std::pair<int, int> c) const {
        // The bounds come first, so asking for a cell outside the grid gives false and never
        // reaches the index.
        return c.first >= 0 && c.second >= 0 && c.first < width && c.second < depth &&
               cells[static_cast<std::size_t>(c.second) * width + c.first];
    }
    std::size_t size() const { return count; }
};

// The cells reachable from `start`; doors block too when `doors_open` is false.
CellSet reachable(const Plan& p, std::pair<int, int> start, bool doors_open) {
    // Grid lines run from 0 to the size inclusive, one more than the cells. The longer side serves
    // both orientations, so one formula does for all edges.
    const std::size_t n = static_cast<std::size_t>(std::max(p.width, p.depth)) + 1;
    std::vector<char> wall(2 * n * n);
    auto slot = [&](int o, int line, int edge) { return (static_cast<std::size_t>(o) * n + line) * n + edge; };
    for (const auto& [o, line, edge] : p.walls)
        if (!(doors_open && p.doors.contains({o, line, edge}))) wall[slot(o, line, edge)] = 1;
    CellSet out{p.width, p.depth, std::vector<char>(static_cast<std::size_t>(p.width) * p.depth), 0};
    std::vector<char>& seen = out.cells;
    std::deque<std::pair<int, int>> queue{start};
    // The start must lie inside the plan. It is marked before the loop, as the other cells are
    // when queued, so no cell enters the queue twice and `count` ends up as the number of marked
    // cells.
    seen[static_cast<std::size_t>(start.second) * p.width + start.first] = 1;
    while (!queue.empty()) {
        auto [x, z] = queue.front();
        queue.pop_front();
        ++out.count;
        // A step is listed with the edge it crosses. Going right from x crosses the vertical line
        // x + 1 and going left crosses line x; the steps in z work the same way on horizontal
        // lines.
        const std::tuple<int, int, int, int, int> moves[] = {
            {x + 1, z, 1, x + 1, z}, {x - 1, z, 1, x, z}, {x, z + 1, 0, z + 1, x}, {x, z - 1, 0, z, x}};
        for (auto [nx, nz, o, line, edge] : moves) {
            // The border of the world stops the flood even where no section stands on it.
            if (nx < 0 || nz < 0 || nx >= p.width || nz >= p.depth || wall[slot(o, line, edge)]) continue;
            auto& s = seen[static_cast<std::size_t>(nz) * p.width + nx];
            if (!s) {
                s = 1;
                queue.push_back({nx, nz});
            }
        }
    }
    return out;
}

// Distances on the floor, in grid coordinates: from a point to a unit wall edge of the plan and to a
// rectangle of cells.
double edge_distance(std::tuple<int, int, int> edge, double x, double z) {
    const auto [o, line, at] = edge;
    const double along = o == 0 ? x : z, across = o == 0 ? z - line : x - line;
    return std::hypot(std::max({at - along, along - (at + 1), 0.0}), across);
}

// The point must be in grid coordinates, not measured from the centre, and a point inside the
// rectangle gives 0. From the single cell (2, 2) to (6, 7) the gaps are 3 and 4, so the distance
// is 5.
double cells_distance(int x, int z, int width, int depth, double px, double pz) {
    return std::hypot(std::max({x - px, px - (x + width), 0.0}), std::max({z - pz, pz - (z + depth), 0.0}));
}

// Checks a mapped world by its properties instead of by fixed positions, so it works for any size:
// sections stay on the grid, openings survive, the room is closed except through them, and player
// and boxes have space. The original is needed just for the list of openings.
void expect_sound_room(const MappedTemplateWorld& m, const DefaultWorldManifest& original) {
    const int w = m.world.grid_width, d = m.world.grid_depth;
    // The failures below don't mention the size, so the trace adds it to their messages.
    SCOPED_TRACE(testing::Message() << w << "x" << d);
    const Plan plan = edges_of(m);
    for (const TemplateSegment& s : m.world.segments) {
        const bool h = s.orientation == PlanSegmentOrientation::Horizontal;
        // Along its direction a section must end by the last line; across it, it may lie on the
        // last line itself, hence the plain `<= d` and `<= w`.
        EXPECT_TRUE(h ? s.grid_x >= 0 && s.grid_x + s.span <= w && s.grid_z >= 0 && s.grid_z <= d
                      : s.grid_z >= 0 && s.grid_z + s.span <= d && s.grid_x >= 0 && s.grid_x <= w)
            << s.id;
    }
    // Every opening of the template is still there, a door with its two edges (the only door a world
    // package can carry).
    for (const TemplateSegment& s : original.world.segments) {
        if (s.kind == PlanSegmentKind::Wall && !s.is_window) continue;
        EXPECT_TRUE(std::any_of(m.world.segments.begin(), m.world.segments.end(), [&](const TemplateSegment& t) {
            // Openings are matched by id, so the mapping must keep ids. A door must keep its full
            // span, but other openings may become shorter in a small world.
            return t.id == s.id && t.kind == s.kind && (s.kind != PlanSegmentKind::Door || t.span == s.span);
        })) << s.id;
    }
    // The player stands in a closed room whose door leads out.
    const std::pair<int, int> player{static_cast<int>(std::floor(m.world.player.x + w / 2.0)),
                                     static_cast<int>(std::floor(m.world.player.z + d / 2.0))};
    // Cell (0, 0) stands for the outside. With openings blocked the flood must not reach it; with
    // them open it must. Both floods are needed, since a room without a door would pass the first.
    const auto room = reachable(plan, player, false);
    EXPECT_FALSE(room.contains({0, 0})) << "the room has a gap";
    EXPECT_TRUE(reachable(plan, player, true).contains({0, 0})) << "the player is walled in";
    // The player arrives at least 1 m from every wall and from the boundary, in a room narrower than 2 m
    // in its middle.
    int min_x = w, max_x = 0, min_z = d, max_z = 0;
    for (int z = 0; z < d; ++z)
        for (int x = 0; x < w; ++x)
            if (room.contains({x, z})) {
                // The maximum is one past the last cell, so the difference is the room's width in
                // cells.
                min_x = std::min(min_x, x), max_x = std::max(max_x, x + 1);
                min_z = std::min(min_z, z), max_z = std::max(max_z, z + 1);
            }
    // A room 1 cell wide can offer at most 0.5 m, while one of 2 cells or more is held to the full
    // 1 m.
    const double reachable_clearance = std::min({1.0, (max_x - min_x) / 2.0, (max_z - min_z) / 2.0});
    const double px = m.world.player.x + w / 2.0, pz = m.world.player.z + d / 2.0;
    double clearance = std::min({px, w - px, pz, d - pz});
    for (const auto& edge : plan.walls) clearance = std::min(clearance, edge_distance(edge, px, pz));
    // The small tolerance keeps rounding in the scaled pose from failing a player who stands
    // exactly at the limit.
    EXPECT_GE(clearance, reachable_clearance - 1e-9) << "the player arrives at " << px << ", " << pz;
    EXPECT_EQ(m.world.entry, m.world.player) << "the template enters where it resumes";
    // The room's cells at least 1 m from the player: room enough for the boxes there.
    std::size_t clear_cells = 0;
    for (int z = 0; z < d; ++z)
        for (int x = 0; x < w; ++x) clear_cells += room.contains({x, z}) && cells_distance(x, z, 1, 1, px, pz) >= 1;
    // Boxes: inside the room, on cells of their own, at least 1 m from the player.
    std::set<std::pair<int, int>> box_cells;
    for (const DefaultWorldEntry& e : m.sources) {
        // The template's sources must all have a placement, because it is dereferenced without a
        // test.
        const TemplatePlacement& p = *e.placement;
        EXPECT_TRUE(template_placement_fits(p, w, d));
        // Height is left out of the key, so boxes stacked on the same cell count as a clash too.
        EXPECT_TRUE(box_cells.insert({p.grid_x, p.grid_z}).second) << "two boxes on one cell";
        // A room scaled to fewer such cells than the boxes need sends boxes outside.
        if (clear_cells >= m.sources.size()) {
            EXPECT_TRUE(room.contains({p.grid_x, p.grid_z})) << e.relative_path << " left the room";
        }
        // Here the quarter turns do count, because the distance to the player depends on the floor
        // the box really covers.
        const BoxExtent extent = turned_box_extent(p.size, p.rotation_quarter_turns);
        EXPECT_GE(cells_distance(p.grid_x, p.grid_z, extent.width, extent.depth, px, pz), 1.0 - 1e-9)
            << e.relative_path << " stands beside the player";
    }
}

TEST(TemplateMapping, KeepsTheRoomSoundAtEverySize) {
    const AcceptedTemplate t = embedded_template();
    for (int n = kMinWorldCells; n <= kMaxWorldCells; ++n) {
        // Every width is tried with an equal depth and with the mirrored one: the smallest width
        // meets the largest depth and the other way round, so long, narrow worlds are covered
        // without trying all pairs.
        for (int depth : {n, kMinWorldCells + kMaxWorldCells - n}) {
            auto mapped = map_template_to_size(t.manifest, n, depth);
            ASSERT_TRUE(mapped) << n << "x" << depth << ": " << mapped.error().detail;
            expect_sound_room(*mapped, t.manifest);
        }
    }
}

TEST(TemplateMapping, IsTheIdentityAtTheTemplatesOwnSize) {
    const AcceptedTemplate t = embedded_template();
    // At equal sizes the rounding must vanish: a coordinate g becomes (200 * g + 100) div 200 = g.
    // Comparing whole structures also catches ids, colours or boxes changed on the way.
    auto mapped = map_template_to_size(t.manifest, 200, 200);
    ASSERT_TRUE(mapped);
    EXPECT_EQ(mapped->world, t.manifest.world);
    EXPECT_EQ(mapped->sources, t.manifest.sources);
}

TEST(TemplateMapping, ScalesCoordinatesAndPoses) {
    // The exact value is 42.5, so halves round up.
    EXPECT_EQ(scale_grid_coordinate(85, 200, 100), 43);  // (100 × 85 + 100) div 200
    // The far line has to land on the far line, or walls on the border would come loose from it.
    EXPECT_EQ(scale_grid_coordinate(200, 200, 10), 10);
    const AcceptedTemplate t = embedded_template();
    auto mapped = map_template_to_size(t.manifest, 100, 50);
    ASSERT_TRUE(mapped);
    // Poses are scaled without rounding, and depth has its own factor: 10 * 50 / 200 = 2.5.
    EXPECT_DOUBLE_EQ(mapped->world.entry.z, 2.5);
    ASSERT_EQ(mapped->world.lights.size(), 1u);
    // The light at (100, 100) is halved in x and quartered in z, which would expose a mapping that
    // mixed up width and depth.
    EXPECT_EQ(mapped->world.lights[0].grid_x, 50);
    EXPECT_EQ(mapped->world.lights[0].grid_z, 25);
}

}  // namespace
}  // namespace vantarel::records
