#pragma once
// The process-wide terminal registry: at most one session per poster, at most four running shells.
//
// One mutex guards the session map and the poster index; it is never held while a shell starts or is
// ended, while input is written or while a channel message is sent. A second mutex serialises session
// starts (open and restart) from the running-limit check to the insertion, so two opens can neither run
// a fifth shell nor start two shells for one poster. Each running shell has three threads of its own:
// the output reader, the exit waiter and the input writer. The reader and the waiter hold only a weak
// reference to the registry and carry the generation they were started for; a restart raises the
// generation, so the old threads' late reports are dropped.

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "native/terminals/terminal_registry.hpp"
#include "native/terminals/terminal_shell.hpp"

namespace vantarel::native {

inline constexpr std::size_t kRunningTerminalLimit = 4;
inline constexpr std::size_t kMaxTerminalInput = 65536;

struct TerminalSettings {
    std::vector<ShellProgram> programs = default_shell_programs();
    // Where shells start ($HOME); an empty or missing folder leaves this process's folder.
    std::string start_folder;
};

// The settings the program runs with: the default programs, starting in $HOME.
TerminalSettings default_terminal_settings();

class TerminalSessions final : public TerminalRegistry, public std::enable_shared_from_this<TerminalSessions> {
public:
    static std::shared_ptr<TerminalSessions> create(TerminalSettings settings);
    ~TerminalSessions() override;

    Result<records::TerminalSessionDto> start_session(std::string_view poster_id, std::string_view world_id,
                                                      std::uint16_t cols, std::uint16_t rows,
                                                      TerminalChannel channel) override;
    Result<void> write_input(std::string_view session_id, std::span<const std::uint8_t> bytes) override;
    Result<void> resize(std::string_view session_id, std::uint16_t cols, std::uint16_t rows) override;
    Result<records::TerminalSessionDto> restart(std::string_view session_id, std::uint16_t cols,
                                                std::uint16_t rows) override;
    Result<void> stop(std::string_view session_id) override;
    void stop_poster_sessions(std::string_view poster_id) override;
    void stop_all_sessions() override;
    void stop_world_sessions(std::string_view world_id) override;

    // Sessions that have a running shell (restart checks the running-terminal limit with it).
    std::size_t running_count() const;

    // For the session threads.
    bool deliver_event(const std::string& session_id, std::uint64_t generation, const records::TerminalEvent& event);
    void mark_exited(const std::string& session_id, std::uint64_t generation);

private:
    struct Session {
        std::string poster_id;
        std::string world_id;
        std::string shell_name;
        TerminalChannel channel;
        std::uint64_t generation = 1;
        std::unique_ptr<TerminalShellProcess> shell;
    };

    explicit TerminalSessions(TerminalSettings settings) : settings_(std::move(settings)) {}
    std::size_t running_count_locked() const;
    void start_threads(const std::string& session_id, std::uint64_t generation, TerminalEndpoint output, pid_t child);
    // Ends removed sessions (their shells and everything those started) and tells each channel "exited".
    static void end_sessions(std::vector<Session> removed);
    template <class Predicate>
    void drain(Predicate matches);

    const TerminalSettings settings_;
    mutable std::mutex mutex_;
    std::mutex start_mutex_;
    std::unordered_map<std::string, Session> sessions_;
    std::unordered_map<std::string, std::string> poster_index_;
};

}  // namespace vantarel::native
