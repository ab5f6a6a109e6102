#pragma once
// The stored version of one synchronised entity in `portable_entity_versions`, as the merge of an
// incoming change reads it. Inside the caller's transaction; Database for a failing statement.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "error/result.hpp"
#include "storage/database/database.hpp"

namespace vantarel::storage {

// NULL ids and clock read as empty texts.
struct StoredEntityVersion {
    std::int64_t lamport_clock = 0;
    std::string device_id;
    std::string operation_id;
    std::string vector_clock_json;
    bool tombstone = false;
    std::optional<std::string> payload_json;  // none when NULL
};

Result<std::optional<StoredEntityVersion>> find_entity_version(Connection& c, std::string_view entity_kind,
                                                               std::string_view entity_id);

}  // namespace vantarel::storage
