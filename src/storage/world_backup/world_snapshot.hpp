#pragma once
// The automatic backup of the active world: a content fingerprint of the world, compared with that of
// its newest backup; when it differs, the pruning of the world's backups to the four newest, a snapshot
// room in the attached backup schema with the world's portable sources and portal-target rooms, the backup
// record (five kept) and the clean-up of what the pruned ones leave behind. One "BEGIN IMMEDIATE"
// transaction.

#include <array>
#include <cstdint>
#include <string_view>

#include "error/result.hpp"
#include "storage/database/database.hpp"
#include "util/bytes.hpp"
#include "util/sha.hpp"

namespace vantarel::storage {

inline constexpr std::size_t kWorldBackupsKept = 5;

using WorldFingerprint = std::array<std::uint8_t, 32>;

// Feeds one field: its length as 8 little-endian bytes, then the bytes.
void hash_length_prefixed(util::Sha256Hasher& hasher, util::ByteView bytes);

// The SHA-256 of the world's revisions, password columns, artwork digests and poster faces, read from
// `main` inside the caller's transaction. NotFound when the room does not exist.
Result<WorldFingerprint> world_backup_fingerprint(Connection& connection, std::string_view room_id);

// Runs on a connection with the backup schema attached and no transaction open: true when a new backup
// was stored, false when the world is unchanged since its newest backup (nothing is written). Database
// (also when no world exists) or NotFound; on failure nothing of the snapshot stays and no transaction
// is left open. Writes only the backup schema.
Result<bool> world_backup_snapshot(Connection& connection);
Result<bool> world_backup_snapshot(Lease& lease);

}  // namespace vantarel::storage
