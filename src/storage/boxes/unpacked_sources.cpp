/*
 * Settles the source rows when a folder box is unpacked. For an entry, the locator hash decides
 * between reusing a stored source and inserting a new one, and the returned id and managed flag
 * match what was written. The folder's own source is then only updated in place, never created
 * here.
 */
#include "storage/boxes/boxes.hpp"

#include "storage/database/database.hpp"
#include "util/bytes.hpp"
#include "util/uuid.hpp"

namespace vantarel::storage {
namespace {

namespace fs = std::filesystem;

}  // namespace

Result<EntrySource> source_for_unpacked_entry(Connection& c, const SourceLocator& locator, bool is_file,
                                              bool folder_managed, std::int64_t now) {
    const records::SourceKind kind = is_file ? records::SourceKind::File : records::SourceKind::Directory;
    if (const auto found = VANTAREL_TRY(find_source_at_locator(c, locator.locator_hash))) {
        // The kind is compared before boxes are looked up, so a file stored where a directory is
        // now expected gives CorruptData even if a box shows it.
        if (found->kind != kind) return fail(ErrorKind::CorruptData);
        if (VANTAREL_TRY(source_has_box(c, found->id)))
            return fail(is_file ? ErrorKind::DuplicateFile : ErrorKind::DuplicateFolder);
        // Managed is only ever raised here: a stored source that was managed stays so when the
        // folder is not.
        EntrySource source{found->id, folder_managed || found->managed};
        SourceRowChange reuse;
        reuse.id = source.id;
        reuse.display_name = locator.display_name;
        reuse.status = "available";
        reuse.managed = source.managed;
        reuse.last_seen_at = now;
        reuse.updated_at = now;
        reuse.raise_revision = true;
        VANTAREL_TRY(change_source_row(c, reuse));
        return source;
    }
    // The id is made before the insert because the caller needs the same one back.
    EntrySource source{util::Uuid::new_v7().to_string(), folder_managed};
    VANTAREL_TRY(sql(insert_source_row(
        c, NewSourceRow{.id = source.id,
                        .platform = locator.platform,
                        .native_locator = locator.native_locator,
                        .locator_hash = locator.locator_hash,
                        .display_name = locator.display_name,
                        .identity = SourceIdentity{locator.identity_kind, util::as_bytes(locator.identity_value)},
                        .kind = kind,
                        .managed = folder_managed,
                        .local_world_id = std::nullopt,
                        .now = now})));
    return source;
}

// Managed and display name are not set in this change; only the status, the two times and the
// revision are.
Result<void> mark_unpacked_folder_source(Connection& c, std::string_view source_id, bool folder_moved,
                                         std::int64_t now) {
    SourceRowChange change;
    change.id = source_id;
    change.status = folder_moved ? "missing" : "available";
    change.last_seen_at = now;
    change.updated_at = now;
    change.raise_revision = true;
    VANTAREL_TRY(change_source_row(c, change));
    return {};
}

}  // namespace vantarel::storage
