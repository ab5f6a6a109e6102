#pragma once
// The `folder_sources` rows and their portable aliases, as the registrations that create or refresh a
// source write them.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "error/result.hpp"
#include "records/enums.hpp"
#include "storage/database/database.hpp"
#include "util/sha.hpp"

namespace vantarel::storage {

// Which item a source is on this device: the identity kind and its bytes.
struct SourceIdentity {
    std::string kind;
    std::span<const std::uint8_t> value;
};

// A new source row: available, revision 1, seen, created and updated at `now`.
struct NewSourceRow {
    std::string_view id;
    std::string_view platform;
    std::string_view native_locator;
    const util::Sha256Digest& locator_hash;
    std::string_view display_name;
    std::optional<SourceIdentity> identity;  // NULL columns when none
    records::SourceKind kind = records::SourceKind::Directory;
    bool managed = false;
    std::optional<std::string_view> local_world_id;  // scope 'local_world' with it, else 'portable'
    std::int64_t now = 0;
    // A source known only by name (an imported package left it out): status 'missing', never seen.
    bool missing = false;
};

// The engine's failure is kept so that a caller can tell a key clash apart.
SqlResult<void> insert_source_row(Connection& c, const NewSourceRow& row);

// Writes the name and identity seen now, marks the source available and raises its revision.
Result<void> refresh_source_row(Connection& c, std::string_view id, std::string_view display_name,
                                const std::optional<SourceIdentity>& identity, std::int64_t now);

// The source registered at a locator, as a folder world reads it.
struct SourceAtLocator {
    std::string id;
    records::SourceKind kind = records::SourceKind::Directory;
    std::string storage_scope;
};
// CorruptData (the decoder's failure) for a row whose kind cannot be read.
Result<std::optional<SourceAtLocator>> find_source_at_locator(Connection& c, const util::Sha256Digest& locator_hash);

// Every box, source poster and managed-sync entry of source `from` shows source `to` instead.
Result<void> move_source_references(Connection& c, std::string_view from, std::string_view to);

// The smallest id of a portable source other than `except` registered at the locator.
Result<std::optional<std::string>> find_other_portable_source_at_locator(Connection& c,
                                                                         const util::Sha256Digest& locator_hash,
                                                                         std::string_view except);

Result<void> delete_source_row(Connection& c, std::string_view id);

// What another device learns of a portable source: its locator here (which never travels itself), name,
// kind and whether it is managed. None when there is no portable source of that id.
struct PortableSourceDescription {
    std::string platform;
    std::string locator_native;
    std::string display_name;
    std::string source_kind;
    bool managed = false;
};
Result<std::optional<PortableSourceDescription>> read_portable_source_description(Connection& c, std::string_view id);

// A source as another device's change gives it and this device finds it: inserted at revision 1, or
// every column replaced with the revision raised. Seen now when available, 'offline' otherwise.
struct SynchronisedSourceRow {
    std::string_view id;
    std::string_view platform;
    std::string_view native_locator;
    const util::Sha256Digest& locator_hash;
    std::string_view display_name;
    std::optional<std::string_view> identity_kind;
    std::optional<std::string_view> identity_value;
    bool available = false;
    bool managed = false;
    std::string_view source_kind;  // "directory" or "file"
    std::int64_t now = 0;
};
Result<void> upsert_synchronised_source_row(Connection& c, const SynchronisedSourceRow& row);

}  // namespace vantarel::storage
