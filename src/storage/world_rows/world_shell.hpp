#pragma once
// The columns of a world's row that the floor-plan changes read and write: its grid size, the surfaces
// of its shell (ceiling, floor, the four outer walls) and its password, with the password check before a
// stored world is shown or copied (one read, outside any transaction or on the caller's connection).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "crypto/secrets.hpp"
#include "error/result.hpp"
#include "records/commands/floor_plan.hpp"
#include "rules/footprint.hpp"
#include "storage/database/database.hpp"

namespace vantarel::storage {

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

}  // namespace vantarel::storage
