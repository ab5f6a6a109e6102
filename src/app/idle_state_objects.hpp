#pragma once
// The state objects of the internet-world and native-session services in the state they start in: no
// internet world loading or open. Every request names something that does not exist and is answered so.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>

#include "dispatch/access_gates.hpp"
#include "dispatch/state_objects.hpp"
#include "shell/shell.hpp"

namespace vantarel::app {

class InternetWorldService final : public dispatch::RemoteWorldService {
public:
    InternetWorldService(std::shared_ptr<dispatch::LocalAccessGate> gate, std::filesystem::path session_root)
        : gate_(std::move(gate)), session_root_(std::move(session_root)) {}
    std::uint64_t loads_in_progress() const override { return loads_.load(); }
    dispatch::InternetSessionSlot session_slot() const override { return dispatch::InternetSessionSlot::Empty; }
    // A `vantarel-media` request: without an open session there is nothing to serve.
    shell::SchemeResponse serve(const shell::SchemeRequest& request) const;
    const std::filesystem::path& session_root() const { return session_root_; }

private:
    std::shared_ptr<dispatch::LocalAccessGate> gate_;
    std::filesystem::path session_root_;
    std::atomic<std::uint64_t> loads_{0};
};

// Internet-session folders live in this private folder of the local data directory.
inline constexpr const char* kInternetSessionsFolder = "internet-sessions";
inline constexpr std::string_view kInternetSessionPrefix = "vantarel-internet-";
inline constexpr std::string_view kInternetSessionMarkerName = ".vantarel-internet-session";
inline constexpr std::string_view kInternetSessionMarker = "vantarel-internet-session-v1\n";
inline constexpr std::int64_t kInternetSessionMaxAgeSeconds = 86400;

// Removes the session folders that earlier runs left behind (only folders that carry the session marker
// and were last changed a day or more ago; links are never followed) and creates the service. Failures
// of the clean-up keep the entry and are otherwise ignored.
std::shared_ptr<InternetWorldService> prepare_internet_session_root(const std::filesystem::path& local_data_dir,
                                                                    std::shared_ptr<dispatch::LocalAccessGate> gate);

}  // namespace vantarel::app
