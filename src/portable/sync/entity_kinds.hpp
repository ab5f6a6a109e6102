#pragma once
// The synchronised entity kinds: which table each names, which of its columns travel between devices,
// and the checks an incoming payload passes before anything of it is written.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "error/result.hpp"
#include "json/value.hpp"
#include "storage/database/database.hpp"
#include "storage/sync_state/sync_state.hpp"

namespace vantarel::portable::sync {

struct EntityKindInfo {
    std::string_view kind;
    std::string_view table;
    std::optional<std::string_view> identity_kind;  // the kind of its world-standard identity row
    bool local_scope_possible = false;              // rows of a 'local_world' storage scope never travel
    std::optional<std::string_view> poster_owner;   // posters: the owner of their face rows
    bool single_row = false;                        // the settings rows, entity id "1"
};

// Only names from the kind table and the live schema are ever quoted; payload texts are bound as parameters.
using storage::quoted_identifier;

// The twelve kinds, in the order of the kind table.
std::span<const EntityKindInfo> entity_kinds();

// The twelve kinds, matched exactly (byte for byte); none for any other text.
const EntityKindInfo* find_entity_kind(std::string_view kind);
std::optional<std::string_view> entity_kind_table_name(std::string_view kind);
// The poster kind whose face rows carry `poster_owner` ("normal", "source"); none for any other text.
const EntityKindInfo* find_poster_kind(std::string_view poster_owner);

// Whether a column of the kind's table travels between devices.
bool is_portable_column(std::string_view kind, std::string_view column);

// The table's portable columns in table order, read from the live schema on `connection`; CorruptData
// when no portable column is "id" (always for "source" and "poster_asset"), Database on a failed read.
Result<std::vector<std::string>> portable_table_columns(storage::Connection& connection, std::string_view kind,
                                                        std::string_view table);

// The identity check of every incoming upsert: the payload's "id" names the entity, and the entity id
// follows the entity-id rule. InvalidWorkspaceMetadata otherwise.
Result<void> validate_entity_payload(const json::Value& payload, std::string_view kind, std::string_view entity_id);

// The kind's own shape rules (posters, segments, rooms); InvalidWorkspaceMetadata.
Result<void> validate_entity_payload_shape(std::string_view kind, const json::Value& payload);

Result<void> validate_world_uri(std::string_view uri);
Result<void> validate_world_standard_metadata(const json::Value& metadata);
Result<void> validate_derived_from(const json::Value& derived_from);

}  // namespace vantarel::portable::sync
