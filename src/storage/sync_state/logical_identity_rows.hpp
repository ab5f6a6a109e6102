#pragma once
// The rows the one-time logical-identity repair reads and marks: portable sources page by page with the
// alias each has, the box versions and boxes without a placement intent, and the record that it is done.
// Inside the caller's transaction; Database for a failing statement.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "error/result.hpp"
#include "storage/database/database.hpp"
#include "util/sha.hpp"

namespace vantarel::storage {

struct PortableSourcePageRow {
    std::string id;
    std::string platform;
    std::string locator;
    std::int64_t created_at = 0;
    std::optional<std::string> canonical;   // the alias's canonical source, when one is recorded
    std::optional<util::Sha256Digest> key;  // its relative path key, when 32 bytes
};

// Portable sources only (sources of local worlds never travel), after `cursor` (created_at, id), in that
// order, at most `limit`.
Result<std::vector<PortableSourcePageRow>> portable_source_page(
    Connection& c, const std::optional<std::pair<std::int64_t, std::string>>& cursor, std::int64_t limit);

struct LiveBoxVersion {
    std::int64_t lamport_clock = 0;
    std::string device_id;
    std::string operation_id;
    std::string vector_clock_json;
};
Result<std::optional<LiveBoxVersion>> read_live_box_version(Connection& c, std::string_view box_id);

// Portable boxes that have no placement intent yet, by id, at most `limit`.
Result<std::vector<std::string>> portable_boxes_without_intent(Connection& c, std::int64_t limit);

// Whether the start-up migration `key` is recorded as done.
Result<bool> startup_migration_recorded(Connection& c, std::string_view key);

// The start-up migration `key` is done, stamped `now` (again: nothing changes).
Result<void> record_startup_migration(Connection& c, std::string_view key, std::int64_t now);

}  // namespace vantarel::storage
