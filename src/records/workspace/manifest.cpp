#include "records/workspace/manifest.hpp"

#include "util/hex.hpp"

namespace vantarel::records::workspace {

std::string encode_native_root(std::string_view path_bytes) { return util::hex_lower(path_bytes); }

Expected<std::string, std::string> decode_native_root(const RegisteredWorkspace& entry) {
    if (entry.platform != kRunningPlatform) return Unexpected(std::string("workspace registered on another platform"));
    if (entry.root_native_hex.size() > kMaxRootNativeHexLength)
        return Unexpected(std::string("workspace root text too long"));
    auto bytes = util::decode_hex_lower(entry.root_native_hex);
    if (!bytes) return Unexpected(std::string("workspace root is not lower-case hexadecimal"));
    std::string path(util::as_text(*bytes));
    if (path.empty() || path.front() != '/') return Unexpected(std::string("workspace root is not an absolute path"));
    if (path.find('\0') != std::string::npos) return Unexpected(std::string("workspace root holds a NUL byte"));
    return path;
}

}  // namespace vantarel::records::workspace

namespace vantarel::records::workspace {

VANTAREL_JSON_CODEC(WorkspaceManifest);
VANTAREL_JSON_CODEC(RegisteredWorkspace);
VANTAREL_JSON_CODEC(WorkspaceRegistry);
VANTAREL_JSON_CODEC(V157MigrationMarker);

}  // namespace vantarel::records::workspace
