#include "native/portal/portal_registry.hpp"

#include "util/uuid.hpp"

namespace vantarel::native::portal {
namespace {

Unexpected<CoreError> expired() { return fail(ErrorKind::NativeAppPortalSessionExpired); }
Unexpected<CoreError> control_failed() { return fail(ErrorKind::NativeAppPortalControlFailed); }

}  // namespace

ProgramWindowPortals::SessionPtr ProgramWindowPortals::find(std::string_view session_id) const {
    std::lock_guard lock(mutex_);
    auto it = sessions_.find(std::string(session_id));
    return it == sessions_.end() ? nullptr : it->second;
}

ProgramWindowPortals::SessionPtr ProgramWindowPortals::take(std::string_view session_id) {
    std::lock_guard lock(mutex_);
    auto it = sessions_.find(std::string(session_id));
    if (it == sessions_.end()) return nullptr;
    SessionPtr session = std::move(it->second);
    sessions_.erase(it);
    if (auto p = by_poster_.find(session->poster_id); p != by_poster_.end() && p->second == session_id)
        by_poster_.erase(p);
    return session;
}

#if VANTAREL_TEST_HOOKS
std::size_t ProgramWindowPortals::session_count() const {
    std::lock_guard lock(mutex_);
    return sessions_.size();
}
#endif

Result<ReleasedWindow> ProgramWindowPortals::live_window(Session& session) {
    ReleasedWindow known;
    {
        std::lock_guard lock(mutex_);
        known = ReleasedWindow{session.window, session.process_id, session.saved_placement, session.main_window};
    }
    if (known.window && known.process_id && windows_->window_belongs_to_process(*known.window, *known.process_id)) {
        return known;
    }
    std::lock_guard lock(mutex_);
    session.window.reset();
    session.saved_placement.reset();
    return expired();
}

Result<PortalOpening> ProgramWindowPortals::open(const ProgramPortalTarget& target, const PortalScreenRect& rect,
                                                 std::uint64_t main_window) {
    if (!windows_) return fail(ErrorKind::NativeAppPortalUnavailable);
    if (!is_usable_portal_rect(rect)) return fail(ErrorKind::InvalidNativeAppPortalBounds);
    std::lock_guard opening(opening_);
    close_all_sessions();
    const LaunchResult launched = windows_->launch_program_and_find_window(target.program, main_window);
    switch (launched.kind) {
    case LaunchResult::Kind::NotStartable: return PortalOpening{};
    case LaunchResult::Kind::StartFailed: return fail(ErrorKind::NativeAppPortalStartFailed);
    case LaunchResult::Kind::NoWindow: return control_failed();
    case LaunchResult::Kind::Found: break;
    }
    auto saved = windows_->dock_program_window(launched.window, rect);
    if (!saved) return control_failed();
    auto id = util::Uuid::new_v4();
    if (!id) return fail(ErrorKind::NativeAppPortalStartFailed);
    auto session = std::make_shared<Session>();
    session->window = launched.window;
    session->poster_id = target.poster_id;
    session->world_id = target.world_id;
    session->process_id = launched.process_id;
    session->saved_placement = *saved;
    session->main_window = main_window;
    std::string session_id = id->to_string();
    std::lock_guard lock(mutex_);
    sessions_.emplace(session_id, std::move(session));
    by_poster_[target.poster_id] = session_id;
    return PortalOpening{session_id};
}

Result<void> ProgramWindowPortals::redock(std::string_view session_id, const PortalScreenRect& rect) {
    if (!is_usable_portal_rect(rect)) return fail(ErrorKind::InvalidNativeAppPortalBounds);
    SessionPtr session = find(session_id);
    if (!session) return expired();
    // Another window operation of this session is under way (a capture before hiding, a resume): the
    // window is about to be where that operation puts it, so this tick leaves it alone.
    std::unique_lock work(session->window_work, std::try_to_lock);
    if (!work.owns_lock()) return {};
    {
        std::lock_guard lock(mutex_);
        if (session->paused || !session->window || !session->process_id) return {};
    }
    ReleasedWindow live = VANTAREL_TRY(live_window(*session));
    if (!windows_->place_program_window(*live.window, rect)) return control_failed();
    return {};
}

Result<void> ProgramWindowPortals::resume(std::string_view session_id, const PortalScreenRect& rect) {
    if (!is_usable_portal_rect(rect)) return fail(ErrorKind::InvalidNativeAppPortalBounds);
    SessionPtr session = find(session_id);
    if (!session) return expired();
    std::lock_guard work(session->window_work);
    ReleasedWindow live = VANTAREL_TRY(live_window(*session));
    if (!windows_->restore_program_window(*live.window, rect)) return control_failed();
    std::lock_guard lock(mutex_);
    session->paused = false;
    return {};
}

Result<PortalPreview> ProgramWindowPortals::return_to_world(std::string_view session_id) {
    SessionPtr session = find(session_id);
    if (!session) return expired();
    std::lock_guard work(session->window_work);
    {
        std::lock_guard lock(mutex_);
        if (session->paused) return PortalPreview{};
    }
    ReleasedWindow live = VANTAREL_TRY(live_window(*session));
    auto preview = windows_->hide_program_window(*live.window, live.main_window);
    if (!preview) return control_failed();
    std::lock_guard lock(mutex_);
    session->paused = true;
    return *preview;
}

Result<PortalPreview> ProgramWindowPortals::detach(std::string_view session_id) {
    SessionPtr session = take(session_id);
    if (!session) return expired();
    std::lock_guard work(session->window_work);
    auto released = windows_->release_program_window(
        ReleasedWindow{session->window, session->process_id, session->saved_placement, session->main_window},
        PortalReleaseMode::Detach);
    return released ? *released : PortalPreview{};
}

Result<PortalPreview> ProgramWindowPortals::close_program(std::string_view session_id) {
    SessionPtr session = take(session_id);
    if (!session) return expired();
    std::lock_guard work(session->window_work);
    auto released = windows_->release_program_window(
        ReleasedWindow{session->window, session->process_id, session->saved_placement, session->main_window},
        PortalReleaseMode::CloseProgram);
    if (!released) return control_failed();
    return *released;
}

void ProgramWindowPortals::release(Session& session, PortalReleaseMode mode) {
    std::lock_guard work(session.window_work);
    (void)windows_->release_program_window(
        ReleasedWindow{session.window, session.process_id, session.saved_placement, session.main_window}, mode);
}

void ProgramWindowPortals::abandon(std::string_view session_id) {
    if (SessionPtr session = take(session_id)) release(*session, PortalReleaseMode::Release);
}

template <class Matches>
void ProgramWindowPortals::drain(Matches matches) {
    std::vector<SessionPtr> removed;
    {
        std::lock_guard lock(mutex_);
        for (auto it = sessions_.begin(); it != sessions_.end();) {
            if (!matches(*it->second)) {
                ++it;
                continue;
            }
            if (auto p = by_poster_.find(it->second->poster_id); p != by_poster_.end() && p->second == it->first)
                by_poster_.erase(p);
            removed.push_back(std::move(it->second));
            it = sessions_.erase(it);
        }
    }
    for (const SessionPtr& session : removed) release(*session, PortalReleaseMode::Release);
}

void ProgramWindowPortals::close_poster_sessions(std::string_view poster_id) {
    drain([&](const Session& s) { return s.poster_id == poster_id; });
}

void ProgramWindowPortals::close_all_sessions() {
    drain([](const Session&) { return true; });
}

void ProgramWindowPortals::close_world_sessions(std::string_view world_id) {
    drain([&](const Session& s) { return s.world_id == world_id; });
}

}  // namespace vantarel::native::portal
