/*
 * Keeps unsaved text in the draft table and, when a world is loaded, tells whether the file behind
 * a draft has changed since. Storing weighs the new text against the shared capacity and writes it
 * in the same transaction. Loading first copies the world's rows out of the database, then drops
 * damaged ones and hashes the present file of the remaining items to compare it with the stored
 * fingerprint. Storing does not test the size or the NUL rule itself: check_recovery_draft_content
 * holds them, and loading skips a draft above the size limit.
 */
#include "storage/workspace_session/workspace_session.hpp"

#include <unistd.h>

#include <cerrno>
#include <limits>
#include <optional>

#include "diagnostics/service.hpp"
#include "platform/readable_files.hpp"
#include "rules/workspace_item_rules.hpp"
#include "storage/database/database.hpp"
#include "util/hex.hpp"

namespace vantarel::storage {
namespace {

// Signed like the stored byte_count, so that the two compare without a negative count turning into
// a huge unsigned one.
constexpr auto kDraftLimit = static_cast<std::int64_t>(records::kMaxRecoveryDraftBytes);

std::int64_t saturating_add(std::int64_t a, std::int64_t b) {
    std::int64_t out = 0;
    // An overflowing sum sticks at the end it ran towards, so a huge stored total can't wrap to a
    // negative number and slip under the capacity check. The maximum plus 5 gives the maximum.
    if (__builtin_add_overflow(a, b, &out))
        return b > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
    return out;
}
std::int64_t saturating_sub(std::int64_t a, std::int64_t b) {
    std::int64_t out = 0;
    // Subtracting a negative number moves upwards, hence the reversed ends: 10 minus the minimum
    // gives the maximum.
    if (__builtin_sub_overflow(a, b, &out))
        return b < 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
    return out;
}

// A row as stored, not yet checked: the fingerprint may have any length and byte_count may
// disagree with the content until load_workspace_recovery_drafts has compared them.
struct StoredDraft {
    std::string item_id;
    std::string content;
    std::vector<std::uint8_t> fingerprint;
    std::int64_t byte_count = 0;
    std::int64_t updated_at = 0;
};

// A column of the wrong storage class is a failure of the whole read, as the engine's own would be.
Result<void> require_class(const Statement& row, int column, Statement::StorageClass wanted) {
    // Tested before the value is fetched, because SQLite would otherwise convert it silently, for
    // example a text count into a number.
    if (row.column_class(column) != wanted)
        return Unexpected(CoreError::database(
            SqlFailure::layer("column " + std::string(row.column_name(column)) + " has an unexpected type")));
    return {};
}

Result<std::vector<StoredDraft>> read_world_drafts(Connection& c, std::string_view world_id) {
    // A draft row holds no world of its own; the join with its item gives it, so a draft without
    // an item row is not returned.
    auto select = VANTAREL_TRY(
        prepare(c,
                "SELECT drafts.workspace_item_id, drafts.content, drafts.source_fingerprint, drafts.byte_count, "
                "drafts.updated_at FROM workspace_recovery_drafts drafts "
                "JOIN workspace_items items ON items.id = drafts.workspace_item_id "
                "WHERE items.room_id = ? ORDER BY drafts.updated_at DESC"));
    select.bind(1, world_id);
    std::vector<StoredDraft> drafts;
    using Class = Statement::StorageClass;
    while (VANTAREL_TRY(step(select))) {
        VANTAREL_TRY(require_class(select, 0, Class::Text));
        VANTAREL_TRY(require_class(select, 1, Class::Text));
        VANTAREL_TRY(require_class(select, 2, Class::Blob));
        VANTAREL_TRY(require_class(select, 3, Class::Integer));
        VANTAREL_TRY(require_class(select, 4, Class::Integer));
        drafts.push_back({select.column_text(0), select.column_text(1), select.column_blob(2), select.column_int64(3),
                          select.column_int64(4)});
    }
    return drafts;
}

// The digest of the file the item shows now; none when it cannot be read or is over 1 MiB.
std::optional<util::Sha256Digest> current_digest(const LocalState& state, std::string_view item_id) {
    // A failure here or in the steps below is not passed on. It becomes "no digest", which the
    // caller treats as a conflict, so one missing file doesn't stop the other drafts from loading.
    auto item = load_workspace_item(*state.database, item_id);
    if (!item) return std::nullopt;
    auto path = resolve_workspace_source_ref(state, *item);
    if (!path) return std::nullopt;
    // As the document reader opens it: a FIFO or device of that name is never waited on.
    auto file = platform::open_readable_file(*path, true);
    if (!file) return std::nullopt;
    // One byte more than the limit tells a file of exactly 1,048,576 bytes, which is accepted,
    // from a longer one, which fills the extra byte and is refused, without reading the rest of
    // it.
    std::string bytes(records::kMaxRecoveryDraftBytes + 1, '\0');
    std::size_t read = 0;
    // One read may give fewer bytes than asked for, so it is repeated until the end of the file or
    // a full buffer; a read interrupted by a signal is simply tried again.
    while (read < bytes.size()) {
        const ssize_t got = ::read(file->handle.get(), bytes.data() + read, bytes.size() - read);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return std::nullopt;
        if (got == 0) break;
        read += static_cast<std::size_t>(got);
    }
    if (read > records::kMaxRecoveryDraftBytes) return std::nullopt;
    // Cuts off the unused zero bytes, which would otherwise go into the digest.
    bytes.resize(read);
    return util::sha256(bytes);
}

}  // namespace

Result<void> check_recovery_draft_content(std::string_view content) {
    // Text of exactly the limit passes. The size counts bytes, not characters, and a NUL anywhere
    // is reported with the same error kind as too much text.
    if (static_cast<std::int64_t>(content.size()) > kDraftLimit || content.find('\0') != std::string_view::npos)
        return fail(ErrorKind::WorkspaceRecoveryDraftTooLarge);
    return {};
}

Result<records::RecoveryDraftDto> store_workspace_recovery_draft(DatabasePool& pool, std::string_view item_id,
                                                                 const util::Sha256Digest& fingerprint,
                                                                 std::string_view content) {
    const auto n = static_cast<std::int64_t>(content.size());
    std::int64_t now = 0;
    VANTAREL_TRY(run_in_deferred_transaction(pool, [&](Connection& c) -> Result<void> {
        auto present = VANTAREL_TRY(prepare(c,
                                            "SELECT byte_count FROM workspace_recovery_drafts "
                                            "WHERE workspace_item_id = ?"));
        present.bind(1, item_id);
        // The item's present draft will be overwritten, so its bytes are taken out of the total.
        // With 16,000,000 bytes stored, 500,000 of them this item's, a new text of 1,000,000 makes
        // 16,500,000 and fits under 16,777,216; without the subtraction it would count as
        // 17,000,000 and be refused.
        const std::int64_t held = VANTAREL_TRY(step(present)) ? present.column_int64(0) : 0;
        const auto total =
            VANTAREL_TRY(sql(c.query_int64("SELECT COALESCE(SUM(byte_count), 0) FROM workspace_recovery_drafts")));
        if (saturating_add(saturating_sub(total.value_or(0), held), n) > kRecoveryDraftCapacityBytes)
            return fail(ErrorKind::WorkspaceRecoveryCapacityReached);
        now = now_unix_millis();
        auto upsert =
            VANTAREL_TRY(prepare(c,
                                 "INSERT INTO workspace_recovery_drafts "
                                 "(workspace_item_id, source_fingerprint, content, byte_count, created_at, updated_at) "
                                 "VALUES (?1, ?2, ?3, ?4, ?5, ?5) ON CONFLICT(workspace_item_id) DO UPDATE SET "
                                 "source_fingerprint = excluded.source_fingerprint, content = excluded.content, "
                                 "byte_count = excluded.byte_count, updated_at = excluded.updated_at"));
        // Parameter 5 fills both times of a new row; on a conflict created_at is not in the SET
        // list and so keeps its value.
        upsert.bind(1, item_id).bind_blob(2, fingerprint).bind(3, content).bind(4, n).bind(5, now);
        return run(upsert);
    }));
    // The conflict flag is false without looking at the file: the fingerprint is returned as the
    // caller gave it, and a comparison takes place only on loading.
    return records::RecoveryDraftDto{std::string(item_id), std::string(content), util::hex_lower(fingerprint), false,
                                     now};
}

Result<std::vector<records::RecoveryDraftDto>> load_workspace_recovery_drafts(const LocalState& state,
                                                                              std::string_view world_id) {
    if (!rules::parses_as_uuid(world_id)) return fail(ErrorKind::InvalidWorkspaceItem);
    // The rows are complete before any file is opened, so no query stays open during file reads,
    // and current_digest can go to the pool itself.
    auto stored =
        VANTAREL_TRY(run_on_pool(*state.database, [&](Connection& c) { return read_world_drafts(c, world_id); }));
    std::vector<records::RecoveryDraftDto> drafts;
    for (auto& draft : stored) {
        // The length test must come before the comparison below, which walks the 32 bytes of the
        // digest and would run past a shorter fingerprint. A row failing here is skipped alone,
        // whereas a wrong column type has already failed the whole read.
        if (draft.byte_count < 0 || draft.byte_count > kDraftLimit || draft.fingerprint.size() != 32 ||
            draft.byte_count != static_cast<std::int64_t>(draft.content.size())) {
            diagnostics::record_error_message("workspace_session.invalid_draft",
                                              "A damaged workspace recovery draft was skipped.", "");
            continue;
        }
        const auto digest = current_digest(state, draft.item_id);
        // Without a digest this is false, so a file that is gone, unreadable or too large marks
        // its draft as in conflict.
        const bool same = digest && std::equal(digest->begin(), digest->end(), draft.fingerprint.begin());
        drafts.push_back({std::move(draft.item_id), std::move(draft.content), util::hex_lower(draft.fingerprint), !same,
                          draft.updated_at});
    }
    return drafts;
}

Result<std::string> read_workspace_recovery_draft_content(DatabasePool& pool, std::string_view item_id) {
    return run_on_pool(pool, [&](Connection& c) -> Result<std::string> {
        auto select =
            VANTAREL_TRY(prepare(c, "SELECT content FROM workspace_recovery_drafts WHERE workspace_item_id = ?"));
        select.bind(1, item_id);
        // Tells a missing draft from an empty one, which is returned as an empty string.
        if (!VANTAREL_TRY(step(select))) return fail(ErrorKind::NotFound);
        return select.column_text(0);
    });
}

Result<void> discard_workspace_recovery_draft(DatabasePool& pool, std::string_view item_id) {
    return run_on_pool(pool, [&](Connection& c) -> Result<void> {
        auto remove = VANTAREL_TRY(prepare(c, "DELETE FROM workspace_recovery_drafts WHERE workspace_item_id = ?"));
        remove.bind(1, item_id);
        return run(remove);
    });
}

}  // namespace vantarel::storage
