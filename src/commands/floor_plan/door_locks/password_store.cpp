#include "commands/floor_plan/door_locks/password_store.hpp"

#include <vector>

#include "commands/floor_plan/door_locks/store_support.hpp"
#include "storage/database/validation.hpp"
#include "storage/preferences/preferences.hpp"
#include "storage/preferences/secrets.hpp"
#include "storage/worlds/room_row.hpp"
#include "util/unicode.hpp"

namespace vantarel::commands::door_locks {
namespace {

using storage::Connection;
using storage::StorageTransaction;

// One door answer held in the clear between its decryption and its re-encryption.
struct OpenedAnswer {
    std::string segment_id;
    std::string answer;
};

struct SealedAnswer {
    std::string segment_id;
    std::vector<std::uint8_t> ciphertext_and_tag;
    std::vector<std::uint8_t> nonce;
};

Result<std::vector<SealedAnswer>> read_sealed_answers(StorageTransaction& transaction) {
    return run_in(transaction, [](Connection& c) -> Result<std::vector<SealedAnswer>> {
        auto statement =
            VANTAREL_TRY(prepare(c, "SELECT segment_id, encrypted_answer, nonce FROM door_locks ORDER BY segment_id"));
        std::vector<SealedAnswer> sealed;
        while (VANTAREL_TRY(step(statement)))
            sealed.push_back({statement.column_text(0), statement.column_blob(1), statement.column_blob(2)});
        return sealed;
    });
}

// The current door-answer key, or none while no master password is configured.
Result<std::optional<storage::SecretKey>> current_master_key(const MasterColumns& stored,
                                                             const std::optional<std::string>& current_password) {
    if (!stored.salt && !stored.hash) return std::optional<storage::SecretKey>();
    if (!stored.salt || !stored.hash) return Unexpected(CoreError(ErrorKind::CorruptData));
    if (!current_password) return Unexpected(CoreError(ErrorKind::InvalidMasterPassword));
    return std::optional<storage::SecretKey>(
        VANTAREL_TRY(storage::verify_master_password(stored.salt, stored.hash, *current_password)));
}

Result<void> store_master_password(StorageTransaction& transaction, const std::vector<OpenedAnswer>& answers,
                                   const storage::Salt& salt, const storage::SecretKey& key) {
    // Every nonce is fresh; the answers' own salts and hashes are left alone, so typed answers still match.
    std::vector<storage::EncryptedDoorAnswer> sealed;
    sealed.reserve(answers.size());
    for (const OpenedAnswer& opened : answers)
        sealed.push_back(VANTAREL_TRY(storage::encrypt_door_answer(opened.answer, key, opened.segment_id)));
    const auto verifier = storage::verifier_digest(storage::PasswordPurpose::Master, key);
    return run_in(transaction, [&](Connection& c) -> Result<void> {
        auto update = VANTAREL_TRY(prepare(c, "UPDATE door_locks SET encrypted_answer = ?, nonce = ?, "
                                              "revision = revision + 1, updated_at = ? WHERE segment_id = ?"));
        for (std::size_t i = 0; i < answers.size(); ++i) {
            if (auto reset = update.reset(); !reset) return Unexpected(CoreError::database(std::move(reset).error()));
            update.bind_blob(1, sealed[i].ciphertext_and_tag)
                .bind_blob(2, sealed[i].nonce)
                .bind(3, storage::now_unix_millis())
                .bind(4, answers[i].segment_id);
            VANTAREL_TRY(run(update));
        }
        auto preferences = VANTAREL_TRY(prepare(c, "UPDATE app_preferences SET master_salt = ?, master_hash = ?, "
                                                   "revision = revision + 1, updated_at = ? WHERE id = 1"));
        preferences.bind_blob(1, salt).bind_blob(2, verifier).bind(3, storage::now_unix_millis());
        return run(preferences);
    });
}

Result<records::WorldDto> read_room(StorageTransaction& transaction, std::string_view room_id) {
    return run_in(transaction, [room_id](Connection& c) { return storage::read_room_row(c, room_id); });
}

}  // namespace

bool meets_password_rules(std::string_view password) {
    if (!util::is_valid_utf8(password) || util::contains_control_character(password)) return false;
    const std::size_t characters = util::count_scalars(password);
    return characters >= kMinPasswordCharacters && characters <= kMaxPasswordCharacters;
}

Result<records::PreferencesDto> change_master_password(storage::DatabasePool& pool,
                                                       const std::optional<std::string>& current_password,
                                                       std::string_view new_password) {
    if (!meets_password_rules(new_password)) return Unexpected(CoreError(ErrorKind::InvalidDoorSettings));

    auto transaction = VANTAREL_TRY(storage::begin_deferred_transaction(pool));
    const MasterColumns stored = VANTAREL_TRY(read_master_columns(transaction));
    const auto current = VANTAREL_TRY(current_master_key(stored, current_password));
    const WipedKey current_key(current.value_or(storage::SecretKey{}));

    const auto sealed = VANTAREL_TRY(read_sealed_answers(transaction));
    // Answers are encrypted under the master key; without one, a stored answer cannot be genuine.
    if (!current && !sealed.empty()) return Unexpected(CoreError(ErrorKind::CorruptData));
    std::vector<OpenedAnswer> answers;
    answers.reserve(sealed.size());
    for (const SealedAnswer& row : sealed)
        answers.push_back({row.segment_id, VANTAREL_TRY(storage::decrypt_door_answer(
                                               row.ciphertext_and_tag, row.nonce, current_key.get(), row.segment_id))});

    const storage::Salt salt = VANTAREL_TRY(storage::new_salt());
    const WipedKey new_key(VANTAREL_TRY(storage::argon2id_hash(new_password, salt)));
    VANTAREL_TRY(store_master_password(transaction, answers, salt, new_key.get()));

    auto preferences = VANTAREL_TRY(
        run_in(transaction, [](Connection& c) -> Result<records::PreferencesDto> { return storage::load_preferences(c); }));
    VANTAREL_TRY(storage::commit_deferred_transaction(transaction));
    return preferences;
}

Result<dispatch::ChangeOutcome<records::WorldDto>> change_world_password(
    storage::DatabasePool& pool, std::string_view room_id, const std::optional<std::string>& current_password,
    const std::optional<std::string>& new_password, std::int64_t revision) {
    // An empty new password breaks the rules; only an absent one removes the password.
    if (new_password && !meets_password_rules(*new_password))
        return Unexpected(CoreError(ErrorKind::InvalidWorldPasswordSettings));

    auto transaction = VANTAREL_TRY(storage::begin_deferred_transaction(pool));
    const bool was_protected = VANTAREL_TRY(run_in(transaction, [&](Connection& c) -> Result<bool> {
        auto statement = VANTAREL_TRY(prepare(c, "SELECT password_salt, password_hash, revision FROM rooms WHERE id = ?"));
        statement.bind(1, room_id);
        if (!VANTAREL_TRY(step(statement))) return Unexpected(CoreError(ErrorKind::NotFound));
        if (statement.column_int64(2) != revision) return Unexpected(CoreError(ErrorKind::RevisionConflict));
        std::optional<std::string_view> offered;
        if (current_password) offered = *current_password;
        VANTAREL_TRY(storage::verify_world_password(statement, offered));
        return !statement.column_is_null(0);
    }));

    std::optional<storage::PasswordVerifier> verifier;
    if (new_password)
        verifier = VANTAREL_TRY(storage::make_password_verifier(storage::PasswordPurpose::World, *new_password));

    VANTAREL_TRY(run_in(transaction, [&](Connection& c) -> Result<void> {
        auto update = VANTAREL_TRY(prepare(c, "UPDATE rooms SET password_salt = ?, password_hash = ?, "
                                              "revision = revision + 1, updated_at = ? WHERE id = ? AND revision = ?"));
        if (verifier) update.bind_blob(1, verifier->salt).bind_blob(2, verifier->digest);
        else update.bind_null(1).bind_null(2);
        update.bind(3, storage::now_unix_millis()).bind(4, room_id).bind(5, revision);
        VANTAREL_TRY(run(update));
        if (c.changes() != 1) return Unexpected(CoreError(ErrorKind::RevisionConflict));
        return {};
    }));
    auto world = VANTAREL_TRY(read_room(transaction, room_id));
    VANTAREL_TRY(storage::commit_deferred_transaction(transaction));
    dispatch::ChangeOutcome<records::WorldDto> outcome{std::move(world), true};
    // An open world left open: only its revision moved, which is nothing worth an undo step.
    outcome.changed = was_protected || verifier.has_value();
    return outcome;
}

}  // namespace vantarel::commands::door_locks
