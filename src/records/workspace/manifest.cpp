/*
 * Turns native root paths into registry text and places the codecs of the workspace-level records.
 */
#include "records/workspace/manifest.hpp"

#include "util/hex.hpp"

namespace vantarel::records::workspace {

// Two digits per byte: "/a" becomes "2f61".
std::string encode_native_root(std::string_view path_bytes) { return util::hex_lower(path_bytes); }

}  // namespace vantarel::records::workspace

namespace vantarel::records::workspace {

VANTAREL_JSON_CODEC(WorkspaceManifest);
VANTAREL_JSON_CODEC(RegisteredWorkspace);
VANTAREL_JSON_CODEC(WorkspaceRegistry);
VANTAREL_JSON_CODEC(V157MigrationMarker);

}  // namespace vantarel::records::workspace
