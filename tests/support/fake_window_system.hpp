/*
 * Keeps a map of windows by id and a vector of ids in adding order, and answers the window system
 * calls from them. Tests set up and inspect this state through the non-virtual members, while the
 * code under test works through the overrides. One mutex guards the map, the order, the
 * executables and the log, so both sides may run on different threads. Operations that alter a
 * window go through one helper that logs first and then edits the entry. A separate program
 * starter hands out process ids and can call a hook, from which a test may add the new process's
 * windows.
 */
#pragma once
// A window system held in memory: windows with a process, a place, a shown state, a keep-above state
// and the image they show, and a program starter whose started programs open the windows a test
// scripts for them. Every operation is recorded ("show_at 7 10,20 640x480", "close 7").

#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/window_system.hpp"

namespace vantarel::testing {

class FakeWindowSystem final : public platform::WindowSystem {
public:
    // The defaults describe an ordinary window, shown, responsive and closable, so a test sets
    // only the fields its case is about.
    struct Window {
        platform::WindowId id = 0;
        std::uint32_t process_id = 0;
        platform::ScreenRect rect{0, 0, 800, 600};
        bool shown = true;
        bool owned = false;
        bool tool = false;
        bool above = false;
        bool answers = true;            // answers the liveness probe
        bool closable = true;           // offers the close request
        platform::CapturedImage image;  // what a capture shows; empty: a plain grey image of its size
    };

    // Adds (or replaces) a window; windows are listed in the order they were first added.
    void add(Window window) {
        std::lock_guard lock(mutex_);
        // This check must come before the assignment below, which itself inserts the id into the
        // map. A replaced window keeps its old place in the order.
        if (!windows_.contains(window.id)) order_.push_back(window.id);
        windows_[window.id] = window;
    }
    void remove(platform::WindowId id) {
        std::lock_guard lock(mutex_);
        windows_.erase(id);
        // Both containers drop the id under one lock, because the listing and the hit test look up
        // every id in order_ with at(), which throws for an id the map lacks.
        order_.erase(std::remove(order_.begin(), order_.end(), id), order_.end());
    }
    // Returns a copy, so the caller can examine it after the lock is gone; later changes do not
    // show in it.
    std::optional<Window> window(platform::WindowId id) const {
        std::lock_guard lock(mutex_);
        auto it = windows_.find(id);
        if (it == windows_.end()) return std::nullopt;
        return it->second;
    }
    void set_executable(std::uint32_t process_id, std::filesystem::path path) {
        std::lock_guard lock(mutex_);
        executables_[process_id] = std::move(path);
    }
    // Holds changes, activations, captures and close requests in call order; listings and plain
    // queries add nothing.
    std::vector<std::string> log() const {
        std::lock_guard lock(mutex_);
        return log_;
    }
    // Empties the log as it returns it, so a second call gives only what happened in between.
    std::vector<std::string> take_log() {
        std::lock_guard lock(mutex_);
        return std::exchange(log_, {});
    }
    // Runs before every listing: lets a test open windows as time goes by.
    std::function<void(FakeWindowSystem&)> on_list;
    // A capture of the screen shows this instead of the window (a window the screen copy cannot see).
    bool screen_shows_black = false;

