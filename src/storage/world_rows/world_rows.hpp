#pragma once
// The world tables: the `rooms` rows and what other stores read of them, a world's shell and poses, the
// world list, and the world-standard tables. Other modules include this header of the folder only.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "crypto/secrets.hpp"
#include "error/result.hpp"
#include "records/commands/floor_plan.hpp"
#include "records/commands/world_state.hpp"
#include "rules/footprint.hpp"
#include "rules/package_keys.hpp"
#include "storage/database/database.hpp"
#include "storage/database/world_rows_copy.hpp"

// The "world_uri" link of the segment or wall poster whose kind is `kind` and whose id is the SQL
// expression `id`, as the column `world_uri` of a select of that entity's own rows.
#define VANTAREL_WORLD_URI_COLUMN(kind, id)                                                        \
    "(SELECT links.target_uri FROM world_standard_links AS links WHERE links.entity_kind = '" kind \
    "' AND links.entity_id = " id " AND links.link_kind = 'world_uri') AS world_uri"

namespace vantarel::storage {

// The `rooms` table's own rows: new worlds, where a new world goes in the world list, and the small
// reads other stores make of it (whether a world exists, how many there are, the first, a name).

// A world without a password: revision 1, created and updated at `now`.
struct NewWorldRow {
    std::string_view id;
    std::string_view name;
    std::int64_t sort_order = 0;
    std::int32_t grid_width = 0;
    std::int32_t grid_depth = 0;
    std::string_view ceiling_color;
    std::string_view ceiling_style;
    std::string_view floor_color;
    std::string_view floor_material;
    std::string_view boundary_north_color;
    std::string_view boundary_south_color;
    std::string_view boundary_west_color;
    std::string_view boundary_east_color;
    double entry_x = 0;
    double entry_z = 0;
    double entry_yaw = 0;
    double player_x = 0;
    double player_z = 0;
    double player_yaw = 0;
    std::int64_t now = 0;
};

// The sort order one past the last world's (0 for the first world), in the main or an attached schema.
Result<std::int64_t> next_world_sort_order(Connection& c, std::string_view schema = "main");

Result<void> insert_world_row(Connection& c, const NewWorldRow& world);

// A copy of the copied world's row as the new world named `name`: its shell and arrival pose, the player
// at the arrival pose, no password unless the copy keeps it, revision 1, created and updated at the
// copy's time. False when the copied world is gone.
Result<bool> copy_world_row(Connection& c, const WorldRowsCopy& copy, std::string_view name, std::int64_t sort_order);

// The rows of the worlds that world `world_id`'s portals lead to, copied as they are from schema `from`
// to schema `to`; a world `to` has already stays as it is.
Result<void> copy_portal_target_world_rows(Connection& c, std::string_view world_id, std::string_view from,
                                           std::string_view to);

// Deletes the world's row; with a revision only at that revision (RevisionConflict otherwise).
Result<void> remove_world_row(Connection& c, std::string_view world_id, std::optional<std::int64_t> revision,
                              const WorldRowsIn& in = {});

// How many worlds there are.
Result<std::int64_t> count_worlds(Connection& c);

// How many worlds carry exactly this name.
Result<std::int64_t> count_worlds_named(Connection& c, std::string_view name);

// The first world of the list (by sort order, then creation); none when there is no world.
Result<std::optional<std::string>> first_world_id(Connection& c);

// The world's name; none when there is no such world.
Result<std::optional<std::string>> read_world_name(Connection& c, std::string_view world_id);

// Reading worlds' rows as the records the interface receives: one world for the commands that change a
// world and answer with it, every world for the world list.

// The `rooms` columns the world record is decoded from, without a WHERE clause.
inline constexpr std::string_view kRoomRowSelect =
    "SELECT id, name, grid_width, grid_depth, ceiling_color, ceiling_style, floor_color, floor_material, "
    "boundary_north_color, boundary_south_color, boundary_west_color, boundary_east_color, password_salt, "
    "password_hash, entry_x, entry_z, entry_yaw, player_x, player_z, player_yaw, revision, created_at, updated_at "
    "FROM rooms";

// The world `room_id` on a connection the caller holds (inside its transaction, say). NotFound when
// there is no such world; Database when the query fails; the decoder's failure for a damaged row.
Result<records::WorldDto> read_room_row(Connection& connection, std::string_view room_id);

// The same on the pool, taking the connection for this one read.
Result<records::WorldDto> load_room_row(DatabasePool& pool, std::string_view room_id);

// Every world, by sort order, then creation.
Result<std::vector<records::WorldDto>> load_room_rows(DatabasePool& pool);

// The world rows as the start-up world list reads them, before any world is loaded: each column as it
// is stored, or marked unreadable, so that one damaged row never blocks start-up.

// Every world in navigation order (sort order, then creation time). Database.
Result<std::vector<records::StoredWorldMetadata>> read_world_metadata(DatabasePool& pool);

// A world's two stored poses: the arrival pose (part of the world, so revision-checked and recorded for
// synchronisation) and the player's last pose (device bookkeeping, written as it comes).

struct WorldPose {
    double x = 0;
    double z = 0;
    double yaw = 0;
};

// The world's grid size. NotFound without the world; CorruptData for a size that is not a 32-bit integer.
Result<rules::RoomSize> load_world_grid_size(DatabasePool& pool, std::string_view world_id);

// Stores the arrival pose at `revision` and raises it. RevisionConflict when the world changed or went.
Result<void> store_world_entry_pose(DatabasePool& pool, std::string_view world_id, const WorldPose& pose,
                                    std::int64_t revision);

// Stores both poses of a world being made, as part of making it: its revision and time stamp stay those
// of its creation. A world that went in between simply takes no row.
Result<void> store_new_world_poses(DatabasePool& pool, std::string_view world_id, const WorldPose& entry,
                                   const WorldPose& player);

// Stores the player's pose; a world that went in between simply takes no row.
Result<void> store_world_player_pose(DatabasePool& pool, std::string_view world_id, const WorldPose& pose);

// Every world's player pose, as an undo keeps this device's own state across the restore of an image.
struct WorldPlayerPose {
    std::string world_id;
    WorldPose pose;
};
SqlResult<std::vector<WorldPlayerPose>> read_player_poses(Connection& c);
// Puts a pose read above back as it was (its time stamp untouched); a world that is not there takes none.
SqlResult<void> restore_player_pose(Connection& c, const WorldPlayerPose& pose);

// The columns of a world's row that the floor-plan changes read and write: its grid size, the surfaces
// of its shell (ceiling, floor, the four outer walls) and its password, with the password check before a
// stored world is shown or copied (one read, outside any transaction or on the caller's connection).

// The grid size of world `room_id`; none when there is no such world. A size beyond 32 bits is
// CorruptData.
Result<std::optional<rules::RoomSize>> read_room_size(Connection& c, std::string_view room_id);

// A world's id and grid size.
struct WorldGridSize {
    std::string id;
    rules::RoomSize size;
};
// Every world but `except_room_id`, in list order, with its grid size; sizes are read as read_room_size.
Result<std::vector<WorldGridSize>> list_other_room_sizes(Connection& c, std::string_view except_room_id);

// The first world of the list (by sort order, then creation, then id) with its grid size; none when
// there is no world. Sizes are read as read_room_size.
Result<std::optional<WorldGridSize>> read_first_room_size(Connection& c);

// Whether world `room_id` exists.
Result<bool> room_exists(Connection& c, std::string_view room_id);

// The shell values to write; a value left out keeps what is stored. Colours come validated.
struct WorldShellChange {
    std::optional<std::string> ceiling_color;
    std::optional<records::CeilingStyle> ceiling_style;
    std::optional<std::string> floor_color;
    std::optional<records::FloorMaterial> floor_material;
    std::optional<std::string> boundary_north_color;
    std::optional<std::string> boundary_south_color;
    std::optional<std::string> boundary_west_color;
    std::optional<std::string> boundary_east_color;
};
// Writes the values to world `room_id` at `revision`, raising it, and answers the world as stored.
// NotFound when there is no such world, RevisionConflict when it moved on.
Result<records::WorldDto> write_world_shell(Connection& c, std::string_view room_id, std::int64_t revision,
                                            const WorldShellChange& change);

// Checks a password against the `password_salt` and `password_hash` columns of the current `rooms` row
// (the rules of crypto::verify_world_password); a row without both columns is a Database failure.
Result<void> verify_world_password(const Statement& room_row, const std::optional<std::string_view>& password);

// NotFound, CorruptData, WorldPasswordRequired, Crypto, InvalidWorldPassword, Database.
Result<void> check_world_password(DatabasePool& pool, std::string_view world_id,
                                  const std::optional<std::string>& password);
Result<void> check_world_password(Connection& c, std::string_view world_id, const std::optional<std::string>& password);

// Checks the password offered for world `room_id` at `revision` (NotFound, RevisionConflict, then the
// password rules of `verify_world_password`) and answers whether the world is protected.
Result<bool> check_world_password(Connection& c, std::string_view room_id, std::int64_t revision,
                                  const std::optional<std::string_view>& offered);

// Stores the world's new password verifier, or none to open it, at `revision`, raising it.
Result<void> write_world_password(Connection& c, std::string_view room_id,
                                  const std::optional<crypto::PasswordVerifier>& verifier, std::int64_t revision);

// The world-standard tables: each entity's standard identity (`world_standard_identities`), the
// "world_uri" link of a segment or wall poster (`world_standard_links`) and a world's standard metadata
// (`world_standard_metadata`). The package import writes them for a new world, the synchronisation
// replaces them as other devices' changes arrive, the export and the synchronisation read them. Inside
// the caller's transaction unless a pool is given; Database for a failing statement.

// What a write does with a row already there under the same key: the import makes new rows only, so a
// taken key is its Database failure; the synchronisation replaces the row.
enum class ExistingStandardRow { Refuse, Replace };

Result<void> write_world_standard_identity(Connection& c, std::string_view world_id, std::string_view entity_kind,
                                           std::string_view entity_id, std::string_view standard_id,
                                           ExistingStandardRow existing);

// The entity's "world_uri" link.
Result<void> write_world_uri_link(Connection& c, std::string_view world_id, std::string_view entity_kind,
                                  std::string_view entity_id, std::string_view target_uri,
                                  ExistingStandardRow existing);

// A world's `world_standard_metadata` row; `derived_from_json` is the compact JSON text.
struct WorldStandardMetadataRow {
    std::optional<std::string> canonical_url;
    std::optional<std::string> derived_from_json;
    std::optional<std::string> imported_snapshot_digest;
    std::int64_t imported_revision = 1;  // the schema's default
};

// A new row is created `now`; a replaced row keeps its creation time.
Result<void> write_world_standard_metadata(Connection& c, std::string_view world_id,
                                           const WorldStandardMetadataRow& row, std::int64_t now,
                                           ExistingStandardRow existing);

// The entity's links of every kind, and its standard identity.
Result<void> remove_entity_world_links(Connection& c, std::string_view entity_kind, std::string_view entity_id);
Result<void> remove_entity_standard_identity(Connection& c, std::string_view identity_kind, std::string_view entity_id);

// Copies the links of the copied world's segments and wall posters to their copies in the new world,
// named as the world copy names them.
Result<void> copy_world_standard_links(Connection& c, const WorldRowsCopy& copy);

// The world a reference names: the world whose "world" identity is `reference`, else the world with that
// id; none when neither is here.
Result<std::optional<std::string>> find_world_by_reference(Connection& c, std::string_view reference);

// Reads the rows of many entities on one connection, each statement prepared once. (An entity's
// standard id comes with its own row: EntityRowSelect.)
class WorldStandardReader {
public:
    explicit WorldStandardReader(Connection& connection) : connection_(connection) {}
    Result<std::optional<std::string>> world_uri(std::string_view entity_kind, std::string_view entity_id);
    Result<std::optional<WorldStandardMetadataRow>> world_metadata(std::string_view world_id);

private:
    Connection& connection_;
    std::optional<Statement> link_, metadata_;
};

// (entity kind, entity id) → standard id of the world's own identity rows; a later row wins.
Result<rules::PackageKeyMap> read_identity_rows(DatabasePool& pool, std::string_view room_id);
// Room id → standard id of every world's "world" identity row.
Result<std::map<std::string, std::string>> read_world_identity_rows(DatabasePool& pool);
// (entity kind, entity id) → target URI of the world's "world_uri" links.
Result<rules::PackageKeyMap> read_world_link_rows(DatabasePool& pool, std::string_view room_id);
// The world's metadata row; the schema's defaults (no texts, revision 1) without one.
Result<WorldStandardMetadataRow> read_world_standard_metadata(DatabasePool& pool, std::string_view room_id);

}  // namespace vantarel::storage
