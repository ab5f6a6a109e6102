#pragma once
// Reading an outside page happens in the page-reading program, never in this process: the page goes in
// on a socket, the program names the style sheets it links, the sheets fetched here go in, and the
// converted content comes back as JSON. The program runs with a large stack and limits on processor
// time and address space; it is killed after 15 s of wall time (its own: the sheets' fetch is not
// counted) or when the load is cancelled. Whatever goes wrong in it gives the empty page, and every text,
// bound, address and colour it answers is checked again here before anything uses it.

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "error/result.hpp"
#include "internet/website/converted_page.hpp"
#include "json/describe.hpp"
#include "url/url.hpp"

namespace vantarel::internet::website {

inline constexpr std::string_view kPageReaderProgramName = "vantarel-page-reader";
inline constexpr std::size_t kMaxPageReaderInputBytes = 64u << 20;
inline constexpr std::size_t kMaxPageReaderOutputBytes = 16u << 20;
inline constexpr std::size_t kMaxStyleSheetUrls = 4;

// The exchange with the page-reading program, one line of compact JSON at a time: the request with the
// page; the program's answer with the style sheets the page links; the sheets fetched for them; the
// converted page, after which the program ends. The page is parsed once for both answers.
struct PageReadRequest {
    std::string page_url;
    std::string page;  // the page text, ill-formed bytes already replaced
};
VANTAREL_JSON_RECORD(PageReadRequest, field("pageUrl", &Self::page_url), field("page", &Self::page));

struct PageStyleSheetUrls {
    std::vector<std::string> urls;
};
VANTAREL_JSON_RECORD(PageStyleSheetUrls, field("urls", &Self::urls));

struct PageStyleSheets {
    std::vector<FetchedStyleSheet> style_sheets;
};
VANTAREL_JSON_RECORD(PageStyleSheets, field("styleSheets", &Self::style_sheets));

// The sheets fetched for the page's style-sheet links (absolute, at most four, in document order):
// those that came through, in the same order.
using StyleSheetFetch = std::function<std::vector<FetchedStyleSheet>(std::span<const std::string> urls)>;

// The page's host without every leading "www.", or "Website" when nothing remains.
std::string site_label(const url::Url& page_url);

// The record of a page that gave nothing: the site label as title, the default palette, and the
// "/favicon.ico" of the page's host as its only medium.
ConvertedPage empty_converted_page(const url::Url& page_url);

// The answer of the program when it keeps every bound and rule of a converted page; none otherwise.
std::optional<ConvertedPage> checked_converted_page(ConvertedPage page, const url::Url& page_url);

struct PageReaderLimits {
    // From the program's start to its answer, less the time the style sheets take to fetch.
    std::chrono::milliseconds wall_time{15'000};
};

class PageReader {
public:
    explicit PageReader(std::filesystem::path program, PageReaderLimits limits = {});
    // The program among the running program's companion files (platform/companion_files.hpp).
    static std::filesystem::path companion_program();

    // The page's content read with the style sheets it links, in one run of the program: it parses the
    // page, names the links, waits while `fetch_sheets` fetches them (time not counted against the wall
    // limit) and converts the same tree. The empty page when reading failed in any way. Fails only with
    // InternetWorldLoadCancelled, once `cancel` is set (the program is killed then).
    Result<ConvertedPage> read_public_page(std::string_view page_bytes, const url::Url& page_url,
                                           const StyleSheetFetch& fetch_sheets, const std::atomic<bool>* cancel) const;

private:
    std::filesystem::path program_;
    PageReaderLimits limits_;
};

}  // namespace vantarel::internet::website
