#pragma once
// The first half of an export: one world read from the local database (each statement on its own,
// never inside a transaction) and turned into its validated package manifest, with the artwork it
// carries and, when asked, the sources whose content goes with it. Nothing is written, except the
// status of each included source, which is checked on disk.

#include <string_view>
#include <vector>

#include "error/result.hpp"
#include "package/export/included_content.hpp"
#include "package/export/package_documents.hpp"
#include "records/world/manifest.hpp"
#include "storage/state/local_state.hpp"

namespace vantarel::package {

struct ExportWorldState {
    records::world::WorldPackageManifest manifest;  // validated, integrity absent
    std::vector<IncludedSourceContent> included_sources;
    std::vector<PosterAssetPayload> poster_asset_files;
    // Empty file sources left out of a package with content, with every box and mount that shows them.
};

Result<ExportWorldState> collect_export_world_state(const storage::LocalState& state, std::string_view room_id,
                                                    bool include_sources);

}  // namespace vantarel::package
