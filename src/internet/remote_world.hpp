#pragma once
// The internet-world service as the dispatcher's gate, its guards and the command bodies see it.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "error/result.hpp"
#include "records/commands/box_records.hpp"
#include "records/commands/media_records.hpp"

namespace vantarel::internet {

enum class InternetSessionSlot { Empty, Open, Broken };

// A session file as a save dialog offers it, and as it was saved.
struct SessionFileName {
    std::string name;
    std::uint64_t size_bytes = 0;
};

// The two files a converted web page leaves in its session: the generated world document and package.
enum class WebsiteFile { Source, World };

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

    // The content commands. Each checks first that `session_id` names the open session
    // (InternetWorldSessionExpired otherwise); an object or entry the session does not hold, or of the
    // wrong kind, is InvalidInternetWorldContent.
    virtual Result<records::FolderViewDto> internet_folder_view_page(std::string_view session_id,
                                                                     std::string_view object_id,
                                                                     std::string_view folder_id,
                                                                     std::uint32_t page) const {
        (void)object_id, (void)folder_id, (void)page;
        return expired(session_id);
    }
    virtual Result<records::InternetContentDto> internet_content_of_entry(std::string_view session_id,
                                                                          std::string_view object_id,
                                                                          std::string_view entry_id) const {
        (void)object_id, (void)entry_id;
        return expired(session_id);
    }
    virtual Result<SessionFileName> internet_content_download_name(std::string_view session_id,
                                                                   std::string_view object_id,
                                                                   std::string_view entry_id) const {
        (void)object_id, (void)entry_id;
        return expired(session_id);
    }
    // Copies the file to `destination` (taken from the session under its read lock, copied without it).
    virtual Result<SessionFileName> save_internet_content_download(std::string_view session_id,
                                                                   std::string_view object_id,
                                                                   std::string_view entry_id,
                                                                   const std::filesystem::path& destination) const {
        (void)object_id, (void)entry_id, (void)destination;
        return expired(session_id);
    }
    // For a converted page's session only (InternetWorldSessionExpired for any other).
    virtual Result<SessionFileName> suggest_website_file_name(std::string_view session_id, WebsiteFile file) const {
        (void)file;
        return expired(session_id);
    }
    virtual Result<SessionFileName> save_website_file_download(std::string_view session_id, WebsiteFile file,
                                                               const std::filesystem::path& destination) const {
        (void)file, (void)destination;
        return expired(session_id);
    }

private:
    static Unexpected<CoreError> expired(std::string_view) {
        return Unexpected(CoreError(ErrorKind::InternetWorldSessionExpired));
    }
};

}  // namespace vantarel::internet
