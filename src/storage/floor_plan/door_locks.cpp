/*
 * Stores one lock row per door segment in `door_locks` and reads it back in separate slices. The
 * upsert writes the question, side, timeout, hash and ciphertext together, then returns a record
 * selected without any of the answer columns. The salt and hash have their own reader, and so do
 * the ciphertext and nonce, so a caller gets just the form it asks for. Resealing replaces the
 * ciphertext and nonce alone.
 */
#include "storage/floor_plan/floor_plan.hpp"

#include "json/describe.hpp"
#include "storage/database/database.hpp"
#include "storage/database/row_decoding.hpp"

namespace vantarel::storage {
namespace {

// The conflict target needs `segment_id` to be unique. In the update, `excluded` is the row
// offered and `door_locks` the row already stored, so a lock at revision 4 becomes 5 while a new
// one starts at 1. `created_at` is left out of the update list, which is how a replaced lock keeps
// its first creation time.
constexpr std::string_view kUpsertSql =
    "INSERT INTO door_locks ( segment_id, locked_side, question, answer_salt, answer_hash, encrypted_answer, nonce, "
    "timeout_seconds, revision, created_at, updated_at ) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 1, ?, ?) "
    "ON CONFLICT(segment_id) DO UPDATE SET locked_side = excluded.locked_side, question = excluded.question, "
    "answer_salt = excluded.answer_salt, answer_hash = excluded.answer_hash, "
    "encrypted_answer = excluded.encrypted_answer, nonce = excluded.nonce, "
    "timeout_seconds = excluded.timeout_seconds, revision = door_locks.revision + 1, updated_at = excluded.updated_at";
constexpr std::string_view kLockSql =
    "SELECT segment_id, locked_side, question, timeout_seconds, revision FROM door_locks WHERE segment_id = ?";

}  // namespace

Result<records::DoorLockDto> upsert_door_lock(Connection& c, const DoorLockRow& lock) {
    // One clock reading serves both time columns, so a new lock has equal created and updated
    // times.
    const std::int64_t now = now_unix_millis();
    auto upsert = VANTAREL_TRY(prepare(c, kUpsertSql));
    upsert.bind(1, std::string_view(lock.segment_id))
        .bind(2, json::wire_name(lock.locked_side))
        .bind(3, std::string_view(lock.question))
        .bind_blob(4, lock.hashed.salt)
        .bind_blob(5, lock.hashed.hash)
        .bind_blob(6, lock.encrypted.ciphertext_and_tag)
        .bind_blob(7, lock.encrypted.nonce)
        .bind(8, static_cast<std::int64_t>(lock.timeout_seconds))
        .bind(9, now)
        .bind(10, now);
    VANTAREL_TRY(run(upsert));

    // The revision is worked out inside the upsert, so the row has to be selected again to learn
    // it. Finding no row straight after the write is reported as a Database failure.
    auto read = VANTAREL_TRY(prepare(c, kLockSql));
    read.bind(1, std::string_view(lock.segment_id));
    if (!VANTAREL_TRY(step(read)))
        return Unexpected(CoreError::database(SqlFailure::layer("the configured door lock cannot be read back")));
    return decode_door_lock_row(read);
}

Result<bool> delete_door_lock(Connection& c, std::string_view segment_id) {
    auto statement = VANTAREL_TRY(prepare(c, "DELETE FROM door_locks WHERE segment_id = ?"));
    statement.bind(1, segment_id);
    VANTAREL_TRY(run(statement));
    // Read right after the delete, because a later write on this connection would replace the
    // count.
    return c.changes() == 1;
}

Result<std::optional<StoredAnswerHash>> find_door_answer_hash(Connection& c, std::string_view segment_id) {
    auto statement = VANTAREL_TRY(prepare(c, "SELECT answer_salt, answer_hash FROM door_locks WHERE segment_id = ?"));
    statement.bind(1, segment_id);
    // No row is a normal result, an empty optional; a failed step has already returned its error
    // through the macro.
    if (!VANTAREL_TRY(step(statement))) return std::optional<StoredAnswerHash>();
    return std::optional<StoredAnswerHash>(StoredAnswerHash{statement.column_blob(0), statement.column_blob(1)});
}

Result<std::optional<SealedDoorAnswer>> find_sealed_door_answer(Connection& c, std::string_view segment_id) {
    auto statement = VANTAREL_TRY(prepare(c, "SELECT encrypted_answer, nonce FROM door_locks WHERE segment_id = ?"));
    statement.bind(1, segment_id);
    if (!VANTAREL_TRY(step(statement))) return std::optional<SealedDoorAnswer>();
    // The id comes from the argument since the query does not select it. Columns count from 0,
    // whereas bound parameters count from 1.
    return std::optional<SealedDoorAnswer>(
        SealedDoorAnswer{std::string(segment_id), statement.column_blob(0), statement.column_blob(1)});
}

Result<std::vector<SealedDoorAnswer>> read_sealed_door_answers(Connection& c) {
    auto statement =
        VANTAREL_TRY(prepare(c, "SELECT segment_id, encrypted_answer, nonce FROM door_locks ORDER BY segment_id"));
    std::vector<SealedDoorAnswer> sealed;
    while (VANTAREL_TRY(step(statement)))
        sealed.push_back({statement.column_text(0), statement.column_blob(1), statement.column_blob(2)});
    return sealed;
}

Result<void> reseal_door_answer(Connection& c, std::string_view segment_id, const crypto::EncryptedDoorAnswer& sealed) {
    // The ciphertext can only be opened with the nonce it was made with, so both change in one
    // statement. The salt and hash stay as they are, so the new ciphertext must hold the same
    // answer.
    auto update =
        VANTAREL_TRY(prepare(c,
                             "UPDATE door_locks SET encrypted_answer = ?, nonce = ?, revision = revision + 1, "
                             "updated_at = ? WHERE segment_id = ?"));
    update.bind_blob(1, sealed.ciphertext_and_tag)
        .bind_blob(2, sealed.nonce)
        .bind(3, now_unix_millis())
        .bind(4, segment_id);
    return run(update);
}

}  // namespace vantarel::storage
