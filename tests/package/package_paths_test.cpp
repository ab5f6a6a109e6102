/*
 * Checks the rules for path text in a package: which relative paths are split or converted, and
 * which are refused with an error. Limits and reserved names are tested from both sides, so a rule
 * that becomes too strict fails just as one that becomes too loose. The collision-key test covers
 * a separate question, namely which differently written names count as one under Windows rules.
 */
#include "package/package_paths.hpp"

#include <gtest/gtest.h>

#include <string>

namespace vantarel::package {
namespace {

std::string repeat(std::string_view piece, std::size_t times) {
    std::string out;
    for (std::size_t i = 0; i < times; ++i) out += piece;
    return out;
}

std::string components(std::size_t count) {
    std::string out;
    for (std::size_t i = 0; i < count; ++i) out += i == 0 ? "a" : "/a";
    return out;
}

TEST(PackagePaths, SafeRelativePathsAreSplitIntoTheirComponents) {
    auto parts = split_safe_relative_path("a/b/c");
    ASSERT_TRUE(parts);
    EXPECT_EQ(*parts, (std::vector<std::string_view>{"a", "b", "c"}));
}

TEST(PackagePaths, UnsafePathsAreRefusedWithoutDetail) {
    // Four pieces of 241 bytes and a last one of 60 make 964 + 60 = 1024 bytes. No component
    // exceeds 240 characters, so only the total length is at its limit.
    const std::string at_limit = repeat(repeat("a", 240) + "/", 4) + repeat("b", 60);
    const std::string over_limit = at_limit + "c";
    // 240 two-byte characters are 480 bytes. This component is accepted, which shows that its
    // limit counts characters; one more character makes 241 and is refused.
    const std::string long_component = repeat("\xC3\xA9", 240);
    for (const std::string& path : {std::string(""),          std::string("a//b"),        std::string("./a"),
                                    std::string("a/../b"),    std::string("/x"),          std::string("x/"),
                                    std::string("a\\b"),      std::string("C:x"),         std::string("C:\\x"),
                                    std::string("con"),       std::string("a/Con.txt"),   std::string("nul.tar.gz"),
                                    std::string("lpt1 .log"), std::string("COM9"),        std::string("report."),
                                    std::string("report "),   std::string("a:b"),         std::string("a?b"),
                                    std::string("a|b"),       std::string("a\tb"),        std::string("a\x7f"),
                                    std::string("a\xC2\x85"), std::string("bad\xFF"),     std::string("a*b"),
                                    std::string("a\"b"),      std::string("a<b>"),        over_limit,
                                    components(33),           long_component + "\xC3\xA9"}) {
        auto parts = split_safe_relative_path(path);
        ASSERT_FALSE(parts) << path;
        EXPECT_EQ(parts.error().kind(), ErrorKind::UnsafeWorldPackage) << path;
        EXPECT_EQ(parts.error().detail(), nullptr);
    }
    // Near misses of the reserved names: "console" merely begins with one, "com10" has two digits,
    // "lpt0" has digit zero, and ".con" has nothing before its first period.
    for (const std::string& path :
         {at_limit, components(32), long_component, std::string("console"), std::string("com10"), std::string("lpt0"),
          std::string(".con"), std::string("report.txt"), std::string("content/My Folder/note.md")})
        EXPECT_TRUE(split_safe_relative_path(path)) << path;
    EXPECT_EQ(at_limit.size(), 1024u);
}

TEST(PackagePaths, ComponentsAreCheckedAndCopied) {
    auto copy = check_safe_path_component("notes.md");
    ASSERT_TRUE(copy);
    EXPECT_EQ(*copy, "notes.md");
    for (std::string_view bad : {"", "a/b", "a\\b", "AUX", "x."}) EXPECT_FALSE(check_safe_path_component(bad)) << bad;
}

TEST(PackagePaths, RelativeLocationsLoseOneTrailingSlash) {
    EXPECT_EQ(normalize_relative_location("assets/").value(), "assets");
    EXPECT_EQ(normalize_relative_location("assets/a.png").value(), "assets/a.png");
    // Exactly one slash is dropped before the check: "assets//" still ends in an empty component,
    // and "/" becomes an empty path.
    for (std::string_view bad : {"assets//", "/", "", "a\\b/", "/a/", "../a/"})
        EXPECT_FALSE(normalize_relative_location(bad)) << bad;
}

TEST(PackagePaths, ArchivePathsBecomeNativeRelativePaths) {
    auto native = normalize_archive_path("content/My Folder/note.md");
    ASSERT_TRUE(native);
    EXPECT_EQ(*native, std::filesystem::path("content") / "My Folder" / "note.md");
    EXPECT_TRUE(native->is_relative());
    EXPECT_FALSE(normalize_archive_path("content/../x"));
}

TEST(PackagePaths, CollisionKeysIgnoreCaseAndTrailingPeriodsAndSpaces) {
    EXPECT_EQ(windows_collision_key("Content/Readme.MD"), windows_collision_key("content/readme.md"));
    EXPECT_EQ(windows_collision_key("a/b"), windows_collision_key("a/b. "));
    EXPECT_NE(windows_collision_key("a/b"), windows_collision_key("a/c"));
    // The expected key is lower case beyond ASCII too, É becoming é, and it keeps its slash.
    EXPECT_EQ(windows_collision_key("\xC3\x89t\xC3\xA9/X"), "\xC3\xA9t\xC3\xA9/x");
}

}  // namespace
}  // namespace vantarel::package
