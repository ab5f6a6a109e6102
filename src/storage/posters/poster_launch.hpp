#pragma once
// What opening a poster hands to the desktop: a web address, a program or the folder or file of a
// mounted source. Reading it writes nothing, except the availability a mounted source's probe records.

#include <filesystem>
#include <string>
#include <string_view>
#include <variant>

#include "error/result.hpp"
#include "storage/state/local_state.hpp"

namespace vantarel::storage {

struct WebsiteLaunch {
    std::string address;  // as stored
};
struct ProgramLaunch {
    std::filesystem::path path;
};
struct SourceLaunch {
    std::filesystem::path path;
};
// Internet-world and terminal posters open inside the world, never on the desktop.
struct InWorldTarget {};

using PosterLaunchTarget = std::variant<WebsiteLaunch, InWorldTarget, ProgramLaunch, SourceLaunch>;

// PosterNotFound for an id of neither table; InvalidPoster for a display poster; CorruptData for a
// website poster without address, a program poster without a complete target or an unknown kind;
// CorruptPath for a program target of another platform. A mounted source is probed first and its
// status recorded; the probe's error is answered as it comes.
Result<PosterLaunchTarget> load_poster_launch_target(const LocalState& state, std::string_view poster_id);

}  // namespace vantarel::storage
