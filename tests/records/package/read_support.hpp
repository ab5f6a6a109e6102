#pragma once
// Reading package records from JSON text the way package documents are read: the strict parser, then the
// strict record reader. Shared by the package and world record tests.

#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "json/codec.hpp"
#include "json/parse.hpp"

namespace vantarel::records::testing {

// The failure text of reading `text` as a T, or "" when it reads.
template <class T>
std::string read_failure(std::string_view text) {
    auto document = json::parse(text, json::ParseOptions{json::DuplicateNames::Refuse, 128});
    if (!document) return document.error().text();
    auto record = json::read_value<T>(document->root(), json::ReadMode::Strict);
    return record ? std::string() : record.error();
}

template <class T>
T read_record(std::string_view text) {
    auto document = json::parse(text, json::ParseOptions{json::DuplicateNames::Refuse, 128});
    if (!document) {
        ADD_FAILURE() << document.error().text() << " in " << text;
        return T{};
    }
    auto record = json::read_value<T>(document->root(), json::ReadMode::Strict);
    if (!record) {
        ADD_FAILURE() << record.error() << " in " << text;
        return T{};
    }
    return std::move(record).value();
}

template <class T>
std::string canonical(const T& record) {
    auto text = json::to_canonical(record, json::NonFinite::WriteNull);
    if (!text) {
        ADD_FAILURE() << text.error();
        return {};
    }
    return std::move(text).value();
}

struct FailureCase {
    std::string_view text;
    std::string_view failure;
};

// Each case must fail with exactly its text.
template <class T>
void expect_failures(std::initializer_list<FailureCase> cases) {
    for (const FailureCase& c : cases) EXPECT_EQ(read_failure<T>(c.text), c.failure) << "input: " << c.text;
}

}  // namespace vantarel::records::testing
