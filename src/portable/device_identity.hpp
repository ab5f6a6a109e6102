#pragma once
// This installation's device identity (`device.json` in the local data directory) and its claim on a
// device id inside a workspace folder (`.vantarel/device-state/{deviceId}/installation.json`).
//
// A device.json carried to another computer is noticed by its host fingerprint and replaced by a fresh
// identity; a device id that a workspace shows claimed by another installation is given up for a fresh
// one. Two processes claiming one id settle it by exclusive creation of the claim: the loser reads the
// winner's claim on its next attempt.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "error/result.hpp"
#include "platform/environment.hpp"
#include "records/workspace/device.hpp"
#include "records/workspace/manifest.hpp"

namespace vantarel::portable {

inline constexpr std::string_view kDeviceFileName = "device.json";
inline constexpr std::string_view kClaimFileName = "installation.json";

struct LocalDeviceIdentity {
    std::string device_id;
    std::string installation_id;
    friend bool operator==(const LocalDeviceIdentity&, const LocalDeviceIdentity&) = default;
};

// "sha256:" and the digest of the build's platform names, then COMPUTERNAME and HOSTNAME, each after a
// zero byte when present. HOSTNAME, seldom exported to programs started from the desktop, falls back to
// the kernel's host name so that desktop and terminal starts agree.
std::string compute_host_fingerprint(const platform::EnvironmentLookup& env,
                                     const std::function<std::optional<std::string>()>& host_name);
std::string compute_host_fingerprint();

// Reads device.json below `local_data_dir`, creating, completing or renewing it as needed.
Result<LocalDeviceIdentity> load_or_create_local_device(const std::filesystem::path& local_data_dir);

// Makes sure the workspace's claim for the identity's device id is this installation's; `identity` is
// replaced (and device.json rewritten) when another installation holds the id.
Result<void> claim_workspace_device(const std::filesystem::path& local_data_dir, const std::filesystem::path& root,
                                    const records::workspace::WorkspaceManifest& manifest,
                                    LocalDeviceIdentity& identity);

Result<void> validate_device_claim(const records::workspace::WorkspaceDeviceClaim& claim, std::string_view workspace_id,
                                   std::string_view device_id);
// Three reads, 0, 10 and 30 ms apart, for a claim another process may be writing; the last failure.
Result<records::workspace::WorkspaceDeviceClaim> read_device_claim(const std::filesystem::path& path);

std::filesystem::path device_claim_path(const std::filesystem::path& root, std::string_view device_id);

}  // namespace vantarel::portable
