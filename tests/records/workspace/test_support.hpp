#pragma once
// Small helpers shared by the workspace record tests.

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "json/codec.hpp"
#include "json/parse.hpp"
#include "records/workspace/document.hpp"

namespace vantarel::records::workspace::testing {

// A value tree from JSON text that is known to be valid.
inline json::Tree tree(std::string_view text) {
    auto doc = json::parse(text);
    EXPECT_TRUE(doc.has_value()) << text;
    return json::Tree(std::move(doc).value());
}

// Documents are read here as every reader of workspace documents reads them once their file checks
// passed (strict parse, strict record read) and written in the file form every writer writes; the file
// checks, byte caps and read-back of the files themselves are tested with the portable module's writers.

// The reading failure's text of a document that must be refused (empty when it was read).
template <class T>
std::string refusal(std::string_view text) {
    auto read = read_strict_text<T>(text);
    if (read) return {};
    return std::move(read).error();
}

template <class T>
T read_ok(std::string_view text) {
    auto read = read_strict_text<T>(text);
    EXPECT_TRUE(read.has_value()) << text << "\n" << (read ? std::string() : read.error());
    return read ? std::move(read).value() : T{};
}

// The file form.
template <class T>
std::string written(const T& record) {
    auto text = to_indented_finite(record);
    EXPECT_TRUE(text.has_value()) << (text ? std::string() : text.error());
    return text ? std::move(text).value() : std::string();
}

template <class T>
std::string canonical(const T& record) {
    auto text = canonical_bytes(record);
    EXPECT_TRUE(text.has_value()) << (text ? std::string() : text.error());
    return text ? std::move(text).value() : std::string();
}

// A written document reads back into a record of the same canonical form, which is what a published
// document's read-back check compares, and is written again byte for byte.
template <class T>
void expect_round_trip(const T& record) {
    const std::string text = written(record);
    const T back = read_ok<T>(text);
    EXPECT_EQ(canonical(back), canonical(record)) << text;
    EXPECT_EQ(written(back), text);
}

}  // namespace vantarel::records::workspace::testing