    std::vector<platform::TopLevelWindow> top_level_windows() override {
        // Runs before the lock is taken: the hook calls add or remove, which lock the same
        // non-recursive mutex and would otherwise deadlock. What it changes is already in this
        // listing.
        if (on_list) on_list(*this);
        std::lock_guard lock(mutex_);
        std::vector<platform::TopLevelWindow> listed;
        for (platform::WindowId id : order_) {
            const Window& w = windows_.at(id);
            listed.push_back(platform::TopLevelWindow{w.id, w.shown, w.owned, w.tool, w.process_id, w.rect});
        }
        return listed;
    }
    bool belongs_to_process(platform::WindowId id, std::uint32_t process_id) override {
        std::lock_guard lock(mutex_);
        auto it = windows_.find(id);
        return it != windows_.end() && it->second.process_id == process_id;
    }
    std::optional<std::filesystem::path> process_executable(std::uint32_t process_id) override {
        std::lock_guard lock(mutex_);
        auto it = executables_.find(process_id);
        if (it == executables_.end()) return std::nullopt;
        return it->second;
    }
    // The timeout is ignored; the answer comes at once from the window's flag, and an unknown
    // window counts as not responding.
    bool responds(platform::WindowId id, std::chrono::milliseconds) override {
        std::lock_guard lock(mutex_);
        auto it = windows_.find(id);
        return it != windows_.end() && it->second.answers;
    }
    std::optional<platform::WindowPlacement> placement(platform::WindowId id) override {
        std::lock_guard lock(mutex_);
        auto it = windows_.find(id);
        if (it == windows_.end()) return std::nullopt;
        return platform::WindowPlacement{it->second.rect, it->second.shown};
    }
    // Puts back the shown state as well as the place, so a window that was hidden when its
    // placement was taken becomes hidden again.
    bool restore_placement(platform::WindowId id, const platform::WindowPlacement& placement) override {
        return change(id, "restore " + rect_text(placement.rect), [&](Window& w) {
            w.rect = placement.rect;
            w.shown = placement.shown;
        });
    }
    bool show_at(platform::WindowId id, const platform::ScreenRect& rect) override {
        // The helper stands on the left of && so that it still runs and logs "show_at failed 7"
        // for window 7; the result is false even when the window exists, and its place stays as it
        // was.
        if (fail_moves) return change(id, "show_at failed", [](Window&) {}) && false;
        return change(id, "show_at " + rect_text(rect), [&](Window& w) {
            w.rect = rect;
            w.shown = true;
        });
    }
    bool show(platform::WindowId id) override {
        return change(id, "show", [](Window& w) { w.shown = true; });
    }
    bool hide(platform::WindowId id) override {
        return change(id, "hide", [](Window& w) { w.shown = false; });
    }
    // Only logs and reports whether the window exists. The order and shown state stay the same, so
    // activation does not affect top_level_at.
    bool activate(platform::WindowId id) override {
        std::lock_guard lock(mutex_);
        log_.push_back("activate " + std::to_string(id));
        return windows_.contains(id);
    }
    bool is_kept_above(platform::WindowId id) override {
        std::lock_guard lock(mutex_);
        auto it = windows_.find(id);
        return it != windows_.end() && it->second.above;
    }
    bool set_kept_above(platform::WindowId id, bool above) override {
        return change(id, above ? "above" : "not above", [&](Window& w) {
            w.above = above;
            // Keeping a window above also shows it, but ending that state leaves the shown flag
            // alone.
            if (above) w.shown = true;
        });
    }
    std::optional<platform::WindowId> top_level_at(std::int32_t x, std::int32_t y) override {
        std::lock_guard lock(mutex_);
        // Walks from the last added window back, so a later window covers an earlier one. Right
        // and bottom edges are exclusive: a window at 0,0 of 800x600 contains 799,599 but not
        // 800,599.
        for (auto it = order_.rbegin(); it != order_.rend(); ++it) {
            const Window& w = windows_.at(*it);
            if (w.shown && x >= w.rect.x && y >= w.rect.y && x < w.rect.x + w.rect.width &&
                y < w.rect.y + w.rect.height)
                return w.id;
        }
        return std::nullopt;
    }
    std::optional<platform::ScreenRect> frame_rect(platform::WindowId id) override {
        std::lock_guard lock(mutex_);
        auto it = windows_.find(id);
        if (it == windows_.end()) return std::nullopt;
        return it->second.rect;
    }
    std::optional<platform::CapturedImage> capture_screen(const platform::ScreenRect& rect) override {
        std::lock_guard lock(mutex_);
        log_.push_back("screen copy");
        platform::CapturedImage image{
            static_cast<std::uint32_t>(rect.width), static_cast<std::uint32_t>(rect.height), {}};
        image.rgba.assign(static_cast<std::size_t>(image.width) * image.height * 4, 0);
        // The buffer starts as zeros; setting each fourth byte (3, 7, 11 and so on) makes it
        // opaque black, which is also the answer when no window matches.
        for (std::size_t i = 3; i < image.rgba.size(); i += 4) image.rgba[i] = 255;
        if (screen_shows_black) return image;
        for (const auto& [id, w] : windows_) {
            // Only an exactly equal rectangle matches, with no cropping or overlap. If two windows
            // share it, the lower id wins, since the map is sorted by id.
            if (w.rect == rect) return contents_of(w);
        }
        return image;
    }
    // Does not look at screen_shows_black, so a window that comes out black in the screen copy
    // still yields its image here.
    std::optional<platform::CapturedImage> capture_window_contents(platform::WindowId id) override {
        std::lock_guard lock(mutex_);
        log_.push_back("contents copy");
        auto it = windows_.find(id);
        if (it == windows_.end()) return std::nullopt;
        return contents_of(it->second);
    }
    // Reports only whether the request was accepted. The window stays until the test calls remove,
    // for instance from on_list.
    bool request_close(platform::WindowId id) override {
        std::lock_guard lock(mutex_);
        log_.push_back("close " + std::to_string(id));
        auto it = windows_.find(id);
        return it != windows_.end() && it->second.closable;
    }

