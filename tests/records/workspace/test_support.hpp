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

// The reading failure's text of a document that must be refused as invalid (empty when it was read).
template <class T>
std::string refusal(std::string_view text) {
    auto read = read_document<T>(text);
    if (read) return {};
    EXPECT_EQ(read.error().failure, DocumentFailure::Invalid) << text;
    return read.error().detail;
}

template <class T>
T read_ok(std::string_view text) {
    auto read = read_document<T>(text);
    EXPECT_TRUE(read.has_value()) << text << "\n" << (read ? std::string() : read.error().detail);
    return read ? std::move(read).value() : T{};
}

template <class T>
std::string written(const T& record) {
    auto text = write_document(record);
    EXPECT_TRUE(text.has_value()) << (text ? std::string() : text.error().detail);
    return text ? std::move(text).value() : std::string();
}

template <class T>
std::string canonical(const T& record) {
    auto text = canonical_bytes(record);
    EXPECT_TRUE(text.has_value()) << (text ? std::string() : text.error());
    return text ? std::move(text).value() : std::string();
}

// A written document reads back into a record of the same canonical form.
template <class T>
void expect_round_trip(const T& record) {
    const std::string text = written(record);
    const T back = read_ok<T>(text);
    EXPECT_EQ(canonical(back), canonical(record)) << text;
    EXPECT_EQ(written(back), text);
    EXPECT_TRUE(verify_read_back(record, text).has_value());
}

}  // namespace vantarel::records::workspace::testing
