// Metadata, permissions and safety, integrity and signatures, omissions: reading refusals and the
// canonical bytes that digests depend on.

#include <gtest/gtest.h>

#include "json/parse.hpp"
#include "read_support.hpp"
#include "records/package/integrity.hpp"
#include "records/package/metadata.hpp"
#include "records/package/omissions.hpp"
#include "records/package/permissions.hpp"

namespace vantarel::records::package {
namespace {

using testing::canonical;
using testing::expect_failures;
using testing::read_record;

// ---- Metadata ----

TEST(Metadata, TitleAndLanguageAloneWriteTheNullMembersButNotTheLeftOutOnes) {
    // Empty optional members fall into two groups. `canonicalUri`, `canonicalUrl` and
    // `derivedFrom` are left out of the output, while `author`, `description` and `license` are
    // written as null. Moving a member from one group to the other changes the canonical bytes,
    // and with them a digest taken over those bytes.
    const auto metadata = read_record<WorldMetadataBlueprint>(R"({"title":"T","language":"en","canonicalUri":null})");
    EXPECT_EQ(metadata, (WorldMetadataBlueprint{"T", {}, {}, {}, {}, "en", {}, {}}));
    EXPECT_EQ(canonical(metadata), R"({"author":null,"description":null,"language":"en","license":null,"title":"T"})");
}

TEST(Metadata, FullRecordIsCanonicalInNameOrder) {
    // Every optional member is set here, so all eight names take part in the sort; `canonicalUri`
    // precedes `canonicalUrl` because "i" sorts before "l". The nested link follows its own rule
    // for empty members and writes `worldId` alone.
    const WorldMetadataBlueprint metadata{"T", "urn:uuid:1", "https://x/", WorldDeepLinkBlueprint{"w", {}, {}, {}, {}},
                                          "D", "nl",         "A",          "L"};
    EXPECT_EQ(canonical(metadata),
              R"({"author":"A","canonicalUri":"urn:uuid:1","canonicalUrl":"https://x/","derivedFrom":{"worldId":"w"},)"
              R"("description":"D","language":"nl","license":"L","title":"T"})");
    // Canonical text is itself valid input, and nothing is lost on the way back.
    EXPECT_EQ(read_record<WorldMetadataBlueprint>(canonical(metadata)), metadata);
}

// Unlike the deep link, this array form has no optional tail: an empty `license` must still be
// given as null in the eighth place. Seven elements are refused below, although the object form
// may omit the same member.
TEST(Metadata, PositionalFormNeedsExactlyEightElements) {
    EXPECT_EQ(read_record<WorldMetadataBlueprint>(R"(["T",null,null,null,null,"en",null,null])"),
              (WorldMetadataBlueprint{"T", {}, {}, {}, {}, "en", {}, {}}));
}

// Two orders decide which error wins. Present members are read by name, so with `title` 5 and
// `license` 6 the message is about 6. Absent members are sought afterwards in declared order, so
// `{}` reports `title`, although `language` sorts first. A bad `author` is therefore reported even
// when `title` is missing. Errors inside `derivedFrom` come through with the nested record's own
// text and no path.
TEST(Metadata, Refusals) {
    const std::string names =
        "`title`, `canonicalUri`, `canonicalUrl`, `derivedFrom`, `description`, `language`, `author`, `license`";
    expect_failures<WorldMetadataBlueprint>({
        {R"({"title":null,"language":"en"})", "invalid type: null, expected a string"},
        {R"({"title":5,"language":"en"})", "invalid type: integer `5`, expected a string"},
        {R"({})", "missing field `title`"},
        {R"({"title":"T"})", "missing field `language`"},
        {R"({"language":"en","author":5})", "invalid type: integer `5`, expected a string"},
        {R"({"title":5,"license":6,"language":"en"})", "invalid type: integer `6`, expected a string"},
        {R"({"title":"T","language":"en","derivedFrom":"w"})",
         "invalid type: string \"w\", expected struct WorldDeepLinkBlueprint"},
        {R"({"title":"T","language":"en","derivedFrom":{}})", "missing field `worldId`"},
        {R"({"Title":"T","language":"en"})", "unknown field `Title`, expected one of " + names},
        {R"({"title":"T","language":"en","canonicalURL":"x"})",
         "unknown field `canonicalURL`, expected one of " + names},
        {R"("T")", "invalid type: string \"T\", expected struct WorldMetadataBlueprint"},
        {R"(null)", "invalid type: null, expected struct WorldMetadataBlueprint"},
        {R"(["T",null,null,null,null,"en",null])",
         "invalid length 7, expected struct WorldMetadataBlueprint with 8 elements"},
        {R"(["T",null,null,null,null,"en",null,null,null])", "invalid length 9, expected fewer elements in array"},
    });
}

// ---- Permissions and safety ----

TEST(Permissions, CanonicalOrderIsByNameWhateverTheDocumentOrder) {
    const auto permissions = read_record<WorldPermissionsBlueprint>(
        R"({"worldNavigation":true,"terminalCommands":false,"localPersistence":true,"localFileAccess":false,)"
        R"("nativeProgramLaunch":false,"arbitraryJavascript":true})");
    // The input order matches neither the declaration nor the alphabet, so this text can only come
    // from sorting.
    EXPECT_EQ(canonical(permissions),
              R"({"arbitraryJavascript":true,"localFileAccess":false,"localPersistence":true,)"
              R"("nativeProgramLaunch":false,"terminalCommands":false,"worldNavigation":true})");
    // The array form goes by declaration: `localPersistence`, `localFileAccess`,
    // `nativeProgramLaunch`, `terminalCommands`, `arbitraryJavascript`, `worldNavigation`. Read
    // that way, true,false,false,false,true,true gives the same record as the object above.
    EXPECT_EQ(read_record<WorldPermissionsBlueprint>("[true,false,false,false,true,true]"), permissions);
}

// No flag has a default: leaving one out is an error, not a silent false. Values are not converted
// either, so 0, "false" and null are each refused where a boolean belongs.
TEST(Permissions, Refusals) {
    const std::string names =
        "`localPersistence`, `localFileAccess`, `nativeProgramLaunch`, `terminalCommands`, "
        "`arbitraryJavascript`, `worldNavigation`";
    // Five of the six flags, without braces. The first case adds the braces, so the one thing
    // wrong with its document is the absent `worldNavigation`.
    const std::string_view all_but_navigation =
        R"("localPersistence":true,"localFileAccess":false,"nativeProgramLaunch":false,"terminalCommands":false,"arbitraryJavascript":false)";
    expect_failures<WorldPermissionsBlueprint>({
        {"{" + std::string(all_but_navigation) + "}", "missing field `worldNavigation`"},
        {R"({"localFileAccess":false,"nativeProgramLaunch":false,"arbitraryJavascript":false,"worldNavigation":false})",
         "missing field `localPersistence`"},
        {R"({"localFileAccess":0})", "invalid type: integer `0`, expected a boolean"},
        {R"({"localFileAccess":"false"})", "invalid type: string \"false\", expected a boolean"},
        {R"({"localFileAccess":null})", "invalid type: null, expected a boolean"},
        {R"({"LocalFileAccess":true})", "unknown field `LocalFileAccess`, expected one of " + names},
        {R"("all")", "invalid type: string \"all\", expected struct WorldPermissionsBlueprint"},
        {"[true,true,true,true,true]", "invalid length 5, expected struct WorldPermissionsBlueprint with 6 elements"},
        {"[true,true,true,true,true,true,true]", "invalid length 7, expected fewer elements in array"},
    });
}

// Sorting applies to object members and not to array elements. The scheme list keeps its given
// order and its repeated "https"; sorting it or removing duplicates would change the canonical
// bytes.
TEST(Safety, CanonicalKeepsTheSchemeListInItsOwnOrder) {
    const auto safety = read_record<WorldSafetyBlueprint>(
        R"({"nativeCapabilitiesFromManifest":false,"assetUriSchemes":["https","assets","https",""],)"
        R"("activeContentAllowed":false,"webSandboxRequired":true})");
    EXPECT_EQ(canonical(safety), R"({"activeContentAllowed":false,"assetUriSchemes":["https","assets","https",""],)"
                                 R"("nativeCapabilitiesFromManifest":false,"webSandboxRequired":true})");
    // An empty list is a value of its own: it is accepted and written as `[]`, not dropped like an
    // empty optional member. The array form follows the declared order, with the list in third
    // place.
    const auto empty = read_record<WorldSafetyBlueprint>(R"([true,true,[],true])");
    EXPECT_TRUE(empty.asset_uri_schemes.empty());
    EXPECT_EQ(canonical(empty), R"({"activeContentAllowed":true,"assetUriSchemes":[],)"
                                R"("nativeCapabilitiesFromManifest":true,"webSandboxRequired":true})");
}

// A list member must be a sequence, so null is refused even though `[]` is fine. One wrong element
// fails the whole record, and the message gives the element's type without its index. The array
// form needs all four places, since none of these members is optional.
TEST(Safety, Refusals) {
    const std::string names =
        "`webSandboxRequired`, `activeContentAllowed`, `assetUriSchemes`, `nativeCapabilitiesFromManifest`";
    expect_failures<WorldSafetyBlueprint>({
        // The failing member that sorts first by name is reported.
        {R"({"activeContentAllowed":1,"zzz":true})", "invalid type: integer `1`, expected a boolean"},
        {R"({"activeContentAllowed":1,"aaa":true})", "unknown field `aaa`, expected one of " + names},
        {R"({"assetUriSchemes":null})", "invalid type: null, expected a sequence"},
        {R"({"assetUriSchemes":["https",1]})", "invalid type: integer `1`, expected a string"},
        {R"({"webSandboxRequired":true,"activeContentAllowed":false,"assetUriSchemes":[]})",
         "missing field `nativeCapabilitiesFromManifest`"},
        {R"(7)", "invalid type: integer `7`, expected struct WorldSafetyBlueprint"},
        {"[true,true,[]]", "invalid length 3, expected struct WorldSafetyBlueprint with 4 elements"},
    });
}

// ---- Integrity and signatures ----

constexpr std::string_view kFile = R"({"uri":"assets/a","mediaType":"image/png","sizeBytes":0,"sha256":"00"})";

// `signatures` is the one member of this block that may be absent. It reads as an empty list and
// is written as `[]`, so a document without the member and one with an empty list have the same
// canonical bytes.
TEST(Integrity, AbsentSignaturesReadEmptyAndAreAlwaysWritten) {
    const auto block = read_record<SnapshotIntegrityBlueprint>(
        R"({"worldJsonSha256":"d","rootDigest":"r","files":[)" + std::string(kFile) +
        R"(],"canonicalization":"JCS-RFC8785","algorithm":"sha-256"})");
    EXPECT_TRUE(block.signatures.empty());
    ASSERT_EQ(block.files.size(), 1u);
    // Zero is an accepted size; an empty file needs no special case in the reader.
    EXPECT_EQ(block.files[0].size_bytes, 0u);
    // Sorting also reaches into the objects held by a list: the file entry was given as uri,
    // mediaType, sizeBytes, sha256 and comes out by name.
    EXPECT_EQ(
        canonical(block),
        R"({"algorithm":"sha-256","canonicalization":"JCS-RFC8785","files":[{"mediaType":"image/png",)"
        R"("sha256":"00","sizeBytes":0,"uri":"assets/a"}],"rootDigest":"r","signatures":[],"worldJsonSha256":"d"})");
}

// `signatures` is declared last, which is what lets the array form end after five elements. With
// four, `rootDigest` would be missing too, and that is refused below.
TEST(Integrity, PositionalFormMayStopBeforeTheSignatures) {
    const auto block = read_record<SnapshotIntegrityBlueprint>(R"(["a","c","d",[],"r"])");
    EXPECT_EQ(block, (SnapshotIntegrityBlueprint{"a", "c", "d", {}, "r", {}}));
}

// Three spellings of the same signature: member absent, member null, and array form. All must give
// one canonical text, so that bytes computed over it do not depend on how the input spelled the
// missing publisher.
TEST(Integrity, SignatureWithoutPublisherWritesPublisherNull) {
    for (std::string_view text :
         {R"({"algorithm":"ed25519","keyId":"k","signature":"s"})",
          R"({"algorithm":"ed25519","keyId":"k","publisher":null,"signature":"s"})", R"(["ed25519","k",null,"s"])"}) {
        const auto signature = read_record<PublisherSignatureBlueprint>(text);
        EXPECT_FALSE(signature.publisher.has_value()) << text;
        EXPECT_EQ(canonical(signature), R"({"algorithm":"ed25519","keyId":"k","publisher":null,"signature":"s"})");
    }
}

// Absent and null differ for `signatures`: the first reads as an empty list, the second is a type
// error. Where `files` is a map and `algorithm` is missing, the message is about the map, because
// present members are read before absent ones are sought.
TEST(Integrity, Refusals) {
    const std::string names = "`algorithm`, `canonicalization`, `worldJsonSha256`, `files`, `rootDigest`, `signatures`";
    expect_failures<SnapshotIntegrityBlueprint>({
        {R"({"algorithm":"a","canonicalization":"c","worldJsonSha256":"d","files":[],"rootDigest":"r","signatures":null})",
         "invalid type: null, expected a sequence"},
        {R"({"algorithm":"a","canonicalization":"c","worldJsonSha256":"d","files":null,"rootDigest":"r"})",
         "invalid type: null, expected a sequence"},
        {R"({"algorithm":"a","canonicalization":"c","worldJsonSha256":"d","files":[],"rootDigest":"r","extra":1})",
         "unknown field `extra`, expected one of " + names},
        {R"({"Algorithm":"a"})", "unknown field `Algorithm`, expected one of " + names},
        {R"({"canonicalization":"c","worldJsonSha256":"d","files":{},"rootDigest":"r"})",
         "invalid type: map, expected a sequence"},
        {R"({"canonicalization":"c","worldJsonSha256":"d","files":[]})", "missing field `algorithm`"},
        {R"({"algorithm":"a","canonicalization":"c","worldJsonSha256":"d","files":["f"],"rootDigest":"r"})",
         "invalid type: string \"f\", expected struct IntegrityFileBlueprint"},
        {R"(["a","c","d",[]])", "invalid length 4, expected struct SnapshotIntegrityBlueprint with 6 elements"},
        {R"(["a","c","d",[],"r",[],1])", "invalid length 7, expected fewer elements in array"},
    });
    // Sizes are judged by how the number is written. -1 is an integer outside the range of u64, so
    // it is an invalid value. 1.5 and also 1.0 are floating point, so they are an invalid type,
    // even though 1.0 is whole. Digits in quotes are not converted.
    expect_failures<IntegrityFileBlueprint>({
        {R"({"uri":"u","mediaType":"m","sizeBytes":1})", "missing field `sha256`"},
        {R"({"uri":"u","mediaType":"m","sizeBytes":-1,"sha256":"s"})", "invalid value: integer `-1`, expected u64"},
        {R"({"uri":"u","mediaType":"m","sizeBytes":1.5,"sha256":"s"})",
         "invalid type: floating point `1.5`, expected u64"},
        {R"({"uri":"u","mediaType":"m","sizeBytes":"12","sha256":"s"})", "invalid type: string \"12\", expected u64"},
        {R"({"uri":"u","mediaType":"m","sizeBytes":1.0,"sha256":"s"})",
         "invalid type: floating point `1.0`, expected u64"},
    });
    // An absent `publisher` is allowed in the object form, but the array form needs its null: in
    // `["a","k","s"]` the third place belongs to the publisher and the signature itself is
    // missing.
    expect_failures<PublisherSignatureBlueprint>({
        {R"({"algorithm":"a","keyId":"k","publisher":7,"signature":"s"})",
         "invalid type: integer `7`, expected a string"},
        {R"(["a","k","s"])", "invalid length 3, expected struct PublisherSignatureBlueprint with 4 elements"},
    });
}

// The list back from its tree, as the strict record reader reads it inside a snapshot.
Expected<std::vector<IntegrityFileBlueprint>, std::string> files_of(const json::Value& v) {
    // Strict mode matches `read_record`, so lists taken from a tree meet the same refusals as
    // whole records do.
    return json::read_value<std::vector<IntegrityFileBlueprint>>(v, json::ReadMode::Strict);
}

TEST(Integrity, FileEntriesConvertToATreeAndBack) {
    // The first size is 2^64 - 1, the largest u64. A double cannot hold it, so the comparison
    // after the round trip fails if the tree ever stores sizes as floating point.
    const std::vector<IntegrityFileBlueprint> files{{"chunks/a.json", "application/json", 18446744073709551615u, "aa"},
                                                    {"assets/b", "image/png", 7, "bb"}};
    auto tree = integrity_files_to_json_value(files);
    ASSERT_TRUE(tree) << tree.error();
    auto back = files_of(tree->value());
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(*back, files);

    // The root digest is computed over this array: each entry's members sorted by name.
    EXPECT_EQ(
        json::to_compact(tree->value()),
        R"([{"mediaType":"application/json","sha256":"aa","sizeBytes":18446744073709551615,"uri":"chunks/a.json"},)"
        R"({"mediaType":"image/png","sha256":"bb","sizeBytes":7,"uri":"assets/b"}])");

    // An empty array and null are told apart here as well: the first gives an empty list, the
    // second an error.
    auto empty = json::parse("[]");
    ASSERT_TRUE(empty);
    auto none = files_of(empty->root());
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->empty());
    auto null = files_of(json::Value::null());
    ASSERT_FALSE(null);
    EXPECT_EQ(null.error(), "invalid type: null, expected a sequence");
}

// Canonical numbers are written from the nearest double, as RFC 8785 requires. 2^64 - 1 rounds up
// to 2^64, whose shortest digits are 18446744073709552000. The compact text of the tree above
// keeps the exact integer, so the two writers agree on sizes up to 2^53 but may differ beyond it,
// where neighbouring sizes can share one canonical text.
TEST(Integrity, CanonicalSizesPassThroughTheNearestDouble) {
    const IntegrityFileBlueprint file{"u", "m", 18446744073709551615u, "s"};
    EXPECT_EQ(canonical(file), R"({"mediaType":"m","sha256":"s","sizeBytes":18446744073709552000,"uri":"u"})");
}

// ---- Omissions ----

TEST(Omissions, FalseFlagsAreWrittenInNameOrder) {
    const auto omissions = read_record<PackageOmissions>(
        R"({"worldPasswordExcluded":false,"doorLockAnswersExcluded":false,"nativeProgramTargetsExcluded":false,)"
        R"("crossWorldPortalsRequireRelink":false})");
    EXPECT_EQ(canonical(omissions), R"({"crossWorldPortalsRequireRelink":false,"doorLockAnswersExcluded":false,)"
                                    R"("nativeProgramTargetsExcluded":false,"worldPasswordExcluded":false})");
    // Alternating values make the order visible: if two neighbouring fields were swapped in the
    // declaration or in the reader, this comparison would still need true and false in the stated
    // places.
    EXPECT_EQ(read_record<PackageOmissions>("[true,false,true,false]"), (PackageOmissions{true, false, true, false}));
}

// The second case lacks both the first and the last flag. The error names `worldPasswordExcluded`,
// which is declared first, and not `crossWorldPortalsRequireRelink`, which sorts first by name. As
// with the permissions, null, 1 and "true" are not taken as booleans, and an extra member is
// refused even when all four flags are present.
TEST(Omissions, Refusals) {
    const std::string names =
        "`worldPasswordExcluded`, `doorLockAnswersExcluded`, `nativeProgramTargetsExcluded`, "
        "`crossWorldPortalsRequireRelink`";
    expect_failures<PackageOmissions>({
        {R"({"worldPasswordExcluded":true,"doorLockAnswersExcluded":true,"nativeProgramTargetsExcluded":true})",
         "missing field `crossWorldPortalsRequireRelink`"},
        {R"({"doorLockAnswersExcluded":true,"nativeProgramTargetsExcluded":true})",
         "missing field `worldPasswordExcluded`"},
        {R"({"worldPasswordExcluded":null})", "invalid type: null, expected a boolean"},
        {R"({"worldPasswordExcluded":1})", "invalid type: integer `1`, expected a boolean"},
        {R"({"worldPasswordExcluded":"true"})", "invalid type: string \"true\", expected a boolean"},
        {R"({"worldPasswordExcluded":true,"doorLockAnswersExcluded":true,"nativeProgramTargetsExcluded":true,)"
         R"("crossWorldPortalsRequireRelink":true,"sourcesExcluded":true})",
         "unknown field `sourcesExcluded`, expected one of " + names},
        {R"("none")", "invalid type: string \"none\", expected struct PackageOmissions"},
        {"[true,true,true]", "invalid length 3, expected struct PackageOmissions with 4 elements"},
        {"[true,true,true,true,true]", "invalid length 5, expected fewer elements in array"},
    });
}

}  // namespace
}  // namespace vantarel::records::package
