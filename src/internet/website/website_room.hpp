#pragma once
// The room generated from a public page that publishes no world: one read-only room with posters for
// the page's header, summary, site icon, sections, images and links, doors for its navigation links, a
// light, the return portal and a box for each downloaded file that is not a picture. Every identifier
// but the session's and the return portal's is derived from the page address, so the same page always
// gives the same room. The builder writes the room's world document and its package (with the page
// pictures that could be made safe) into the session folder.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "error/result.hpp"
#include "internet/internet_sessions.hpp"
#include "internet/media_types.hpp"
#include "internet/website/converted_page.hpp"
#include "records/commands/media_records.hpp"
#include "url/url.hpp"

namespace vantarel::internet::website {

inline constexpr std::int32_t kRoomWidth = 36;
inline constexpr std::uint64_t kMaxGeneratedDocumentBytes = 33'554'432;
inline constexpr std::string_view kWebsiteRoomProfile = "website_fallback";
inline constexpr std::string_view kWebsiteRoomWarnings[] = {
    "This website does not publish index.vantarel. Vantarel created a temporary one-page preview from inert "
    "public HTML, selected CSS, and bounded media.",
    "Scripts, forms, sign-in flows, cookies, and linked pages were not loaded. Doors and link posters resolve "
    "destinations inside Vantarel."};

// One page medium saved in the session folder, in download order.
struct DownloadedPageMedium {
    std::string title;
    std::string asset_id;  // the name the session's media scheme serves the file under
    std::filesystem::path path;
    std::string media_type;
    std::optional<std::string> alt;
    std::uint64_t size = 0;
    PageMediaKind kind = PageMediaKind::Image;
    DetectedMediaType detected;

    bool is_image() const { return detected.kind == records::InternetContentKind::Image; }
};

// A downloaded medium as the session keeps it.
struct WebsiteAsset {
    std::string asset_id;
    std::string box_id;  // empty for a picture, which gets no box
    std::string file_name;
    std::string media_type;
    std::filesystem::path path;
    std::uint64_t size = 0;
    bool image = false;
    records::InternetContentKind content_kind = records::InternetContentKind::Download;
};

struct WebsiteFallbackWorld {
    records::InternetWorldSessionDto view;
    std::string page_url;
    std::filesystem::path source_file;  // the world document
    std::uint64_t source_size = 0;
    std::filesystem::path package_file;
    std::uint64_t package_size = 0;
    std::map<std::string, WebsiteAsset> assets;  // by asset identifier
    std::map<std::string, std::string> boxes;    // box id → asset identifier
};

// ASCII-lower-cased text with every run of Unicode white space made one space, trimmed.
std::string normalize_match_text(std::string_view text);

// Builds the room of `page` and writes its two files into `session_folder`. `media_base` is the media
// scheme's base address (ending in "/"). InvalidInternetWorldContent for a world document that cannot be
// written or is over 32 MiB; InternetWorldNetwork when a file cannot be written or measured; the
// manifest's and the package writer's own failures otherwise. On failure the caller removes the folder.
Result<WebsiteFallbackWorld> build_website_fallback_world(const std::filesystem::path& session_folder,
                                                          std::string_view page_address, const url::Url& page_url,
                                                          const ConvertedPage& page,
                                                          const std::vector<DownloadedPageMedium>& media,
                                                          std::string_view media_base);

// The session a built room opens as: role, page, generated files, and every medium as an entry under its
// asset identifier (a box's root where it has one). The folder stays with the caller.
InternetWorldSession website_session(const WebsiteFallbackWorld& world);

}  // namespace vantarel::internet::website
