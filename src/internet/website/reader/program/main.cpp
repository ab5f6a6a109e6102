// The page-reading program: reads one request (JSON) from standard input, parses the page it carries
// and writes the answer (JSON) to standard output. It parses outside pages, so it limits itself before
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

bool read_input(std::string& input) {
    char buffer[65536];
    while (true) {
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n == 0) return true;
        if (n < 0) return false;
        input.append(buffer, static_cast<std::size_t>(n));
        if (input.size() > kMaxPageReaderInputBytes) return false;
    }
}

bool write_output(const std::string& output) {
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
    std::string input;
    if (!read_input(input)) return nullptr;
    auto request = json::read_text<PageReadRequest>(input);
    if (!request) return nullptr;
    auto page_url = url::parse(request->page_url);
    if (!page_url) return nullptr;
    std::string output;
    switch (request->task) {
    case PageReadTask::Convert:
        output = json::to_compact(convert_public_page(request->page, *page_url, request->style_sheets));
        break;
    case PageReadTask::StyleSheetUrls:
        output = json::to_compact(PageStyleSheetUrls{page_stylesheet_urls(request->page, *page_url)});
        break;
    }
    if (write_output(output)) status = 0;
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
