#pragma once
// Change envelopes: one numbered set of entity changes that a device publishes into the workspace
// folder, with the vector clock that orders it against other devices' changes.

#include <cmath>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "json/codec.hpp"
#include "json/value.hpp"
#include "records/workspace/document.hpp"
#include "util/expected.hpp"

namespace vantarel::records::workspace {

inline constexpr std::string_view kChangeEnvelopeFormat = "vantarel.workspace-change";

// Device identifier → highest change sequence of that device taken in; a missing device counts as 0.
using VectorClock = std::map<std::string, std::uint64_t>;

enum class MutationKind : std::uint8_t { Upsert, Tombstone };
VANTAREL_JSON_ENUM(MutationKind, "upsert", "tombstone");

struct EntityMutation {
    MutationKind kind = MutationKind::Upsert;
    std::string entity_kind;
    std::string entity_id;
    // Absent is left out in every form, so a payload is never the JSON null itself.
    std::optional<json::Tree> payload;

    friend bool operator==(const EntityMutation&, const EntityMutation&) = default;
};

VANTAREL_JSON_RECORD(EntityMutation, min_elements(3), field("kind", &Self::kind),
                     field("entityKind", &Self::entity_kind), field("entityId", &Self::entity_id),
                     field("payload", &Self::payload).omit_when_none());

struct ChangeEnvelope {
    std::string format;
    std::uint32_t schema_version = 0;
    std::uint32_t protocol_version = 0;
    std::string workspace_id;
    std::string operation_id;
    std::string device_id;
    std::uint64_t sequence = 0;
    std::uint64_t lamport_clock = 0;
    VectorClock vector_clock;
    std::string created_at;  // RFC 3339 text, UTC, milliseconds, "Z"
    std::vector<EntityMutation> mutations;
    std::string integrity_sha256;

    friend bool operator==(const ChangeEnvelope&, const ChangeEnvelope&) = default;
};

VANTAREL_JSON_RECORD(ChangeEnvelope, field("format", &Self::format), field("schemaVersion", &Self::schema_version),
                     field("protocolVersion", &Self::protocol_version), field("workspaceId", &Self::workspace_id),
                     field("operationId", &Self::operation_id), field("deviceId", &Self::device_id),
                     field("sequence", &Self::sequence), field("lamportClock", &Self::lamport_clock),
                     field("vectorClock", &Self::vector_clock), field("createdAt", &Self::created_at),
                     field("mutations", &Self::mutations), field("integritySha256", &Self::integrity_sha256));

template <class R>
concept SealedRecord = json::Codable<R> && requires(R r) {
    r.integrity_sha256 = std::string();
};

// The canonical form of the record as if its `integritySha256` were the empty string: the bytes its
// digest is taken of. Written straight from the record, without a copy of it.
template <SealedRecord R>
Expected<std::string, std::string> unsealed_canonical_bytes(const R& record);

// The same bytes for an envelope whose payloads' canonical texts are at hand (`payload_texts`, one per
// mutation, empty where there is none): each is taken as it is instead of being written again from its
// tree. A payload without its text is written from the tree.
Expected<std::string, std::string> unsealed_canonical_bytes(const ChangeEnvelope& envelope,
                                                            std::span<const std::string> payload_texts);

// The compact and the indented file forms of an envelope from one walk of it, the same bytes as
// to_compact_finite and to_indented_finite give; refused when any float is not finite. Every event also
// goes to `watch`. The payloads' compact texts, where they are at hand (`compact_payloads`, one per
// mutation, empty where there is none), go into the compact form as they are; the indented form and
// `watch` still see every event of each payload's tree. `canonical_size`, when known, is the size of the
// envelope's canonical form, which the compact one barely exceeds: both buffers are then allocated once
// rather than doubled on the way.
template <class Watch>
Expected<CompactAndIndented, std::string> envelope_forms(const ChangeEnvelope& envelope, Watch&& watch,
                                                         std::size_t canonical_size,
                                                         std::span<const std::string_view> compact_payloads);

// SHA-256 (64 lower-case hexadecimal digits) of those bytes. Shared by envelopes and checkpoints.
template <SealedRecord R>
Expected<std::string, std::string> integrity_sha256(const R& record);

// The vector clock alone, as its canonical text (database columns), and read back.
Expected<std::string, std::string> vector_clock_to_canonical(const VectorClock& clock);
Expected<VectorClock, std::string> read_vector_clock_text(std::string_view text);

// ---- Implementation of the digest template -------------------------------------------------------------

namespace detail {
std::string sha256_hex_text(std::string_view bytes);
}

namespace detail {
// Forwards every event to another writer, the text of the outermost object's `integritySha256` member
// replaced by the empty string (a member of that name inside a payload is written as it is).
template <class W>
class UnsealedForm {
public:
    explicit UnsealedForm(W& inner) : inner_(inner) {}
    static constexpr bool kSortsMembers = json::member_sorting_writer<W>;
    void null() {
        value();
        inner_.null();
    }
    void boolean(bool b) {
        value();
        inner_.boolean(b);
    }
    void integer(std::int64_t i) {
        value();
        inner_.integer(i);
    }
    void uinteger(std::uint64_t u) {
        value();
        inner_.uinteger(u);
    }
    void floating(double f) {
        value();
        inner_.floating(f);
    }
    void string(std::string_view s) { inner_.string(value() ? std::string_view() : s); }
    void value_text(std::string_view text) {
        value();
        inner_.value_text(text);
    }
    void begin_array() {
        value();
        inner_.begin_array();
    }
    void end_array() { inner_.end_array(); }
    void begin_object() {
        value();
        ++depth_;
        inner_.begin_object();
    }
    void key(std::string_view name) {
        blank_next_ = depth_ == 1 && name == "integritySha256";
        inner_.key(name);
    }
    void end_object() {
        --depth_;
        inner_.end_object();
    }

private:
    // True when the value now written is the one to blank.
    bool value() { return std::exchange(blank_next_, false); }

