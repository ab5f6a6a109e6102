#pragma once
// The still image of a video poster, downloaded from the video service's image host through the one
// guarded HTTPS client: one request, no redirect, 5 s to connect, 15 s at most without data, and a plain
// 200 with a JPEG type and at most 2 MiB of body before its bytes are inspected as an image. Every
// refusal simply means "no still image".

#include <chrono>
#include <cstddef>
#include <optional>
#include <string_view>

#include "internet/https_client.hpp"
#include "rules/image_header.hpp"

namespace vantarel::commands {

inline constexpr std::size_t kMaxStillImageBytes = 2'097'152;
inline constexpr std::string_view kStillImageAccept = "image/jpeg";
inline constexpr std::chrono::milliseconds kStillConnectLimit{5'000};
inline constexpr std::chrono::milliseconds kStillIdleLimit{15'000};

// The video's still image, or none for any failure on the way.
std::optional<rules::ValidatedImage> fetch_video_still(const internet::HttpsClient& client, std::string_view video_id);

}  // namespace vantarel::commands
