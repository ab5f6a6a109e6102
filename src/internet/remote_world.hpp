#pragma once
// The internet-world service as the dispatcher's gate, its guards and the command bodies see it.

#include <cstdint>
#include <string>
#include <string_view>

#include "error/result.hpp"

namespace vantarel::internet {

enum class InternetSessionSlot { Empty, Open, Broken };

class RemoteWorldService {
public:
    virtual ~RemoteWorldService() = default;
    // Internet-world loads started and not yet ended.
    virtual std::uint64_t loads_in_progress() const = 0;
    // Reads the session slot under its read lock (waiting while a writer holds it).
    virtual InternetSessionSlot session_slot() const = 0;
    // The address of the web page that the open website session `session_id` was converted from:
    // InternetWorldSessionExpired when no session is open, it has another identifier or it was not
    // converted from a web page; InvalidInternetWorldContent when it has no page address.
    virtual Result<std::string> website_page_address(std::string_view session_id) const {
        (void)session_id;
        return Unexpected(CoreError(ErrorKind::InternetWorldSessionExpired));
    }
    // Cancels the load of `request_id`, or remembers the cancellation for a load that has not registered
    // yet. InvalidInternetWorldContent for a text that is no UUID.
    virtual Result<void> cancel_internet_load(std::string_view request_id) {
        (void)request_id;
        return Unexpected(CoreError(ErrorKind::InternetWorldCleanup));
    }
    // Closes the open session `session_id`, removing its folder and giving local access back; with no
    // session open it empties the HTTP cache. InternetWorldSessionExpired for another session.
    virtual Result<void> close_internet_session(std::string_view session_id) {
        (void)session_id;
        return Unexpected(CoreError(ErrorKind::InternetWorldSessionExpired));
    }
};

}  // namespace vantarel::internet
