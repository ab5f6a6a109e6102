#include "internet/website/page_reading.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "json/codec.hpp"
#include "url/internet_world_url.hpp"
#include "util/unicode.hpp"

namespace vantarel::internet::website {

VANTAREL_JSON_CODEC(PageReadRequest);
VANTAREL_JSON_CODEC(PageStyleSheetUrls);

namespace {

constexpr std::size_t kMaxSectionTitleChars = 180;
constexpr std::size_t kMaxHeadingLevel = 4;
constexpr auto kPollInterval = std::chrono::milliseconds(50);

bool is_colour_text(std::string_view text) {
    if (text.size() != 7 || text[0] != '#') return false;
    for (char c : text.substr(1))
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
    return true;
}

bool is_palette(const ElementPalette& palette) {
    return is_colour_text(palette.background) && is_colour_text(palette.text) && is_colour_text(palette.accent);
}

bool is_page_address(std::string_view text) {
    const auto checked = url::check_public_https_url(text);
    return checked && *checked == text;
}

bool fits(std::string_view text, std::size_t max_chars) {
    return util::is_valid_utf8(text) && util::count_scalars(text) <= max_chars;
}

bool is_link(const PageLink& link) {
    return !link.label.empty() && fits(link.label, kMaxLinkLabelChars) && is_page_address(link.url) &&
           is_palette(link.palette);
}

// One socket end of the program's standard input and output, closed when done.
struct Descriptor {
    int fd = -1;
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
    }
};

// Ends the program (if it still runs) and reaps it.
struct ChildProcess {
    pid_t pid = -1;
    bool reaped = false;
    int status = 0;
    bool try_reap() {
        if (reaped) return true;
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid) reaped = true;
        if (done < 0 && errno == ECHILD) {
            // Reaped elsewhere: its status is unknown, so it counts as failed.
            reaped = true;
            status = W_EXITCODE(1, 0);
        }
        return reaped;
    }
    ~ChildProcess() {
        if (pid > 0 && !try_reap()) {
            ::kill(pid, SIGKILL);
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
        }
    }
};

}  // namespace

std::string site_label(const url::Url& page_url) {
    std::string_view host;
    const std::string text = page_url.host_str();
    host = text;
    while (host.starts_with("www.")) host.remove_prefix(4);
    return host.empty() ? std::string("Website") : std::string(host);
}

ConvertedPage empty_converted_page(const url::Url& page_url) {
    ConvertedPage page;
    page.title = site_label(page_url);
    page.palette = default_page_palette();
    page.footer_palette = page.palette;
    if (auto icon = url::parse("/favicon.ico", &page_url)) {
        if (auto checked = url::check_public_https_url(icon->href()))
            page.media.push_back(
                PageMedia{*checked, page.title + " icon", "Favicon for " + page.title, PageMediaKind::Icon});
    }
    return page;
}

std::optional<ConvertedPage> checked_converted_page(ConvertedPage page, const url::Url& page_url) {
    const std::string label = site_label(page_url);
    const bool title_ok = !page.title.empty() && (page.title == label || fits(page.title, kMaxTitleChars));
    if (!title_ok || !is_palette(page.palette) || !is_palette(page.footer_palette)) return std::nullopt;
    if (page.description && (page.description->empty() || !fits(*page.description, kMaxDescriptionChars)))
        return std::nullopt;
    if (page.footer_text && (page.footer_text->empty() || !fits(*page.footer_text, kMaxFooterChars)))
        return std::nullopt;
    if (page.sections.size() > kMaxPageSections || page.navigation_links.size() > kMaxNavigationLinks ||
        page.content_links.size() > kMaxContentLinks || page.media.size() > kMaxPageMedia)
        return std::nullopt;
    for (const auto& section : page.sections) {
        if (section.title.empty() || !fits(section.title, kMaxSectionTitleChars) || !is_palette(section.palette) ||
            section.heading_level > kMaxHeadingLevel)
            return std::nullopt;
        if (section.body && (section.body->empty() || !fits(*section.body, kMaxSectionBodyChars))) return std::nullopt;
    }
    for (const auto* links : {&page.navigation_links, &page.content_links})
        for (const auto& link : *links)
            if (!is_link(link)) return std::nullopt;
    for (const auto& medium : page.media) {
        if (!is_page_address(medium.url) || medium.title.empty() || !util::is_valid_utf8(medium.title))
            return std::nullopt;
        if (medium.alt && !util::is_valid_utf8(*medium.alt)) return std::nullopt;
    }
    return page;
}

PageReader::PageReader(std::filesystem::path program, PageReaderLimits limits)
    : program_(std::move(program)), limits_(limits) {}

std::filesystem::path PageReader::program_beside_executable() {
    std::error_code error;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
    return (error ? std::filesystem::path() : self.parent_path()) / kPageReaderProgramName;
}

Result<ConvertedPage> PageReader::convert_public_page(std::string_view page_bytes, const url::Url& page_url,
                                                      std::span<const FetchedStyleSheet> sheets,
                                                      const std::atomic<bool>* cancel) const {
    PageReadRequest request{PageReadTask::Convert, page_url.href(), util::utf8_lossy(page_bytes), {}};
    for (const auto& sheet : sheets) request.style_sheets.push_back({sheet.url, util::utf8_lossy(sheet.text)});
    auto output = run(request, cancel);
    if (!output) return Unexpected(std::move(output).error());
    if (*output) {
        if (auto read = json::read_text<ConvertedPage>(**output))
            if (auto checked = checked_converted_page(std::move(*read), page_url)) return std::move(*checked);
    }
    return empty_converted_page(page_url);
}

