#pragma once
// The home of `wall_poster_faces`: every read and write of a poster's face rows. A row names the poster by
// its owner kind ("normal" for `wall_posters`, "source" for `source_wall_posters`) and id, and one wall
// face by segment and side, with its place in the poster's run. Everything runs on the caller's
// connection, inside its transaction; Database for a failing statement.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "error/result.hpp"
#include "storage/database/database.hpp"
#include "storage/database/world_rows_copy.hpp"

namespace vantarel::storage {

// One face row of a poster.
struct PosterFaceRow {
    std::string segment_id;
    std::string side;  // "negative" / "positive"
    std::int64_t ordinal = 0;
};

// The poster's face rows by ordinal. The statement is prepared once into `kept` and reused by later calls.
Result<std::vector<PosterFaceRow>> list_poster_face_rows(Connection& c, std::optional<Statement>& kept,
                                                         std::string_view owner, std::string_view poster_id);

// Replaces the poster's face rows by `faces`, ordinals as given.
Result<void> replace_poster_face_rows(Connection& c, std::string_view owner, std::string_view poster_id,
                                      std::span<const PosterFaceRow> faces);

// The poster holding one face, as its owner text and id; none when the face is free.
struct FaceHolder {
    std::string owner;
    std::string poster_id;
};
Result<std::optional<FaceHolder>> find_face_holder(Connection& c, std::string_view segment_id, std::string_view side);

// Segment id → owner text of every taken face on `side` of world `room_id`.
Result<std::unordered_map<std::string, std::string>> list_world_face_owners(Connection& c, std::string_view room_id,
                                                                            std::string_view side);

// Whether a mounted folder or file shortcut has a face on any of the segments.
Result<bool> has_mounted_shortcut(Connection& c, std::span<const std::string> segment_ids);

// The same for every drawn segment of world `room_id` (outer-wall faces left out).
Result<bool> drawing_has_mounted_shortcut(Connection& c, std::string_view room_id);

// Copies the face rows of the copied world to the new world under the copied poster and segment ids:
// those of every ordinary poster, and of the mounted sources whose folder source is portable (the
// mounted sources the copy takes). Faces carry no time.
Result<void> copy_world_poster_faces(Connection& c, const WorldRowsCopy& copy);

}  // namespace vantarel::storage
