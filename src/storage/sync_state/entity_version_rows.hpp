#pragma once
// The `portable_entity_versions` and `portable_tombstones` tables: the stored version of every
// synchronised entity (who wrote its current state, under which clocks, its payload and digest) and the
// tombstone of each deleted one. Inside the caller's transaction; Database for a failing statement.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "error/result.hpp"
#include "storage/database/database.hpp"
#include "util/sha.hpp"

namespace vantarel::storage {

struct EntityVersionRow {
    std::string_view entity_kind;
    std::string_view entity_id;
    std::int64_t lamport_clock = 0;
    std::string_view device_id;
    std::string_view operation_id;
    util::Sha256Digest payload_hash{};
    std::string_view vector_clock_json;
    bool tombstone = false;
    std::optional<std::string_view> payload_json;  // none for a deletion
};

// Records versions one after another on one connection, each replacing the entity's stored one: a
// deletion also records its tombstone, any other version removes the entity's tombstone. With
// TombstoneRemoval::Batched those removals wait for finish() (or the next deletion, so that the order of
// the changes holds), which removes them with a few statements instead of one each.
class EntityVersionStore {
public:
    enum class TombstoneRemoval { Immediate, Batched };
    explicit EntityVersionStore(Connection& connection, TombstoneRemoval removal = TombstoneRemoval::Immediate)
        : connection_(connection), removal_(removal) {}

    Result<void> store(const EntityVersionRow& row);
    // Removes the tombstones still waiting; a batched store is complete only after it.
    Result<void> finish();

private:
    Connection& connection_;
    TombstoneRemoval removal_;
    std::optional<Statement> version_, mark_;
    std::vector<std::pair<std::string, std::string>> revived_;
};

// A live (not deleted) stored version as a checkpoint carries it.
struct LiveEntityVersion {
    std::string entity_kind;
    std::string entity_id;
    std::string payload_json;
    std::int64_t lamport_clock = 0;
    std::string device_id;
    std::string operation_id;
};

// Every live version by kind and id, handed to `take` one by one; a failure of `take` stops the read and
// is returned.
Result<void> read_live_entity_versions(Connection& c, const std::function<Result<void>(LiveEntityVersion&&)>& take);

}  // namespace vantarel::storage
