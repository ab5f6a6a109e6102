/*
 * Finds what a poster opens when it is launched. The stored target is read in one database run and
 * turned into a launch value after it, and a mounted source has its status refreshed before its
 * path is handed out.
 */
#include "storage/posters/posters.hpp"

#include <optional>

#include "storage/boxes/boxes.hpp"
#include "storage/database/database.hpp"

namespace vantarel::storage {
namespace {

// The ordinary poster's target columns, or the mounted source's id; neither: nothing.
struct StoredTarget {
    std::optional<StoredWallPosterTarget> poster;
    std::optional<std::string> source_id;
};

// At most one of the two members is set, and the ordinary poster wins; both empty means an unknown
// id, which the caller turns into PosterNotFound.
Result<StoredTarget> read_stored_target(Connection& c, std::string_view poster_id) {
    if (auto poster = VANTAREL_TRY(read_wall_poster_target(c, poster_id)))
        return StoredTarget{std::move(*poster), std::nullopt};
    if (auto source = VANTAREL_TRY(read_source_wall_poster_source(c, poster_id)))
        return StoredTarget{std::nullopt, std::move(*source)};
    return StoredTarget{};
}

Result<PosterLaunchTarget> target_of(const StoredWallPosterTarget& p) {
    if (p.kind == "website") {
        if (!p.website_url) return fail(ErrorKind::CorruptData);
        return PosterLaunchTarget(WebsiteLaunch{*p.website_url});
    }
    if (p.kind == "internet_world" || p.kind == "terminal") return PosterLaunchTarget(InWorldTarget{});
    if (p.kind == "program") {
        // Both columns are needed, since the platform tells how the native bytes are to be
        // decoded.
        if (!p.target_platform || !p.target_native) return fail(ErrorKind::CorruptData);
        const std::string native(p.target_native->begin(), p.target_native->end());
        auto path = VANTAREL_TRY(decode_native_locator(*p.target_platform, native));
        return PosterLaunchTarget(ProgramLaunch{std::move(path)});
    }
    // A display poster is a known kind with nothing to launch, so its error differs from that of
    // an unknown kind.
    if (p.kind == "display") return fail(ErrorKind::InvalidPoster);
    return fail(ErrorKind::CorruptData);
}

}  // namespace

Result<PosterLaunchTarget> load_poster_launch_target(const LocalState& state, std::string_view poster_id) {
    auto read = state.database->run(
        [&](Connection& c) -> SqlResult<Result<StoredTarget>> { return read_stored_target(c, poster_id); });
    // Two layers are unwrapped in turn: the outer one is a failure of the database run, the inner
    // one an error from the read itself.
    if (!read) return Unexpected(CoreError::database(std::move(read).error()));
    const StoredTarget stored = VANTAREL_TRY(std::move(*read));
    if (stored.poster) return target_of(*stored.poster);
    if (!stored.source_id) return fail(ErrorKind::PosterNotFound);
    auto checked = VANTAREL_TRY(refresh_source_status(state, *stored.source_id));
    return PosterLaunchTarget(SourceLaunch{std::move(checked.path)});
}

}  // namespace vantarel::storage
