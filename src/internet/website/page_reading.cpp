#include "internet/website/page_reading.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <thread>

#include "json/codec.hpp"
#include "platform/companion_files.hpp"
#include "platform/process_runner.hpp"
#include "url/internet_world_url.hpp"
#include "util/unicode.hpp"

namespace vantarel::internet::website {

VANTAREL_JSON_CODEC(PageReadRequest);
VANTAREL_JSON_CODEC(PageStyleSheetUrls);
VANTAREL_JSON_CODEC(PageStyleSheets);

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

// One run of the page-reading program, its standard input and output one socket (no SIGPIPE when it
// ends early). Each exchange sends a message and reads the program's next line, or its whole last
// answer; the wall time is the program's own, counted only while an exchange waits on it. A step that
// fails means the empty page; cancellation is the only error, and the program is killed on the way out.
class ProgramRun {
public:
    ProgramRun(std::chrono::milliseconds wall_time, const std::atomic<bool>* cancel)
        : time_left_(wall_time), cancel_(cancel) {}

    bool start(const std::filesystem::path& program);

    // Sends `message` and a newline, then answers the program's next line without its newline; when
    // `last`, closes our sending side and answers all it writes until it closes its end.
    Result<std::optional<std::string>> exchange(std::string message, bool last);

    // Whether the program, its answer complete, ends with status 0 in the time it has left.
    Result<bool> ends_well();

private:
    using Clock = std::chrono::steady_clock;
    bool cancelled() const { return cancel_ && cancel_->load(); }
    std::optional<std::string> take_line();

    Clock::duration time_left_;
    const std::atomic<bool>* cancel_;
    Descriptor socket_;
    ChildProcess child_;
    std::size_t sent_ = 0;
    bool sending_closed_ = false;
    std::size_t received_total_ = 0;
    std::string received_;
};

bool ProgramRun::start(const std::filesystem::path& program_path) {
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return false;
    socket_.fd = ends[0];
    Descriptor theirs{ends[1]};

    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_adddup2(&actions, theirs.fd, STDIN_FILENO);
    ::posix_spawn_file_actions_adddup2(&actions, theirs.fd, STDOUT_FILENO);
    ::posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    ::posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    posix_spawnattr_t attributes;
    if (platform::init_default_signal_attributes(attributes) != 0) {
        ::posix_spawn_file_actions_destroy(&actions);
        return false;
    }
    const std::string program = program_path.string();
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    // The page tree is tens of megabytes of fresh memory in a fresh process; taken 4 KiB page by page,
    // its page faults cost more than the parse. One allocator arena that grows 64 MiB at a time on
    // transparent huge pages takes it in a few hundred faults (the address-space limit stays 1 GiB).
    char tunables[] = "GLIBC_TUNABLES=glibc.malloc.arena_max=1:glibc.malloc.hugetlb=1:glibc.malloc.top_pad=67108864";
    char* envp[] = {tunables, nullptr};
    const int rc = ::posix_spawn(&child_.pid, program.c_str(), &actions, &attributes, argv, envp);
    ::posix_spawnattr_destroy(&attributes);
    ::posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        child_.pid = -1;
        return false;
    }
    ::fcntl(socket_.fd, F_SETFL, ::fcntl(socket_.fd, F_GETFL) | O_NONBLOCK);
    return true;
}

std::optional<std::string> ProgramRun::take_line() {
    const auto end = received_.find('\n');
    if (end == std::string::npos) return std::nullopt;
    std::string line = received_.substr(0, end);
    received_.erase(0, end + 1);
    return line;
}

