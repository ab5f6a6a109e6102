#pragma once
// Change envelopes and checkpoints carry the SHA-256 of their own canonical form, taken with
// integritySha256 empty. Their writer seals a record once and keeps those canonical bytes, so that the
// self-check serialises the megabytes of payloads no second time; an envelope whose payloads' canonical
// texts are already written (for its version rows) is sealed with those texts in place. The published
// file is written with the readers' checks and read back against the bytes written.

#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "error/result.hpp"
#include "portable/workspace_documents.hpp"
#include "records/workspace/change_envelope.hpp"
#include "util/hex.hpp"
#include "util/sha.hpp"

namespace vantarel::portable::sync {

struct RecordSeal {
    std::string unsealed_canonical;  // the canonical form with integritySha256 empty
    util::Sha256Digest digest;       // its SHA-256, whose lower-case hexadecimal text is integritySha256
};

// The record's seal as its content gives it, whatever integritySha256 says. InvalidWorkspaceMetadata when
// the record has no canonical form (a float that is not finite).
template <records::workspace::SealedRecord R>
Result<RecordSeal> seal_of(const R& record) {
    auto canonical = records::workspace::unsealed_canonical_bytes(record);
    if (!canonical) return fail(ErrorKind::InvalidWorkspaceMetadata);
    RecordSeal seal{std::move(canonical).value(), {}};
    seal.digest = util::sha256(std::string_view(seal.unsealed_canonical));
    return seal;
}

// Seals a record: integritySha256 becomes the text of its digest.
template <records::workspace::SealedRecord R>
Result<RecordSeal> seal_record(R& record) {
    RecordSeal seal = VANTAREL_TRY(seal_of(record));
    record.integrity_sha256 = util::hex_lower(util::ByteView(seal.digest));
    return seal;
}

// seal_record for an envelope whose payloads' canonical texts are at hand, one per mutation (empty where it
// has none): they go into the sealed bytes as they are.
inline Result<RecordSeal> seal_envelope(records::workspace::ChangeEnvelope& envelope,
                                        std::span<const std::string> payload_texts) {
    auto canonical = records::workspace::unsealed_canonical_bytes(envelope, payload_texts);
    if (!canonical) return fail(ErrorKind::InvalidWorkspaceMetadata);
    RecordSeal seal{std::move(canonical).value(), {}};
    seal.digest = util::sha256(std::string_view(seal.unsealed_canonical));
    envelope.integrity_sha256 = util::hex_lower(util::ByteView(seal.digest));
    return seal;
}

// A sealed record's file text (its indented form), written with the checks every reader applies to a
// document (ReaderChecks): what passes reads back as a document without being parsed again.
// InvalidWorkspaceMetadata or PortableWorkspaceLimitExceeded as those checks say, and for a float that
// is not finite.
template <records::workspace::SealedRecord R>
Result<std::string> checked_document_text(const R& record) {
    ReaderChecks checks;
    auto text = records::workspace::to_indented_finite(record, checks);
    if (!text) return fail(ErrorKind::InvalidWorkspaceMetadata);
    VANTAREL_TRY(checks.result());
    return std::move(text).value();
}

// An envelope's file text with its compact (stored) form beside it, from one walk of the envelope, with
// the same checks; `canonical_size` is the size of its seal's canonical bytes. The payloads' compact texts,
// where they are at hand (one per mutation, empty where there is none), go into the stored form as they
// are; the file's form and the readers' checks still walk every payload.
inline Result<records::workspace::CompactAndIndented> checked_envelope_forms(
    const records::workspace::ChangeEnvelope& envelope, std::size_t canonical_size,
    std::span<const std::string_view> compact_payloads) {
    ReaderChecks checks;
    auto forms = records::workspace::envelope_forms(envelope, checks, canonical_size, compact_payloads);
    if (!forms) return fail(ErrorKind::InvalidWorkspaceMetadata);
    VANTAREL_TRY(checks.result());
    return std::move(forms).value();
}

// The published write of a sealed record's file text, as checked_document_text or checked_envelope_forms
// gave it (within `cap`), after the run's layout checks. The file read back must hold the very bytes
// written; it is not decoded again.
inline Result<void> write_sealed_document_text(LayoutChecks& checks, const std::filesystem::path& target,
                                               std::string_view text, std::size_t cap) {
    if (text.size() > cap) return fail(ErrorKind::PortableWorkspaceLimitExceeded);
    VANTAREL_TRY(checks.before_write_into(target.parent_path()));
    return detail::publish_document_text_in_checked_layout(
        checks.root(), checks.device_id(), target, text, [&](const std::filesystem::path& written) -> Result<void> {
            if (!VANTAREL_TRY(document_bytes_equal(written, text, cap)))
                return fail(ErrorKind::InvalidWorkspaceMetadata);
            return {};
        });
}

// The same as the one write of its run: the whole layout checked first.
inline Result<void> write_sealed_document_text(const std::filesystem::path& root, std::string_view device_id,
                                               const std::filesystem::path& target, std::string_view text,
                                               std::size_t cap) {
    LayoutChecks checks(root, device_id);
    return write_sealed_document_text(checks, target, text, cap);
}

// `write_workspace_document` for a sealed record: write_sealed_document_text of its own checked text.
template <records::workspace::SealedRecord R>
Result<void> write_sealed_workspace_document(LayoutChecks& checks, const std::filesystem::path& target, const R& record,
                                             std::size_t cap) {
    const std::string text = VANTAREL_TRY(checked_document_text(record));
    return write_sealed_document_text(checks, target, text, cap);
}

template <records::workspace::SealedRecord R>
Result<void> write_sealed_workspace_document(const std::filesystem::path& root, std::string_view device_id,
                                             const std::filesystem::path& target, const R& record, std::size_t cap) {
    LayoutChecks checks(root, device_id);
    return write_sealed_workspace_document(checks, target, record, cap);
}

}  // namespace vantarel::portable::sync
