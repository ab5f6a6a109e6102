#pragma once
// The rows of other tables that travel with a synchronised entity, as the synchronisation reads and
// writes them: a poster's face rows (their home: storage/posters/poster_face_rows) and the room of a
// segment (the world-standard rows that travel too have their own home,
// storage/world_rows/world_standard_rows). Inside the caller's transaction; Database for a failing statement.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "error/result.hpp"
#include "storage/database/database.hpp"
#include "storage/posters/posters.hpp"

namespace vantarel::storage {

// One `wall_poster_faces` row of a poster, as it travels.
using SynchronisedPosterFace = PosterFaceRow;

// Reads the rows of many entities on one connection, each statement prepared once.
class EntityExtensionReader {
public:
    explicit EntityExtensionReader(Connection& connection) : connection_(connection) {}
    // By ordinal. `owner` is "normal" or "source".
    Result<std::vector<SynchronisedPosterFace>> poster_faces(std::string_view owner, std::string_view poster_id);

private:
    Connection& connection_;
    std::optional<Statement> faces_;
};

// The room of the plan segment, none when it is not here.
Result<std::optional<std::string>> find_segment_room(Connection& c, std::string_view segment_id);

}  // namespace vantarel::storage
