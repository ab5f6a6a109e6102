/*
 * Answers the internet-world commands by handing them to the shared remote_world state and
 * wrapping each result with dispatch::answer. Loading a world or its chunks needs the concrete
 * InternetWorldService and first casts to it; the other commands call through remote_world
 * directly, which must therefore be set. Downloads take three steps: look up a name for the
 * session's file, let the user pick a destination, then save by the same identifiers. A successful
 * load also ends the running terminals and program portals.
 */
#include "commands/internet/internet_commands.hpp"

#include <functional>
#include <optional>
#include <string>

#include "dispatch/blocking_pool.hpp"
#include "dispatch/command_answers.hpp"
#include "dispatch/command_call.hpp"
#include "internet/chunk_loading.hpp"
#include "internet/internet_load.hpp"
#include "native/program_portals.hpp"
#include "native/terminals/terminal_registry.hpp"
#include "platform/dialogs.hpp"

namespace vantarel::commands {

using internet::SessionFileName;
using internet::WebsiteFile;
namespace fs = std::filesystem;

namespace {

// The save dialog between the name lookup and the copy; no lock of the session is held while it is open,
// so the copy checks the session again.
Result<std::optional<std::string>> save_with_dialog(
    const CommandCall& call, Result<SessionFileName> offered, std::string title,
    std::vector<platform::FileFilter> filters, const std::function<Result<SessionFileName>(const fs::path&)>& save) {
    // A failed name lookup ends here, before the user is asked to choose a place for a file that
    // cannot be offered.
    if (!offered) return Unexpected(std::move(offered).error());
    platform::PickerDialog dialog;
    dialog.title = std::move(title);
    dialog.filters = std::move(filters);
    dialog.suggested_name = offered->name;
    const auto answer = VANTAREL_TRY(call.states().app->dialogs->pick_save_file(dialog));
    // Cancelling is a success with an empty optional, which keeps it apart from an error and from
    // a saved file's name.
    if (!answer) return std::optional<std::string>();
    // An answer that yields no local path counts as a failed download, not as a cancelled one.
    const auto chosen = platform::chosen_local_path(*answer);
    if (!chosen) return fail(ErrorKind::InternetWorldDownloadFailed);
    const SessionFileName saved = VANTAREL_TRY(save(*chosen));
    // The name comes from the finished save, not from the suggestion, since the user may have
    // chosen another; the full path is not answered.
    return std::optional<std::string>(saved.name);
}

// Shared by both website downloads: the same file selector goes to the name lookup and to the
// save, so the suggested name and the saved content belong together.
Outcome website_download(CommandCall& call, const std::string& session_id, WebsiteFile file, std::string title,
                         std::vector<platform::FileFilter> filters) {
    const auto& remote = *call.states().remote_world;
    // The lookup runs while the arguments are built, before the dialog opens. The lambda may
    // capture by reference because it is called before save_with_dialog returns.
    return dispatch::answer(save_with_dialog(
        call, remote.suggest_website_file_name(session_id, file), std::move(title), std::move(filters),
        [&](const fs::path& destination) { return remote.save_website_file_download(session_id, file, destination); }));
}

}  // namespace

Outcome load_internet_world(CommandCall& call, std::string request_id, std::string address) {
    const auto& states = call.states();
    // The cast gives an empty pointer when remote_world is unset or holds another implementation;
    // both cases are answered as a network error.
    const auto service = std::dynamic_pointer_cast<internet::InternetWorldService>(states.remote_world);
    if (!service) return dispatch::answer(Result<void>(fail(ErrorKind::InternetWorldNetwork)));
    internet::InternetLoadServices services;
    services.client = states.https;
    if (const auto pool = states.blocking) {
        // The pool handle is captured by value, so the callback does not depend on the local
        // variable, which is gone once this block ends. Without a pool, run_blocking is left as it
        // was constructed.
        services.run_blocking = [pool](std::function<Result<internet::InstalledInternetWorld>()> work) {
            return pool->run(std::move(work), ErrorKind::InternetWorldNetwork);
        };
    }
    // The request id goes along so that cancel_internet_world_load can name this load while it is
    // running.
    auto loaded = internet::load_internet_world_session(service, services, request_id, address);
    // Terminals and program windows end only once the internet world has opened.
    if (loaded) {
        states.terminals->stop_all_sessions();
        states.native_app_portals->close_all_sessions();
    }
    return dispatch::answer(std::move(loaded));
}

Outcome load_internet_world_chunks(CommandCall& call, std::string session_id, std::vector<std::string> chunk_ids) {
    const auto service = std::dynamic_pointer_cast<internet::InternetWorldService>(call.states().remote_world);
    // Without the service there is no session to take chunks from, so this is answered as an
    // expired session, unlike the network error of a load.
    if (!service) return dispatch::answer(Result<void>(fail(ErrorKind::InternetWorldSessionExpired)));
    return dispatch::answer(
        internet::load_internet_world_chunks(*service, call.states().https.get(), session_id, chunk_ids));
}

Outcome cancel_internet_world_load(CommandCall& call, std::string request_id) {
    return dispatch::answer(call.states().remote_world->cancel_internet_load(request_id));
}

Outcome close_internet_world(CommandCall& call, std::string session_id) {
    return dispatch::answer(call.states().remote_world->close_internet_session(session_id));
}

Outcome get_internet_folder_view(CommandCall& call, std::string session_id, std::string object_id,
                                 std::string directory_id, std::uint32_t page) {
    return dispatch::answer(
        call.states().remote_world->internet_folder_view_page(session_id, object_id, directory_id, page));
}

Outcome get_internet_content(CommandCall& call, std::string session_id, std::string object_id, std::string entry_id) {
    return dispatch::answer(call.states().remote_world->internet_content_of_entry(session_id, object_id, entry_id));
}

Outcome choose_and_download_internet_content(CommandCall& call, std::string session_id, std::string object_id,
                                             std::string entry_id) {
    const auto& remote = *call.states().remote_world;
    auto offered = remote.internet_content_download_name(session_id, object_id, entry_id);
    std::string title;
    // The size must be read before offered is moved below; 2048 gives "(2048 bytes)". After a
    // failed lookup the title stays empty, but save_with_dialog returns the error before using it.
    if (offered) title = "Save internet-world download (" + std::to_string(offered->size_bytes) + " bytes)";
    return dispatch::answer(
        save_with_dialog(call, std::move(offered), std::move(title), {}, [&](const fs::path& destination) {
            return remote.save_internet_content_download(session_id, object_id, entry_id, destination);
        }));
}

Outcome choose_and_download_internet_website_source(CommandCall& call, const std::string& session_id) {
    return website_download(call, session_id, WebsiteFile::Source, "Save generated website world source", {});
}

Outcome choose_and_download_internet_website_world(CommandCall& call, const std::string& session_id) {
    // The filter pairs a display label with its list of extensions; the other downloads pass an
    // empty list and so restrict nothing.
    return website_download(call, session_id, WebsiteFile::World, "Save generated website world for offline use",
                            {{"Vantarel world", {"vantarel"}}});
}

}  // namespace vantarel::commands
