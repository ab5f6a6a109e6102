#pragma once
// Reading and writing the JSON documents that devices leave in the shared workspace folder (and the few
// local documents of the same family). Every document goes the same way:
//
//   read:  byte cap → strict parse (a repeated member name is refused) → strict record read
//   write: indented form (workspace layout, 1e30 exponents) → byte cap
//   compare and digest: canonical form (RFC 8785), a non-finite float failing the write
//
// A record writer never produces a document that its own reader refuses: a float that is not finite
// would be written as null, which no float member reads back, so every writer here refuses it instead.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "json/codec.hpp"
#include "json/parse.hpp"
#include "json/writer.hpp"
#include "util/expected.hpp"

namespace vantarel::records::workspace {

enum class DocumentFailure : std::uint8_t {
    Invalid,        // not JSON, not the record's shape, or (on writing) not representable
    LimitExceeded,  // larger than the document's byte cap
};

// Why a document was not read or written. `detail` is for tests and debugging only: workspace documents
// come from other devices, and their reading failures reach callers as the kind alone.
struct DocumentError {
    DocumentFailure failure = DocumentFailure::Invalid;
    std::string detail;
};

// The byte cap of each document type, read and written alike; specialised beside each record.
template <class T>
inline constexpr std::size_t document_byte_limit = 0;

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

// The indented file form, refused when any float is not finite.
template <json::Codable T>
Expected<std::string, std::string> to_indented_finite(const T& record) {
    json::IndentedWriter w(json::ExponentForm::Plain);
    FiniteFloatGuard guard(w);
    json::write(guard, record);
    if (guard.saw_non_finite()) return Unexpected(std::string(kInvalidFloatText));
    return w.take();
}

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

template <json::Codable T>
Expected<T, DocumentError> read_document(std::string_view bytes) {
    constexpr std::size_t limit = document_byte_limit<T>;
    static_assert(limit > 0, "a workspace document needs its byte cap");
    if (bytes.size() > limit)
        return Unexpected(DocumentError{DocumentFailure::LimitExceeded, "document larger than its cap"});
    auto record = read_strict_text<T>(bytes);
    if (!record) return Unexpected(DocumentError{DocumentFailure::Invalid, std::move(record).error()});
    return std::move(record).value();
}

template <json::Codable T>
Expected<std::string, DocumentError> write_document(const T& record) {
    constexpr std::size_t limit = document_byte_limit<T>;
    static_assert(limit > 0, "a workspace document needs its byte cap");
    auto text = to_indented_finite(record);
    if (!text) return Unexpected(DocumentError{DocumentFailure::Invalid, std::move(text).error()});
    if (text->size() > limit)
        return Unexpected(DocumentError{DocumentFailure::LimitExceeded, "document larger than its cap"});
    return std::move(text).value();
}

// The check after a document has been stored: the bytes read back must give a record whose canonical
// form is byte for byte that of the record meant.
template <json::Codable T>
Expected<void, DocumentError> verify_read_back(const T& meant, std::string_view stored) {
    T read_back = VANTAREL_TRY(read_document<T>(stored));
    auto expected = canonical_bytes(meant);
    auto actual = canonical_bytes(read_back);
    if (!expected || !actual || *expected != *actual)
        return Unexpected(DocumentError{DocumentFailure::Invalid, "stored document differs from the record meant"});
    return {};
}

}  // namespace vantarel::records::workspace
