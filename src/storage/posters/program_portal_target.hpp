#pragma once
// The program a program poster docks in a portal, and the world (room) whose wall carries the poster.

#include <filesystem>
#include <string>
#include <string_view>

#include "error/result.hpp"
#include "storage/state/local_state.hpp"

namespace vantarel::storage {

struct ProgramPortalPoster {
    std::filesystem::path program;
    std::string room_id;
};

// PosterNotFound for an id without a mounted poster; InvalidPoster for a poster of another kind;
// CorruptData for a program poster without a complete target; CorruptPath for a target of another
// platform.
Result<ProgramPortalPoster> load_program_portal_poster(const LocalState& state, std::string_view poster_id);

}  // namespace vantarel::storage
