/*
 * Sets the master password and the world passwords, each within one deferred transaction. A new
 * master password means decrypting the stored door answers with the old key, sealing them under
 * the new one and writing them together with the new salt and verifier. A world password guards no
 * encrypted data, so only its verifier is replaced or removed. In both changes the new password's
 * form is checked before the transaction opens, and the current one before anything is written.
 */
#include "commands/floor_plan/door_locks/password_store.hpp"

#include <vector>

#include "commands/floor_plan/door_locks/store_support.hpp"
#include "crypto/secrets.hpp"
#include "storage/floor_plan/floor_plan.hpp"
#include "storage/preferences/preferences.hpp"
#include "storage/world_rows/world_rows.hpp"
#include "util/unicode.hpp"

namespace vantarel::commands::door_locks {
namespace {

using storage::Connection;
using storage::StorageTransaction;

// One door answer held in the clear between its decryption and its re-encryption.
struct OpenedAnswer {
    // Kept beside the answer because sealing needs the id again and the update finds its row by
    // it.
    std::string segment_id;
    std::string answer;
};

// The current door-answer key, or none while no master password is configured.
Result<std::optional<crypto::SecretKey>> current_master_key(const storage::MasterColumns& stored,
                                                            const std::optional<std::string>& current_password) {
    // Salt and hash belong together: both absent means no master password yet, while just one of
    // them is damage.
    if (!stored.salt && !stored.hash) return std::optional<crypto::SecretKey>();
    if (!stored.salt || !stored.hash) return Unexpected(CoreError(ErrorKind::CorruptData));
    // A missing password is refused like a wrong one once a master password exists.
    if (!current_password) return Unexpected(CoreError(ErrorKind::InvalidMasterPassword));
    return std::optional<crypto::SecretKey>(
        VANTAREL_TRY(crypto::verify_master_password(stored.salt, stored.hash, *current_password)));
}

Result<void> store_master_password(StorageTransaction& transaction, const std::vector<OpenedAnswer>& answers,
                                   const crypto::Salt& salt, const crypto::SecretKey& key) {
    // Every nonce is fresh; the answers' own salts and hashes are left alone, so typed answers still match.
    std::vector<crypto::EncryptedDoorAnswer> sealed;
    // All answers are sealed before the first row is written; sealed[i] belongs to answers[i], and
    // the loop below relies on that order.
    sealed.reserve(answers.size());
    for (const OpenedAnswer& opened : answers)
        sealed.push_back(VANTAREL_TRY(crypto::encrypt_door_answer(opened.answer, key, opened.segment_id)));
    // The verifier is computed from the key already derived, so the password is not run through
    // Argon2id a second time.
    const auto verifier = crypto::verifier_digest(crypto::PasswordPurpose::Master, key);
    return run_in(transaction, [&](Connection& c) -> Result<void> {
        for (std::size_t i = 0; i < answers.size(); ++i)
            VANTAREL_TRY(storage::reseal_door_answer(c, answers[i].segment_id, sealed[i]));
        return storage::write_master_columns(c, salt, verifier);
    });
}

Result<records::WorldDto> read_room(StorageTransaction& transaction, std::string_view room_id) {
    return run_in(transaction, [room_id](Connection& c) { return storage::read_room_row(c, room_id); });
}

}  // namespace

PasswordRuleBroken broken_password_rule(std::string_view password) {
    // Must come first, since the later checks read the text as UTF-8. Malformed bytes have no
    // refusal of their own and count as a wrong length.
    if (!util::is_valid_utf8(password)) return PasswordRuleBroken::Length;
    // Tested before the length, so a three-character password with a tab in it reports
    // ControlCharacter.
    if (util::contains_control_character(password)) return PasswordRuleBroken::ControlCharacter;
    // Counts scalars, not bytes: eight "é" take 16 bytes in UTF-8 but count as 8 and pass. 7 and
    // 129 are refused, 8 and 128 are allowed.
    const std::size_t characters = util::count_scalars(password);
    if (characters < kMinPasswordCharacters || characters > kMaxPasswordCharacters) return PasswordRuleBroken::Length;
    return PasswordRuleBroken::None;
}

Result<records::PreferencesDto> change_master_password(storage::DatabasePool& pool,
                                                       const std::optional<std::string>& current_password,
                                                       std::string_view new_password) {
    switch (broken_password_rule(new_password)) {
    case PasswordRuleBroken::None: break;
    case PasswordRuleBroken::Length: return Unexpected(CoreError(ErrorKind::InvalidMasterPasswordSettings));
    case PasswordRuleBroken::ControlCharacter:
        return Unexpected(CoreError(ErrorKind::MasterPasswordHasControlCharacter));
    }

    auto transaction = VANTAREL_TRY(storage::begin_deferred_transaction(pool));
    const storage::MasterColumns stored =
        VANTAREL_TRY(run_in(transaction, [](Connection& c) { return storage::read_master_columns(c); }));
    const auto current = VANTAREL_TRY(current_master_key(stored, current_password));
    // The empty fallback key is never used to decrypt: without a current key, the check below lets
    // only an empty list of answers through, and the loop does not run.
    const WipedKey current_key(current.value_or(crypto::SecretKey{}));

    const auto sealed =
        VANTAREL_TRY(run_in(transaction, [](Connection& c) { return storage::read_sealed_door_answers(c); }));
    // Answers are encrypted under the master key; without one, a stored answer cannot be genuine.
    if (!current && !sealed.empty()) return Unexpected(CoreError(ErrorKind::CorruptData));
    std::vector<OpenedAnswer> answers;
    answers.reserve(sealed.size());
    // One answer that cannot be decrypted stops the whole change, since it would be lost once the
    // old key is gone.
    for (const storage::SealedDoorAnswer& row : sealed)
        answers.push_back({row.segment_id, VANTAREL_TRY(crypto::decrypt_door_answer(
                                               row.ciphertext_and_tag, row.nonce, current_key.get(), row.segment_id))});

    const crypto::Salt salt = VANTAREL_TRY(crypto::new_salt());
    // Derived from the new salt, so choosing the same password again still gives a different key,
    // and the answers must be sealed again.
    const WipedKey new_key(VANTAREL_TRY(crypto::argon2id_hash(new_password, salt)));
    VANTAREL_TRY(store_master_password(transaction, answers, salt, new_key.get()));

    // Read inside the transaction, so the preferences returned already reflect the new password
    // columns.
    auto preferences = VANTAREL_TRY(run_in(
        transaction, [](Connection& c) -> Result<records::PreferencesDto> { return storage::load_preferences(c); }));
    VANTAREL_TRY(storage::commit_deferred_transaction(transaction));
    return preferences;
}

Result<dispatch::ChangeOutcome<records::WorldDto>> change_world_password(
    storage::DatabasePool& pool, std::string_view room_id, const std::optional<std::string>& current_password,
    const std::optional<std::string>& new_password, std::int64_t revision) {
    // An empty new password breaks the rules; only an absent one removes the password.
    if (new_password) switch (broken_password_rule(*new_password)) {
        case PasswordRuleBroken::None: break;
        case PasswordRuleBroken::Length: return Unexpected(CoreError(ErrorKind::InvalidWorldPasswordSettings));
        case PasswordRuleBroken::ControlCharacter:
            return Unexpected(CoreError(ErrorKind::WorldPasswordHasControlCharacter));
        }

    auto transaction = VANTAREL_TRY(storage::begin_deferred_transaction(pool));
    // A view into current_password, which outlives the check; it stays empty when no password was
    // sent.
    std::optional<std::string_view> offered;
    if (current_password) offered = *current_password;
    // Checks world, revision and current password before the new verifier is derived, and
    // remembers whether a password was set, which the outcome needs after the write has replaced
    // it.
    const bool was_protected = VANTAREL_TRY(run_in(
        transaction, [&](Connection& c) { return storage::check_world_password(c, room_id, revision, offered); }));

    // Left empty when no new password was given, and writing it empty is what opens the world.
    std::optional<crypto::PasswordVerifier> verifier;
    if (new_password)
        verifier = VANTAREL_TRY(crypto::make_password_verifier(crypto::PasswordPurpose::World, *new_password));

    VANTAREL_TRY(run_in(transaction,
                        [&](Connection& c) { return storage::write_world_password(c, room_id, verifier, revision); }));
    // Reads the row after the write, so the caller gets the world as it now stands, with the
    // revision to use next.
    auto world = VANTAREL_TRY(read_room(transaction, room_id));
    VANTAREL_TRY(storage::commit_deferred_transaction(transaction));
    // The flag starts as true and is then decided: open to protected, protected to open and a
    // replaced password count as changes, open to open does not.
    dispatch::ChangeOutcome<records::WorldDto> outcome{std::move(world), true};
    // An open world left open: only its revision moved, which is nothing worth an undo step.
    outcome.changed = was_protected || verifier.has_value();
    return outcome;
}

}  // namespace vantarel::commands::door_locks
