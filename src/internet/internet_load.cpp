/*
 * Loads a world from an internet address and installs it as the service's session. The normalised
 * address takes one of three ways: page conversion, package download or document fetch, and a
 * package that is absent or turns out to be HTML falls back to page conversion. Slow steps run on
 * detached threads through LoadRun, which waits for the result while watching the cancel signal
 * and an optional time limit. The transition lock and the session folder travel together: the load
 * holds them, an abandoned step's thread inherits them, and on success the folder moves into the
 * session while the lock stays until installation is over.
 */
#include "internet/internet_load.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <condition_variable>
#include <fstream>
#include <mutex>
#include <thread>

#include "internet/internet_targets.hpp"
#include "internet/session_assembly.hpp"
#include "internet/world_documents.hpp"
#include "package/package_reader.hpp"
#include "rules/poster_fields.hpp"

namespace vantarel::internet {
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// Bounds how long a cancellation or an expired limit can go unnoticed, since neither of them wakes
// the waiting thread.
constexpr std::chrono::milliseconds kRacePoll{10};

// What a load holds from its folder on: the transition lock and the session folder. Members go in
// reverse order, so the folder is removed before the lock lets the next load in.
struct LoadHolds {
    storage::WriteGateHold transition;
    SessionFolder folder;
};

// Counts the load as running for as long as it lives.
class RunningLoadCount {
public:
    explicit RunningLoadCount(std::atomic<std::uint64_t>& count) : count_(count) { count_.fetch_add(1); }
    ~RunningLoadCount() { count_.fetch_sub(1); }
    // A copy would lower the counter a second time when destroyed, so copying is ruled out.
    RunningLoadCount(const RunningLoadCount&) = delete;
    RunningLoadCount& operator=(const RunningLoadCount&) = delete;

private:
    std::atomic<std::uint64_t>& count_;
};

class LoadRun {
public:
    LoadRun(std::shared_ptr<InternetWorldService> service, util::Uuid request, LoadHolds holds)
        : service_(std::move(service)), request_(request), holds_(std::move(holds)) {}

    // Meaningful only until a step is abandoned, because race() then moves the holds away. Callers
    // therefore return on a failed step and do not go on to use the folder.
    LoadHolds& holds() { return holds_; }

    // Registers, races `step` against the load's cancellation (and `limit`), unregisters.
    template <class T>
    Result<T> registered(std::optional<std::chrono::milliseconds> limit,
                         std::function<Result<T>(std::shared_ptr<std::atomic<bool>>)> step) {
        // When registration fails the step never starts and there is nothing to unregister. Once
        // it succeeds, finish_internet_load follows even if the step was abandoned and its thread
        // is still working.
        const LoadTicket ticket = VANTAREL_TRY(service_->begin_internet_load(request_));
        Result<T> outcome = race<T>(ticket, limit, std::move(step));
        service_->finish_internet_load(request_);
        return outcome;
    }

private:
    // Owned jointly by the waiting thread and the step's thread, so whichever ends last frees it.
    // `lock` guards both optionals.
    template <class T>
    struct Race {
        std::mutex lock;
        std::condition_variable done;
        std::optional<Result<T>> result;
        std::optional<LoadHolds> leftovers;  // handed over by an abandoned load
    };

    // Runs `step` on its own thread and returns its result, or gives up early on cancellation or
    // at the limit. The detached thread can outlive this call and the LoadRun, so a step must own
    // what it uses: the callers capture paths, strings and shared pointers by value, never
    // references to their own locals.
    template <class T>
    Result<T> race(const LoadTicket& ticket, std::optional<std::chrono::milliseconds> limit,
                   std::function<Result<T>(std::shared_ptr<std::atomic<bool>>)> step) {
        auto shared = std::make_shared<Race<T>>();
        std::thread([shared, step = std::move(step), flag = ticket.cancel_flag]() mutable {
            Result<T> result = step(flag);
            std::optional<LoadHolds> leftovers;
            {
                // Storing the result and taking the leftovers under one lock leaves no gap: either
                // the waiter sees the result, or this thread sees the holds handed over.
                std::lock_guard hold(shared->lock);
                shared->result.emplace(std::move(result));
                leftovers = std::move(shared->leftovers);
                // Moving from an optional leaves it engaged, so it is emptied explicitly. The
                // holds themselves are destroyed further down, outside the lock.
                shared->leftovers.reset();
            }
            shared->done.notify_all();
            // An abandoned load's folder goes now, and then its transition lock.
            leftovers.reset();
        }).detach();
        const auto deadline = limit ? std::optional(Clock::now() + *limit) : std::nullopt;
        std::unique_lock hold(shared->lock);
        // A finished result wins over a cancellation or an expired limit noticed in the same
        // round, and cancellation wins over the limit.
        while (!shared->result) {
            std::optional<ErrorKind> abandon;
            // A zero wait only asks whether the signal is set and does not block.
            if (ticket.cancel_signal.wait_for(std::chrono::seconds(0)) == std::future_status::ready)
                abandon = ErrorKind::InternetWorldLoadCancelled;
            else if (deadline && Clock::now() >= *deadline)
                abandon = ErrorKind::InternetWorldNetwork;
            if (abandon) {
                // The step stops at its next checkpoint; until then it keeps the folder and the lock.
                ticket.cancel_flag->store(true);
                // The mutex is held and no result is stored yet, so the step's thread is certain
                // to find these holds when it finishes.
                shared->leftovers.emplace(std::move(holds_));
                return fail(*abandon);
            }
            // Releases the mutex while waiting so that the step can store its result. With a limit
            // of 25 ms and a step that does not finish, the checks fall at about 0, 10, 20 and 30
            // ms, and the load is abandoned at the last one.
            shared->done.wait_for(hold, kRacePoll);
        }
        return std::move(*shared->result);
    }