    // Affects show_at alone; restore_placement, show and hide still work.
    bool fail_moves = false;

    // A striped image of the window's size: what a painted window looks like.
    static platform::CapturedImage striped(std::int32_t width, std::int32_t height) {
        platform::CapturedImage image{static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height), {}};
        image.rgba.resize(static_cast<std::size_t>(width) * height * 4);
        for (std::int32_t y = 0; y < height; ++y) {
            for (std::int32_t x = 0; x < width; ++x) {
                std::uint8_t* p = &image.rgba[(static_cast<std::size_t>(y) * width + x) * 4];
                // The cast wraps at 256, so column 37 gives 259 - 256 = 3. Red varies along x and
                // green along y.
                p[0] = static_cast<std::uint8_t>(x * 7);
                p[1] = static_cast<std::uint8_t>(y * 5);
                // Bands are 16 pixels wide: columns 0 to 15 get 30, 16 to 31 get 220, then 30
                // again.
                p[2] = static_cast<std::uint8_t>((x / 16) % 2 ? 220 : 30);
                p[3] = 255;
            }
        }
        return image;
    }

private:
    static std::string rect_text(const platform::ScreenRect& r) {
        return std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) + "x" +
               std::to_string(r.height);
    }
    // The caller must hold mutex_. Without an image of its own, a window gets stripes in its
    // current size, so the capture follows a move that resizes it.
    platform::CapturedImage contents_of(const Window& w) const {
        if (!w.image.rgba.empty()) return w.image;
        return striped(w.rect.width, w.rect.height);
    }
    template <class Change>
    bool change(platform::WindowId id, const std::string& what, Change apply) {
        std::lock_guard lock(mutex_);
        // Logged before the lookup, so an attempt on an unknown window is recorded too. The id
        // comes last: "show_at 10,20 640x480 7".
        log_.push_back(what + " " + std::to_string(id));
        auto it = windows_.find(id);
        if (it == windows_.end()) return false;
        // Runs under the lock, so the callback must edit only the window it is given and not call
        // members that lock.
        apply(it->second);
        return true;
    }

    mutable std::mutex mutex_;
    std::map<platform::WindowId, Window> windows_;
    // Holds the same ids as windows_, each once.
    std::vector<platform::WindowId> order_;
    std::map<std::uint32_t, std::filesystem::path> executables_;
    std::vector<std::string> log_;
};

// Starts nothing: answers the next scripted outcome (a process id by default, counting up from 5000)
// and records the path.
class FakeProgramStarter final : public platform::ProgramStarter {
public:
    Expected<std::uint32_t, platform::ProgramStartFailure> start(const std::filesystem::path& program) override {
        std::lock_guard lock(mutex_);
        // Recorded before the failure check, so failed starts appear in the list as well.
        started.push_back(program);
        if (failure) return Unexpected(*failure);
        // The first start answers 5000 and the next 5001; a scripted failure uses up no id.
        const std::uint32_t pid = next_pid++;
        // Called with this starter's mutex held, so the hook must not call start again. It may add
        // windows to a FakeWindowSystem, which has its own mutex.
        if (on_start) on_start(pid);
        return pid;
    }
    std::mutex mutex_;
    std::vector<std::filesystem::path> started;
    // Stays in force for every start until the test resets it.
    std::optional<platform::ProgramStartFailure> failure;
    std::uint32_t next_pid = 5000;
    std::function<void(std::uint32_t)> on_start;
};

}  // namespace vantarel::testing
