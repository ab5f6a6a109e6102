#pragma once
// The versions recorded with every id that changes give a source (`portable_source_aliases`) or a
// placement (`portable_placement_aliases`), and the canonical ids those aliases stand for: the rows as
// the merge of incoming changes reads and writes them. Inside the caller's transaction; Database for a
// failing statement.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "error/result.hpp"
#include "storage/database/database.hpp"
#include "util/sha.hpp"

namespace vantarel::storage {

// The two alias tables share their version columns.
enum class AliasTable : std::uint8_t { Sources, Placements };

// An alias row's version columns as stored. NULL ids read as empty texts.
struct StoredAliasVersion {
    std::string alias_id;
    bool tombstone = false;
    std::int64_t lamport_clock = 0;
    std::string device_id;
    std::string operation_id;
    std::string vector_clock_json;
    std::optional<std::string> payload_json;  // none when NULL
};

struct StoredSourceAlias {
    std::optional<std::string> canonical_source_id;
    StoredAliasVersion version;
};

struct StoredPlacementAlias {
    std::optional<std::string> canonical_placement_id;
    std::optional<std::string> canonical_source_id;
    std::optional<std::string> placement_kind;
    StoredAliasVersion version;
};

Result<std::optional<StoredSourceAlias>> find_source_alias(Connection& c, std::string_view alias_id);
Result<std::optional<StoredPlacementAlias>> find_placement_alias(Connection& c, std::string_view alias_id);

// The canonical id recorded for the alias, none when there is none.
Result<std::optional<std::string>> find_canonical_id(Connection& c, AliasTable table, std::string_view alias_id);

// The aliases whose canonical id is `canonical_id`, by alias id, so that between equal versions every
// device keeps the same one.
Result<std::vector<StoredAliasVersion>> read_aliases_of_canonical(Connection& c, AliasTable table,
                                                                  std::string_view canonical_id);

// The version one change gives an alias.
struct AliasVersionWrite {
    bool tombstone = false;
    std::int64_t lamport_clock = 0;
    std::string_view device_id;
    std::string_view operation_id;
    std::string_view vector_clock_json;
    std::optional<std::string_view> payload_json;
};

// Marks the aliases deleted under the version (its payload is not written: a deleted alias has none).
Result<void> tombstone_aliases(Connection& c, AliasTable table, const std::vector<std::string>& alias_ids,
                               const AliasVersionWrite& version);

// Records the alias: its canonical id and key are set only where none is recorded yet, the version only
// when `version_wins`.
Result<void> upsert_source_alias_version(Connection& c, std::string_view alias_id,
                                         const std::optional<std::string>& canonical_source_id,
                                         const std::optional<util::Sha256Digest>& relative_path_key,
                                         const AliasVersionWrite& version, bool version_wins);

// The same for a placement alias: its canonical placement, source and kind are set only where none is
// recorded yet.
Result<void> upsert_placement_alias_version(Connection& c, std::string_view alias_id,
                                            const std::optional<std::string>& canonical_placement_id,
                                            const std::optional<std::string>& canonical_source_id,
                                            const std::optional<std::string>& placement_kind,
                                            const AliasVersionWrite& version, bool version_wins);

}  // namespace vantarel::storage