    std::shared_ptr<InternetWorldService> service_;
    util::Uuid request_;
    LoadHolds holds_;
};

Result<InternetWorldSession> convert_page(LoadRun& run, const InternetLoadSettings& settings, std::string address,
                                          const url::Url& page_url) {
    const WebsitePageConversion convert = settings.convert_website_page;
    const fs::path folder = run.holds().folder.path();
    return run.registered<InternetWorldSession>(
        settings.step_limit, [convert, address = std::move(address), page_url, folder](auto cancel) {
            return convert(WebsitePageRequest{address, page_url, folder, std::move(cancel)});
        });
}

// The fallback of a missing or HTML "index.vantarel": the folder's page.
Result<InternetWorldSession> fall_back_to_page(LoadRun& run, const InternetLoadSettings& settings,
                                               const std::string& normalized) {
    const auto page = VANTAREL_TRY(index_package_page_url(normalized));
    if (!page) return fail(ErrorKind::InternetWorldNetwork);
    return convert_page(run, settings, normalized, *page);
}

Result<void> delete_download(const fs::path& file) {
    // A file that is already gone counts as deleted.
    if (::unlink(file.c_str()) != 0 && errno != ENOENT) return fail(ErrorKind::InternetWorldCleanup);
    return {};
}

// Reads the downloaded file into memory and deletes it from the session folder. The size is
// checked before the buffer is allocated: exactly kStandaloneDocumentMaxBytes is accepted, one
// byte more gives WorldPackageTooLarge. A short read fails instead of yielding a truncated
// document.
Result<WorldDocument> read_standalone_document(const fs::path& file, const Downloaded& downloaded) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) return fail(ErrorKind::InternetWorldNetwork);
    if (static_cast<std::uint64_t>(st.st_size) > kStandaloneDocumentMaxBytes)
        return fail(ErrorKind::WorldPackageTooLarge);
    std::ifstream in(file, std::ios::binary);
    auto bytes = std::make_shared<std::vector<std::uint8_t>>(static_cast<std::size_t>(st.st_size));
    in.read(reinterpret_cast<char*>(bytes->data()), st.st_size);
    if (!in || in.gcount() != st.st_size) return fail(ErrorKind::InternetWorldNetwork);
    in.close();
    VANTAREL_TRY(delete_download(file));
    WorldDocument document;
    document.fetched_at = Clock::now();
    document.url = downloaded.final_url;
    document.etag = downloaded.etag;
    // Must come before the next line, which leaves `bytes` null.
    document.length = bytes->size();
    document.body = std::move(bytes);
    return document;
}

InternetWorldSession session_of(InstalledInternetWorld installed, std::string source_url) {
    InternetWorldSession session;
    static_cast<SessionContentTables&>(session) = std::move(installed.tables);
    session.session_id = std::move(installed.session_id);
    session.package_role = "world";
    session.view = std::move(installed.initial_view);
    session.record = std::move(installed.session_record);
    if (auto parsed = url::parse(source_url)) session.source_url = std::move(*parsed);
    session.chunks = std::move(installed.chunks);
    // Taken from session.view because installed.initial_view has already been moved from.
    session.loaded_chunk_ids = session.view.loaded_chunk_ids;
    session.poster_assets = std::move(installed.poster_assets);
    return session;
}

