#pragma once
// The synchronisation's stored payloads that name a source by id: placement intents still to be
// materialised, live placement aliases and the winning entity versions. When one source id takes the
// place of another, these are read, rewritten by the caller and written back. Inside the caller's
// transaction; Database for a failing statement.

#include <string>
#include <string_view>
#include <vector>

#include "error/result.hpp"
#include "storage/database/database.hpp"
#include "util/sha.hpp"

namespace vantarel::storage {

enum class SourcePayloadTable { PlacementIntents, PlacementAliases, EntityVersions };

// `kind` is empty but for entity versions.
struct StoredSourcePayload {
    std::string kind;
    std::string id;
    std::string payload;
};

// The rows of `table` whose payload names `source_id` (for placement aliases: live ones with a payload).
Result<std::vector<StoredSourcePayload>> payloads_naming_source(Connection& c, SourcePayloadTable table,
                                                                std::string_view source_id);

// Writes `payload` into the row, now naming `new_source_id`. An entity version keeps its version and
// gets `payload_hash`.
Result<void> replace_source_payload(Connection& c, SourcePayloadTable table, const StoredSourcePayload& row,
                                    std::string_view new_source_id, std::string_view payload,
                                    const util::Sha256Digest& payload_hash);

}  // namespace vantarel::storage
