#pragma once
// Which wall faces a poster covers: walking a run of single wall cells from an anchor, choosing the run
// a mounted box gets around the aimed cell, and the bookkeeping every poster change shares (which
// table holds a poster, its room and revision, the per-room count). Everything runs on the caller's
// connection, normally inside its transaction.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "error/result.hpp"
#include "records/enums.hpp"
#include "storage/database/database.hpp"

namespace vantarel::storage {

// A room holds at most this many posters, ordinary and mounted together.
inline constexpr std::int64_t kMaxPostersPerRoom = 128;

enum class PosterOwner { Normal, Source };
std::string_view poster_owner_text(PosterOwner owner);  // "normal" / "source"

struct PosterIdentity {
    PosterOwner owner = PosterOwner::Normal;
    std::string id;
};

// One covered face: its wall segment and that segment's room, in run order (the first is the anchor).
struct CoveredFace {
    std::string segment_id;
    std::string room_id;
    friend bool operator==(const CoveredFace&, const CoveredFace&) = default;
};

// The faces of `cells` consecutive wall cells from the anchor towards growing coordinate on `side`.
// InvalidPosterPlace: a count outside 1 to 8, an anchor that is no plain single wall cell, the outer face
// of an outer wall, a gap, door, window or longer section in the run. WallFaceOccupied: a face held by
// another ordinary poster. WallHasSourcePoster: a face held by a mounted source. PlanElementNotFound: no anchor.
// CorruptData: unreadable stored orientation, side or owner. The faces of `own` count as free. Outer-wall
// cells get their rows on the way.
Result<std::vector<CoveredFace>> resolve_wall_face_run(Connection& c, std::string_view anchor_segment_id,
                                                       records::DoorSide side, std::int32_t cells,
                                                       const std::optional<PosterIdentity>& own);

// The run a mounted box covers: the free faces next to the aimed one on the same wall line (at most 7
// either way), at most 8 of them, centred on the aimed cell and slid to stay inside the free stretch.
Result<std::vector<CoveredFace>> choose_source_wall_faces(Connection& c, std::string_view aimed_segment_id,
                                                          records::DoorSide side);

// "<room>:boundary:<side>:<index>".
std::string format_boundary_segment_id(std::string_view room_id, records::BoundaryWallSide side, std::int32_t index);

// Whether the aimed face (offset 0 along the wall line) is a usable wall face that no poster occupies:
// `wall_line_segments` maps offsets along the line to segment ids, `taken_wall_faces` maps each occupied
// segment of that side to its poster's owner kind.
bool anchor_wall_face_is_free(const std::unordered_map<std::int32_t, std::string>& wall_line_segments,
                              const std::unordered_map<std::string, std::string>& taken_wall_faces);

struct PosterPlace {
    PosterOwner owner = PosterOwner::Normal;
    std::string room_id;
    std::int64_t revision = 0;
};

// Looks in `wall_posters`, then in `source_wall_posters`; PosterNotFound in neither.
Result<PosterPlace> find_poster_room_and_revision(Connection& c, std::string_view poster_id);

// Raises the revision (and `updated_at`) under the expected revision; RevisionConflict when no row changed.
Result<void> bump_poster_revision(Connection& c, PosterOwner owner, std::string_view poster_id,
                                  std::int64_t expected_revision);

// Ordinary and mounted posters whose anchor lies in the room.
Result<std::int64_t> count_room_posters(Connection& c, std::string_view room_id);

// Replaces the poster's face rows by `faces` in order (ordinals 0, 1, ...).
Result<void> write_poster_faces(Connection& c, PosterOwner owner, std::string_view poster_id, records::DoorSide side,
                                const std::vector<CoveredFace>& faces);

}  // namespace vantarel::storage
