// The page conversion as the page-reading program runs it: the page made well-formed as the parent
// sends it, parsed once, the style sheets it links named from that tree, and the same tree converted
// with one fetched sheet, on a thread with the program's deep stack. The input is the page; after its
// first NUL byte comes the text of the linked sheet. The conversion never fails, so the checks are on
// what it gives: an answer the parent process accepts (every bound, address and colour of a converted
// page), the same record after the JSON exchange and for a second parse and conversion, and at most
// four distinct public https sheet addresses.
//
// The HTML5 tree builder is slow on hostile pages (tens of seconds for 95,000 nested elements), so
// inputs over 32 KiB are skipped: the cap keeps each run well inside libFuzzer's timeout while still
// allowing some 6,500 levels of nesting.

#include <pthread.h>

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fuzz_check.hpp"
#include "internet/website/page_reading.hpp"
#include "internet/website/reader/page_conversion.hpp"
#include "internet/website/reader/page_document.hpp"
#include "json/codec.hpp"
#include "url/internet_world_url.hpp"
#include "util/unicode.hpp"

using namespace vantarel;
using namespace vantarel::internet::website;

namespace {

constexpr std::size_t kMaxInputBytes = 32 * 1024;
// As the page-reading program: the tree builder recurses once per level of nesting.
constexpr std::size_t kStackBytes = std::size_t{256} << 20;

struct Work {
    std::string_view page;
    std::string_view sheet_text;
};

const url::Url& page_url() {
    static const url::Url address = *url::parse("https://www.example.com/articles/page.html");
    return address;
}

bool is_public_address(std::string_view text) {
    const auto checked = url::check_public_https_url(text);
    return checked && *checked == text;
}

// The program's two answers for one page: the sheets it links, then the same tree converted.
struct ProgramAnswers {
    std::vector<std::string> urls;
    ConvertedPage page;
};

ProgramAnswers read_like_the_program(const std::string& page, std::span<const FetchedStyleSheet> sheets) {
    PageDocument document = PageDocument::parse(page);
    auto urls = page_stylesheet_urls(document, page_url());
    return {std::move(urls), convert_public_page(std::move(document), page_url(), sheets)};
}

void convert(const Work& work) {
    // The parent sends the page and the sheets with ill-formed bytes replaced.
    const std::string page_text = util::utf8_lossy(work.page);
    const FetchedStyleSheet sheet{"https://www.example.com/styles/site.css", util::utf8_lossy(work.sheet_text)};
    const std::span<const FetchedStyleSheet> sheets(&sheet, 1);
    const auto [urls, page] = read_like_the_program(page_text, sheets);

    const auto checked = checked_converted_page(page, page_url());
    fuzz::check(checked.has_value(), "the parent refuses the converted page", json::to_compact(page));
    const std::string text = json::to_compact(page);
    fuzz::check(text.size() <= kMaxPageReaderOutputBytes, "the converted page is over the answer limit");
    const auto reread = json::read_text<ConvertedPage>(text);
    fuzz::check(reread.has_value() && *reread == page, "the converted page reads back differently", text);
    const auto again = read_like_the_program(page_text, sheets);
    fuzz::check(again.page == page && again.urls == urls, "the page reads differently twice");

    fuzz::check(urls.size() <= kMaxStyleSheetUrls, "more than four style sheets");
    for (std::size_t i = 0; i < urls.size(); ++i) {
        fuzz::check(is_public_address(urls[i]), "a style sheet address that is not public https", urls[i]);
        for (std::size_t j = 0; j < i; ++j) fuzz::check(urls[i] != urls[j], "a style sheet listed twice", urls[i]);
    }
}

// One worker with the program's stack for the whole run: a thread with a fresh 256 MiB stack for each
// input would cost more than most conversions.
class Worker {
public:
    Worker() {
        pthread_attr_t attributes;
        pthread_t thread;
        if (::pthread_attr_init(&attributes) != 0 || ::pthread_attr_setstacksize(&attributes, kStackBytes) != 0 ||
            ::pthread_create(&thread, &attributes, serve, this) != 0)
            fuzz::finding("no worker thread");
        ::pthread_attr_destroy(&attributes);
        ::pthread_detach(thread);
    }

    void run(const Work& work) {
        std::unique_lock lock(mutex_);
        work_ = &work;
        changed_.notify_all();
        changed_.wait(lock, [&] { return work_ == nullptr; });
    }

private:
    static void* serve(void* self) {
        auto& worker = *static_cast<Worker*>(self);
        std::unique_lock lock(worker.mutex_);
        while (true) {
            worker.changed_.wait(lock, [&] { return worker.work_ != nullptr; });
            convert(*worker.work_);
            worker.work_ = nullptr;
            worker.changed_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    const Work* work_ = nullptr;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > kMaxInputBytes) return 0;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t nul = input.find('\0');
    // Never destroyed: the worker waits on it until the process ends.
    static Worker& worker = *new Worker;
    worker.run(Work{input.substr(0, nul), nul == std::string_view::npos ? std::string_view{} : input.substr(nul + 1)});
    return 0;
}
