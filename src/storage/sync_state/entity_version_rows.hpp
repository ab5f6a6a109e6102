#pragma once
// The `portable_entity_versions` and `portable_tombstones` tables: the stored version of every
// synchronised entity (who wrote its current state, under which clocks, its payload and digest) and the
// tombstone of each deleted one. Inside the caller's transaction; Database for a failing statement.

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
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

// Records versions one after another on one connection, its statements prepared once, each replacing the
// entity's stored one: a deletion also records its tombstone, any other version removes the entity's
// tombstone. With TombstoneKeys::Read, for a store that records many versions in a transaction that
// changes tombstones only through it, the keys of the tombstones are read once when there are few, and a
// version of an entity without one runs no removal.
class EntityVersionStore {
public:
    enum class TombstoneKeys { Unread, Read };
    explicit EntityVersionStore(Connection& connection, TombstoneKeys keys = TombstoneKeys::Unread)
        : connection_(connection), read_keys_(keys == TombstoneKeys::Read) {}
    Result<void> store(const EntityVersionRow& row);

private:
    Result<bool> may_have_tombstone(std::string_view kind, std::string_view id);

    // Orders (kind, id) pairs of owned and of viewed texts alike.
    struct KeyOrder {
        using is_transparent = void;
        template <class A, class B>
        bool operator()(const A& a, const B& b) const {
            return std::pair<std::string_view, std::string_view>(a.first, a.second) <
                   std::pair<std::string_view, std::string_view>(b.first, b.second);
        }
    };

    Connection& connection_;
    bool read_keys_;
    std::optional<Statement> version_, mark_, revive_;
    std::optional<std::set<std::pair<std::string, std::string>, KeyOrder>> tombstone_keys_;
};

// Every stored version, deleted ones included.
Result<std::int64_t> count_entity_versions(Connection& c);

// How many live versions there are and the characters of their payloads.
struct LiveEntityWeight {
    std::int64_t count = 0;
    std::int64_t payload_bytes = 0;
};
Result<LiveEntityWeight> read_live_entity_weight(Connection& c);

// Gives entity `to_id` of `kind` the stored version of `from_id`, unless `to_id` has one already.
Result<void> copy_entity_version(Connection& c, std::string_view kind, std::string_view from_id,
                                 std::string_view to_id);

// The payload of the entity's stored version; none when it has none or is deleted.
Result<std::optional<std::string>> live_entity_payload(Connection& c, std::string_view kind, std::string_view id);

// The kind, id and payload of every live stored version whose payload names source `source_id`.
struct EntityVersionPayload {
    std::string kind;
    std::string id;
    std::string payload_json;
};
Result<std::vector<EntityVersionPayload>> entity_version_payloads_naming_source(Connection& c,
                                                                                std::string_view source_id);

// Replaces the payload (and its digest) of the entity's stored version, stamped `now`.
Result<void> replace_entity_version_payload(Connection& c, std::string_view kind, std::string_view id,
                                            std::string_view payload, const util::Sha256Digest& payload_hash,
                                            std::int64_t now);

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
