#pragma once
// Before other chunks of an internet world are shown, the session forgets the source trees that no
// loaded object shows any more and the roots of objects that are no longer loaded. Trees that stay
// referenced are left as they are, so their entry identifiers stay the same from one load to the next.

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "internet/internet_sessions.hpp"
#include "records/world/manifest.hpp"

namespace vantarel::internet {

// Copies of the (source key, root entry id) pairs whose source key is not in `referenced`.
std::vector<std::pair<std::string, std::string>> collect_unreferenced_source_roots(
    const std::unordered_map<std::string, std::string>& source_roots,
    const std::set<std::string, std::less<>>& referenced);

// Removes from the session's tables what `content`'s objects no longer need. Entries outside every
// source tree (poster assets) stay. Cannot fail.
void prune_session_source_trees(const records::world::WorldPackageManifest& content, SessionContentTables& session);

}  // namespace vantarel::internet
