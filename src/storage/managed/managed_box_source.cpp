/*
 * Rebuilds the disk change of a new managed box from two database reads, first the box, then its
 * stored source. The managed flag is tested before the locator is decoded, so an unmanaged box
 * answers ReadOnlySource whatever its locator holds.
 */
#include "storage/managed/managed_box_source.hpp"

#include "storage/boxes/box_rows.hpp"
#include "storage/boxes/box_sources.hpp"
#include "storage/database/sql_result.hpp"
#include "util/sha.hpp"

namespace vantarel::storage {

Result<ManagedDiskChange> load_managed_box_source(const LocalState& state, std::string_view box_id) {
    const records::BoxDto box = VANTAREL_TRY(
        run_in_deferred_transaction(*state.database, [&](Connection& c) { return read_box(c, box_id); }));
    if (!box.managed) return fail(ErrorKind::ReadOnlySource);
    const auto stored = VANTAREL_TRY(load_stored_source(*state.database, StoredSourceKey::Box, box_id));
    if (!stored) return fail(ErrorKind::NotFound);
    auto path = VANTAREL_TRY(decode_native_locator(stored->platform, stored->locator));
    if (stored->source_kind == "directory") return ManagedDiskChange{CreatedFolderChange{std::move(path)}};
    // The digest is taken over no bytes, without reading the file, so it describes the file as it
    // was made, not as it is now.
    if (stored->source_kind == "file")
        return ManagedDiskChange{CreatedFileChange{std::move(path), util::sha256(std::string_view())}};
    return fail(ErrorKind::CorruptData);
}

}  // namespace vantarel::storage
