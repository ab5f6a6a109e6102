#pragma once
// Reading an outside page happens in the page-reading program, never in this process: the page and
// its style sheets go in on a socket, the converted content comes back as JSON. The program runs with
// a large stack and limits on processor time and address space; it is killed after 15 s of wall time
// or when the load is cancelled. Whatever goes wrong in it gives the empty page, and every text,
// bound, address and colour it answers is checked again here before anything uses it.

#include <atomic>
#include <chrono>
#include <filesystem>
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

// What the page-reading program is asked for.
enum class PageReadTask { Convert, StyleSheetUrls };
VANTAREL_JSON_ENUM(PageReadTask, "convert", "style_sheet_urls");

struct PageReadRequest {
    PageReadTask task = PageReadTask::Convert;
    std::string page_url;
    std::string page;  // the page text, ill-formed bytes already replaced
    std::vector<FetchedStyleSheet> style_sheets;
};
VANTAREL_JSON_RECORD(PageReadRequest, field("task", &Self::task), field("pageUrl", &Self::page_url),
                     field("page", &Self::page), field("styleSheets", &Self::style_sheets));

struct PageStyleSheetUrls {
    std::vector<std::string> urls;
};
VANTAREL_JSON_RECORD(PageStyleSheetUrls, field("urls", &Self::urls));

// The page's host without every leading "www.", or "Website" when nothing remains.
std::string site_label(const url::Url& page_url);

// The record of a page that gave nothing: the site label as title, the default palette, and the
// "/favicon.ico" of the page's host as its only medium.
ConvertedPage empty_converted_page(const url::Url& page_url);

// The answer of the program when it keeps every bound and rule of a converted page; none otherwise.
std::optional<ConvertedPage> checked_converted_page(ConvertedPage page, const url::Url& page_url);

struct PageReaderLimits {
    std::chrono::milliseconds wall_time{15'000};
};

class PageReader {
public:
    explicit PageReader(std::filesystem::path program, PageReaderLimits limits = {});
    // The program installed beside the running executable.
    static std::filesystem::path program_beside_executable();

    // The page's content, or the empty page when reading it failed in any way. Fails only with
    // InternetWorldLoadCancelled, once `cancel` is set (the program is killed then).
    Result<ConvertedPage> convert_public_page(std::string_view page_bytes, const url::Url& page_url,
                                              std::span<const FetchedStyleSheet> sheets,
                                              const std::atomic<bool>* cancel) const;

    // The style sheets the page links (at most four); none listed when reading it failed.
    Result<std::vector<std::string>> page_stylesheet_urls(std::string_view page_bytes, const url::Url& page_url,
                                                          const std::atomic<bool>* cancel) const;

private:
    // The program's standard output when it ended well; none when it failed or ran out of time.
    Result<std::optional<std::string>> run(const PageReadRequest& request, const std::atomic<bool>* cancel) const;

    std::filesystem::path program_;
    PageReaderLimits limits_;
};

}  // namespace vantarel::internet::website
