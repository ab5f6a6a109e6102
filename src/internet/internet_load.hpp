#pragma once
// Opening an internet world: one load at a time, local access closed while it runs, a fresh session
// folder, and one of three roads by the address's shape: a page with a query is converted into a room;
// a ".vantarel" address (every plain site or folder address becomes its folder's "index.vantarel") is
// downloaded and installed as a package or assembled as a world document, falling back to the folder's
// page when an "index.vantarel" is missing or is a web page; any other address is discovered as a
// published world document. Each long step registers for cancellation and is raced against it (and the
// page conversions and the download against 180 seconds); an abandoned step is told to stop and keeps
// the transition lock and its folder until it has. The new session replaces the open one only once it
// is complete.

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string_view>

#include "error/result.hpp"
#include "internet/https_client.hpp"
#include "internet/internet_sessions.hpp"
#include "internet/package_installation.hpp"
#include "url/url.hpp"

namespace vantarel::internet {

inline constexpr std::uint64_t kStandaloneDocumentMaxBytes = 33'554'432;
inline constexpr std::string_view kDownloadedPackageName = "world.vantarel";

// Runs blocking file work (the package installation) and answers its result.
using BlockingRunner = std::function<Result<InstalledInternetWorld>(std::function<Result<InstalledInternetWorld>()>)>;

struct InternetLoadServices {
    std::shared_ptr<const HttpsClient> client;
    BlockingRunner run_blocking;  // none: in the step's own thread
};

// Loads `address` for the request `request_id` and installs the new session; answers its view.
Result<records::InternetWorldSessionDto> load_internet_world_session(
    const std::shared_ptr<InternetWorldService>& service, const InternetLoadServices& services,
    std::string_view request_id, std::string_view address);

}  // namespace vantarel::internet