Result<std::vector<std::string>> PageReader::page_stylesheet_urls(std::string_view page_bytes, const url::Url& page_url,
                                                                  const std::atomic<bool>* cancel) const {
    const PageReadRequest request{PageReadTask::StyleSheetUrls, page_url.href(), util::utf8_lossy(page_bytes), {}};
    auto output = run(request, cancel);
    if (!output) return Unexpected(std::move(output).error());
    std::vector<std::string> urls;
    if (*output) {
        if (auto read = json::read_text<PageStyleSheetUrls>(**output);
            read && read->urls.size() <= kMaxStyleSheetUrls) {
            for (auto& address : read->urls)
                if (!is_page_address(address)) return urls;
            urls = std::move(read->urls);
        }
    }
    return urls;
}

Result<std::optional<std::string>> PageReader::run(const PageReadRequest& request,
                                                   const std::atomic<bool>* cancel) const {
    const auto cancelled = [&] { return cancel && cancel->load(); };
    if (cancelled()) return fail(ErrorKind::InternetWorldLoadCancelled);
    const std::string input = json::to_compact(request);
    if (input.size() > kMaxPageReaderInputBytes) return std::optional<std::string>();

    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return std::optional<std::string>();
    Descriptor ours{ends[0]};
    Descriptor theirs{ends[1]};

    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_adddup2(&actions, theirs.fd, STDIN_FILENO);
    ::posix_spawn_file_actions_adddup2(&actions, theirs.fd, STDOUT_FILENO);
    ::posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    ::posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    posix_spawnattr_t attributes;
    ::posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    ::posix_spawnattr_setsigmask(&attributes, &none);
    sigset_t all;
    sigfillset(&all);
    ::posix_spawnattr_setsigdefault(&attributes, &all);
    ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    const std::string program = program_.string();
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    // The page tree is tens of megabytes of fresh memory in a fresh process; taken 4 KiB page by page,
    // its page faults cost more than the parse. One allocator arena that grows 64 MiB at a time on
    // transparent huge pages takes it in a few hundred faults (the address-space limit stays 1 GiB).
    char tunables[] = "GLIBC_TUNABLES=glibc.malloc.arena_max=1:glibc.malloc.hugetlb=1:glibc.malloc.top_pad=67108864";
    char* envp[] = {tunables, nullptr};
    ChildProcess child;
    const int rc = ::posix_spawn(&child.pid, program.c_str(), &actions, &attributes, argv, envp);
    ::posix_spawnattr_destroy(&attributes);
    ::posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        child.pid = -1;
        return std::optional<std::string>();
    }
    ::close(theirs.fd);
    theirs.fd = -1;
    ::fcntl(ours.fd, F_SETFL, ::fcntl(ours.fd, F_GETFL) | O_NONBLOCK);

    const auto deadline = std::chrono::steady_clock::now() + limits_.wall_time;
    std::size_t written = 0;
    bool write_closed = false;
    std::string output;
    while (true) {
        if (cancelled()) return fail(ErrorKind::InternetWorldLoadCancelled);  // the child is killed on return
        if (std::chrono::steady_clock::now() >= deadline) return std::optional<std::string>();
        if (!write_closed && written == input.size()) {
            ::shutdown(ours.fd, SHUT_WR);
            write_closed = true;
        }
        pollfd watch{ours.fd, static_cast<short>(POLLIN | (write_closed ? 0 : POLLOUT)), 0};
        const int ready = ::poll(&watch, 1, static_cast<int>(kPollInterval.count()));
        if (ready < 0 && errno != EINTR) return std::optional<std::string>();
        if (ready <= 0) continue;
        if (!write_closed && (watch.revents & POLLOUT)) {
            const ssize_t n = ::send(ours.fd, input.data() + written, input.size() - written, MSG_NOSIGNAL);
            if (n > 0)
                written += static_cast<std::size_t>(n);
            else if (n < 0 && errno != EAGAIN && errno != EINTR)
                return std::optional<std::string>();
        }
        if (watch.revents & (POLLIN | POLLHUP | POLLERR)) {
            char buffer[65536];
            const ssize_t n = ::read(ours.fd, buffer, sizeof buffer);
            if (n == 0) break;
            if (n < 0) {
                if (errno == EAGAIN || errno == EINTR) continue;
                return std::optional<std::string>();
            }
            output.append(buffer, static_cast<std::size_t>(n));
            if (output.size() > kMaxPageReaderOutputBytes) return std::optional<std::string>();
        }
    }
    // The output is complete; the program has only to end.
    while (!child.try_reap()) {
        if (cancelled()) return fail(ErrorKind::InternetWorldLoadCancelled);
        if (std::chrono::steady_clock::now() >= deadline) return std::optional<std::string>();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (!WIFEXITED(child.status) || WEXITSTATUS(child.status) != 0 || written != input.size())
        return std::optional<std::string>();
    return std::optional<std::string>(std::move(output));
}

}  // namespace vantarel::internet::website
