// The page-reading program: reads the request (a line of JSON) from standard input and parses the page
// it carries once; answers the style sheets the page links, reads the sheets fetched for them, and
// writes the converted page (JSON) to standard output. It parses outside pages, so it limits itself before
// reading anything: processor time, address space (not under the address sanitizer, which reserves
// far more), no core files; the work runs on a thread with a stack deep enough for the tree builder's
// recursion on deeply nested pages. Any failure ends it with status 1 and no answer.

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "internet/website/page_reading.hpp"
#include "internet/website/reader/page_conversion.hpp"
#include "json/codec.hpp"

namespace {

using namespace vantarel;
using namespace vantarel::internet::website;

constexpr rlim_t kProcessorSeconds = 10;
constexpr rlim_t kAddressSpaceBytes = rlim_t{1} << 30;
constexpr std::size_t kStackBytes = std::size_t{256} << 20;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kLimitAddressSpace = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kLimitAddressSpace = false;
#else
constexpr bool kLimitAddressSpace = true;
#endif
#else
constexpr bool kLimitAddressSpace = true;
#endif

bool limit(int resource, rlim_t value) {
    const rlimit bound{value, value};
    return ::setrlimit(resource, &bound) == 0;
}

// The next line of standard input, without its newline, into `line`; `pending` keeps what was read
// past it. False at the end of the input, on a failed read or past the input bound.
bool read_line(std::string& pending, std::size_t& total, std::string& line) {
    std::size_t searched = 0;
    while (true) {
        if (const auto end = pending.find('\n', searched); end != std::string::npos) {
            line.assign(pending, 0, end);
            pending.erase(0, end + 1);
            return true;
        }
        searched = pending.size();
        char buffer[65536];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) return false;
        pending.append(buffer, static_cast<std::size_t>(n));
        total += static_cast<std::size_t>(n);
        if (total > kMaxPageReaderInputBytes) return false;
    }
}

bool write_output(std::string output) {
    output.push_back('\n');
    std::size_t written = 0;
    while (written < output.size()) {
        const ssize_t n = ::write(STDOUT_FILENO, output.data() + written, output.size() - written);
        if (n <= 0) return false;
        written += static_cast<std::size_t>(n);
    }
    return true;
}

void* serve(void* result) {
    auto& status = *static_cast<int*>(result);
    std::string pending, line;
    std::size_t total = 0;
    if (!read_line(pending, total, line)) return nullptr;
    auto request = json::read_text<PageReadRequest>(line);
    if (!request) return nullptr;
    auto page_url = url::parse(request->page_url);
    if (!page_url) return nullptr;
    PageDocument document = PageDocument::parse(request->page);
    if (!write_output(json::to_compact(PageStyleSheetUrls{page_stylesheet_urls(document, *page_url)}))) return nullptr;
    if (!read_line(pending, total, line)) return nullptr;
    const auto sheets = json::read_text<PageStyleSheets>(line);
    if (!sheets) return nullptr;
    if (write_output(json::to_compact(convert_public_page(std::move(document), *page_url, sheets->style_sheets))))
        status = 0;
    return nullptr;
}

}  // namespace

int main() {
    if (!limit(RLIMIT_CPU, kProcessorSeconds) || !limit(RLIMIT_CORE, 0)) return 1;
    if (kLimitAddressSpace && !limit(RLIMIT_AS, kAddressSpaceBytes)) return 1;
    pthread_attr_t attributes;
    if (::pthread_attr_init(&attributes) != 0 || ::pthread_attr_setstacksize(&attributes, kStackBytes) != 0) return 1;
    int status = 1;
    pthread_t worker;
    if (::pthread_create(&worker, &attributes, serve, &status) != 0) return 1;
    ::pthread_join(worker, nullptr);
    ::pthread_attr_destroy(&attributes);
    // Leave at once: tearing down a huge page tree again would only spend the time limit.
    std::fflush(nullptr);
    std::_Exit(status);
}
