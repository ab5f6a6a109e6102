#include "commands/native/web_link_commands.hpp"

#include "internet/remote_world.hpp"
#include "platform/opener.hpp"
#include "url/web_links.hpp"

namespace vantarel::commands {

using dispatch::Failure;
using dispatch::kNoResult;

namespace {

// Opens an already validated address; a refusal of the desktop is logged under `context` and answered
// as LaunchFailed.
Outcome open_in_browser(const CommandCall& call, std::string_view context, const std::string& address) {
    auto opened = call.states().app->opener->open_url(address);
    if (!opened) {
        return Unexpected(Failure::mapped(
            normalize_native_error(context, opened.error().debug(), CoreError(ErrorKind::LaunchFailed))));
    }
    return std::string(kNoResult);
}

}  // namespace

Result<std::string> validate_web_url(std::string_view text) {
    auto normalized = url::normalized_web_link(text);
    if (!normalized) return Unexpected(CoreError(ErrorKind::InvalidDocumentLink));
    return std::move(*normalized);
}

Outcome open_document_link_arm(CommandCall& call, std::string link) {
    auto address = validate_web_url(link);
    if (!address) return Unexpected(Failure::from(std::move(address).error()));
    return open_in_browser(call, "open_document_link", *address);
}

Outcome open_internet_website_page_arm(CommandCall& call, std::string session_id) {
    auto page = call.states().remote_world->website_page_address(session_id);
    if (!page) return Unexpected(Failure::from(std::move(page).error()));
    auto address = validate_web_url(*page);
    if (!address) return Unexpected(Failure::from(std::move(address).error()));
    return open_in_browser(call, "open_internet_website_page", *address);
}

}  // namespace vantarel::commands
