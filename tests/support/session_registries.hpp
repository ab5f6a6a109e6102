/*
 * Lets a test check which session calls the code under test made, and in what order across
 * terminals and portals. record_sessions() makes one SessionLog and hands it to both registries,
 * where note() formats the calls that name a poster, world or session, and the answers are fixed
 * values. The log is shared by pointer, so a test can still read it after the registries are gone,
 * and its mutex lets calls arrive from several threads.
 */
#pragma once
// Terminal and program-window registries that run no session and record every call they receive, in
// order, in one log both share: "terminals poster <id>", "portals world <id>", "terminals every world"...

#include <algorithm>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dispatch/state_objects.hpp"
#include "native/program_portals.hpp"
#include "native/terminals/terminal_registry.hpp"
#include "records/commands/media_records.hpp"

namespace vantarel::testing {

class SessionLog {
public:
    void add(std::string entry) {
        std::lock_guard lock(mutex_);
        entries_.push_back(std::move(entry));
    }
    // Answers a copy made under the lock, so entries added later do not change what the caller
    // holds.
    std::vector<std::string> entries() const {
        std::lock_guard lock(mutex_);
        return entries_;
    }
    // The entries so far, leaving the log empty.
    std::vector<std::string> take() {
        std::lock_guard lock(mutex_);
        // Moves the entries out and leaves an empty vector under one lock, so an entry added
        // meanwhile lands either in this result or in the next, never in both or neither.
        return std::exchange(entries_, {});
    }
    // Compares whole entries, not prefixes: with "terminals stop a" and "terminals stop ab"
    // logged, counting "terminals stop a" gives 1.
    int count(std::string_view entry) const {
        std::lock_guard lock(mutex_);
        return static_cast<int>(std::count(entries_.begin(), entries_.end(), entry));
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> entries_;
};

// Opening and restarting are logged and then fail, so a caller never receives a session from here;
// the other calls succeed whatever id they are given.
class RecordingTerminals final : public dispatch::TerminalRegistry {
public:
    explicit RecordingTerminals(std::shared_ptr<SessionLog> log) : log_(std::move(log)) {}
    // The entry reads "terminals open <poster id>"; the remaining arguments are dropped and cannot
    // be checked through the log.
    Result<records::TerminalSessionDto> start_session(std::string_view poster_id, std::string_view, std::uint16_t,
                                                      std::uint16_t, native::TerminalChannel) override {
        (void)note("open", poster_id);
        return Unexpected(CoreError(ErrorKind::TerminalUnavailable));
    }
    // The bytes are not logged, so two writes to one session leave two equal entries.
    Result<void> write_input(std::string_view session_id, std::span<const std::uint8_t>) override {
        return note("input", session_id);
    }
    Result<void> resize(std::string_view session_id, std::uint16_t, std::uint16_t) override {
        return note("resize", session_id);
    }
    // No session runs here, so none can be restarted.
    Result<records::TerminalSessionDto> restart(std::string_view session_id, std::uint16_t, std::uint16_t) override {
        (void)note("restart", session_id);
        return Unexpected(CoreError(ErrorKind::TerminalSessionExpired));
    }
    Result<void> stop(std::string_view session_id) override { return note("stop", session_id); }
    void stop_poster_sessions(std::string_view poster_id) override { (void)note("poster", poster_id); }
    // Added directly because there is no id, and note() would leave a trailing space after an
    // empty one.
    void stop_all_sessions() override { log_->add("terminals every world"); }
    void stop_world_sessions(std::string_view world_id) override { (void)note("world", world_id); }

private:
    // note("stop", "s1") adds "terminals stop s1". It always answers success, so the overrides
    // that must fail discard its result and return their own error.
    Result<void> note(std::string_view call, std::string_view id) {
        log_->add("terminals " + std::string(call) + " " + std::string(id));
        return {};
    }
    std::shared_ptr<SessionLog> log_;
};

// Unlike the terminals, opening succeeds here, with a default-constructed result, so the caller
// carries on as if a portal had opened.
class RecordingPortals final : public dispatch::NativeAppPortalRegistry {
public:
    explicit RecordingPortals(std::shared_ptr<SessionLog> log) : log_(std::move(log)) {}
    // Leaves no entry, so asking does not disturb a check of the log's exact contents.
    bool available() const override { return true; }
    Result<native::PortalOpening> open(const native::ProgramPortalTarget& target, const native::PortalScreenRect&,
                                       std::uint64_t) override {
        (void)note("open", target.poster_id);
        return native::PortalOpening{};
    }
    Result<void> redock(std::string_view session_id, const native::PortalScreenRect&) override {
        return note("redock", session_id);
    }
    Result<void> resume(std::string_view session_id, const native::PortalScreenRect&) override {
        return note("resume", session_id);
    }
    // Logged as "portals hide <session id>", not under the method's name.
    Result<native::PortalPreview> return_to_world(std::string_view session_id) override {
        return preview("hide", session_id);
    }
    Result<native::PortalPreview> detach(std::string_view session_id) override { return preview("detach", session_id); }
    Result<native::PortalPreview> close_program(std::string_view session_id) override {
        return preview("close", session_id);
    }
    void abandon(std::string_view session_id) override { (void)note("abandon", session_id); }
    void close_poster_sessions(std::string_view poster_id) override { (void)note("poster", poster_id); }
    void close_all_sessions() override { log_->add("portals every world"); }
    void close_world_sessions(std::string_view world_id) override { (void)note("world", world_id); }

private:
    Result<void> note(std::string_view call, std::string_view id) {
        log_->add("portals " + std::string(call) + " " + std::string(id));
        return {};
    }
    Result<native::PortalPreview> preview(std::string_view call, std::string_view id) {
        (void)note(call, id);
        return native::PortalPreview{};
    }
    std::shared_ptr<SessionLog> log_;
};

// Puts a recording pair into `states` and answers the log both write to.
inline std::shared_ptr<SessionLog> record_sessions(dispatch::StateRegistry& states) {
    auto log = std::make_shared<SessionLog>();
    states.terminals = std::make_shared<RecordingTerminals>(log);
    states.native_app_portals = std::make_shared<RecordingPortals>(log);
    return log;
}

}  // namespace vantarel::testing
