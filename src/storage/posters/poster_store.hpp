#pragma once
// Creating or replacing an ordinary poster: every field checked, its faces resolved, the row and its
// faces written in one transaction. Artwork is stored separately (store_poster_artwork).

#include <filesystem>
#include <string>
#include <variant>

#include "error/result.hpp"
#include "records/commands/wall_poster.hpp"
#include "storage/database/database.hpp"

namespace vantarel::storage {

// What the poster opens, as the command that stores it decided.
struct WebsiteTarget {
    std::string address;
};
struct InternetWorldTarget {
    std::string address;
};
struct TerminalTarget {};
struct ProgramTarget {
    std::filesystem::path path;  // a file the user picked on this device
};
struct DisplayTarget {};
using PosterTarget = std::variant<WebsiteTarget, InternetWorldTarget, TerminalTarget, ProgramTarget, DisplayTarget>;

// Field rules (title, texts, geometry, colours, the target, the input's addresses, their agreement with
// the target), then create (no id and no revision) or update (both) under the per-room limit and the
// revision. InvalidPoster, InvalidColor, InvalidInternetWorldUrl, InvalidFile (a program that is no
// plain readable file), PosterNotFound, RevisionConflict, PosterArtworkNeedsAltText (an update clearing the
// alternative text of a poster with artwork), PosterLimitReached (a 129th poster in the room) and the
// face-run errors.
Result<records::WallPosterDto> store_wall_poster(DatabasePool& pool, const PosterTarget& target,
                                                 const records::UpsertWallPosterInput& input);

}  // namespace vantarel::storage
