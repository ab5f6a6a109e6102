#pragma once
// The program-window portal sessions of the running program: at most one at a time, each a docked
// (or hidden) window of a program that a wall poster started. Nothing of them is stored.
//
// The registry's lock guards the session maps only: window work runs outside it, so a capture never
// stalls a redock. Each session serialises its own window work; a redock that finds its session busy
// (being captured and hidden) leaves the window alone.

#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "native/portal/program_windows.hpp"
#include "native/program_portals.hpp"

namespace vantarel::native::portal {

class ProgramWindowPortals final : public NativeAppPortalRegistry {
public:
    // Null `windows`: no window system to work with, and every open is refused as not available.
    explicit ProgramWindowPortals(std::shared_ptr<ProgramWindows> windows) : windows_(std::move(windows)) {}

    bool available() const override { return windows_ != nullptr; }
    Result<PortalOpening> open(const ProgramPortalTarget& target, const PortalScreenRect& rect,
                               std::uint64_t main_window) override;
    Result<void> redock(std::string_view session_id, const PortalScreenRect& rect) override;
    Result<void> resume(std::string_view session_id, const PortalScreenRect& rect) override;
    Result<PortalPreview> return_to_world(std::string_view session_id) override;
    Result<PortalPreview> detach(std::string_view session_id) override;
    Result<PortalPreview> close_program(std::string_view session_id) override;
    void abandon(std::string_view session_id) override;
    void close_poster_sessions(std::string_view poster_id) override;
    void close_all_sessions() override;
    void close_world_sessions(std::string_view world_id) override;

    // For tests (that no session is left behind); defined only in builds with VANTAREL_TEST_HOOKS.
    std::size_t session_count() const;

private:
    struct Session {
        std::optional<WindowId> window;  // none once the window was found gone
        std::string poster_id;
        std::string world_id;
        std::optional<std::uint32_t> process_id;
        std::optional<WindowPlacement> saved_placement;
        WindowId main_window = 0;
        bool paused = false;
        std::mutex window_work;
    };
    using SessionPtr = std::shared_ptr<Session>;

    SessionPtr find(std::string_view session_id) const;
    SessionPtr take(std::string_view session_id);
    // The window a command may work on, or expiry (the session then forgets its window).
    Result<ReleasedWindow> live_window(Session& session);
    template <class Matches>
    void drain(Matches matches);
    void release(Session& session, PortalReleaseMode mode);

    std::shared_ptr<ProgramWindows> windows_;
    std::mutex opening_;  // one open at a time, so that at most one session exists
    mutable std::mutex mutex_;
    std::unordered_map<std::string, SessionPtr> sessions_;
    std::unordered_map<std::string, std::string> by_poster_;
};

}  // namespace vantarel::native::portal
