// The notes an export or import shows, in their order.

#include "package/package_notes.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "package/package_fixtures.hpp"

namespace vantarel::package {
namespace {
using records::package::PackageContentMode;
using records::world::SourceAvailability;
using records::world::WorldPackageManifest;

// Expected texts are compared whole, so a changed word in a note fails these cases as well as a
// changed order.
const std::string kPlaceholders =
    "Source objects remain visible as placeholders; registered source files and "
    "folders are not included.";
const std::string kArtwork = "Poster artwork is included as visual layout data.";
const std::string kIncluded = "Included folders and files are managed copies in the active Vantarel workspace.";
const std::string kUnavailable =
    "Placeholder boxes and folders have no local file authority and remain visibly unavailable.";

// The starting manifest of each case. WithSources is set explicitly because LayoutOnly brings its
// own note, so a case sees the placeholder note only when it switches the mode itself.
WorldPackageManifest with_sources() {
    WorldPackageManifest m = testing::valid_envelope(5);
    m.content_mode = PackageContentMode::WithSources;
    return m;
}

// Builds a blueprint with nothing but its availability set. Passing nullopt leaves the field
// absent, which is a different input from Included even though both count as included content.
records::world::SourceBlueprint source(std::optional<SourceAvailability> availability) {
    records::world::SourceBlueprint s;
    s.availability = availability;
    return s;
}

TEST(PackageNotes, EachConditionAddsItsNoteInOrder) {
    struct Case {
        const char* name;
        std::function<void(WorldPackageManifest&)> shape;
        std::vector<std::string> exported;
        // Notes that an import shows and an export does not. They are expected after the exported
        // ones, so a note that both directions share belongs in exported only.
        std::vector<std::string> imported_extra;
    };
    const std::vector<Case> cases = {
        {"nothing left out", [](WorldPackageManifest&) {}, {}, {}},
        {"every omission",
         [](WorldPackageManifest& m) {
             // Setting all four flags at once lets a single vector comparison check both the
             // wording and the relative order of the four notes.
             m.omissions = {true, true, true, true};
         },
         {"The world password was not included.", "Door lock answers were not included.",
          "Native program targets require relinking after import.",
          "Cross-world portal destinations require relinking after import."},
         {}},
        {"layout only with artwork",
         [](WorldPackageManifest& m) {
             m.content_mode = PackageContentMode::LayoutOnly;
             // The parentheses matter: (1) makes one default asset, while the braces of the next
             // case make a list that is present but empty. Only the former earns the artwork note,
             // and only in a layout-only package.
             m.world.poster_assets = std::vector<records::world::PosterAssetBlueprint>(1);
         },
         {kPlaceholders, kArtwork},
         {}},
        {"layout only, an empty asset list",
         [](WorldPackageManifest& m) {
             m.content_mode = PackageContentMode::LayoutOnly;
             m.world.poster_assets = std::vector<records::world::PosterAssetBlueprint>{};
         },
         {kPlaceholders},
         {}},
        {"artwork with sources",
         [](WorldPackageManifest& m) { m.world.poster_assets = std::vector<records::world::PosterAssetBlueprint>(1); },
         {},
         {}},
        {"14 lights", [](WorldPackageManifest& m) { m.world.lights.resize(14); }, {}, {}},
        {"15 lights",
         [](WorldPackageManifest& m) { m.world.lights.resize(15); },
         {"This Level 2 world contains 15 ceiling lights. Vantarel preserves them but activates only the first 14; "
          "no more than four nearby active lights cast dynamic shadows."},
         {}},
        {"a door lock",
         [](WorldPackageManifest& m) { m.world.door_locks.resize(1); },
         {},
         {"Door locks were imported as unlocked doors; configure new answers."}},
        {"sources of both kinds, an absent availability counting as included",
         [](WorldPackageManifest& m) {
             // Four sources give two notes: the nullopt and Included entries share one, the two
             // placeholders share the other. The included note comes first although a placeholder
             // leads the list.
             m.world.sources = {source(SourceAvailability::Placeholder), source(std::nullopt),
                                source(SourceAvailability::Included), source(SourceAvailability::Placeholder)};
         },
         {},
         {kIncluded, kUnavailable}},
    };
    for (const auto& c : cases) {
        WorldPackageManifest m = with_sources();
        c.shape(m);
        EXPECT_EQ(describe_export_omissions(m), c.exported) << c.name;
        auto imported = c.exported;
        imported.insert(imported.end(), c.imported_extra.begin(), c.imported_extra.end());
        EXPECT_EQ(describe_import_omissions(m), imported) << c.name;
    }
}

}  // namespace
}  // namespace vantarel::package
