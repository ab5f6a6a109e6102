/*
 * Checks the rules for a package manifest by taking a valid one, changing it, and comparing the
 * outcome with the exact expected text. Two tables drive most of this, one for the envelope and
 * one for features that must be declared along with an extension; a loop over each builds a new
 * manifest for every row, so that rows cannot affect each other. The remaining tests call the
 * smaller predicates and the extension validators directly, which shows the values they return and
 * where their limits lie.
 */
#include "package/manifest_rules.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "package/extension_pairs.hpp"
#include "package/package_fixtures.hpp"

namespace vantarel::package {
namespace {

using testing::kInvalid;
using testing::kTooLarge;
using testing::kUnsafe;

using records::package::WorldProfile;
using records::world::WorldPackageManifest;
using Mutation = std::function<void(WorldPackageManifest&)>;

using testing::tree;

WorldPackageManifest valid_manifest(std::uint32_t version) { return testing::valid_envelope(version); }

// Builds a JSON value of a chosen depth: 3 gives "[[[]]]", which is three levels deep.
std::string nested_arrays(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// One row of the table: a valid manifest of the given version, one change to it, and the outcome.
struct ManifestCase {
    const char* name;
    std::uint32_t version;
    Mutation mutate;
    ErrorKind kind;  // kPasses when the manifest is accepted
    std::string message;
};

// Borrows an error kind as the mark for "accepted". A row that expects this kind as a real error
// cannot be written, because the loop would take it for a pass; refusals in the table use the
// other kinds.
constexpr ErrorKind kPasses = ErrorKind::InvalidWorldPackage;

// Rows with pop_back rely on the fixture listing the named feature last among the required ones:
// "spatial-chunks" in version 4 and "conformance-levels" in version 5. A new required feature
// added at the end of the fixture's list would change which feature these rows remove.
const std::vector<ManifestCase>& cases() {
    // Limits are pinned from both sides where a row can do so: a description of 500 characters
    // passes and one of 501 fails, and eight levels of nesting pass where nine fail. The single
    // large value is 65,535 letters plus two quotation marks, 65,537 bytes in all, one over the
    // limit, so the quotation marks count.
    static const std::vector<ManifestCase> all = {
        {"valid v4", 4, [](auto&) {}, kPasses, ""},
        {"valid v5", 5, [](auto&) {}, kPasses, ""},
        {"no minReaderVersion", 4, [](auto& m) { m.min_reader_version.reset(); }, kInvalid,
         "formatVersion 4 or newer requires minReaderVersion"},
        {"reader 0", 4, [](auto& m) { m.min_reader_version = 0; }, kInvalid,
         "minReaderVersion 0 is incompatible with this reader"},
        {"reader above format", 4, [](auto& m) { m.min_reader_version = 5; }, kInvalid,
         "minReaderVersion 5 is incompatible with this reader"},
        {"reader 4 of v4", 4, [](auto& m) { m.min_reader_version = 4; }, kPasses, ""},
        {"reader 6", 5, [](auto& m) { m.min_reader_version = 6; }, kInvalid,
         "minReaderVersion 6 is incompatible with this reader"},
        {"v5 reader 4", 5, [](auto& m) { m.min_reader_version = 4; }, kInvalid,
         "formatVersion 5 requires minReaderVersion 5"},
        {"v5 without level", 5, [](auto& m) { m.conformance_level.reset(); }, kInvalid,
         "formatVersion 5 requires conformanceLevel"},
        {"no profiles", 4, [](auto& m) { m.profiles.reset(); }, kInvalid, "formatVersion 4 or newer requires profiles"},
        {"profiles reversed", 4,
         [](auto& m) {
             // The order of the two profiles carries no meaning.
             m.profiles = std::vector{WorldProfile::Web, WorldProfile::Archive};
         },
         kPasses, ""},
        {"archive twice", 4,
         [](auto& m) {
             // The right number of entries, but one profile twice and the other missing, so
             // counting entries would not be enough.
             m.profiles = std::vector{WorldProfile::Archive, WorldProfile::Archive};
         },
         kInvalid, "profiles must contain archive and web exactly once"},
        {"web twice more", 4,
         [](auto& m) {
             // Both profiles are present and one is repeated, so checking for presence would not
             // be enough either.
             m.profiles = std::vector{WorldProfile::Archive, WorldProfile::Web, WorldProfile::Web};
         },
         kInvalid, "profiles must contain archive and web exactly once"},
        {"no required", 4, [](auto& m) { m.required_features.reset(); }, kInvalid,
         "formatVersion 4 or newer requires requiredFeatures"},
        {"no optional", 4, [](auto& m) { m.optional_features.reset(); }, kInvalid,
         "formatVersion 4 or newer requires optionalFeatures"},
        {"both lists", 4, [](auto& m) { m.optional_features->push_back("stable-uuids"); }, kInvalid,
         "requiredFeatures and optionalFeatures must contain unique lower-case feature names"},
        {"capital", 4, [](auto& m) { m.optional_features->push_back("Poster"); }, kInvalid,
         "requiredFeatures and optionalFeatures must contain unique lower-case feature names"},
        {"leading hyphen", 4, [](auto& m) { m.optional_features->push_back("-poster"); }, kInvalid,
         "requiredFeatures and optionalFeatures must contain unique lower-case feature names"},
        {"trailing dot", 4, [](auto& m) { m.optional_features->push_back("poster."); }, kInvalid,
         "requiredFeatures and optionalFeatures must contain unique lower-case feature names"},
        {"81 bytes", 4, [](auto& m) { m.optional_features->push_back(std::string(81, 'a')); }, kInvalid,
         "requiredFeatures and optionalFeatures must contain unique lower-case feature names"},
        {"unknown optional", 4, [](auto& m) { m.optional_features->push_back("x.future"); }, kPasses, ""},
        {"unknown required", 4, [](auto& m) { m.required_features->push_back("x.future"); }, kInvalid,
         "required feature \"x.future\" is not supported by this reader"},
        {"v4 missing spatial-chunks", 4, [](auto& m) { m.required_features->pop_back(); }, kInvalid,
         "requiredFeatures is missing mandatory feature \"spatial-chunks\""},
        {"v5 missing conformance-levels", 5, [](auto& m) { m.required_features->pop_back(); }, kInvalid,
         "requiredFeatures is missing mandatory feature \"conformance-levels\""},
        {"no metadata", 4, [](auto& m) { m.metadata.reset(); }, kInvalid, "formatVersion 4 or newer requires metadata"},
        {"blank title", 4, [](auto& m) { m.metadata->title = "  "; }, kInvalid,
         "metadata.title must be a valid world title"},
        {"v4 without canonicalUri", 4, [](auto& m) { m.metadata->canonical_uri.reset(); }, kInvalid,
         "formatVersion 4 requires metadata.canonicalUri"},
        {"v4 braced urn", 4,
         [](auto& m) { m.metadata->canonical_uri = "urn:uuid:{0B9E4A3C-5F1D-4C2A-9E8B-7A6D5C4B3A21}"; }, kPasses, ""},
        {"v4 https canonicalUri", 4, [](auto& m) { m.metadata->canonical_uri = "https://example.com/world"; }, kPasses,
         ""},
        {"v4 bad canonicalUri", 4, [](auto& m) { m.metadata->canonical_uri = "urn:uuid:nope"; }, kInvalid,
         "metadata.canonicalUri must be a stable world URI"},
        {"v5 any canonicalUri", 5, [](auto& m) { m.metadata->canonical_uri = "whatever"; }, kPasses, ""},
        {"local canonicalUrl", 4, [](auto& m) { m.metadata->canonical_url = "https://localhost/x"; }, kInvalid,
         "metadata.canonicalUrl must be a safe public HTTPS URL"},
        {"region tag", 4, [](auto& m) { m.metadata->language = "en-GB"; }, kPasses, ""},
        {"one letter", 4, [](auto& m) { m.metadata->language = "e"; }, kInvalid,
         "metadata.language must be a bounded BCP 47-style language tag"},
        {"underscore", 4, [](auto& m) { m.metadata->language = "en_GB"; }, kInvalid,
         "metadata.language must be a bounded BCP 47-style language tag"},
        {"36 bytes", 4, [](auto& m) { m.metadata->language = std::string(36, 'a'); }, kInvalid,
         "metadata.language must be a bounded BCP 47-style language tag"},
        {"500 characters", 4, [](auto& m) { m.metadata->description = std::string(500, 'd'); }, kPasses, ""},
        {"501 characters", 4, [](auto& m) { m.metadata->description = std::string(501, 'd'); }, kInvalid,
         "metadata.description is not valid bounded text"},
        {"empty author", 4, [](auto& m) { m.metadata->author = ""; }, kInvalid,
         "metadata.author is not valid bounded text"},
        {"tab in license", 4, [](auto& m) { m.metadata->license = "MIT\tX"; }, kInvalid,
         "metadata.license is not valid bounded text"},
        {"no permissions", 4, [](auto& m) { m.permissions.reset(); }, kInvalid,
         "formatVersion 4 or newer requires permissions"},
        {"terminal grant first", 4,
         [](auto& m) {
             // Two rules are broken at once. The expected text is that of the forbidden grant,
             // which fixes the order: grants are examined before navigation. If the checks changed
             // places, this row would report the navigation message.
             m.permissions->terminal_commands = true;
             m.permissions->world_navigation = false;
         },
         kUnsafe, "world manifests cannot grant native programs, terminal commands, or arbitrary JavaScript"},
        {"no navigation", 4, [](auto& m) { m.permissions->world_navigation = false; }, kInvalid,
         "permissions.worldNavigation must be true for a navigable world"},
        {"no safety", 4, [](auto& m) { m.safety.reset(); }, kInvalid, "formatVersion 4 or newer requires safety"},
        {"https assets", 4,
         [](auto& m) {
             // "relative" is still in the list. Adding a second scheme is what gets the manifest
             // refused, as the list has to be exactly the relative one.
             m.safety->asset_uri_schemes = {"relative", "https"};
         },
         kUnsafe,
         "safety must require the web sandbox, relative assets, inert content, and no manifest-granted native "
         "capabilities"},
        {"no extensions", 4, [](auto& m) { m.extensions.reset(); }, kInvalid,
         "formatVersion 4 or newer requires extensions"},
        {"key without dot", 4, [](auto& m) { (*m.extensions)["plain"] = tree("1"); }, kInvalid,
         "extension \"plain\" must be namespaced, at most 65536 bytes, and at most 8 levels deep"},
        {"two dots", 4, [](auto& m) { (*m.extensions)["a..b"] = tree("1"); }, kInvalid,
         "extension \"a..b\" must be namespaced, at most 65536 bytes, and at most 8 levels deep"},
        {"hyphen label", 4, [](auto& m) { (*m.extensions)["a.-b"] = tree("1"); }, kInvalid,
         "extension \"a.-b\" must be namespaced, at most 65536 bytes, and at most 8 levels deep"},
        {"eight levels", 4, [](auto& m) { (*m.extensions)["org.example.deep"] = tree(nested_arrays(8)); }, kPasses, ""},
        {"nine levels", 4, [](auto& m) { (*m.extensions)["org.example.deep"] = tree(nested_arrays(9)); }, kInvalid,
         "extension \"org.example.deep\" must be namespaced, at most 65536 bytes, and at most 8 levels deep"},
        {"value of 65537 bytes", 4,
         [](auto& m) { (*m.extensions)["org.example.big"] = tree("\"" + std::string(65535, 'x') + "\""); }, kInvalid,
         "extension \"org.example.big\" must be namespaced, at most 65536 bytes, and at most 8 levels deep"},
        {"object over 262144 bytes", 4,
         [](auto& m) {
             // Each value is 60,002 bytes with its quotation marks, under the limit for a single
             // extension. Four make 240,008 bytes and would fit into 262,144; the fifth brings the
             // sum to 300,010, so the limit on the whole object is what refuses them.
             for (int i = 0; i < 5; ++i)
                 (*m.extensions)["org.example.n" + std::to_string(i)] = tree("\"" + std::string(60000, 'x') + "\"");
         },
         kTooLarge, "extensions exceeds 262144 bytes"},
        {"feature without extension", 4, [](auto& m) { m.optional_features->push_back("floor-material"); }, kInvalid,
         "optional feature \"floor-material\" and extension \"app.vantarel.floor-material\" must be declared together"},
    };
    // The table is static, so the reference stays valid after the return and the rows are built
    // once, at the first call.
    return all;
}

TEST(ManifestRules, EachRuleGivesItsMessage) {
    for (const ManifestCase& c : cases()) {
        // Built anew for each row, since the change is made in place.
        WorldPackageManifest manifest = valid_manifest(c.version);
        c.mutate(manifest);
        auto result = validate_package_manifest_rules(manifest);
        if (c.kind == kPasses) {
            // The detail is read only on failure; a successful result has no error to ask.
            EXPECT_TRUE(result) << c.name << ": " << (result ? "" : *result.error().detail());
            // Skips the checks below, which all need an error.
            continue;
        }
        ASSERT_FALSE(result) << c.name;
        EXPECT_EQ(result.error().kind(), c.kind) << c.name;
        // The detail is a pointer that can be null, so this has to stand before the comparison
        // that dereferences it.
        ASSERT_NE(result.error().detail(), nullptr) << c.name;
        // The full text is compared, so a change of wording in the rules needs the same change in
        // the table.
        EXPECT_EQ(*result.error().detail(), c.message) << c.name;
    }
}

TEST(ManifestRules, PredicatesFollowTheirRules) {
    EXPECT_TRUE(is_namespaced_extension_key("app.vantarel.floor-material"));
    // A label between dots may not end in a hyphen, just as the table shows that it may not begin
    // with one.
    EXPECT_FALSE(is_namespaced_extension_key("app-.vantarel"));
    // The limit counts characters: this is one character in two bytes and fits a limit of 1, while
    // two plain letters do not.
    EXPECT_TRUE(is_bounded_text(1, "\xC3\xA9"));
    EXPECT_FALSE(is_bounded_text(1, "ab"));
    // Well within the length, but U+009F is a control character. Those are refused beyond the
    // ASCII range too, where they take two bytes in UTF-8.
    EXPECT_FALSE(is_bounded_text(10, "a\xC2\x9F"));
    // An empty array already counts as one level.
    EXPECT_EQ(json_value_depth(tree("[]").value()), 1u);
    // The object is level 1, the array inside it level 2 and the empty object in the array level
    // 3.
    EXPECT_EQ(json_value_depth(tree("{\"a\":[1,{}]}").value()), 3u);
}

// The version and the error kind are left out, as they are the same for every row: version 4, and
// the kind checked in the loop.
struct PairCase {
    const char* name;
    Mutation mutate;
    std::string message;  // empty: passes
};

TEST(ExtensionPairs, FeaturesAndExtensionsAreDeclaredTogether) {
    // A pair counts as declared when the feature is in the optional list and its extension is
    // present. The first row passes because a listing among the required features is ignored here:
    // neither half of the pair is declared.
    const std::vector<PairCase> pairs = {
        {"required listing does not count", [](auto& m) { m.required_features->push_back("wall-source-media"); }, ""},
        {"required listing with extension",
         [](auto& m) {
             // The extension now stands without an optional feature. The required listing does not
             // make up for it, so the pair is incomplete and the contents are not what is
             // complained about.
             m.required_features->push_back("wall-source-media");
             (*m.extensions)["app.vantarel.wall-media"] = tree(R"({"videos":{}})");
         },
         "optional feature \"wall-source-media\" and extension \"app.vantarel.wall-media\" must be declared together"},
        {"object without videos",
         [](auto& m) {
             // With both halves declared the check moves on to the contents, and an empty object
             // lacks the videos member.
             m.optional_features->push_back("wall-source-media");
             (*m.extensions)["app.vantarel.wall-media"] = tree("{}");
         },
         "extension \"app.vantarel.wall-media\" must contain only a videos object"},
        {"extra floor member",
         [](auto& m) {
             // The material is valid; the extra member is what gets it refused, so unknown members
             // are not skipped.
             m.optional_features->push_back("floor-material");
             (*m.extensions)["app.vantarel.floor-material"] = tree(R"({"material":"wood","x":1})");
         },
         "extension \"app.vantarel.floor-material\" must contain one valid material"},
        {"unknown material",
         [](auto& m) {
             // The shape is right and the value is not among the known materials. The text is the
             // same as for a wrong shape.
             m.optional_features->push_back("floor-material");
             (*m.extensions)["app.vantarel.floor-material"] = tree(R"({"material":"marble"})");
         },
         "extension \"app.vantarel.floor-material\" must contain one valid material"},
        {"unknown style",
         [](auto& m) {
             // The ceiling follows the same pattern as the floor, with its own member name and its
             // own set of values.
             m.optional_features->push_back("ceiling-style");
             (*m.extensions)["app.vantarel.ceiling-style"] = tree(R"({"style":"vaulted"})");
         },
         "extension \"app.vantarel.ceiling-style\" must contain one valid style"},
        {"ceiling extension alone",
         [](auto& m) { (*m.extensions)["app.vantarel.ceiling-style"] = tree(R"({"style":"smooth"})"); },
         "optional feature \"ceiling-style\" and extension \"app.vantarel.ceiling-style\" must be declared together"},
    };
    for (const PairCase& c : pairs) {
        // Both the feature list and the extension object must exist in the fixture, because the
        // changes use them without looking.
        WorldPackageManifest manifest = valid_manifest(4);
        c.mutate(manifest);
        auto result = validate_package_manifest_rules(manifest);
        // Here an empty text marks a row that has to pass, where the other table uses a borrowed
        // kind.
        if (c.message.empty()) {
            EXPECT_TRUE(result) << c.name;
            continue;
        }
        ASSERT_FALSE(result) << c.name;
        EXPECT_EQ(result.error().kind(), ErrorKind::InvalidWorldPackageDetail) << c.name;
        EXPECT_EQ(*result.error().detail(), c.message) << c.name;
    }
}

TEST(ExtensionPairs, DeclaredValuesAndDefaultsAreReturned) {
    WorldPackageManifest manifest = valid_manifest(4);
    // With neither the feature nor the extension declared, each validator returns its default and
    // no error: solid floor, smooth ceiling, no videos.
    EXPECT_EQ(validate_floor_material_extension(manifest).value(), records::world::FloorMaterial::Solid);
    EXPECT_EQ(validate_ceiling_style_extension(manifest).value(), records::world::CeilingStyle::Smooth);
    EXPECT_TRUE(validate_wall_media_extension(manifest).value().empty());

    // Replaces the fixture's list instead of adding to it. The ceiling feature stays out, as its
    // extension is not declared.
    manifest.optional_features = {"floor-material", "wall-source-media"};
    (*manifest.extensions)["app.vantarel.floor-material"] = tree(R"({"material":"solid"})");
    (*manifest.extensions)["app.vantarel.wall-media"] =
        tree(R"({"videos":{"clip_1":{"volume":1,"repeat":true,"autoplay":false,"aspectRatio":"16_9"},)"
             R"("clip-0":{"volume":0,"repeat":false,"autoplay":true,"aspectRatio":"source"}}})");
    // The declared material equals the default, so this shows that a declared value is accepted,
    // not that it differs from the fallback.
    EXPECT_EQ(validate_floor_material_extension(manifest).value(), records::world::FloorMaterial::Solid);
    auto videos = validate_wall_media_extension(manifest);
    // Must stop the test on failure, because the next lines reach into the videos.
    ASSERT_TRUE(videos) << *videos.error().detail();
    // Both entries sit on an edge of the rules: volumes of exactly 0 and 1 are allowed, and keys
    // may contain an underscore or a hyphen.
    EXPECT_EQ(videos->size(), 2u);
    EXPECT_EQ(videos->at("clip_1").volume, 1.0);

    // One fault per text: a volume just over 1, a volume below 0, and a dot in the key.
    for (const char* bad :
         {R"({"videos":{"a":{"volume":1.0001,"repeat":false,"autoplay":false,"aspectRatio":"source"}}})",
          R"({"videos":{"a":{"volume":-0.5,"repeat":false,"autoplay":false,"aspectRatio":"source"}}})",
          R"({"videos":{"a.b":{"volume":0.5,"repeat":false,"autoplay":false,"aspectRatio":"source"}}})"}) {
        (*manifest.extensions)["app.vantarel.wall-media"] = tree(bad);
        // The feature is still listed from above and each assignment replaces the previous
        // extension, so the refusal comes from the entry itself.
        auto refused = validate_wall_media_extension(manifest);
        ASSERT_FALSE(refused) << bad;
        // Key faults and volume faults share one text, so it does not tell which of the two was
        // wrong.
        EXPECT_EQ(*refused.error().detail(),
                  "wall-media video entries require a valid object key and volume from 0 through 1");
    }
    // One character over a limit of 80. Every other member is valid, so nothing but the length can
    // be the cause.
    const std::string long_key = std::string(81, 'k');
    (*manifest.extensions)["app.vantarel.wall-media"] = tree(
        R"({"videos":{")" + long_key + R"(":{"volume":0.5,"repeat":false,"autoplay":false,"aspectRatio":"source"}}})");
    EXPECT_FALSE(validate_wall_media_extension(manifest));
}

}  // namespace
}  // namespace vantarel::package
