#include "commands/floor_plan/door_locks/door_lock_store.hpp"

#include "commands/floor_plan/door_locks/store_support.hpp"
#include "json/describe.hpp"
#include "storage/database/row_decoding.hpp"
#include "storage/database/validation.hpp"
#include "storage/preferences/secrets.hpp"

namespace vantarel::commands::door_locks {
namespace {

using storage::Connection;
using storage::StorageTransaction;

constexpr std::string_view kDoorSql = "SELECT 1 FROM plan_segments WHERE id = ? AND kind = 'door' AND span = 2";
constexpr std::string_view kUpsertSql =
    "INSERT INTO door_locks ( segment_id, locked_side, question, answer_salt, answer_hash, encrypted_answer, nonce, "
    "timeout_seconds, revision, created_at, updated_at ) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 1, ?, ?) "
    "ON CONFLICT(segment_id) DO UPDATE SET locked_side = excluded.locked_side, question = excluded.question, "
    "answer_salt = excluded.answer_salt, answer_hash = excluded.answer_hash, "
    "encrypted_answer = excluded.encrypted_answer, nonce = excluded.nonce, "
    "timeout_seconds = excluded.timeout_seconds, revision = door_locks.revision + 1, updated_at = excluded.updated_at";
constexpr std::string_view kLockSql =
    "SELECT segment_id, locked_side, question, timeout_seconds, revision FROM door_locks WHERE segment_id = ?";

// The door-answer key, when the master password is right.
Result<storage::SecretKey> master_key(StorageTransaction& transaction, std::string_view master_password) {
    const MasterColumns stored = VANTAREL_TRY(read_master_columns(transaction));
    return storage::verify_master_password(stored.salt, stored.hash, master_password);
}

Result<void> require_door(StorageTransaction& transaction, const std::string& segment_id) {
    return run_in(transaction, [&segment_id](Connection& c) -> Result<void> {
        auto statement = VANTAREL_TRY(prepare(c, kDoorSql));
        statement.bind(1, segment_id);
        if (!VANTAREL_TRY(step(statement))) return Unexpected(CoreError(ErrorKind::InvalidDoor));
        return {};
    });
}

struct StoredLock {
    std::string segment_id;
    records::DoorSide side;
    std::string question;
    storage::DoorAnswerHash hashed;
    storage::EncryptedDoorAnswer encrypted;
    std::int32_t timeout_seconds;
};

Result<records::DoorLockDto> write_lock(StorageTransaction& transaction, const StoredLock& lock) {
    return run_in(transaction, [&lock](Connection& c) -> Result<records::DoorLockDto> {
        const std::int64_t now = storage::now_unix_millis();
        auto upsert = VANTAREL_TRY(prepare(c, kUpsertSql));
        upsert.bind(1, lock.segment_id)
            .bind(2, json::wire_name(lock.side))
            .bind(3, lock.question)
            .bind_blob(4, lock.hashed.salt)
            .bind_blob(5, lock.hashed.hash)
            .bind_blob(6, lock.encrypted.ciphertext_and_tag)
            .bind_blob(7, lock.encrypted.nonce)
            .bind(8, static_cast<std::int64_t>(lock.timeout_seconds))
            .bind(9, now)
            .bind(10, now);
        VANTAREL_TRY(run(upsert));

        auto read = VANTAREL_TRY(prepare(c, kLockSql));
        read.bind(1, lock.segment_id);
        if (!VANTAREL_TRY(step(read)))
            return Unexpected(CoreError::database(SqlFailure::layer("the configured door lock cannot be read back")));
        return storage::decode_door_lock_row(read);
    });
}

}  // namespace

Result<records::DoorLockDto> configure_door_lock(storage::DatabasePool& pool, const DoorLockSettings& settings) {
    StoredLock lock;
    lock.segment_id = settings.segment_id;
    lock.side = settings.locked_side;
    lock.timeout_seconds = settings.timeout_seconds;
    lock.question = VANTAREL_TRY(
        storage::validate_door_text(settings.question, storage::kMinDoorTextCharacters, storage::kMaxDoorTextCharacters));
    const std::string answer = VANTAREL_TRY(
        storage::validate_door_text(settings.answer, storage::kMinDoorTextCharacters, storage::kMaxDoorTextCharacters));
    if (settings.timeout_seconds < kMinUnlockSeconds || settings.timeout_seconds > kMaxUnlockSeconds)
        return Unexpected(CoreError(ErrorKind::InvalidDoorSettings));

    auto transaction = VANTAREL_TRY(storage::begin_deferred_transaction(pool));
    const WipedKey key(VANTAREL_TRY(master_key(transaction, settings.master_password)));
    VANTAREL_TRY(require_door(transaction, lock.segment_id));
    lock.hashed = VANTAREL_TRY(storage::hash_door_answer(answer));
    lock.encrypted = VANTAREL_TRY(storage::encrypt_door_answer(answer, key.get(), lock.segment_id));
    auto stored = VANTAREL_TRY(write_lock(transaction, lock));
    VANTAREL_TRY(storage::commit_deferred_transaction(transaction));
    return stored;
}

Result<void> remove_door_lock(storage::DatabasePool& pool, std::string_view segment_id,
                              std::string_view master_password) {
    auto transaction = VANTAREL_TRY(storage::begin_deferred_transaction(pool));
    { const WipedKey key(VANTAREL_TRY(master_key(transaction, master_password))); }
    VANTAREL_TRY(run_in(transaction, [segment_id](Connection& c) -> Result<void> {
        auto statement = VANTAREL_TRY(prepare(c, "DELETE FROM door_locks WHERE segment_id = ?"));
        statement.bind(1, segment_id);
        VANTAREL_TRY(run(statement));
        if (c.changes() != 1) return Unexpected(CoreError(ErrorKind::DoorLockNotFound));
        return {};
    }));
    return storage::commit_deferred_transaction(transaction);
}

Result<bool> verify_door_answer(storage::DatabasePool& pool, std::string_view segment_id, std::string_view answer) {
    struct Stored {
        std::vector<std::uint8_t> salt;
        std::vector<std::uint8_t> hash;
    };
    auto read = pool.run([segment_id](Connection& c) -> storage::SqlResult<Result<Stored>> {
                        auto statement = c.prepare("SELECT answer_salt, answer_hash FROM door_locks WHERE segment_id = ?");
                        if (!statement) return Unexpected(std::move(statement).error());
                        statement->bind(1, segment_id);
                        auto row = statement->step();
                        if (!row) return Unexpected(std::move(row).error());
                        if (!*row) return Result<Stored>(Unexpected(CoreError(ErrorKind::DoorLockNotFound)));
                        return Result<Stored>(Stored{statement->column_blob(0), statement->column_blob(1)});
                    }).get();
    if (!read) return Unexpected(CoreError::database(std::move(read).error()));
    const Stored stored = VANTAREL_TRY(std::move(*read));
    // Tested as typed: no trimming, no rules; an empty answer simply never matches a stored one.
    return storage::door_answer_matches(answer, stored.salt, stored.hash);
}

Result<std::string> reveal_door_answer(storage::DatabasePool& pool, std::string_view segment_id,
                                       std::string_view master_password) {
    // Read only: the transaction is never committed and rolls back when it goes.
    auto transaction = VANTAREL_TRY(storage::begin_deferred_transaction(pool));
    const WipedKey key(VANTAREL_TRY(master_key(transaction, master_password)));
    struct Sealed {
        std::vector<std::uint8_t> ciphertext_and_tag;
        std::vector<std::uint8_t> nonce;
    };
    const Sealed sealed = VANTAREL_TRY(run_in(transaction, [segment_id](Connection& c) -> Result<Sealed> {
        auto statement = VANTAREL_TRY(prepare(c, "SELECT encrypted_answer, nonce FROM door_locks WHERE segment_id = ?"));
        statement.bind(1, segment_id);
        if (!VANTAREL_TRY(step(statement))) return Unexpected(CoreError(ErrorKind::DoorLockNotFound));
        return Sealed{statement.column_blob(0), statement.column_blob(1)};
    }));
    return storage::decrypt_door_answer(sealed.ciphertext_and_tag, sealed.nonce, key.get(), segment_id);
}

}  // namespace vantarel::commands::door_locks
