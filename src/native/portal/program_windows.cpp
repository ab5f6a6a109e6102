#include "native/portal/program_windows.hpp"

#include <set>
#include <system_error>
#include <thread>
#include <vector>

#include "native/portal/preview_image.hpp"

namespace vantarel::native::portal {
namespace {

platform::ScreenRect screen_rect(const PortalScreenRect& rect) { return {rect.x, rect.y, rect.width, rect.height}; }

bool is_candidate(const platform::TopLevelWindow& window) {
    return window.visible && !window.owned && !window.tool && window.process_id != 0 && window.rect &&
           window.rect->width >= kSmallestCandidateWidth && window.rect->height >= kSmallestCandidateHeight;
}

std::uint64_t area_of(const platform::TopLevelWindow& window) {
    return static_cast<std::uint64_t>(window.rect->width) * static_cast<std::uint64_t>(window.rect->height);
}

// The canonical form of an existing file; the path as given where it cannot be resolved.
std::filesystem::path canonical_or_given(const std::filesystem::path& path) {
    std::error_code error;
    auto canonical = std::filesystem::canonical(path, error);
    return error ? path : canonical;
}

}  // namespace

LaunchResult ProgramWindows::launch_program_and_find_window(const std::filesystem::path& program,
                                                            WindowId main_window) {
    // Windows that exist before the start belong to work the user already has open: they are never taken
    // for the program's window by executable alone, so unrelated work is never docked or closed.
    std::set<WindowId> older;
    for (const auto& window : windows_->top_level_windows()) older.insert(window.id);
    auto started = starter_->start(program);
    if (!started) {
        return LaunchResult{started.error() == platform::ProgramStartFailure::NotStartable
                                ? LaunchResult::Kind::NotStartable
                                : LaunchResult::Kind::StartFailed};
    }
    const std::uint32_t process_id = *started;
    const std::string executable = canonical_or_given(program).string();
    const auto deadline = std::chrono::steady_clock::now() + timing_.search;
    // The started process's candidates as last seen, and since when they have been so.
    std::vector<WindowId> seen;
    auto seen_since = std::chrono::steady_clock::now();
    while (true) {
        const auto now = std::chrono::steady_clock::now();
        std::vector<platform::TopLevelWindow> candidates;
        for (auto& window : windows_->top_level_windows()) {
            if (window.id != main_window && is_candidate(window)) candidates.push_back(window);
        }
        const platform::TopLevelWindow* largest = nullptr;
        std::vector<WindowId> own;
        for (const auto& window : candidates) {
            if (window.process_id != process_id) continue;
            own.push_back(window.id);
            if (largest == nullptr || area_of(window) >= area_of(*largest)) largest = &window;
        }
        if (own != seen) {
            seen = std::move(own);
            seen_since = now;
        }
        if (largest != nullptr) {
            if (now - seen_since >= timing_.window_settle || now >= deadline)
                return LaunchResult{LaunchResult::Kind::Found, largest->id, process_id};
            std::this_thread::sleep_for(timing_.search_interval);
            continue;
        }
        if (now >= deadline) break;
        // A launcher that hands its work to another process of the same program and exits.
        const platform::TopLevelWindow* match = nullptr;
        int matches = 0;
        for (const auto& window : candidates) {
            if (older.contains(window.id) || window.process_id == process_id) continue;
            auto image = windows_->process_executable(window.process_id);
            if (!image || image->string() != executable) continue;
            match = &window;
            if (++matches > 1) break;
        }
        if (matches == 1) return LaunchResult{LaunchResult::Kind::Found, match->id, match->process_id};
        std::this_thread::sleep_for(timing_.search_interval);
    }
    return LaunchResult{LaunchResult::Kind::NoWindow};
}

std::optional<WindowPlacement> ProgramWindows::dock_program_window(WindowId window, const PortalScreenRect& rect) {
    if (!windows_->responds(window, timing_.probe)) return std::nullopt;
    auto saved = windows_->placement(window);
    if (!saved) return std::nullopt;
    if (!windows_->show_at(window, screen_rect(rect))) {
        (void)windows_->restore_placement(window, *saved);
        return std::nullopt;
    }
    return saved;
}

bool ProgramWindows::place_program_window(WindowId window, const PortalScreenRect& rect) {
    return windows_->show_at(window, screen_rect(rect));
}

bool ProgramWindows::restore_program_window(WindowId window, const PortalScreenRect& rect) {
    if (!windows_->responds(window, timing_.probe)) return false;
    (void)windows_->show(window);
    if (!windows_->show_at(window, screen_rect(rect))) return false;
    (void)windows_->activate(window);
    return true;
}

std::optional<PortalPreview> ProgramWindows::hide_program_window(WindowId window, WindowId main_window) {
    if (!windows_->responds(window, timing_.probe)) return std::nullopt;
    PortalPreview preview = capture_program_window_preview(window);
    (void)windows_->hide(window);
    (void)windows_->activate(main_window);
    return preview;
}

Expected<PortalPreview, bool> ProgramWindows::release_program_window(const ReleasedWindow& released,
                                                                     PortalReleaseMode mode) {
    const bool live =
        released.window && released.process_id && window_belongs_to_process(*released.window, *released.process_id);
    if (!live) {
        if (mode == PortalReleaseMode::CloseProgram) return Unexpected(false);
        if (mode == PortalReleaseMode::Release) (void)windows_->activate(released.main_window);
        return PortalPreview{};
    }
    const WindowId window = *released.window;
    PortalPreview preview;
    if (mode != PortalReleaseMode::Release) preview = capture_program_window_preview(window);
    (void)windows_->show(window);
    if (released.saved_placement) (void)windows_->restore_placement(window, *released.saved_placement);
    if (mode == PortalReleaseMode::CloseProgram) {
        const bool asked = windows_->request_close(window);
        (void)windows_->activate(released.main_window);
        if (!asked) return Unexpected(false);
    } else {
        (void)windows_->activate(window);
    }
    return preview;
}

PortalPreview ProgramWindows::capture_program_window_preview(WindowId window) {
    if (!windows_->responds(window, timing_.probe)) return std::nullopt;
    const bool was_above = windows_->is_kept_above(window);
    // Raised into the keep-above band for the moment of capture, so nothing covers it.
    struct PutBack {
        platform::WindowSystem& windows;
        WindowId window;
        bool was_above;
        ~PutBack() {
            if (!was_above) (void)windows.set_kept_above(window, false);
        }
    } put_back{*windows_, window, was_above};
    if (!windows_->set_kept_above(window, true)) return std::nullopt;
    std::this_thread::sleep_for(timing_.capture_settle);
    auto rect = windows_->frame_rect(window);
    if (!rect) return std::nullopt;
    auto size = preview_size(rect->width, rect->height);
    if (!size) return std::nullopt;
    std::optional<platform::CapturedImage> image;
    const std::int32_t centre_x = rect->x + rect->width / 2, centre_y = rect->y + rect->height / 2;
    if (windows_->top_level_at(centre_x, centre_y) == window) image = windows_->capture_screen(*rect);
    if (!image || !capture_looks_usable(*image)) {
        image = windows_->capture_window_contents(window);
        if (!image || !capture_looks_usable(*image)) return std::nullopt;
    }
    return encode_preview(*image, *size);
}

bool ProgramWindows::window_belongs_to_process(WindowId window, std::uint32_t process_id) {
    return windows_->belongs_to_process(window, process_id);
}

}  // namespace vantarel::native::portal
