#include "records/workspace/change_envelope.hpp"

#include <cmath>
#include <vector>

#include "util/sha.hpp"

namespace vantarel::records::workspace {
namespace {

// Whether the tree holds a float that is not finite.
bool holds_non_finite(const json::Value& v) {
    switch (v.kind()) {
    case json::Kind::Float: return !std::isfinite(v.as_float());
    case json::Kind::Array:
        for (const json::Value& e : v.as_array())
            if (holds_non_finite(e)) return true;
        return false;
    case json::Kind::Object:
        for (const json::Member& m : v.as_object())
            if (holds_non_finite(m.value)) return true;
        return false;
    default: return false;
    }
}

// Forwards every event to another writer, except that the value of a mutation's "payload" member is
// given as its canonical text when there is one; the tree it replaces is taken whole (or, from a writer
// that walks it, its events swallowed) and only looked at for a float that is not finite, which the
// canonical form refuses.
template <class W>
class PayloadsFromTexts {
public:
    PayloadsFromTexts(W& inner, std::span<const std::string> texts) : inner_(inner), texts_(texts) {}
    static constexpr bool kSortsMembers = json::member_sorting_writer<W>;
    bool take_tree(const json::Value& tree) {
        if (skip_depth_ > 0 || !payload_next_) return false;
        const std::string_view text = next_text();
        if (text.empty()) return false;
        payload_next_ = false;
        if (holds_non_finite(tree)) non_finite_ = true;
        inner_.value_text(text);
        return true;
    }
    void null() {
        if (!replaced()) inner_.null();
    }
    void boolean(bool b) {
        if (!replaced()) inner_.boolean(b);
    }
    void integer(std::int64_t i) {
        if (!replaced()) inner_.integer(i);
    }
    void uinteger(std::uint64_t u) {
        if (!replaced()) inner_.uinteger(u);
    }
    void floating(double f) {
        if (!replaced())
            inner_.floating(f);
        else if (!std::isfinite(f))
            non_finite_ = true;
    }
    void string(std::string_view s) {
        if (!replaced()) inner_.string(s);
    }
    void begin_array() { begin('a'); }
    void end_array() { end(); }
    void begin_object() {
        // Each element of the envelope's "mutations" is the next mutation.
        if (skip_depth_ == 0 && in_mutations_ && open_ == std::string_view("oa")) ++mutation_;
        begin('o');
    }
    void end_object() { end(); }
    void key(std::string_view name) {
        if (skip_depth_ > 0) return;
        if (open_.size() == 1) in_mutations_ = name == "mutations";
        payload_next_ = in_mutations_ && open_ == std::string_view("oao") && name == "payload";
        inner_.key(name);
    }

    bool saw_non_finite() const { return non_finite_; }

private:
    // True when the value now beginning is swallowed: a part of a replaced payload, or the payload itself,
    // whose text then goes to the writer in its place.
    bool replaced() {
        if (skip_depth_ > 0) return true;
        if (!std::exchange(payload_next_, false)) return false;
        const std::string_view text = next_text();
        if (text.empty()) return false;
        inner_.value_text(text);
        return true;
    }
    // The text of the payload now beginning; empty when it has none.
    std::string_view next_text() const {
        const std::size_t index = mutation_ - 1;
        if (mutation_ == 0 || index >= texts_.size()) return {};
        return texts_[index];
    }
    void begin(char kind) {
        if (replaced()) {
            ++skip_depth_;
            return;
        }
        open_.push_back(kind);
        if (kind == 'a')
            inner_.begin_array();
        else
            inner_.begin_object();
    }
    void end() {
        if (skip_depth_ > 0) {
            --skip_depth_;
            return;
        }
        const char kind = open_.empty() ? 'o' : open_.back();
        if (!open_.empty()) open_.pop_back();
        if (kind == 'a')
            inner_.end_array();
        else
            inner_.end_object();
    }

    W& inner_;
    std::span<const std::string> texts_;
    std::string open_;  // the containers open outside replaced payloads: 'o' objects, 'a' arrays
    std::size_t skip_depth_ = 0;
    std::size_t mutation_ = 0;  // mutations begun so far
    bool in_mutations_ = false;
    bool payload_next_ = false;
    bool non_finite_ = false;
};

}  // namespace

Expected<std::string, std::string> unsealed_canonical_bytes(const ChangeEnvelope& envelope,
                                                            std::span<const std::string> payload_texts) {
    {
        json::PlainCanonicalWriter plain;
        detail::UnsealedForm form(plain);
        PayloadsFromTexts texts(form, payload_texts);
        json::write(texts, envelope);
        if (texts.saw_non_finite()) return Unexpected(std::string(kInvalidFloatText));
        if (plain.plain()) return plain.take();
    }
    json::CanonicalWriter w(json::NonFinite::Fail);
    detail::UnsealedForm form(w);
    PayloadsFromTexts texts(form, payload_texts);
    json::write(texts, envelope);
    if (texts.saw_non_finite()) return Unexpected(std::string(kInvalidFloatText));
    return w.finish();
}

namespace detail {
std::string sha256_hex_text(std::string_view bytes) { return util::sha256_hex(bytes); }
}  // namespace detail

Expected<std::string, std::string> vector_clock_to_canonical(const VectorClock& clock) {
    return canonical_bytes(clock);
}

Expected<VectorClock, std::string> read_vector_clock_text(std::string_view text) {
    return read_strict_text<VectorClock>(text);
}

}  // namespace vantarel::records::workspace

namespace vantarel::records::workspace {

VANTAREL_JSON_CODEC(EntityMutation);
VANTAREL_JSON_CODEC(ChangeEnvelope);

}  // namespace vantarel::records::workspace
