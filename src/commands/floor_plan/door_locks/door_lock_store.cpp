/*
 * Keeps door locks in the database and guards them with the master password. Configure, remove and
 * reveal open a deferred transaction and pass the password check before they look at the door or
 * its lock. That check also yields the key which encrypts and decrypts answers. Testing a typed
 * answer needs only the stored salt and hash, so it uses neither the key nor a transaction.
 */
#include "commands/floor_plan/door_locks/door_lock_store.hpp"

#include "commands/floor_plan/door_locks/store_support.hpp"
#include "crypto/secrets.hpp"
#include "rules/user_text.hpp"
#include "storage/database/database.hpp"
#include "storage/floor_plan/floor_plan.hpp"
#include "storage/preferences/preferences.hpp"

namespace vantarel::commands::door_locks {
namespace {

using storage::Connection;
using storage::StorageTransaction;

// The door-answer key, when the master password is right.
Result<crypto::SecretKey> master_key(StorageTransaction& transaction, std::string_view master_password) {
    const storage::MasterColumns stored =
        VANTAREL_TRY(run_in(transaction, [](Connection& c) { return storage::read_master_columns(c); }));
    // One derivation serves both purposes: it proves the password and gives the key, so callers
    // must wrap the result in WipedKey.
    return crypto::verify_master_password(stored.salt, stored.hash, master_password);
}

Result<void> require_door(StorageTransaction& transaction, const std::string& segment_id) {
    const bool door = VANTAREL_TRY(
        run_in(transaction, [&segment_id](Connection& c) { return storage::is_door_segment(c, segment_id); }));
    if (!door) return Unexpected(CoreError(ErrorKind::InvalidDoor));
    return {};
}

}  // namespace

// Text and range checks come before the transaction, so bad settings cost neither a database read
// nor a key derivation.
Result<records::DoorLockDto> configure_door_lock(storage::DatabasePool& pool, const DoorLockSettings& settings) {
    storage::DoorLockRow lock;
    lock.segment_id = settings.segment_id;
    lock.locked_side = settings.locked_side;
    lock.timeout_seconds = settings.timeout_seconds;
    lock.question = VANTAREL_TRY(
        rules::validate_door_text(settings.question, rules::kMinDoorTextCharacters, rules::kMaxDoorTextCharacters));
    // Hash and ciphertext below are both made from this validated text, not from settings.answer;
    // otherwise a revealed answer might fail when typed.
    const std::string answer = VANTAREL_TRY(
        rules::validate_door_text(settings.answer, rules::kMinDoorTextCharacters, rules::kMaxDoorTextCharacters));
    // Both limits are allowed: 30 and 86400 pass, 29 and 86401 are refused.
    if (settings.timeout_seconds < kMinUnlockSeconds || settings.timeout_seconds > kMaxUnlockSeconds)
        return Unexpected(CoreError(ErrorKind::InvalidDoorSettings));

    auto transaction = VANTAREL_TRY(storage::begin_deferred_transaction(pool));
    // The wrapper wipes the key on the early returns below as well as at the end.
    const WipedKey key(VANTAREL_TRY(master_key(transaction, settings.master_password)));
    VANTAREL_TRY(require_door(transaction, lock.segment_id));
    lock.hashed = VANTAREL_TRY(crypto::hash_door_answer(answer));
    // The segment id goes into the encryption, and decryption is given it again, so an answer
    // stays tied to its door.
    lock.encrypted = VANTAREL_TRY(crypto::encrypt_door_answer(answer, key.get(), lock.segment_id));
    auto stored =
        VANTAREL_TRY(run_in(transaction, [&lock](Connection& c) { return storage::upsert_door_lock(c, lock); }));
    VANTAREL_TRY(storage::commit_deferred_transaction(transaction));
    return stored;
}

Result<void> remove_door_lock(storage::DatabasePool& pool, std::string_view segment_id,
                              std::string_view master_password) {
    // The key itself is not needed for a removal. The inner braces limit its life to the password
    // check, so it is wiped before the delete runs.
    auto transaction = VANTAREL_TRY(storage::begin_deferred_transaction(pool));
    { const WipedKey key(VANTAREL_TRY(master_key(transaction, master_password))); }
    const bool removed = VANTAREL_TRY(
        run_in(transaction, [segment_id](Connection& c) { return storage::delete_door_lock(c, segment_id); }));
    // Nothing was deleted, so the transaction is left uncommitted.
    if (!removed) return Unexpected(CoreError(ErrorKind::DoorLockNotFound));
    return storage::commit_deferred_transaction(transaction);
}

Result<bool> verify_door_answer(storage::DatabasePool& pool, std::string_view segment_id, std::string_view answer) {
    const auto stored = VANTAREL_TRY(storage::run_on_pool(
        pool, [segment_id](Connection& c) { return storage::find_door_answer_hash(c, segment_id); }));
    if (!stored) return Unexpected(CoreError(ErrorKind::DoorLockNotFound));
    // Tested as typed: no trimming, no rules; an empty answer simply never matches a stored one.
    return crypto::door_answer_matches(answer, stored->salt, stored->hash);
}

Result<std::string> reveal_door_answer(storage::DatabasePool& pool, std::string_view segment_id,
                                       std::string_view master_password) {
    // Read only: the transaction is never committed and rolls back when it goes.
    auto transaction = VANTAREL_TRY(storage::begin_deferred_transaction(pool));
    // A wrong master password ends the call here, before it can show whether the door has a lock.
    const WipedKey key(VANTAREL_TRY(master_key(transaction, master_password)));
    const auto sealed = VANTAREL_TRY(
        run_in(transaction, [segment_id](Connection& c) { return storage::find_sealed_door_answer(c, segment_id); }));
    if (!sealed) return Unexpected(CoreError(ErrorKind::DoorLockNotFound));
    return crypto::decrypt_door_answer(sealed->ciphertext_and_tag, sealed->nonce, key.get(), segment_id);
}

}  // namespace vantarel::commands::door_locks
