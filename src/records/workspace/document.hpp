#pragma once
// The forms in which the JSON documents that devices leave in the shared workspace folder (and the few
// local documents and database columns of the same family) are written, compared and parsed:
//
//   file form:  indented (workspace layout, 1e30 exponents)
//   compare and digest: canonical form (RFC 8785)
//   parse:      strict (a repeated member name is refused), then the record's strict reader
//
// Files themselves are read and written, with their byte caps and the read-back check of a published
// document, by portable/workspace_documents.hpp.
//
// A record writer never produces a document that its own reader refuses: a float that is not finite
// would be written as null, which no float member reads back, so every writer here refuses it instead.

#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "json/codec.hpp"
#include "json/parse.hpp"
#include "json/writer.hpp"
#include "util/expected.hpp"

namespace vantarel::records::workspace {

inline constexpr std::string_view kInvalidFloatText = "invalid float value";

// Forwards every event to another writer and remembers whether a float was NaN or infinite.
template <class W>
class FiniteFloatGuard {
public:
    explicit FiniteFloatGuard(W& inner) : inner_(inner) {}
    void null() { inner_.null(); }
    void boolean(bool b) { inner_.boolean(b); }
    void integer(std::int64_t i) { inner_.integer(i); }
    void uinteger(std::uint64_t u) { inner_.uinteger(u); }
    void floating(double f) {
        if (!std::isfinite(f)) non_finite_ = true;
        inner_.floating(f);
    }
    void string(std::string_view s) { inner_.string(s); }
    void begin_array() { inner_.begin_array(); }
    void end_array() { inner_.end_array(); }
    void begin_object() { inner_.begin_object(); }
    void key(std::string_view name) { inner_.key(name); }
    void end_object() { inner_.end_object(); }

    bool saw_non_finite() const { return non_finite_; }

private:
    W& inner_;
    bool non_finite_ = false;
};

// The compact form, refused ("invalid float value") when any float is not finite.
template <json::Codable T>
Expected<std::string, std::string> to_compact_finite(const T& record) {
    json::CompactWriter w;
    FiniteFloatGuard guard(w);
    json::write(guard, record);
    if (guard.saw_non_finite()) return Unexpected(std::string(kInvalidFloatText));
    return w.take();
}

// A writer that takes every event and keeps nothing.
struct NoWriter {
    void null() {}
    void boolean(bool) {}
    void integer(std::int64_t) {}
    void uinteger(std::uint64_t) {}
    void floating(double) {}
    void string(std::string_view) {}
    void begin_array() {}
    void end_array() {}
    void begin_object() {}
    void key(std::string_view) {}
    void end_object() {}
};

// Forwards every event to two writers.
template <class A, class B>
class BothWriters {
public:
    BothWriters(A& a, B& b) : a_(a), b_(b) {}
    void null() {
        a_.null();
        b_.null();
    }
    void boolean(bool v) {
        a_.boolean(v);
        b_.boolean(v);
    }
    void integer(std::int64_t i) {
        a_.integer(i);
        b_.integer(i);
    }
    void uinteger(std::uint64_t u) {
        a_.uinteger(u);
        b_.uinteger(u);
    }
    void floating(double f) {
        a_.floating(f);
        b_.floating(f);
    }
    void string(std::string_view s) {
        a_.string(s);
        b_.string(s);
    }
    void begin_array() {
        a_.begin_array();
        b_.begin_array();
    }
    void end_array() {
        a_.end_array();
        b_.end_array();
    }
    void begin_object() {
        a_.begin_object();
        b_.begin_object();
    }
    void key(std::string_view name) {
        a_.key(name);
        b_.key(name);
    }
    void end_object() {
        a_.end_object();
        b_.end_object();
    }

private:
    A& a_;
    B& b_;
};

// The indented file form, refused when any float is not finite; every event also goes to `watch` (a
// writer that checks what is written, say).
template <json::Codable T, class Watch = NoWriter>
Expected<std::string, std::string> to_indented_finite(const T& record, Watch&& watch = {}) {
    json::IndentedWriter w(json::ExponentForm::Plain);
    BothWriters both(w, watch);
    FiniteFloatGuard guard(both);
    json::write(guard, record);
    if (guard.saw_non_finite()) return Unexpected(std::string(kInvalidFloatText));
    return w.take();
}

struct CompactAndIndented {
    std::string compact;
    std::string indented;
};

// The canonical form: digests, stored canonical texts and read-back comparisons.
template <json::Codable T>
Expected<std::string, std::string> canonical_bytes(const T& record) {
    return json::to_canonical(record, json::NonFinite::Fail);
}

// Strict parsing of one workspace document's text (127 levels of nesting at most).
inline Expected<json::Document, std::string> parse_document_text(std::string_view text) {
    auto doc = json::parse(text, json::ParseOptions{json::DuplicateNames::Refuse, 128});
    if (!doc) return Unexpected(doc.error().text());
    return std::move(doc).value();
}

// Reads a record from text that has no byte cap of its own (database columns): strict parse, strict read.
template <json::Codable T>
Expected<T, std::string> read_strict_text(std::string_view text) {
    json::Document doc = VANTAREL_TRY(parse_document_text(text));
    return json::read_value<T>(doc.root(), json::ReadMode::Strict);
}

}  // namespace vantarel::records::workspace
