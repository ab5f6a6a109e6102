#pragma once
// The payload of one synchronised entity as this device's rows hold it: the portable columns of its row
// under their column names, and the rows of other tables that belong to it (poster faces, world links,
// world-standard identities and metadata) as extension members.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "error/result.hpp"
#include "json/value.hpp"
#include "storage/database/database.hpp"
#include "storage/sync_state/sync_state.hpp"
#include "storage/world_rows/world_rows.hpp"

namespace vantarel::portable::sync {

// None when the row does not exist or is not a portable row. Reads only, on `connection` (inside the
// caller's transaction when it holds one). InvalidWorkspaceMetadata for an unknown kind or a stored JSON
// text that does not parse, CorruptData for a kind without a portable id column or a BLOB in a portable
// column, Database on a failed read.
Result<std::optional<json::Document>> read_entity_payload(storage::Connection& connection, std::string_view kind,
                                                          std::string_view entity_id);

// Reads many payloads on one connection (inside one transaction), keeping each kind's column list and
// prepared statements between calls; the schema must not change while it lives.
class EntityPayloadReader {
public:
    explicit EntityPayloadReader(storage::Connection& connection)
        : connection_(connection), extensions_(connection), standard_(connection) {}
    Result<std::optional<json::Document>> read(std::string_view kind, std::string_view entity_id);

private:
    struct KindRows {
        std::vector<std::string> columns;
        storage::EntityRowSelect row;
        std::vector<std::size_t> by_name;  // the columns' indices in the order of their names
    };

    storage::Connection& connection_;
    std::map<std::string, KindRows, std::less<>> kinds_;
    storage::EntityExtensionReader extensions_;
    storage::WorldStandardReader standard_;
    std::vector<json::Member> members_;  // one payload's members while it is built, its room kept
};

// Strict parse of a stored JSON text (one value, white space only after it, repeated names refused);
// InvalidWorkspaceMetadata otherwise.
Result<json::Document> parse_payload_json(std::string_view text);

}  // namespace vantarel::portable::sync
