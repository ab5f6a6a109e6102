// The recovery document an interrupted import leaves behind: its text, its strict read, and when the
// start-up may act on it.

#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "records/defaults/import_cleanup_recovery.hpp"

namespace vantarel::records {
namespace {

// The format and version keep the struct's own defaults and the identifier is in canonical lower
// case, so a record built here can be refused only for its kind or name until a test overwrites
// another field.
ImportCleanupRecovery recovery(std::string kind, std::string name) {
    ImportCleanupRecovery r;
    r.correlation_id = "0190a1b2-0000-7000-8000-00000000c0de";
    r.target_kind = std::move(kind);
    r.target_name = std::move(name);
    return r;
}

TEST(ImportCleanupRecovery, WrittenIndentedAndReadBack) {
    const ImportCleanupRecovery written = recovery("staging", "import-1.partial");
    const std::string text = write_import_cleanup_recovery(written);
    // The whole text is compared, so the two-space indent, the order of the members and the lack
    // of a newline after the last brace are all part of the format.
    EXPECT_EQ(text,
              "{\n"
              "  \"format\": \"vantarel.import-cleanup-recovery\",\n"
              "  \"formatVersion\": 1,\n"
              "  \"correlationId\": \"0190a1b2-0000-7000-8000-00000000c0de\",\n"
              "  \"targetKind\": \"staging\",\n"
              "  \"targetName\": \"import-1.partial\"\n"
              "}");
    auto read = read_import_cleanup_recovery(text);
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(*read, written);
    EXPECT_EQ(actionable_cleanup_target(*read), CleanupTarget::Staging);

    // The reader also takes the record as a plain array, with the values in the same order as the
    // written members.
    auto positional = read_import_cleanup_recovery(
        R"(["vantarel.import-cleanup-recovery",1,"0190a1b2-0000-7000-8000-00000000c0de","published","World 2"])");
    ASSERT_TRUE(positional) << positional.error();
    EXPECT_EQ(actionable_cleanup_target(*positional), CleanupTarget::Published);
}

TEST(ImportCleanupRecovery, ReadFailures) {
    struct Case {
        std::string_view text;
        std::string_view expected;
    };
    // Columns count from 1 and name the last character consumed. In the duplicate case the second
    // `"format"` key ends at character 22; in the unclosed object the text simply ends after 44. A
    // change to an input's length therefore moves its expected column.
    const Case cases[] = {
        {R"({"format":"vantarel.import-cleanup-recovery","formatVersion":1,"correlationId":"c","targetKind":"staging","targetName":"x","extra":0})",
         "unknown field `extra`, expected one of `format`, `formatVersion`, `correlationId`, `targetKind`, "
         "`targetName` at line 1 column 130"},
        {R"({"format":"vantarel.import-cleanup-recovery","formatVersion":-1,"correlationId":"c","targetKind":"staging","targetName":"x"})",
         "invalid value: integer `-1`, expected u32 at line 1 column 63"},
        {R"({"format":"vantarel.import-cleanup-recovery","formatVersion":1.0,"correlationId":"c","targetKind":"staging","targetName":"x"})",
         "invalid type: floating point `1.0`, expected u32 at line 1 column 64"},
        {R"({"format":"vantarel.import-cleanup-recovery","formatVersion":1,"correlationId":"c","targetKind":"staging"})",
         "missing field `targetName` at line 1 column 106"},
        {R"({"format":"a","format":"b","formatVersion":1,"correlationId":"c","targetKind":"staging","targetName":"x"})",
         "duplicate field `format` at line 1 column 22"},
        {R"(["vantarel.import-cleanup-recovery",1,"c","staging"])",
         "invalid length 4, expected struct ImportCleanupRecovery with 5 elements at line 1 column 52"},
        {R"({"format":"vantarel.import-cleanup-recovery")", "EOF while parsing an object at line 1 column 44"},
    };
    for (const Case& c : cases) {
        auto read = read_import_cleanup_recovery(c.text);
        // A successful read turns into an empty string, which matches none of the expected
        // messages, so a wrongly accepted document fails here too.
        EXPECT_EQ(read ? std::string() : read.error(), c.expected) << c.text;
    }
}

TEST(ImportCleanupRecovery, WhenTheStartUpActs) {
    struct Case {
        ImportCleanupRecovery record;
        std::optional<CleanupTarget> expected;
    };
    // This record and the four after it change one field of what the helper builds, so a refusal
    // can be traced to that field.
    ImportCleanupRecovery version_two = recovery("staging", "x");
    version_two.format_version = 2;
    ImportCleanupRecovery other_format = recovery("staging", "x");
    // The trailing space shows that the format is compared exactly, without trimming.
    other_format.format = "vantarel.import-cleanup-recovery ";
    // The correlation identifier names the record's files: only its canonical form is acted on.
    ImportCleanupRecovery short_correlation = recovery("staging", "x");
    short_correlation.correlation_id = "c0ffee";
    ImportCleanupRecovery upper_correlation = recovery("staging", "x");
    upper_correlation.correlation_id = "0190A1B2-0000-7000-8000-00000000C0DE";
    ImportCleanupRecovery climbing_correlation = recovery("staging", "x");
    // A canonical identifier follows the `../`, so a check that merely searched for one inside the
    // string would let the path climb out of its folder.
    climbing_correlation.correlation_id = "../0190a1b2-0000-7000-8000-00000000c0de";
    // Kinds match by exact case, and a name must be a single path component without control
    // characters, 0x7f included. The name with a zero byte is built with an explicit length of 3;
    // from a plain literal the string would end at the zero and become "a".
    const Case cases[] = {
        {recovery("staging", "a.partial"), CleanupTarget::Staging},
        {recovery("publication", ".vantarel-publish-1"), CleanupTarget::Publication},
        {recovery("published", "My world"), CleanupTarget::Published},
        {recovery("published", "..."), CleanupTarget::Published},  // only "." and ".." are special
        {version_two, std::nullopt},
        {other_format, std::nullopt},
        {short_correlation, std::nullopt},
        {upper_correlation, std::nullopt},
        {climbing_correlation, std::nullopt},
        {recovery("Staging", "x"), std::nullopt},
        {recovery("trash", "x"), std::nullopt},
        {recovery("staging", ""), std::nullopt},
        {recovery("staging", "."), std::nullopt},
        {recovery("staging", ".."), std::nullopt},
        {recovery("staging", "a/b"), std::nullopt},
        {recovery("staging", "/"), std::nullopt},
        {recovery("staging", "a\\b"), std::nullopt},
        {recovery("staging", std::string("a\0b", 3)), std::nullopt},
        {recovery("staging", "a\nb"), std::nullopt},
        {recovery("staging", "a\x7f"), std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(actionable_cleanup_target(c.record), c.expected)
            << c.record.target_kind << " / " << c.record.target_name << " / v" << c.record.format_version;
}

}  // namespace
}  // namespace vantarel::records
