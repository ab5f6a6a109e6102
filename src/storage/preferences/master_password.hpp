#pragma once
// The master-password columns of the preferences row: the salt and verifier of the password whose key
// also seals every stored door answer.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "crypto/secrets.hpp"
#include "error/result.hpp"
#include "storage/database/database.hpp"

namespace vantarel::storage {

// `master_salt` and `master_hash`; either is none while no master password is configured. A missing
// preferences row is a Database failure.
struct MasterColumns {
    std::optional<std::vector<std::uint8_t>> salt;
    std::optional<std::vector<std::uint8_t>> hash;
};
Result<MasterColumns> read_master_columns(Connection& c);

// Stores a new master password's salt and verifier, raising the preferences revision.
Result<void> write_master_columns(Connection& c, const crypto::Salt& salt,
                                  const std::array<std::uint8_t, 32>& verifier);

}  // namespace vantarel::storage
