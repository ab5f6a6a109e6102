#include "util/text_case.hpp"

#include <gtest/gtest.h>

namespace vantarel::util {
namespace {

TEST(TextCase, LowercasesFullUnicode) {
    struct Case {
        std::string_view in, out;
    };
    const Case cases[] = {
        {"Report.PDF", "report.pdf"},
        {"ÉCOLE", "école"},
        {"STRASSE", "strasse"},
        {"Straße", "straße"},      // no upper-case mapping runs backwards
        {"ΟΔΟΣ", "οδος"},          // final sigma in context
        {"İstanbul", "i̇stanbul"},  // dotted capital I keeps its dot as a combining mark
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(lowercase_full(c.in), c.out) << c.in;
}

TEST(TextCase, ComparesLowercasedBytes) {
    EXPECT_EQ(compare_lowercased("apple", "Banana"), std::strong_ordering::less);
    EXPECT_EQ(compare_lowercased("Zebra", "apple"), std::strong_ordering::greater);
    EXPECT_EQ(compare_lowercased("ÉTÉ", "été"), std::strong_ordering::equal);
    EXPECT_EQ(compare_lowercased("Éa", "eb"), std::strong_ordering::greater);  // é (C3 A9) sorts after e
    EXPECT_EQ(compare_lowercased("ab", "ABC"), std::strong_ordering::less);
}

}  // namespace
}  // namespace vantarel::util
