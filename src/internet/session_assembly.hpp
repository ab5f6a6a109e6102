#pragma once
// A world published as a world document becomes a read-only internet session: the document is checked,
// every listed file but the chunk documents is downloaded into the session's package folder, the chunks
// around the arrival point are fetched and merged, their objects' content and the poster artwork are
// registered for the media scheme, and the online rules give the view. Nothing local is touched.

#include <atomic>
#include <filesystem>

#include "error/result.hpp"
#include "internet/http_cache.hpp"
#include "internet/internet_sessions.hpp"

namespace vantarel::internet {

// The session without its folder (the load owns that until it installs the session). Files already
// written stay in the folder when it fails.
Result<InternetWorldSession> assemble_internet_world_session(const WorldDocument& document,
                                                             const std::filesystem::path& session_folder,
                                                             const HttpsClient& client, InternetWorldService& service,
                                                             const std::atomic<bool>& cancel);

// The bounds of every chunk, in list order, as the interface is given them.
std::vector<records::SpatialChunkDto> chunk_bounds(const std::vector<records::world::SpatialChunkBlueprint>& chunks);

}  // namespace vantarel::internet
