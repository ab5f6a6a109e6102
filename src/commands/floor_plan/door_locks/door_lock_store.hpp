#pragma once
// The storage side of door locks. A lock keeps its answer twice, never in the clear: as an Argon2id
// key against which typed answers are tested, and encrypted under the key derived from the master
// password, so that whoever knows the master password can read a forgotten answer back. Nothing else
// ever reads the answer: the lock record carries the question, the side, the unlock time and the
// revision only.
//
// The two changes (configure, remove) run inside the caller's undoable change; the two reads (verify,
// reveal) take neither the write gate nor an undo image.

#include <cstdint>
#include <string>
#include <string_view>

#include "error/result.hpp"
#include "records/commands/floor_plan.hpp"
#include "storage/database/database.hpp"

namespace vantarel::commands::door_locks {

// How long the interface keeps a door open after a correct answer, in seconds (both inclusive).
inline constexpr std::int32_t kMinUnlockSeconds = 30;
inline constexpr std::int32_t kMaxUnlockSeconds = 86'400;

struct DoorLockSettings {
    std::string segment_id;
    records::DoorSide locked_side = records::DoorSide::Negative;
    std::string question;  // as typed; stored trimmed
    std::string answer;    // as typed; stored trimmed
    std::int32_t timeout_seconds = 0;
    std::string master_password;  // as typed, never trimmed
};

// Creates the lock of a door segment (kind door, span 2) or replaces everything of it but its creation
// time, raising its revision. Question and answer are checked first (InvalidDoorSettings), then the
// master password (MasterPasswordNotConfigured, InvalidMasterPassword), then the door (InvalidDoor).
Result<records::DoorLockDto> configure_door_lock(storage::DatabasePool& pool, const DoorLockSettings& settings);

// Deletes the lock after the master password was checked; DoorLockNotFound when the door has none.
Result<void> remove_door_lock(storage::DatabasePool& pool, std::string_view segment_id,
                              std::string_view master_password);

// Whether the answer, exactly as typed, is the door's; a wrong answer is no error. DoorLockNotFound when
// the door has no lock.
Result<bool> verify_door_answer(storage::DatabasePool& pool, std::string_view segment_id, std::string_view answer);

// The stored answer in the clear, for the right master password. Writes nothing.
Result<std::string> reveal_door_answer(storage::DatabasePool& pool, std::string_view segment_id,
                                       std::string_view master_password);

}  // namespace vantarel::commands::door_locks
