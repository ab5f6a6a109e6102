#pragma once
// Setting the master password and the world passwords. Neither password is stored: each is kept as a
// random salt and a verifier (SHA-256 over a purpose label and the Argon2id key of the password). The
// master password's key is also the key of every stored door answer, so a new master password
// re-encrypts all of them in the same transaction: either every lock moves to the new key together with
// the new verifier, or nothing changes.
//
// Both changes run inside the caller's undoable change and read their answer back before they commit,
// so a failure never leaves a committed change behind an error.

#include <optional>
#include <string>
#include <string_view>

#include "dispatch/undoable_change.hpp"
#include "error/result.hpp"
#include "records/commands/floor_plan.hpp"
#include "records/defaults/preferences.hpp"
#include "storage/database/database.hpp"

namespace vantarel::commands::door_locks {

inline constexpr std::size_t kMinPasswordCharacters = 8;
inline constexpr std::size_t kMaxPasswordCharacters = 128;

// A new password: 8 to 128 characters (Unicode scalar values) and no control character (a line feed
// or a tab among them). Taken as sent: no trimming, spaces count. Each broken rule has its own refusal.
enum class PasswordRuleBroken { None, Length, ControlCharacter };
PasswordRuleBroken broken_password_rule(std::string_view password);

// Sets the first master password (any current password is then ignored) or replaces it (the current
// one must be right: InvalidMasterPassword), re-encrypting every door answer under the new key. A new
// password of the wrong length is InvalidMasterPasswordSettings, one holding a control character
// MasterPasswordHasControlCharacter.
Result<records::PreferencesDto> change_master_password(storage::DatabasePool& pool,
                                                       const std::optional<std::string>& current_password,
                                                       std::string_view new_password);

// Protects, re-protects or (without a new password) opens the world named by `room_id` at `revision`.
// The current password is needed for a protected world only. The outcome is unchanged when an open
// world stays open, so that the user's last real undo entry is kept.
Result<dispatch::ChangeOutcome<records::WorldDto>> change_world_password(
    storage::DatabasePool& pool, std::string_view room_id, const std::optional<std::string>& current_password,
    const std::optional<std::string>& new_password, std::int64_t revision);

}  // namespace vantarel::commands::door_locks
