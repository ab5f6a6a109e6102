#pragma once
// Opening a public page that publishes no world: the page and its style sheets are fetched into memory,
// the page is read (in the page-reading program), a bounded set of its media is downloaded into the
// session folder's "website-assets" folder and checked file by file, and the room is built from what
// came through. Only the page decides success: a style sheet or medium that fails is left out without a
// word. Every fetch goes through the guarded HTTPS client, one after the other.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "error/result.hpp"
#include "internet/https_client.hpp"
#include "internet/internet_sessions.hpp"
#include "internet/media_types.hpp"
#include "internet/website/converted_page.hpp"
#include "internet/website/page_reading.hpp"
#include "internet/website/website_room.hpp"
#include "url/url.hpp"

namespace vantarel::internet::website {

inline constexpr std::uint64_t kPageMaxBytes = 1'048'576;
inline constexpr std::uint64_t kStyleSheetMaxBytes = 524'288;
inline constexpr std::uint64_t kAssetMaxBytes = 33'554'432;
inline constexpr std::uint64_t kAssetBudgetBytes = 100'663'296;
inline constexpr std::size_t kMaxPageAssets = 24;
inline constexpr std::string_view kPageAccept = "text/html, application/xhtml+xml";
inline constexpr std::string_view kStyleSheetAccept = "text/css";
inline constexpr std::string_view kAssetFolderName = "website-assets";

// What the fetch asks of the page reader (the page-reading program and the page media rules).
struct PageReading {
    // The page read with the style sheets it links: `fetch_sheets` gets the links and gives the sheets
    // that came through (an unreadable page gives the empty-page record). Fails only when cancelled.
    std::function<Result<ConvertedPage>(std::string_view page, const url::Url& page_url,
                                        const StyleSheetFetch& fetch_sheets, const std::atomic<bool>* cancel)>
        read;
    // The extension a fetched medium is saved under; none drops it.
    std::function<std::optional<std::string>(PageMediaKind kind, const url::Url& address,
                                             std::string_view response_media_type)>
        media_extension;
    // The check of a saved medium: what its content proves it to be.
    std::function<Result<DetectedMediaType>(const std::filesystem::path& path, std::uint64_t size)> validate_media;
};

struct WebsiteFetchServices {
    std::shared_ptr<const HttpsClient> client;
    PageReading reader;
    std::string media_base;  // the media scheme's base address, ending in "/"
};

// Fetches and converts the page at `page_url` into the room, with its media below `session_folder`.
// `target_text` is the address as the user asked for it. InternetWorldLoadCancelled once `cancel` is
// seen set; the page's own fetch failures; InvalidInternetWorldContent for a page that is not HTML; the
// room builder's failures. The caller removes the folder after a failure.
Result<WebsiteFallbackWorld> fetch_website_page(const WebsiteFetchServices& services, const url::Url& page_url,
                                                std::string_view target_text,
                                                const std::filesystem::path& session_folder,
                                                const std::atomic<bool>& cancel);

// The rest of `fetch_website_page` once the page's bytes are in: the style sheets fetched, the page read,
// its media downloaded and the room built. `page_url` is the address that answered with the page.
Result<WebsiteFallbackWorld> build_website_page_world(const WebsiteFetchServices& services,
                                                      std::vector<std::uint8_t> page_bytes, const url::Url& page_url,
                                                      std::string_view target_text,
                                                      const std::filesystem::path& session_folder,
                                                      const std::atomic<bool>& cancel);

// A converted page as the internet-world load installs it: the session (without its folder, which the
// load keeps) and the view it answers.
struct WebsiteSession {
    InternetWorldSession session;
    records::InternetWorldSessionDto view;
};

// The page conversion of the internet-world load.
Result<WebsiteSession> convert_website_session(const WebsiteFetchServices& services, std::string_view address,
                                               const url::Url& page_url, const std::filesystem::path& session_folder,
                                               const std::shared_ptr<std::atomic<bool>>& cancel);

// The page reading of the running program: the page-reading program installed beside its executable,
// and the page media rules.
PageReading program_page_reading(std::filesystem::path reader_program = PageReader::companion_program());

// The internet-world load's page conversion over `services`: the converted session carries the view it
// answers as its view and as its whole-world record.
WebsitePageConversion website_page_conversion(WebsiteFetchServices services);

}  // namespace vantarel::internet::website
