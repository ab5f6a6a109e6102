/*
 * Produces the bytes an envelope's digest is taken over, reusing payload texts already at hand,
 * and converts vector clocks to and from text. The envelope passes through a chain of writers: the
 * outer one substitutes payload texts, the next blanks the digest member, and the innermost writes
 * canonical JSON.
 */
#include "records/workspace/change_envelope.hpp"

#include <cmath>
#include <vector>

#include "util/sha.hpp"

namespace vantarel::records::workspace {

Expected<std::string, std::string> unsealed_canonical_bytes(const ChangeEnvelope& envelope,
                                                            std::span<const std::string> payload_texts) {
    {
        // Whether the plain writer could handle everything is known only after the walk, so a
        // negative answer discards its output and starts again below.
        json::PlainCanonicalWriter plain;
        // The payloads' texts and, for each mutation, its names and members: one block for the whole text.
        std::size_t size = 1024;
        for (const std::string& text : payload_texts) size += text.size();
        // A capacity estimate only: a kind of 4 bytes and an identifier of 36 add 104.
        for (const EntityMutation& mutation : envelope.mutations)
            size += 64 + mutation.entity_kind.size() + mutation.entity_id.size();
        plain.reserve(size);
        detail::UnsealedForm form(plain);
        detail::PayloadsFromTexts<decltype(form), std::string> texts(form, payload_texts);
        json::write(texts, envelope);
        // A replaced payload's floats never reach the inner writer, so only the substituting layer
        // can report them.
        if (texts.saw_non_finite()) return Unexpected(std::string(kInvalidFloatText));
        if (plain.plain()) return plain.take();
    }
    json::CanonicalWriter w(json::NonFinite::Fail);
    // Both wrappers are built anew because they count depth and mutations during a walk and must
    // start from zero.
    detail::UnsealedForm form(w);
    detail::PayloadsFromTexts<decltype(form), std::string> texts(form, payload_texts);
    json::write(texts, envelope);
    if (texts.saw_non_finite()) return Unexpected(std::string(kInvalidFloatText));
    return w.finish();
}

namespace detail {
std::string sha256_hex_text(std::string_view bytes) { return util::sha256_hex(bytes); }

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
}  // namespace detail

// Equal clocks give equal text, and an empty clock gives an empty object.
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
