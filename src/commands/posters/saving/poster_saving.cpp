// Saving a website, internet-world, terminal or display poster as one undoable change. The still image
// of a video poster is downloaded before the write gate is taken, so a slow image host holds up no
// other change; a download that fails only leaves the poster without a new image.

#include <optional>
#include <string>
#include <utility>

#include "commands/posters/saving/saving_commands.hpp"
#include "commands/posters/saving/video_stills.hpp"
#include "dispatch/command_answers.hpp"
#include "dispatch/undoable_change.hpp"
#include "native/program_portals.hpp"
#include "native/terminals/terminal_registry.hpp"
#include "records/commands/wall_poster.hpp"
#include "storage/posters/posters.hpp"
#include "url/video_links.hpp"
#include "util/unicode.hpp"

namespace vantarel::commands {
namespace {

using records::WallPosterKind;

constexpr std::string_view kSaveLabel = "Save wall poster";

// The video a website poster shows, recognised from its address as typed.
std::optional<std::string> shown_video(const records::UpsertWallPosterInput& in) {
    if (in.kind != WallPosterKind::Website || in.internet_target_url || !in.website_url) return std::nullopt;
    return url::parse_youtube_video_url(*in.website_url);
}

bool is_blank(const std::optional<std::string>& text) { return !text || util::trim_white_space(*text).empty(); }

// A poster that already has artwork keeps it, so its still is not even downloaded.
std::optional<rules::ValidatedImage> download_still(const internet::HttpsClient* client,
                                                    const storage::LocalState& state,
                                                    const records::UpsertWallPosterInput& in,
                                                    std::string_view video_id) {
    if (!client) return std::nullopt;
    if (in.poster_id) {
        const auto has_artwork = storage::normal_poster_has_artwork(*state.database, *in.poster_id);
        if (has_artwork && *has_artwork) return std::nullopt;
    }
    return fetch_video_still(*client, video_id);
}

// What the poster opens, when its kind and addresses agree.
std::optional<storage::PosterTarget> target_of(const records::UpsertWallPosterInput& in) {
    const bool website = in.website_url.has_value();
    const bool world = in.internet_target_url.has_value();
    switch (in.kind) {
    case WallPosterKind::Website:
        if (website && !world) return storage::WebsiteTarget{*in.website_url};
        break;
    case WallPosterKind::InternetWorld:
        if (world && !website) return storage::InternetWorldTarget{*in.internet_target_url};
        break;
    case WallPosterKind::Terminal:
        if (!website && !world) return storage::TerminalTarget{};
        break;
    case WallPosterKind::Display:
        if (!website && !world) return storage::DisplayTarget{};
        break;
    case WallPosterKind::Program:
    case WallPosterKind::Source: break;
    }
    return std::nullopt;
}

}  // namespace

void end_changed_poster_sessions(const dispatch::StateRegistry& states, std::string_view poster_id,
                                 bool still_a_terminal) {
    if (!still_a_terminal && states.terminals) states.terminals->stop_poster_sessions(poster_id);
    if (states.native_app_portals) states.native_app_portals->close_poster_sessions(poster_id);
}

Outcome upsert_wall_poster(CommandCall& call, records::UpsertWallPosterInput input) {
    const storage::LocalState& state = *call.local_access->state;

    const auto video = shown_video(input);
    std::optional<rules::ValidatedImage> still;
    if (video) {
        if (is_blank(input.alt_text))
            input.alt_text = "Thumbnail for " + std::string(util::trim_white_space(input.title)) + " on YouTube";
        still = download_still(call.states().https.get(), state, input, *video);
    }
    const auto target = target_of(input);
    if (!target) return dispatch::answer(Result<void>(fail(ErrorKind::InvalidPoster)));

    return dispatch::answer(dispatch::run_undoable_change(
        state, kSaveLabel,
        [&](const storage::LocalState& s) -> Result<dispatch::ChangeOutcome<records::WallPosterDto>> {
            auto saved = VANTAREL_TRY(storage::store_wall_poster(*s.database, *target, input));
            // The still is a bonus: when it cannot be stored the poster stays saved as it is.
            if (still) {
                auto with_still = storage::store_still_as_new_artwork(*s.database, saved.id, saved.revision, *still);
                if (with_still && *with_still) saved = std::move(**with_still);
            }
            end_changed_poster_sessions(call.states(), saved.id, saved.kind == WallPosterKind::Terminal);
            return dispatch::changed(std::move(saved));
        }));
}

}  // namespace vantarel::commands
