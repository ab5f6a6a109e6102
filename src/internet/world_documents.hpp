#pragma once
// Obtaining a published world document: from the HTTP cache while it is fresh (at most 59 whole seconds
// old), revalidated with its entity tag once it is older, otherwise fetched; an HTML page is followed to
// the world document its link tag names. Only world documents are kept, under the address as given.

#include <atomic>
#include <chrono>
#include <string_view>

#include "error/result.hpp"
#include "internet/http_cache.hpp"
#include "internet/https_client.hpp"
#include "internet/package_files.hpp"
#include "url/url.hpp"
#include "util/bytes.hpp"

namespace vantarel::internet {

inline constexpr std::string_view kWorldDocumentMediaType = "application/vnd.vantarel.world+json";
inline constexpr std::uint64_t kWorldDocumentMaxBytes = 33'554'432;
inline constexpr std::int64_t kWorldDocumentFreshSeconds = 59;

// The URL of the world document that the page's first world link tag names (rel "alternate", type the
// world media type). InvalidInternetWorldContent for a page that is no UTF-8, names no world or whose
// link has no usable href; InvalidInternetWorldUrl when the href leads to no public https address.
Result<url::Url> collect_page_link_tags(util::ByteView page, const url::Url& page_url);

// The world document at `address`. `now` is the time the freshness is judged by and stamped with.
Result<WorldDocument> fetch_world_document(const HttpsClient& client, FetchCache& cache, std::string_view address,
                                           std::chrono::steady_clock::time_point now,
                                           const std::atomic<bool>* cancel = nullptr);

}  // namespace vantarel::internet
