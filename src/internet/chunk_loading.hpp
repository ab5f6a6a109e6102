#pragma once
// The chunks a visitor walks into: the view of exactly the requested chunks of the open session. A
// world published as a document fetches their chunk documents, merges them and brings the session's
// content tables in line with the new set, building the tables aside and swapping them in only once
// the view is built, so a failed load changes nothing. A session without package document cuts the
// view from the whole world's record it keeps. Calls run one at a time, in arrival order.

#include <string>
#include <string_view>
#include <vector>

#include "error/result.hpp"
#include "internet/https_client.hpp"
#include "internet/internet_sessions.hpp"

namespace vantarel::internet {

inline constexpr std::size_t kMaxChunksPerLoad = 9;

Result<records::InternetWorldChunksDto> load_internet_world_chunks(InternetWorldService& service,
                                                                   const HttpsClient* client,
                                                                   std::string_view session_id,
                                                                   const std::vector<std::string>& chunk_ids);

}  // namespace vantarel::internet
