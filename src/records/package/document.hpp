#pragma once
// The byte forms shared by every package document: the strict reading of a whole document (repeated names
// refused, only whitespace after the value), the canonical bytes that digests are taken over, and the
// indented layout of stored documents.

#include <string>
#include <string_view>

#include "json/codec.hpp"
#include "json/parse.hpp"
#include "util/expected.hpp"

namespace vantarel::records::package {

// Parses `bytes` strictly and reads one record from the tree. The failure text is the parser's (with its
// line and column) or the record reader's (without a position).
template <json::Codable T>
Expected<T, std::string> read_package_json(std::string_view bytes) {
    auto document = json::parse(bytes, json::ParseOptions{json::DuplicateNames::Refuse, 128});
    if (!document) return Unexpected(document.error().text());
    return json::read_value<T>(document->root(), json::ReadMode::Strict);
}

// RFC 8785 bytes of a package record; a NaN or infinite float member is written as null. Fails only for a
// member name or map key that is not UTF-8 ("invalid UTF-8 key").
template <json::Codable T>
Expected<std::string, std::string> package_canonical_json(const T& record) {
    return json::to_canonical(record, json::NonFinite::WriteNull);
}

// The stored layout: two spaces per level, members in declared order, package float form (1e+16).
template <json::Codable T>
std::string package_indented_json(const T& record) {
    return json::to_indented(record, json::ExponentForm::Signed);
}

// A value tree built from a record, for the members that hold trees (extension values, digest inputs).
// It goes through the record's compact text, so it fails exactly where a package reader would refuse
// that text (a text that is not UTF-8).
template <json::Codable T>
Expected<json::Tree, std::string> package_json_tree(const T& record) {
    auto document = json::parse(json::to_compact(record), json::ParseOptions{json::DuplicateNames::Refuse, 128});
    if (!document) return Unexpected(document.error().text());
    return json::Tree(std::move(document).value());
}

}  // namespace vantarel::records::package
