// The unreadable-value searches of the world package's documents, apart from the manifest's readers and
// writers: each walks every record type of the world, and together they took longer to compile than the
// rest of the manifest's file.
#include "records/world/manifest.hpp"

namespace vantarel::records::world {

std::optional<package::UnreadableValue> first_unreadable_value(const WorldPackageManifest& manifest) {
    return package::first_unreadable_value(manifest);
}

std::optional<package::UnreadableValue> first_unreadable_value(const WorldChunkDocument& chunk) {
    return package::first_unreadable_value(chunk);
}

}  // namespace vantarel::records::world