    W& inner_;
    int depth_ = 0;
    bool blank_next_ = false;
};

// Whether the tree holds a float that is not finite.
bool holds_non_finite(const json::Value& v);

// Forwards every event to another writer, except that the value of a mutation's "payload" member is
// given as its text when there is one (`texts`, one per mutation, empty where there is none: canonical
// texts for the canonical form, compact ones for the compact form); the tree it replaces is taken whole
// (or, from a writer that walks it, its events swallowed) and only looked at for a float that is not
// finite, which the canonical form refuses.
template <class W, class Text>
class PayloadsFromTexts {
public:
    PayloadsFromTexts(W& inner, std::span<const Text> texts) : inner_(inner), texts_(texts) {}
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
        return std::string_view(texts_[index]);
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
    std::span<const Text> texts_;
    std::string open_;  // the containers open outside replaced payloads: 'o' objects, 'a' arrays
    std::size_t skip_depth_ = 0;
    std::size_t mutation_ = 0;  // mutations begun so far
    bool in_mutations_ = false;
    bool payload_next_ = false;
    bool non_finite_ = false;
};
}  // namespace detail

template <SealedRecord R>
Expected<std::string, std::string> unsealed_canonical_bytes(const R& record) {
    {
        json::PlainCanonicalWriter plain;
        detail::UnsealedForm form(plain);
        json::write(form, record);
        if (plain.plain()) return plain.take();
    }
    json::CanonicalWriter w(json::NonFinite::Fail);
    detail::UnsealedForm form(w);
    json::write(form, record);
    return w.finish();
}

template <class Watch>
Expected<CompactAndIndented, std::string> envelope_forms(const ChangeEnvelope& envelope, Watch&& watch,
                                                         std::size_t canonical_size,
                                                         std::span<const std::string_view> compact_payloads) {
    json::CompactWriter compact;
    json::IndentedWriter indented(json::ExponentForm::Plain);
    if (canonical_size > 0) {
        compact.reserve(canonical_size + 256);
        // The indentation adds about half again to a record of nested payloads.
        indented.reserve(canonical_size * 2);
    }
    detail::PayloadsFromTexts<json::CompactWriter, std::string_view> compact_texts(compact, compact_payloads);
    BothWriters forms(compact_texts, indented);
    BothWriters both(forms, watch);
    FiniteFloatGuard guard(both);
    json::write(guard, envelope);
    if (guard.saw_non_finite() || compact_texts.saw_non_finite()) return Unexpected(std::string(kInvalidFloatText));
    return CompactAndIndented{compact.take(), indented.take()};
}

template <SealedRecord R>
Expected<std::string, std::string> integrity_sha256(const R& record) {
    const std::string bytes = VANTAREL_TRY(unsealed_canonical_bytes(record));
    return detail::sha256_hex_text(bytes);
}

}  // namespace vantarel::records::workspace