Result<std::optional<std::string>> ProgramRun::exchange(std::string message, bool last) {
    const auto deadline = Clock::now() + time_left_;
    const auto spent = [&] { time_left_ = std::max(Clock::duration::zero(), deadline - Clock::now()); };
    message.push_back('\n');
    sent_ += message.size();
    if (sent_ > kMaxPageReaderInputBytes) return std::optional<std::string>();
    std::size_t written = 0;
    while (true) {
        if (cancelled()) return fail(ErrorKind::InternetWorldLoadCancelled);
        if (Clock::now() >= deadline) {
            spent();
            return std::optional<std::string>();
        }
        const bool all_sent = written == message.size();
        if (all_sent && last && !sending_closed_) sending_closed_ = ::shutdown(socket_.fd, SHUT_WR) == 0;
        if (all_sent && !last) {
            if (auto line = take_line()) {
                spent();
                return line;
            }
        }
        pollfd watch{socket_.fd, static_cast<short>(POLLIN | (all_sent ? 0 : POLLOUT)), 0};
        const int ready = ::poll(&watch, 1, static_cast<int>(kPollInterval.count()));
        if (ready < 0 && errno != EINTR) return std::optional<std::string>();
        if (ready <= 0) continue;
        if (!all_sent && (watch.revents & POLLOUT)) {
            const ssize_t n = ::send(socket_.fd, message.data() + written, message.size() - written, MSG_NOSIGNAL);
            if (n > 0)
                written += static_cast<std::size_t>(n);
            else if (n < 0 && errno != EAGAIN && errno != EINTR)
                return std::optional<std::string>();
        }
        if (watch.revents & (POLLIN | POLLHUP | POLLERR)) {
            char buffer[65536];
            const ssize_t n = ::read(socket_.fd, buffer, sizeof buffer);
            if (n == 0) {
                // The program closed its end: the last answer is complete; before it, a line is missing.
                if (!last || !all_sent) return std::optional<std::string>();
                spent();
                return std::optional<std::string>(std::exchange(received_, {}));
            }
            if (n < 0) {
                if (errno == EAGAIN || errno == EINTR) continue;
                return std::optional<std::string>();
            }
            received_.append(buffer, static_cast<std::size_t>(n));
            received_total_ += static_cast<std::size_t>(n);
            if (received_total_ > kMaxPageReaderOutputBytes) return std::optional<std::string>();
        }
    }
}

Result<bool> ProgramRun::ends_well() {
    const auto deadline = Clock::now() + time_left_;
    while (!child_.try_reap()) {
        if (cancelled()) return fail(ErrorKind::InternetWorldLoadCancelled);
        if (Clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return WIFEXITED(child_.status) && WEXITSTATUS(child_.status) == 0;
}

// The style-sheet links the program named, when there are at most four and each is a public address.
bool are_style_sheet_links(const std::vector<std::string>& urls) {
    if (urls.size() > kMaxStyleSheetUrls) return false;
    for (const auto& address : urls)
        if (!is_page_address(address)) return false;
    return true;
}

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

std::filesystem::path PageReader::companion_program() { return platform::companion_file(kPageReaderProgramName); }

Result<ConvertedPage> PageReader::read_public_page(std::string_view page_bytes, const url::Url& page_url,
                                                   const StyleSheetFetch& fetch_sheets,
                                                   const std::atomic<bool>* cancel) const {
    if (cancel && cancel->load()) return fail(ErrorKind::InternetWorldLoadCancelled);
    ProgramRun run(limits_.wall_time, cancel);
    if (!run.start(program_)) return empty_converted_page(page_url);

    const auto links = VANTAREL_TRY(
        run.exchange(json::to_compact(PageReadRequest{page_url.href(), util::utf8_lossy(page_bytes)}), false));
    if (!links) return empty_converted_page(page_url);
    const auto urls = json::read_text<PageStyleSheetUrls>(*links);
    if (!urls) return empty_converted_page(page_url);
    // Links out of bounds fetch nothing; the page is still read, without sheets.
    PageStyleSheets sheets;
    if (!urls->urls.empty() && are_style_sheet_links(urls->urls)) {
        for (auto& sheet : fetch_sheets(urls->urls))
            sheets.style_sheets.push_back({std::move(sheet.url), util::utf8_lossy(sheet.text)});
    }
    if (cancel && cancel->load()) return fail(ErrorKind::InternetWorldLoadCancelled);

    auto answer = VANTAREL_TRY(run.exchange(json::to_compact(sheets), true));
    if (!answer || !VANTAREL_TRY(run.ends_well())) return empty_converted_page(page_url);
    if (answer->ends_with('\n')) answer->pop_back();
    if (auto read = json::read_text<ConvertedPage>(*answer))
        if (auto checked = checked_converted_page(std::move(*read), page_url)) return std::move(*checked);
    return empty_converted_page(page_url);
}

}  // namespace vantarel::internet::website
