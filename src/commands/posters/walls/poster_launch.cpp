// Opening what a poster stands for on the desktop. Nothing is changed; a mounted source's probe records
// its availability.

#include <sys/stat.h>

#include <filesystem>
#include <system_error>

#include "commands/posters/walls/poster_commands.hpp"
#include "dispatch/command_answers.hpp"
#include "platform/opener.hpp"
#include "storage/posters/posters.hpp"
#include "url/web_links.hpp"

namespace vantarel::commands {
namespace {

namespace fs = std::filesystem;
using dispatch::Failure;

Outcome refused(ErrorKind kind) { return Unexpected(Failure::from(CoreError(kind))); }

Outcome launch_failed(std::string_view context, std::string_view debug) {
    return Unexpected(Failure::mapped(normalize_native_error(context, debug, CoreError(ErrorKind::LaunchFailed))));
}

Outcome answered(Expected<void, IoError> opened, std::string_view context) {
    if (!opened) return launch_failed(context, opened.error().debug());
    return std::string(dispatch::kNoResult);
}

// Poster rows also arrive from other devices and from packages, so the stored address is checked again
// and only its normalised form is opened: http and https only, never a file or a custom scheme.
Outcome open_website(const CommandCall& call, const storage::WebsiteLaunch& site) {
    auto address = url::normalized_web_link(site.address);
    if (!address) return refused(ErrorKind::InvalidPoster);
    return answered(call.states().app->opener->open_url(*address), "launch_wall_poster.website");
}

// Only a program picked on this device is started: the stored path must still name, as it stands, the
// plain file that was chosen (its canonical form, no link on the way, no folder).
Outcome open_program(const CommandCall& call, const storage::ProgramLaunch& program) {
    constexpr std::string_view kContext = "launch_wall_poster.program";
    const fs::path& path = program.path;
    if (!path.is_absolute()) return refused(ErrorKind::InvalidPoster);
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        const std::error_code error(errno, std::generic_category());
        return launch_failed(kContext, "program target unavailable: " + error.message());
    }
    if (!S_ISREG(st.st_mode)) return refused(ErrorKind::InvalidPoster);
    std::error_code error;
    const fs::path canonical = fs::canonical(path, error);
    if (error) return launch_failed(kContext, "program target unavailable: " + error.message());
    if (canonical != path) return refused(ErrorKind::InvalidPoster);
    return answered(call.states().app->opener->open_path(path), kContext);
}

}  // namespace

Outcome launch_wall_poster(CommandCall& call, std::string id) {
    auto target = storage::load_poster_launch_target(*call.local_access->state, id);
    if (!target) return Unexpected(Failure::from(std::move(target).error()));
    if (const auto* site = std::get_if<storage::WebsiteLaunch>(&*target)) return open_website(call, *site);
    if (const auto* program = std::get_if<storage::ProgramLaunch>(&*target)) return open_program(call, *program);
    if (const auto* source = std::get_if<storage::SourceLaunch>(&*target))
        return answered(call.states().app->opener->open_path(source->path), "launch_wall_poster.source");
    return refused(ErrorKind::InvalidPoster);
}

}  // namespace vantarel::commands
