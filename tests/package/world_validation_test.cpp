/*
 * Checks the world package validator by breaking a valid manifest and comparing the exact error
 * text that comes back. Table-driven tests pass their cases to expect_cases, which builds a fresh
 * manifest for each one, applies its edit, validates it and turns the result into a string through
 * outcome. Validation reports the first fault in a fixed order of stages, so an edit must keep
 * earlier stages satisfied or a different message appears. That is why several edits also change
 * features, versions or keys. The last test calls the link and URI checks directly, without a
 * manifest.
 */
#include "package/world_validation.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "package/package_fixtures.hpp"
#include "package/world_objects.hpp"

namespace vantarel::package {
namespace {

using testing::kInvalid;
using testing::kTooLarge;

using records::world::WorldPackageManifest;
using testing::valid_legacy_world;

// One row of a table. The edit runs on a valid manifest, and message holds either the full error
// detail or the word "accepted", so a change of wording in the validator shows up here as a
// failure.
struct ValidationCase {
    const char* name;
    std::function<void(WorldPackageManifest&)> mutate;
    std::string message;
    // Compared only when validation fails as expected. Count limits such as 2000 elements or 128
    // posters give kTooLarge, while an oversized grid still gives kInvalid, so those rows keep the
    // default.
    ErrorKind kind = kInvalid;
};

// Folds success and failure into one string so that a single comparison covers both and prints the
// unexpected error in full. An error that carries no detail is shown by its name instead.
std::string outcome(const Result<void>& r) {
    if (r) return "accepted";
    return r.error().detail() ? *r.error().detail() : std::string(r.error().name());
}

// Calls base once per case, inside the loop, so that one edit can't leak into the next. The case
// name is attached to the checks because all rows share the same source lines.
void expect_cases(const std::vector<ValidationCase>& cases, const std::function<WorldPackageManifest()>& base) {
    for (const ValidationCase& c : cases) {
        WorldPackageManifest m = base();
        c.mutate(m);
        const auto r = validate_world_blueprint(m);
        EXPECT_EQ(outcome(r), c.message) << c.name;
        // The error may be read only when there is one. A case that expected "accepted" but failed
        // has already been reported by the comparison above, and its kind was never filled in with
        // a meaning.
        if (!r && c.message != "accepted") {
            EXPECT_EQ(r.error().kind(), c.kind) << c.name;
        }
    }
}

// Sets the world id alone; tests that need a chunk id or a canonical URL add it to the returned
// link themselves.
records::package::WorldDeepLinkBlueprint link_to(std::string world_id) {
    records::package::WorldDeepLinkBlueprint link;
    link.world_id = std::move(world_id);
    return link;
}

// The expected messages depend on the fixture's segment order: index 0 is wall w1, 2 is a door, 3
// is a window, and a wall appended by a test becomes index 4. Reordering the fixture would break
// these texts.
records::world::SegmentBlueprint& seg(WorldPackageManifest& m, std::size_t i) { return m.world.segments[i]; }
records::world::PosterBlueprint& poster(WorldPackageManifest& m) { return m.world.wall_posters[0]; }
// Dereferences the optional without a check, so it may be used only while the first poster still
// has a presentation.
records::world::PosterPresentationBlueprint& look(WorldPackageManifest& m) { return *poster(m).presentation; }

// The box hung on the far face of the first wall, showing a video file.
void make_mounted_video(WorldPackageManifest& m, std::string name, records::SourceKind kind) {
    // Name, kind and archive path are changed together so that the source still describes one
    // consistent item, for example clip.mp4 stored at content/src1/clip.mp4.
    auto& source = m.world.sources[0];
    source.display_name = name;
    source.kind = kind;
    source.archive_path = "content/src1/" + name;
    auto presentation = *poster(m).presentation;
    // The presentation is copied from the poster, which shows asset a1. An asset may be referenced
    // only once, so the copy has to drop its key or the duplicate reference would be a fault of
    // its own.
    presentation.asset_key.reset();
    // The fixture's poster occupies the Negative side of w1, so the box goes on the Positive side,
    // where the face is free.
    m.world.objects[0].mounted = records::world::MountedSourceBlueprint{"w1", records::DoorSide::Positive,
                                                                        std::vector<std::string>{"w1"}, presentation};
    m.optional_features = std::vector<std::string>{"wall-source-media"};
    // Creates the empty map inside the optional first; the entry on the next line needs a map to
    // go into.
    m.extensions.emplace();
    m.extensions->emplace(
        "app.vantarel.wall-media",
        testing::tree(R"({"videos":{"obj1":{"volume":0.5,"repeat":false,"autoplay":false,"aspectRatio":"source"}}})"));
}

// The baseline for the tables built on this fixture. If it fails, look here first, because their
// rows assume that the edit is the only thing wrong.
TEST(WorldValidation, TheFixtureWorldPasses) {
    EXPECT_EQ(outcome(validate_world_blueprint(valid_legacy_world())), "accepted");
}

// One fault per stage, in stage order.
TEST(WorldValidation, EachStageReportsItsOwnFault) {
    // The number in a case name is the stage that must report the fault. When a rule moves to
    // another stage, the tests on precedence and limits below are affected as well, since they
    // rely on the same order.
    const std::vector<ValidationCase> cases = {
        {"1 format", [](auto& m) { m.format += " "; },
         "format must be \"vantarel.world-package\", not \"vantarel.world-package \""},
        {"2 version 0", [](auto& m) { m.format_version = 0; },
         "formatVersion 0 is unsupported; this Vantarel build supports versions 1 through 5"},
        {"2 version 6", [](auto& m) { m.format_version = 6; },
         "formatVersion 6 is unsupported; this Vantarel build supports versions 1 through 5"},
        {"3 manifest rules", [](auto& m) { m.format_version = 4; },
         "formatVersion 4 or newer requires minReaderVersion"},
        {"4 name", [](auto& m) { m.world.name = "  "; }, "world.name must contain 1 to 80 non-control characters"},
        {"5 grid zero", [](auto& m) { m.world.grid_width = 0; },
         "world.gridWidth and world.gridDepth exceed the declared viewer conformance budget"},
        {"5 grid 201", [](auto& m) { m.world.grid_depth = 201; },
         "world.gridWidth and world.gridDepth exceed the declared viewer conformance budget"},
        {"7 colour", [](auto& m) { m.world.ceiling_color = "#FFFFF"; }, "world.ceilingColor must be a #RRGGBB color"},
        {"7 east colour", [](auto& m) { m.world.boundary_east_color = "red"; },
         "world.boundaryEastColor must be a #RRGGBB color"},
        {"8 entry pose", [](auto& m) { m.world.entry_pose.x = 16.5; },
         "world.entryPose is outside the finite world bounds"},
        {"8 resume yaw", [](auto& m) { m.world.resume_pose.yaw = std::nan(""); },
         "world.resumePose is outside the finite world bounds"},
        {"9 elements", [](auto& m) { m.world.floor_lines.resize(2000, m.world.floor_lines[0]); },
         "the hydrated world contains 2010 spatial elements; the declared viewer conformance budget is 2000",
         kTooLarge},
        {"10 lights", [](auto& m) { m.world.lights.resize(15, m.world.lights[0]); },
         "the hydrated world contains more than 14 lights for its conformance level", kTooLarge},
        {"11 boundary undeclared", [](auto& m) { seg(m, 0).boundary_side = records::BoundaryWallSide::North; },
         "required feature \"boundary-wall-surfaces\" must be declared exactly when boundary wall surfaces are present"},
        {"11 boundary version",
         [](auto& m) {
             // Same edit as in the case before, but with the feature declared. The declaration
             // check then passes and the format version, below 5 in this fixture, becomes the
             // first fault.
             seg(m, 0).boundary_side = records::BoundaryWallSide::North;
             m.required_features = std::vector<std::string>{"boundary-wall-surfaces"};
         },
         "boundary wall surfaces require formatVersion 5"},
        {"12 layout_only with sources",
         [](auto& m) { m.content_mode = records::package::PackageContentMode::LayoutOnly; },
         "layout_only requires empty world.sources and world.objects before formatVersion 4"},
        {"12 counts differ", [](auto& m) { m.world.objects.push_back(m.world.objects[0]); },
         "with_sources requires the same number of sources and objects unless shared-source-placements is required"},
        {"13 assets absent", [](auto& m) { m.world.poster_assets.reset(); },
         "formatVersion 3 requires world.posterAssets"},
        {"13 assets early", [](auto& m) { m.format_version = 2; }, "world.posterAssets requires formatVersion 3"},
        {"13 too many assets", [](auto& m) { m.world.poster_assets->resize(129, m.world.poster_assets->at(0)); },
         "world.posterAssets contains more than 128 entries", kTooLarge},
        {"13 asset declaration", [](auto& m) { m.world.poster_assets->at(0).sha256 = "ABC"; },
         "world.posterAssets[0].sha256 must be 64 lowercase hexadecimal characters"},
        {"14 segment", [](auto& m) { seg(m, 1).span = 2; }, "world.segments[1].span does not match its segment kind"},
        {"15 container", [](auto& m) { m.world.storage_containers[0].grid_x = 29; },
         "world.storageContainers[0] leaves the world, intersects a segment, or overlaps another container"},
        {"16 source", [](auto& m) { m.world.sources[0].display_name = " Docs"; },
         "world.sources[0].displayName must be a trimmed name of 1 to 80 characters"},
        {"17 object", [](auto& m) { m.world.objects[0].color = "#12345"; },
         "world.objects[0].color must be a #RRGGBB color"},
        {"18 video entry",
         [](auto& m) {
             // The feature and the extension are both present, so only the reference itself is at
             // fault: obj1 exists but isn't mounted on a wall, and its source is no video file.
             // Without the feature a different rule could answer first.
             m.optional_features = std::vector<std::string>{"wall-source-media"};
             m.extensions.emplace();
             m.extensions->emplace(
                 "app.vantarel.wall-media",
                 testing::tree(
                     R"({"videos":{"obj1":{"volume":0.5,"repeat":false,"autoplay":false,"aspectRatio":"source"}}})"));
         },
         "wall-media video entry \"obj1\" must reference a mounted MP4 or WebM file source"},
        {"19 unused source",
         [](auto& m) {
             // Two sources and two objects, yet both objects are copies that still name the first
             // source. That leaves src2 without a reference, which is the fault wanted here.
             m.world.sources.push_back(m.world.sources[0]);
             m.world.sources[1].key = "src2";
             // The copy gets its own key and path, so it doesn't repeat those of the first source.
             m.world.sources[1].archive_path = "content/src2/docs";
             m.world.objects.push_back(m.world.objects[0]);
             m.world.objects[1].key = "obj2";
             m.world.objects[1].grid_x = 8;
             // Allows the two objects to share a source. Without it the shared reference is
             // reported instead, as the case "shared source without the feature" further down
             // shows.
             m.required_features = std::vector<std::string>{"shared-source-placements"};
         },
         "every world.sources entry must be referenced by at least one world.objects entry"},
        {"20 placement", [](auto& m) { m.world.objects[0].grid_x = 32; },
         "source object \"obj1\" leaves the world bounds"},
        {"21 floor line", [](auto& m) { m.world.floor_lines[0].end_grid_x = 0; },
         "world.floorLines[0] must connect two distinct points within the inclusive grid-point bounds"},
        {"22 light", [](auto& m) { m.world.lights[0].grid_x = 33; },
         "world.lights[0] leaves the inclusive grid-point bounds"},
        {"23 poster budget", [](auto& m) { m.world.wall_posters.resize(129, poster(m)); },
         "a world may contain at most 128 wall posters", kTooLarge},
        {"24 poster", [](auto& m) { poster(m).title = ""; },
         "world.wallPosters[0].title must contain 1 to 80 non-control characters"},
        {"25 unused asset", [](auto& m) { look(m).asset_key.reset(); },
         "every world.posterAssets entry must be referenced exactly once; unused: a1"},
        {"26 lock", [](auto& m) { m.world.door_locks[0].timeout_seconds = 29; },
         "world.doorLocks[0].timeoutSeconds must be from 30 through 86400"},
    };
    expect_cases(cases, [] { return valid_legacy_world(); });
}

// Puts several faults into one manifest to show that the validator's stage order decides which is
// reported, not the order in which the faults were made.
TEST(WorldValidation, TheEarlierStageWinsWhenTwoRulesBreak) {
    WorldPackageManifest m = valid_legacy_world();
    m.world.door_locks[0].question = "";  // stage 26
    m.world.lights[0].grid_z = -1;        // stage 22
    EXPECT_EQ(outcome(validate_world_blueprint(m)), "world.lights[0] leaves the inclusive grid-point bounds");
    // Added on top of the two faults already present; the manifest isn't rebuilt in between.
    m.world.segments[0].color = "nope";  // stage 14 outranks both
    EXPECT_EQ(outcome(validate_world_blueprint(m)), "world.segments[0].color must be a #RRGGBB color");
}

TEST(WorldValidation, BudgetsHoldAtTheirLimits) {
    // A budget that is exactly used up must pass. Repeated copies can't form a valid world, so the
    // first two cases expect the duplicate-key message of a later stage as proof that the budget
    // let them through. The fixture holds 10 other spatial elements: 1990 floor lines make 2000,
    // whereas the 2000 lines of the stage 9 case made 2010.
    const std::vector<ValidationCase> cases = {
        {"2000 elements", [](auto& m) { m.world.floor_lines.resize(1990, m.world.floor_lines[0]); },
         "world.floorLines[1].key duplicates \"fl1\""},
        {"14 lights", [](auto& m) { m.world.lights.resize(14, m.world.lights[0]); },
         "world.lights[1].key duplicates \"l1\""},
        {"200 by 200", [](auto& m) { m.world.grid_width = m.world.grid_depth = 200; }, "accepted"},
        {"pose on the edge",
         [](auto& m) {
             // Poses are measured from the centre of the world. On the fixture's 32 by 32 grid the
             // bounds are -16 to 16 inclusive, so 16.0 passes here while 16.5 was refused at stage
             // 8.
             m.world.entry_pose.x = 16.0;
             m.world.entry_pose.z = -16.0;
         },
         "accepted"},
        {"lower-case colour", [](auto& m) { m.world.floor_color = "#abcdef"; }, "accepted"},
    };
    expect_cases(cases, [] { return valid_legacy_world(); });
}

TEST(WorldValidation, VersionFiveIdentityRulesComeBeforeTheColours) {
    // Starts from a version 5 manifest with one fault already planted, unlike the other tables,
    // whose base is valid.
    const auto base = [] {
        WorldPackageManifest m = testing::valid_envelope(5);
        // Serves as a marker. A row that ends in the ceiling colour message has passed the
        // identity rules, and a row with another message shows that its rule runs before the
        // colours.
        m.world.ceiling_color = "bad";
        return m;
    };
    const std::vector<ValidationCase> cases = {
        {"no id", [](auto& m) { m.world.id.reset(); }, "formatVersion 5 requires world.id"},
        {"no room", [](auto& m) { m.world.room_id.reset(); }, "formatVersion 5 requires world.roomId"},
        {"upper-case id",
         [](auto& m) {
             // Only the letters a to f change, as toupper leaves digits and hyphens alone. The
             // case therefore needs a fixture id with at least one letter in it.
             for (char& c : *m.world.id) c = static_cast<char>(std::toupper(c));
         },
         "world.id must be a lowercase canonical UUID"},
        {"revision 0", [](auto& m) { m.world.revision = 0; }, "formatVersion 5 requires a positive world.revision"},
        {"no revision", [](auto& m) { m.world.revision.reset(); },
         "formatVersion 5 requires a positive world.revision"},
        {"derived from", [](auto& m) { m.metadata->derived_from = link_to("0B9E4A3C-5F1D-4C2A-9E8B-7A6D5C4B3A21"); },
         "metadata.derivedFrom.worldId must be a lowercase canonical UUID"},
        {"all present", [](auto&) {}, "world.ceilingColor must be a #RRGGBB color"},
        {"level_2 4096",
         [](auto& m) {
             // The level has to be raised together with the grid. In the legacy fixture 201 is
             // already over the budget, while Level2 lets 4096 by 4096 through, so that the
             // planted colour is the first fault.
             m.conformance_level = records::package::ConformanceLevel::Level2;
             m.world.grid_width = m.world.grid_depth = 4096;
         },
         "world.ceilingColor must be a #RRGGBB color"},
    };
    expect_cases(cases, base);
}

// The rules of the floor plan, objects and posters, through the whole validation.
TEST(WorldValidation, PlanObjectAndPosterRulesGiveTheirMessages) {
    using records::PlanSegmentOrientation;
    using records::world::SegmentBlueprint;
    // Appends a wall with the given key, start point and orientation. The key must be new to the
    // fixture, or the duplicate-key rule would answer instead of the rule under test.
    const auto wall_at = [](WorldPackageManifest& m, std::string key, std::int32_t x, std::int32_t z,
                            PlanSegmentOrientation o = PlanSegmentOrientation::Horizontal) -> SegmentBlueprint& {
        // Copying w1 keeps its kind, span and colour valid, so that only the position can be at
        // fault.
        SegmentBlueprint s = m.world.segments[0];
        s.key = std::move(key);
        s.grid_x = x;
        s.grid_z = z;
        s.orientation = o;
        m.world.segments.push_back(s);
        // The reference holds only until the segment list grows again, since the vector may then
        // move its elements.
        return m.world.segments.back();
    };
    // Grid points run from 0 through 32, and a wall is placed by its start point. A horizontal
    // wall at (31, 32) ends on the last point (32, 32) and passes; one at (32, 32) would end at x
    // 33 and fails. A vertical wall mirrors this, so (32, 31) is its last valid place.
    const std::vector<ValidationCase> cases = {
        {"horizontal wall at the far corner", [&](auto& m) { wall_at(m, "e", 31, 32); }, "accepted"},
        {"horizontal wall past the edge", [&](auto& m) { wall_at(m, "e", 32, 32); },
         "world.segments[4] leaves the orientation-specific grid-edge bounds"},
        {"vertical wall at the far corner", [&](auto& m) { wall_at(m, "e", 32, 31, PlanSegmentOrientation::Vertical); },
         "accepted"},
        {"door over the edge", [](auto& m) { seg(m, 2).grid_x = 31; },
         "world.segments[2] extends beyond the world edge"},
        {"window of span 2", [](auto& m) { seg(m, 3).span = 2; },
         "world.segments[3].span does not match its segment kind"},
        {"wall on a door edge", [&](auto& m) { wall_at(m, "e", 21, 5); },
         "world.segments[4] collides with another plan segment"},
        {"crossing walls at one point", [&](auto& m) { wall_at(m, "e", 10, 5, PlanSegmentOrientation::Vertical); },
         "accepted"},
        {"bad key", [](auto& m) { seg(m, 0).key = "a b"; },
         "world.segments[0].key must contain 1 to 80 ASCII letters, digits, hyphens, or underscores"},
        {"duplicate key", [](auto& m) { seg(m, 1).key = "w1"; }, "world.segments[1].key duplicates \"w1\""},
        {"version-1 internet door",
         [](auto& m) {
             // Poster assets are refused below version 3 at a stage before the segments, so they
             // must be removed for the door rule to be reached. The poster goes with them because
             // it refers to an asset.
             m.format_version = 1;
             m.world.poster_assets.reset();
             m.world.wall_posters.clear();
             seg(m, 2).internet_target_url = "https://example.com/";
         },
         "world.segments[2].internetTargetUrl requires formatVersion 2"},
        {"version-2 internet wall",
         [](auto& m) {
             // Version 2 allows internet targets, which removes the version fault of the case
             // before and leaves the wall as the wrong kind of segment.
             m.format_version = 2;
             m.world.poster_assets.reset();
             m.world.wall_posters.clear();
             seg(m, 0).internet_target_url = "https://example.com/";
         },
         "world.segments[0].internetTargetUrl is allowed only on a door"},
        {"container on a wall line",
         [](auto& m) {
             // Shares z 5 with the row of walls without crossing one of them; lying on the same
             // line is no conflict.
             m.world.storage_containers[0].grid_x = 8;
             m.world.storage_containers[0].grid_z = 5;
         },
         "accepted"},
        {"container across a wall",
         [](auto& m) {
             // One message covers three faults. Position (9, 3) is far from the edge of the grid,
             // so here it stands for the footprint reaching across the wall row at z 5. The kind
             // is set as well because the footprint, not just the start point, decides the result.
             m.world.storage_containers[0].kind = records::StorageContainerKind::Box;
             m.world.storage_containers[0].grid_x = 9;
             m.world.storage_containers[0].grid_z = 3;
         },
         "world.storageContainers[0] leaves the world, intersects a segment, or overlaps another container"},
        {"rotation 4", [](auto& m) { m.world.storage_containers[0].rotation_quarter_turns = 4; },
         "world.storageContainers[0] leaves the world, intersects a segment, or overlaps another container"},
        {"floor line corner to corner",
         [](auto& m) {
             // The end coordinate is a grid point, not a cell, which is why 32 is valid on a grid
             // of 32. The stage 21 case fails for the other reason, since its edit moves the end
             // onto the start.
             m.world.floor_lines[0].end_grid_x = 32;
             m.world.floor_lines[0].end_grid_z = 32;
         },
         "accepted"},
        {"two lights at one point",
         [](auto& m) {
             // Has a new key but the same position as l1, so the position rule answers and not the
             // duplicate-key rule.
             m.world.lights.push_back({"l2", 16, 16});
         },
         "world.lights[1] duplicates another ceiling-light position"},
        {"lock on a window", [](auto& m) { m.world.door_locks[0].segment_key = "win1"; },
         "world.doorLocks[0].segmentKey must reference a door"},
        {"two locks", [](auto& m) { m.world.door_locks.push_back(m.world.door_locks[0]); },
         "world.doorLocks[1] duplicates another lock for the same door"},
        {"answer carried", [](auto& m) { m.world.door_locks[0].answer_excluded = false; },
         "world.doorLocks[0].answerExcluded must be true"},
        {"blank question", [](auto& m) { m.world.door_locks[0].question = "   "; },
         "world.doorLocks[0].question must contain 1 to 160 non-control characters"},
        {"timeout 86400", [](auto& m) { m.world.door_locks[0].timeout_seconds = 86400; }, "accepted"},
        {"covered out of order",
         [&](auto& m) {
             // With w3 added, w1, w2 and w3 form an unbroken row, so the keys are all valid and
             // only their order is wrong. The list still begins with w1, the poster's own segment,
             // which satisfies the first-entry rule.
             wall_at(m, "w3", 12, 5);
             poster(m).covered_segment_keys = std::vector<std::string>{"w1", "w3", "w2"};
         },
         "world.wallPosters[0].coveredSegmentKeys must be ordered, contiguous, collinear wall segments"},
        {"covered starts elsewhere", [](auto& m) { poster(m).covered_segment_keys = std::vector<std::string>{"w2"}; },
         "world.wallPosters[0].segmentKey must equal the first coveredSegmentKeys entry"},
        {"nine covered", [](auto& m) { poster(m).covered_segment_keys->resize(9, "w2"); },
         "world.wallPosters[0].coveredSegmentKeys must contain 1 to 8 wall keys"},
        {"covered repeats",
         [](auto& m) {
             // Two entries are within the limit of 8, so the repetition is reported. The nine
             // entries of the case before also repeat w2 but give the count message, which shows
             // that the count is checked first.
             poster(m).covered_segment_keys = std::vector<std::string>{"w1", "w1"};
         },
         "world.wallPosters[0].coveredSegmentKeys contains duplicate \"w1\""},
        {"poster on a door",
         [](auto& m) {
             // The segment key and the covered list change together. If only one did, the rule
             // that they begin with the same key would be broken too.
             poster(m).segment_key = "d1";
             poster(m).covered_segment_keys = std::vector<std::string>{"d1"};
         },
         "world.wallPosters[0].segmentKey must reference a wall"},
        {"poster on a missing wall",
         [](auto& m) {
             // Both fields name the same unknown key, so the lookup fails and not the comparison
             // between them.
             poster(m).segment_key = "zz";
             poster(m).covered_segment_keys = std::vector<std::string>{"zz"};
         },
         "world.wallPosters[0].segmentKey references missing segment \"zz\""},
        {"tallest presentation",
         [](auto& m) {
             // Exactly fills the allowed range: half of 5.0 is 2.5, and 2.7 minus and plus 2.5
             // gives 0.2 and 5.2. The next case shrinks the height around an unchanged centre,
             // which can't leave that range, so its 0.79 fails a minimum height that shares the
             // message.
             look(m).height_meters = 5.0;
             look(m).vertical_center_meters = 2.7;
         },
         "accepted"},
        {"short presentation", [](auto& m) { look(m).height_meters = 0.79; },
         "world.wallPosters[0].presentation must fit between 0.2 and 5.2 metres on the 5.4-metre wall"},
        {"badge with a line feed", [](auto& m) { look(m).badge = "a\nb"; },
         "world.wallPosters[0].presentation.badge must contain 1 to 40 characters without unsupported control characters when present"},
        {"body of 480 with line feeds",
         [](auto& m) { look(m).body = std::string(240, 'a') + std::string(239, 'b') + "\n"; }, "accepted"},
        {"missing alt", [](auto& m) { look(m).image_alt.reset(); },
         "world.wallPosters[0].presentation.imageAlt is required when assetKey is present"},
        {"missing asset", [](auto& m) { look(m).asset_key = "zz"; },
         "world.wallPosters[0].presentation.assetKey references missing poster asset \"zz\""},
        {"asset used twice",
         [&](auto& m) {
             // A copy, so the changes below don't touch the first poster. It keeps asset a1, which
             // makes the second reference.
             auto p = poster(m);
             p.key = "p2";
             p.segment_key = "win1";
             // The second poster needs a free wall of its own, or it would clash with the first
             // over the face of w1.
             wall_at(m, "w9", 0, 20);
             p.segment_key = "w9";
             p.covered_segment_keys = std::vector<std::string>{"w9"};
             m.world.wall_posters.push_back(p);
         },
         "poster asset \"a1\" is referenced more than once"},
        {"source-kind poster", [](auto& m) { poster(m).kind = records::WallPosterKind::Source; },
         "world.wallPosters[0].kind may not be source; mounted sources belong in world.objects"},
        {"program with a URL", [](auto& m) { poster(m).kind = records::WallPosterKind::Program; },
         "world.wallPosters[0] URL fields must be null for terminal, program, and display posters"},
        {"website without URL", [](auto& m) { poster(m).website_url.reset(); },
         "world.wallPosters[0].websiteUrl is required for a website poster"},
        {"mounted object on the poster's face",
         [](auto& m) {
             // Negative is the side the poster hangs on. The message names the poster and not the
             // object, so mounted objects claim their faces before the posters do.
             m.world.objects[0].mounted = records::world::MountedSourceBlueprint{
                 "w1", records::DoorSide::Negative, std::vector<std::string>{"w1"}, look(m)};
             // Without this the object and the poster would both refer to asset a1, which is a
             // separate fault.
             m.world.objects[0].mounted->presentation->asset_key.reset();
         },
         "world.wallPosters[0] occupies wall face \"w1\" on an already used side"},
        {"mounted object on the other side",
         [](auto& m) {
             // A face is a wall together with a side, so the same wall can carry an object on one
             // side and a poster on the other.
             m.world.objects[0].mounted = records::world::MountedSourceBlueprint{
                 "w1", records::DoorSide::Positive, std::vector<std::string>{"w1"}, look(m)};
             m.world.objects[0].mounted->presentation->asset_key.reset();
         },
         "accepted"},
        {"mounted MP4 video", [](auto& m) { make_mounted_video(m, "clip.MP4", records::SourceKind::File); },
         "accepted"},
        {"video on a folder source", [](auto& m) { make_mounted_video(m, "clip.mp4", records::SourceKind::Directory); },
         "wall-media video entry \"obj1\" must reference a mounted MP4 or WebM file source"},
        {"video of a missing object",
         [](auto& m) {
             // Starts from a mounted video that passes and then swaps the whole extension value,
             // so the unknown object key is the only fault. The call to at() relies on the entry
             // that the helper has just added.
             make_mounted_video(m, "clip.mp4", records::SourceKind::File);
             m.extensions->at("app.vantarel.wall-media") = testing::tree(
                 R"({"videos":{"zz":{"volume":0.5,"repeat":false,"autoplay":false,"aspectRatio":"source"}}})");
         },
         "wall-media video entry references missing object \"zz\""},
        {"objects in one place",
         [](auto& m) {
             // Lets the copied object name the same source. It gets a new key but keeps its
             // position, which leaves the collision as the first fault.
             m.required_features = std::vector<std::string>{"shared-source-placements"};
             m.world.objects.push_back(m.world.objects[0]);
             m.world.objects[1].key = "obj2";
         },
         "source object \"obj2\" collides with another source object"},
        {"shared source without the feature",
         [](auto& m) {
             // Two sources and two objects satisfy the rule on equal counts, although the second
             // object still names the first source. The stage 19 case is the same setup with the
             // feature declared, and there the unused src2 is reported.
             m.world.sources.push_back(m.world.sources[0]);
             m.world.sources[1].key = "src2";
             m.world.sources[1].archive_path = "content/src2/docs";
             m.world.objects.push_back(m.world.objects[0]);
             m.world.objects[1].key = "obj2";
         },
         "world.objects[1].sourceKey references a source that another object already uses without the shared-source-placements feature"},
        {"box across a wall",
         [](auto& m) {
             // The box starts at z 4, just before the walls at z 5, and must reach beyond that
             // line to meet one. Size and position therefore have to be changed together.
             m.world.objects[0].size = records::BoxSize::Deep;
             m.world.objects[0].grid_x = 10;
             m.world.objects[0].grid_z = 4;
         },
         "source object \"obj1\" intersects a wall, door, or window"},
    };
    expect_cases(cases, [] { return valid_legacy_world(); });
}

TEST(WorldValidation, TheHigherLevelOfTwoConflictingObjectsIsReported) {
    WorldPackageManifest m = valid_legacy_world();
    // Both boxes are placements of one source, which is allowed only with this feature.
    m.required_features = std::vector<std::string>{"shared-source-placements"};
    auto upper = m.world.objects[0];
    upper.key = "upper";
    upper.grid_y = 1;
    upper.grid_x = 20;  // nothing below it
    // Putting the raised box at the front makes the list order differ from the order of levels, so
    // the result can't depend on lower boxes being listed first.
    m.world.objects.insert(m.world.objects.begin(), upper);
    EXPECT_EQ(outcome(validate_world_blueprint(m)), "source object \"upper\" is not fully supported from below");
}

// The two checks differ in strictness. A world URI accepts a UUID without hyphens, or with braces
// and capitals, but its urn:uuid: prefix must be lower case; a deep link takes only the lowercase
// hyphenated form.
TEST(WorldValidation, StableWorldUrisAndCanonicalUuids) {
    EXPECT_TRUE(is_stable_world_uri("urn:uuid:0b9e4a3c5f1d4c2a9e8b7a6d5c4b3a21"));
    EXPECT_TRUE(is_stable_world_uri("urn:uuid:{0B9E4A3C-5F1D-4C2A-9E8B-7A6D5C4B3A21}"));
    EXPECT_FALSE(is_stable_world_uri("URN:UUID:0b9e4a3c-5f1d-4c2a-9e8b-7a6d5c4b3a21"));
    EXPECT_TRUE(is_stable_world_uri("https://example.com/world"));
    EXPECT_FALSE(is_stable_world_uri("http://example.com/world"));
    // The second argument is the path that error messages start with, so the same check can serve
    // links in different places of a manifest.
    auto link = link_to("0b9e4a3c-5f1d-4c2a-9e8b-7a6d5c4b3a21");
    EXPECT_TRUE(validate_world_deep_link(link, "p"));
    link.chunk_id = "{0b9e4a3c-5f1d-4c2a-9e8b-7a6d5c4b3a21}";
    EXPECT_EQ(outcome(validate_world_deep_link(link, "p")), "p.chunkId must be a lowercase canonical UUID");
    // The id must be cleared again, since its fault would be reported before the URL is looked at.
    link.chunk_id.reset();
    // It is an HTTPS address, so the user and password in front of the host are what gets it
    // refused.
    link.canonical_url = "https://user:pw@example.com/";
    EXPECT_EQ(outcome(validate_world_deep_link(link, "p")), "p.canonicalUrl must be a safe public HTTPS URL");
}

}  // namespace
}  // namespace vantarel::package