Result<InternetWorldSession> package_road(LoadRun& run, const std::shared_ptr<InternetWorldService>& service,
                                          const InternetLoadServices& services, const InternetLoadSettings& settings,
                                          const std::string& normalized) {
    if (!services.client) return fail(ErrorKind::InternetWorldNetwork);
    const fs::path target = run.holds().folder.path() / std::string(kDownloadedPackageName);
    // A copy of the pointer for the steps, which keep the client alive even after this load has
    // given up on them.
    const auto client = services.client;
    const DownloadOutcome outcome =
        VANTAREL_TRY(run.registered<DownloadOutcome>(settings.step_limit, [client, normalized, target](auto cancel) {
            return client->download_public_file(normalized, target, cancel.get());
        }));
    if (std::holds_alternative<NotPublished>(outcome)) return fall_back_to_page(run, settings, normalized);
    const Downloaded downloaded = std::get<Downloaded>(outcome);
    // A server may answer a missing package with an ordinary web page and a success status, so the
    // content is examined as well. The page is deleted first, and the conversion then starts
    // without it in the folder.
    if (VANTAREL_TRY(looks_like_html(target))) {
        VANTAREL_TRY(delete_download(target));
        return fall_back_to_page(run, settings, normalized);
    }
    const fs::path folder = run.holds().folder.path();
    if (VANTAREL_TRY(package::open_selected_package_file(target))) {
        WorldDocument document = VANTAREL_TRY(read_standalone_document(target, downloaded));
        // No time limit from here on: the bytes are local, and only cancellation makes the load
        // abandon the step.
        return run.registered<InternetWorldSession>(std::nullopt, [document, folder, client, service](auto cancel) {
            return assemble_internet_world_session(document, folder, *client, *service, *cancel);
        });
    }
    const BlockingRunner run_blocking = services.run_blocking;
    const std::string source_url = downloaded.final_url;
    return run.registered<InternetWorldSession>(
        std::nullopt, [run_blocking, folder, target, source_url, service](auto cancel) -> Result<InternetWorldSession> {
            // Borrows the step's variables by reference, so run_blocking must not return before
            // the call has ended.
            auto install = [&]() { return install_internet_package(folder, target, source_url, *cancel, *service); };
            Result<InstalledInternetWorld> installed = run_blocking ? run_blocking(install) : install();
            if (!installed) return Unexpected(std::move(installed).error());
            return session_of(std::move(*installed), source_url);
        });
}

Result<InternetWorldSession> document_road(LoadRun& run, const std::shared_ptr<InternetWorldService>& service,
                                           const InternetLoadServices& services, const std::string& normalized) {
    if (!services.client) return fail(ErrorKind::InternetWorldNetwork);
    const auto client = services.client;
    const fs::path folder = run.holds().folder.path();
    return run.registered<InternetWorldSession>(
        std::nullopt, [client, service, normalized, folder](auto cancel) -> Result<InternetWorldSession> {
            const WorldDocument document = VANTAREL_TRY(
                fetch_world_document(*client, service->fetch_cache(), normalized, Clock::now(), cancel.get()));
            return assemble_internet_world_session(document, folder, *client, *service, *cancel);
        });
}

// Looks at the path alone and ignores ASCII case, independent of the locale: "/maps/Town.VANTAREL"
// matches, "/maps/town.vantarel.json" does not.
bool names_package_file(const url::Url& address) {
    std::string path = address.path();
    for (char& c : path)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return path.ends_with(".vantarel");
}

}  // namespace

Result<records::InternetWorldSessionDto> load_internet_world_session(
    const std::shared_ptr<InternetWorldService>& service, const InternetLoadServices& services,
    std::string_view request_id, std::string_view address) {
    const auto request = util::Uuid::parse(request_id);
    if (!request) return fail(ErrorKind::InvalidInternetWorldContent);
    // Counted before the wait for the transition lock, so queued loads are included.
    const RunningLoadCount running(service->load_counter());
    LoadHolds holds;
    // Blocks until the lock is granted. Everything below, up to the installation of the session,
    // therefore runs for one load at a time.
    holds.transition = service->transition_lock()->acquire().get();
    // Entering from the local world waits for the local commands that are running to end.
    std::optional<util::LocalAccessHold> local_access;
    if (!service->holds_local_access()) local_access = service->local_access_gate()->exclusive();

    const std::string normalized = VANTAREL_TRY(rules::normalize_internet_world_url(address));
    // Created only after the address has been accepted. From here an early return removes the
    // folder through `holds`.
    holds.folder = VANTAREL_TRY(service->create_session_folder());
    const auto parsed = url::parse(normalized);
    if (!parsed) return fail(ErrorKind::InvalidInternetWorldUrl);

    const InternetLoadSettings settings = service->load_settings();
    LoadRun run(service, *request, std::move(holds));
    // The query page test comes first, so it decides even when the path also ends in ".vantarel".
    Result<InternetWorldSession> built = is_query_page_url(*parsed) ? convert_page(run, settings, normalized, *parsed)
                                         : names_package_file(*parsed)
                                             ? package_road(run, service, services, settings, normalized)
                                             : document_road(run, service, services, normalized);
    if (!built) return Unexpected(std::move(built).error());
    // Only the folder leaves the run. The transition lock stays in it until this function returns,
    // so no other load can start before the session is installed.
    built->session_folder = std::move(run.holds().folder);
    // A world closed while this load ran gave local access back; the new world keeps it out again.
    if (!local_access && !service->holds_local_access()) local_access = service->local_access_gate()->exclusive();
    // Copied now because the next call moves the session away.
    records::InternetWorldSessionDto answer = built->view;
    VANTAREL_TRY(service->install_internet_session(std::move(*built), std::move(local_access)));
    return answer;
}

}  // namespace vantarel::internet
