/*
 * Pins the file forms of the workspace manifest, the local workspace registry and the migration
 * marker, and uses the manifest to show the reading rules in general. kManifest and kManifestFile
 * are the same value as a record and as text, so they must be changed together. The refusal tests
 * build JSON around one deliberate defect and compare the message where its wording is fixed. The
 * registry test carries one record through its steps, first empty and then with one entry, so its
 * order matters.
 */
#include <gtest/gtest.h>

#include <string>

#include "records/workspace/manifest.hpp"
#include "test_support.hpp"

namespace vantarel::records::workspace {
namespace {

using testing::canonical;
using testing::read_ok;
using testing::refusal;
using testing::written;

// Shared by several tests and const, so no test can change what another one sees.
const WorkspaceManifest kManifest{std::string(kWorkspaceManifestFormat), 1, "7f1c2a9e-3b4d-4e5f-8a6b-0c1d2e3f4a5b",
                                  "2026-01-31T12:00:00.000Z", 1};

constexpr std::string_view kManifestFile = R"({
  "format": "vantarel.workspace",
  "formatVersion": 1,
  "workspaceId": "7f1c2a9e-3b4d-4e5f-8a6b-0c1d2e3f4a5b",
  "createdAt": "2026-01-31T12:00:00.000Z",
  "minimumReaderVersion": 1
})";

TEST(WorkspaceManifest, FileAndCanonicalForms) {
    EXPECT_EQ(written(kManifest), kManifestFile);
    // Canonical members are sorted by name, which puts createdAt first and workspaceId last, while
    // the file starts with format.
    EXPECT_EQ(canonical(kManifest),
              R"({"createdAt":"2026-01-31T12:00:00.000Z","format":"vantarel.workspace","formatVersion":1,)"
              R"("minimumReaderVersion":1,"workspaceId":"7f1c2a9e-3b4d-4e5f-8a6b-0c1d2e3f4a5b"})");
    testing::expect_round_trip(kManifest);
}

TEST(WorkspaceManifest, OrderAndWhitespaceDoNotChangeTheCanonicalBytes) {
    // The input differs from kManifestFile in member order and in the whitespace around and inside
    // the object. Both outputs are built from the parsed record, so none of that may reach the
    // canonical or the written bytes.
    const WorkspaceManifest shuffled = read_ok<WorkspaceManifest>(
        "\r\n\t{\"minimumReaderVersion\":1,\"createdAt\":\"2026-01-31T12:00:00.000Z\",\"formatVersion\":1,"
        "\"workspaceId\":\"7f1c2a9e-3b4d-4e5f-8a6b-0c1d2e3f4a5b\",\"format\":\"vantarel.workspace\"}  ");
    EXPECT_EQ(shuffled, kManifest);
    EXPECT_EQ(canonical(shuffled), canonical(kManifest));
    EXPECT_EQ(written(shuffled), kManifestFile);
}

TEST(WorkspaceManifest, ArrayForm) {
    EXPECT_EQ(read_ok<WorkspaceManifest>(
                  R"(["vantarel.workspace",1,"7f1c2a9e-3b4d-4e5f-8a6b-0c1d2e3f4a5b","2026-01-31T12:00:00.000Z",1])"),
              kManifest);
    // Four elements lack the last member. No manifest member is optional, so a shorter array is
    // not accepted.
    EXPECT_EQ(refusal<WorkspaceManifest>(R"(["vantarel.workspace",1,"w","t"])"),
              "invalid length 4, expected struct WorkspaceManifest with 5 elements");
    EXPECT_EQ(refusal<WorkspaceManifest>(R"(["vantarel.workspace",1,"w","t",1,1])"),
              "invalid length 6, expected fewer elements in array");
}

// The general reading rules, shown on the manifest: each document must be refused.
TEST(WorkspaceManifest, RefusesMalformedDocuments) {
    // Holds every member except formatVersion, so a case can add that one in valid or broken form,
    // or under the wrong name.
    const std::string members =
        R"("format":"vantarel.workspace","workspaceId":"w","createdAt":"t","minimumReaderVersion":1)";
    // The version is pasted in as raw text, without quoting or number formatting. That allows
    // tokens a JSON writer would not produce, such as 01, as well as a quoted string or null.
    auto with_version = [&](std::string_view version) {
        return "{" + members + ",\"formatVersion\":" + std::string(version) + "}";
    };
    const struct {
        std::string text;
        std::string_view failure;  // empty: a parse failure, whose wording is the parser's
    } cases[] = {
        {"", ""},
        {" \t\r\n", ""},
        {"\xEF\xBB\xBF" + std::string(kManifestFile), ""},
        {std::string(kManifestFile) + "\xEF\xBB\xBF", ""},
        {std::string(kManifestFile) + " {}", ""},
        {"{" + members + ",\"formatVersion\":1,\"format\":\"x\"}", ""},
        {"{" + members + ",\"formatVersion\":1,\"\\u0066ormat\":\"x\"}", ""},
        {"{" + members + ",\"formatVersion\":1,}", ""},
        {with_version("01"), ""},
        {with_version("1e400"), ""},
        {with_version("1.0"), "invalid type: floating point `1.0`, expected u32"},
        {with_version("1e0"), "invalid type: floating point `1.0`, expected u32"},
        {with_version("-0"), "invalid type: floating point `-0.0`, expected u32"},
        {with_version("4294967296"), "invalid value: integer `4294967296`, expected u32"},
        {with_version("\"1\""), "invalid type: string \"1\", expected u32"},
        {with_version("null"), "invalid type: null, expected u32"},
        {"{" + members + ",\"FormatVersion\":1}",
         "unknown field `FormatVersion`, expected one of `format`, `formatVersion`, `workspaceId`, `createdAt`, "
         "`minimumReaderVersion`"},
        {"{" + members + ",\"formatVersion\":1,\"note\":\"\"}", ""},
        {R"({"format":"vantarel.workspace","formatVersion":1,"workspaceId":"w","createdAt":"t"})",
         "missing field `minimumReaderVersion`"},
        {R"({"format":"vantarel.workspace","formatVersion":1,"workspaceId":"w","createdAt":1769860800000,)"
         R"("minimumReaderVersion":1})",
         "invalid type: integer `1769860800000`, expected a string"},
        {"\"vantarel.workspace\"", "invalid type: string \"vantarel.workspace\", expected struct WorkspaceManifest"},
        {"null", "invalid type: null, expected struct WorkspaceManifest"},
    };
    for (const auto& c : cases) {
        const std::string failure = refusal<WorkspaceManifest>(c.text);
        // Checked for each row, because a row without an expected message would otherwise pass
        // even if the text were accepted.
        EXPECT_FALSE(failure.empty()) << c.text;
        if (!c.failure.empty()) {
            EXPECT_EQ(failure, c.failure) << c.text;
        }
    }
}

