#pragma once
// The `door_locks` table. A lock keeps its answer twice, never in the clear: as an Argon2id key against
// which typed answers are tested, and encrypted under the master key. The lock record read back carries
// the question, the side, the unlock time and the revision only.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "crypto/secrets.hpp"
#include "error/result.hpp"
#include "records/commands/floor_plan.hpp"
#include "storage/database/database.hpp"

namespace vantarel::storage {

struct DoorLockRow {
    std::string segment_id;
    records::DoorSide locked_side = records::DoorSide::Negative;
    std::string question;
    crypto::DoorAnswerHash hashed;
    crypto::EncryptedDoorAnswer encrypted;
    std::int32_t timeout_seconds = 0;
};

// Creates the lock of the door or replaces everything of it but its creation time, raising its
// revision, and answers the lock as stored.
Result<records::DoorLockDto> upsert_door_lock(Connection& c, const DoorLockRow& lock);

// Deletes the lock of the door; false when it had none.
Result<bool> delete_door_lock(Connection& c, std::string_view segment_id);

// The stored salt and key of the door's answer; none when the door has no lock.
struct StoredAnswerHash {
    std::vector<std::uint8_t> salt;
    std::vector<std::uint8_t> hash;
};
Result<std::optional<StoredAnswerHash>> find_door_answer_hash(Connection& c, std::string_view segment_id);

// The door's answer as encrypted under the master key.
struct SealedDoorAnswer {
    std::string segment_id;
    std::vector<std::uint8_t> ciphertext_and_tag;
    std::vector<std::uint8_t> nonce;
};
Result<std::optional<SealedDoorAnswer>> find_sealed_door_answer(Connection& c, std::string_view segment_id);
// Every lock's sealed answer, by segment id.
Result<std::vector<SealedDoorAnswer>> read_sealed_door_answers(Connection& c);

// Stores a newly encrypted answer of the door's lock, raising its revision.
Result<void> reseal_door_answer(Connection& c, std::string_view segment_id, const crypto::EncryptedDoorAnswer& sealed);

}  // namespace vantarel::storage
