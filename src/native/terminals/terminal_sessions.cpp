#include "native/terminals/terminal_sessions.hpp"

#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <limits>
#include <system_error>
#include <thread>

#include "error/fatal.hpp"
#include "json/codec.hpp"
#include "util/uuid.hpp"

namespace vantarel::native {
namespace {

constexpr std::uint16_t kDefaultCols = 100;
constexpr std::uint16_t kDefaultRows = 30;
constexpr std::size_t kReadChunk = 8192;

// 0 stands for the default; the result must lie within 10–500 columns and 4–200 rows.
Result<platform::PtySize> terminal_size(std::uint16_t cols, std::uint16_t rows) {
    if (cols == 0) cols = kDefaultCols;
    if (rows == 0) rows = kDefaultRows;
    if (cols < 10 || cols > 500 || rows < 4 || rows > 200) return fail(ErrorKind::InvalidTerminalRequest);
    return platform::PtySize{rows, cols};
}

void send(const TerminalChannel& channel, const records::TerminalEvent& event) {
    if (channel) (void)channel(json::to_compact(event));
}

records::TerminalEvent exited_event() { return records::TerminalEvent{records::TerminalExited{}}; }

records::TerminalSessionDto running_dto(const std::string& id, const std::string& shell) {
    return records::TerminalSessionDto{id, shell, true, false};
}

void start_detached(auto&& body) {
    try {
        std::thread(std::forward<decltype(body)>(body)).detach();
    } catch (const std::system_error&) {
        fatal("a terminal session thread could not be started");
    }
}

}  // namespace

TerminalSettings default_terminal_settings() {
    TerminalSettings settings;
    if (const char* home = std::getenv("HOME"); home != nullptr) settings.start_folder = home;
    return settings;
}

std::shared_ptr<TerminalSessions> TerminalSessions::create(TerminalSettings settings) {
    return std::shared_ptr<TerminalSessions>(new TerminalSessions(std::move(settings)));
}

TerminalSessions::~TerminalSessions() = default;

std::size_t TerminalSessions::running_count_locked() const {
    std::size_t running = 0;
    for (const auto& [id, session] : sessions_) running += session.shell ? 1 : 0;
    return running;
}

std::size_t TerminalSessions::running_count() const {
    std::lock_guard lock(mutex_);
    return running_count_locked();
}

Result<records::TerminalSessionDto> TerminalSessions::start_session(std::string_view poster_id,
                                                                    std::string_view world_id, std::uint16_t cols,
                                                                    std::uint16_t rows, TerminalChannel channel) {
    const platform::PtySize size = VANTAREL_TRY(terminal_size(cols, rows));
    std::lock_guard start(start_mutex_);
    {
        std::lock_guard lock(mutex_);
        if (auto indexed = poster_index_.find(std::string(poster_id)); indexed != poster_index_.end()) {
            if (auto found = sessions_.find(indexed->second); found != sessions_.end()) {
                Session& session = found->second;
                session.channel = std::move(channel);
                if (session.shell) VANTAREL_TRY(session.shell->resize(size));
                return records::TerminalSessionDto{found->first, session.shell_name, session.shell != nullptr, false};
            }
            poster_index_.erase(indexed);
        }
        if (running_count_locked() >= kRunningTerminalLimit) return fail(ErrorKind::TerminalCapacityReached);
    }
    auto id = util::Uuid::new_v4();
    if (!id) return fail(ErrorKind::TerminalStartFailed);
    const std::string session_id = id->to_string();
    SpawnedShell spawned = VANTAREL_TRY(spawn_terminal_shell(settings_.programs, size, settings_.start_folder));
    {
        std::lock_guard lock(mutex_);
        poster_index_.insert_or_assign(std::string(poster_id), session_id);
        sessions_.insert_or_assign(session_id, Session{std::string(poster_id), std::string(world_id), spawned.name,
                                                       channel, 1, std::move(spawned.process)});
    }
    start_threads(session_id, 1, std::move(spawned.output), spawned.child);
    send(channel, records::TerminalEvent{records::TerminalStarted{spawned.name}});
    return running_dto(session_id, spawned.name);
}

Result<void> TerminalSessions::write_input(std::string_view session_id, std::span<const std::uint8_t> bytes) {
    if (bytes.empty()) return {};
    if (bytes.size() > kMaxTerminalInput) return fail(ErrorKind::InvalidTerminalRequest);
    std::lock_guard lock(mutex_);
    auto found = sessions_.find(std::string(session_id));
    if (found == sessions_.end() || !found->second.shell) return fail(ErrorKind::TerminalSessionExpired);
    // Only queued here: the session's writer thread writes, so a shell that reads no input never blocks
    // the caller or the registry.
    return found->second.shell->queue_input(bytes);
}

Result<void> TerminalSessions::resize(std::string_view session_id, std::uint16_t cols, std::uint16_t rows) {
    const platform::PtySize size = VANTAREL_TRY(terminal_size(cols, rows));
    std::lock_guard lock(mutex_);
    auto found = sessions_.find(std::string(session_id));
    if (found == sessions_.end() || !found->second.shell) return fail(ErrorKind::TerminalSessionExpired);
    return found->second.shell->resize(size);
}

Result<records::TerminalSessionDto> TerminalSessions::restart(std::string_view session_id, std::uint16_t cols,
                                                              std::uint16_t rows) {
    const platform::PtySize size = VANTAREL_TRY(terminal_size(cols, rows));
    const std::string id(session_id);
    std::unique_ptr<TerminalShellProcess> old_shell;
    std::string poster_id, world_id;
    std::uint64_t generation = 0;
    TerminalChannel channel;
    {
        std::lock_guard lock(mutex_);
        auto found = sessions_.find(id);
        if (found == sessions_.end()) return fail(ErrorKind::TerminalSessionExpired);
        Session& session = found->second;
        if (session.generation < std::numeric_limits<std::uint64_t>::max()) ++session.generation;
        generation = session.generation;
        poster_id = session.poster_id;
        world_id = session.world_id;
        channel = session.channel;
        old_shell = std::move(session.shell);
    }
    // Ends the old shell's whole session; no "exited" is sent for it.
    old_shell.reset();

    std::lock_guard start(start_mutex_);
    if (running_count() >= kRunningTerminalLimit) return fail(ErrorKind::TerminalCapacityReached);
    SpawnedShell spawned = VANTAREL_TRY(spawn_terminal_shell(settings_.programs, size, settings_.start_folder));
    std::unique_ptr<TerminalShellProcess> superseded;
    bool stored = false;
    {
        std::lock_guard lock(mutex_);
        auto found = sessions_.find(id);
        if (found != sessions_.end() && found->second.generation == generation &&
            found->second.poster_id == poster_id && found->second.world_id == world_id) {
            superseded = std::move(found->second.shell);
            found->second.shell = std::move(spawned.process);
            found->second.shell_name = spawned.name;
            channel = found->second.channel;
            stored = true;
        }
    }
    superseded.reset();
    if (!stored) {
        // Stopped or restarted again meanwhile: the new shell goes, and no thread of its own reaps it.
        spawned.process.reset();
        platform::reap_child(spawned.child);
        return fail(ErrorKind::TerminalSessionExpired);
    }
    start_threads(id, generation, std::move(spawned.output), spawned.child);
    send(channel, records::TerminalEvent{records::TerminalStarted{spawned.name}});
    return running_dto(id, spawned.name);
}

Result<void> TerminalSessions::stop(std::string_view session_id) {
    std::vector<Session> removed;
    {
        std::lock_guard lock(mutex_);
        auto found = sessions_.find(std::string(session_id));
        if (found == sessions_.end()) return fail(ErrorKind::TerminalSessionExpired);
        if (auto indexed = poster_index_.find(found->second.poster_id);
            indexed != poster_index_.end() && indexed->second == found->first) {
            poster_index_.erase(indexed);
        }
        removed.push_back(std::move(found->second));
        sessions_.erase(found);
    }
    end_sessions(std::move(removed));
    return {};
}

template <class Predicate>
void TerminalSessions::drain(Predicate matches) {
    std::vector<Session> removed;
    {
        std::lock_guard lock(mutex_);
        for (auto it = sessions_.begin(); it != sessions_.end();) {
            if (!matches(it->second)) {
                ++it;
                continue;
            }
            if (auto indexed = poster_index_.find(it->second.poster_id);
                indexed != poster_index_.end() && indexed->second == it->first) {
                poster_index_.erase(indexed);
            }
            removed.push_back(std::move(it->second));
            it = sessions_.erase(it);
        }
    }
    end_sessions(std::move(removed));
}

void TerminalSessions::stop_poster_sessions(std::string_view poster_id) {
    drain([&](const Session& s) { return s.poster_id == poster_id; });
}
void TerminalSessions::stop_all_sessions() {
    drain([](const Session&) { return true; });
}
void TerminalSessions::stop_world_sessions(std::string_view world_id) {
    drain([&](const Session& s) { return s.world_id == world_id; });
}

void TerminalSessions::end_sessions(std::vector<Session> removed) {
    for (Session& session : removed) {
        session.shell.reset();
        send(session.channel, exited_event());
    }
}

bool TerminalSessions::deliver_event(const std::string& session_id, std::uint64_t generation,
                                     const records::TerminalEvent& event) {
    TerminalChannel channel;
    {
        std::lock_guard lock(mutex_);
        auto found = sessions_.find(session_id);
        if (found == sessions_.end() || found->second.generation != generation) return false;
        channel = found->second.channel;
    }
    return channel && channel(json::to_compact(event));
}

void TerminalSessions::mark_exited(const std::string& session_id, std::uint64_t generation) {
    std::unique_ptr<TerminalShellProcess> ended;
    TerminalChannel channel;
    {
        std::lock_guard lock(mutex_);
        auto found = sessions_.find(session_id);
        if (found == sessions_.end() || found->second.generation != generation) return;
        ended = std::move(found->second.shell);
        channel = found->second.channel;
    }
    // Whatever the shell left running ends with it.
    ended.reset();
    send(channel, exited_event());
}

void TerminalSessions::start_threads(const std::string& session_id, std::uint64_t generation, TerminalEndpoint output,
                                     pid_t child) {
    std::weak_ptr<TerminalSessions> registry = weak_from_this();
    start_detached([registry, session_id, generation, output = std::move(output)] {
        std::array<std::uint8_t, kReadChunk> buffer;
        for (;;) {
            const ssize_t n = ::read(output->get(), buffer.data(), buffer.size());
            const int error = n < 0 ? errno : 0;
            if (error == EINTR) continue;
            auto sessions = registry.lock();
            if (!sessions) return;
            // The terminal reports EIO once no process holds its other side: the shell's end.
            if (n == 0 || error == EIO) return;
            if (n < 0) {
                (void)sessions->deliver_event(
                    session_id, generation,
                    records::TerminalEvent{records::TerminalFailed{CoreError::fixed_record(ErrorKind::TerminalIo)}});
                return;
            }
            records::TerminalOutput chunk{std::vector<std::uint8_t>(buffer.begin(), buffer.begin() + n)};
            if (!sessions->deliver_event(session_id, generation, records::TerminalEvent{std::move(chunk)})) return;
        }
    });
    start_detached([registry, session_id, generation, child] {
        platform::reap_child(child);
        if (auto sessions = registry.lock()) sessions->mark_exited(session_id, generation);
    });
}

}  // namespace vantarel::native