TEST(WorkspaceManifest, Nesting) {
    // 127 levels inside the manifest's own object are refused only as a wrong type; 128 fail the parse.
    auto nested = [](int levels) {
        // The object itself counts as one level: 126 arrays make 127 levels in all, and 127 arrays
        // make 128.
        return R"({"format":)" + std::string(levels, '[') + std::string(levels, ']') + "}";
    };
    EXPECT_EQ(refusal<WorkspaceManifest>(nested(126)), "invalid type: sequence, expected a string");
    // Only the reason is compared: one level more must fail before the type of format is looked
    // at, so the type message may not appear.
    EXPECT_NE(refusal<WorkspaceManifest>(nested(127)), "invalid type: sequence, expected a string");
}

TEST(WorkspaceRegistry, FileFormAndRefusals) {
    // An empty list is valid and is written as a pair of brackets on the member's own line. The
    // active id a matches no entry at this point, and the round trip still succeeds.
    WorkspaceRegistry registry{std::string(kWorkspaceRegistryFormat), 1, "a", {}};
    EXPECT_EQ(written(registry), R"({
  "format": "vantarel.local-workspace-registry",
  "formatVersion": 1,
  "activeWorkspaceId": "a",
  "workspaces": []
})");
    testing::expect_round_trip(registry);

    // The root is stored as hex text, two lowercase digits for each byte: the 16 characters of
    // this path become the 32 digits in the array form below.
    registry.workspaces.push_back({"a", "linux", encode_native_root("/home/u/Vantarel"), "Custom folder", "Vantarel"});
    testing::expect_round_trip(registry);
    EXPECT_EQ(
        read_ok<WorkspaceRegistry>(
            R"(["vantarel.local-workspace-registry",1,"a",[["a","linux","2f686f6d652f752f56616e746172656c","Custom folder","Vantarel"]]])"),
        registry);

    EXPECT_EQ(refusal<WorkspaceRegistry>(R"({"format":"f","formatVersion":1,"workspaces":[]})"),
              "missing field `activeWorkspaceId`");
    // Null and absence are both refused for the active id, but with different messages, as the
    // member is required and must be a string.
    EXPECT_EQ(
        refusal<WorkspaceRegistry>(R"({"format":"f","formatVersion":1,"activeWorkspaceId":null,"workspaces":[]})"),
        "invalid type: null, expected a string");
    // All five members of the entry are present, so the extra rootPath alone causes the refusal.
    // The names in the message are the entry's, not the registry's, which shows that the strict
    // rule also holds inside the list.
    EXPECT_EQ(refusal<WorkspaceRegistry>(
                  R"({"format":"f","formatVersion":1,"activeWorkspaceId":"a","workspaces":[{"workspaceId":"a",)"
                  R"("platform":"linux","rootNativeHex":"2f","provider":"p","displayName":"d","rootPath":"/"}]})"),
              "unknown field `rootPath`, expected one of `workspaceId`, `platform`, `rootNativeHex`, `provider`, "
              "`displayName`");
}

TEST(V157MigrationMarker, FileFormAndRefusals) {
    const V157MigrationMarker marker{std::string(kV157MigrationMarkerFormat), 1, "w", 46};
    EXPECT_EQ(written(marker), R"({
  "format": "vantarel.workspace-migration-v157",
  "formatVersion": 1,
  "workspaceId": "w",
  "databaseSchemaVersion": 46
})");
    testing::expect_round_trip(marker);
    // Reading does not compare the id with any workspace; another id is simply returned, and a
    // caller that cares has to check it.
    EXPECT_EQ(read_ok<V157MigrationMarker>(R"(["vantarel.workspace-migration-v157",1,"other",46])").workspace_id,
              "other");
    // The marker's version follows the manifest's number rule: 1.0 is a floating point token and
    // does not pass as the integer 1.
    EXPECT_EQ(refusal<V157MigrationMarker>(
                  R"({"format":"f","formatVersion":1.0,"workspaceId":"w","databaseSchemaVersion":46})"),
              "invalid type: floating point `1.0`, expected u32");
}

}  // namespace
}  // namespace vantarel::records::workspace
