/*
 * Answers from the database which managed items exist and are still shown, without looking at the
 * disk. Stored locators are decoded to paths here, and the source lists differ only in whether
 * they keep the id. Hiding a source in a world takes two writes, which belong in one transaction
 * of the caller.
 */
#include "storage/managed/managed.hpp"

#include "storage/boxes/boxes.hpp"
#include "storage/database/database.hpp"
#include "storage/managed_sync/managed_sync.hpp"
#include "util/path_components.hpp"
#include "util/sha.hpp"

namespace vantarel::storage {

namespace fs = std::filesystem;

Result<records::ManagedDiskChange> load_managed_box_source(const LocalState& state, std::string_view box_id) {
    const auto row =
        VANTAREL_TRY(run_on_pool(*state.database, [&](Connection& c) { return read_box_source(c, box_id); }));
    // No row and an unmanaged row are told apart before the locator is decoded, so a decoding
    // error can only concern a managed source.
    if (!row) return fail(ErrorKind::NotFound);
    if (!row->managed) return fail(ErrorKind::ReadOnlySource);
    fs::path path = VANTAREL_TRY(decode_native_locator(row->platform, row->locator));
    if (row->source_kind == "file") {
        // A new file box starts empty; undo removes it only while it still is.
        return records::ManagedDiskChange{
            records::CreatedFileChange{std::move(path), util::sha256(std::string_view())}};
    }
    if (row->source_kind == "directory")
        return records::ManagedDiskChange{records::CreatedFolderChange{std::move(path)}};
    return fail(ErrorKind::CorruptData);
}

Result<std::vector<ShownManagedSource>> list_represented_managed_sources(
    Connection& c, const fs::path& managed_root, std::optional<std::string_view> excluded_box_id) {
    // EXISTS instead of joins gives each source one row, even with three boxes and a poster. The
    // exclusion applies to boxes only: a source whose single box is excluded is still listed when
    // a poster shows it.
    auto shown = VANTAREL_TRY(
        prepare(c,
                "SELECT f.id, f.platform, f.locator_native, f.managed FROM folder_sources f WHERE ("
                "EXISTS (SELECT 1 FROM boxes b WHERE b.folder_source_id = f.id AND (?1 IS NULL OR b.id <> ?1)) OR "
                "EXISTS (SELECT 1 FROM source_wall_posters p WHERE p.folder_source_id = f.id))"));
    if (excluded_box_id) {
        shown.bind(1, *excluded_box_id);
    } else {
        // With null bound, the IS NULL test makes every box count. The comparison alone would be
        // null for each box and match none.
        shown.bind_null(1);
    }
    std::vector<ShownManagedSource> sources;
    while (VANTAREL_TRY(step(shown))) {
        const auto locator = shown.column_blob(2);
        auto path = decode_native_locator(
            shown.column_text(1), std::string_view(reinterpret_cast<const char*>(locator.data()), locator.size()));
        // A folder inside the workspace given its box in this session is marked managed only by the next
        // synchronisation; its box shows the item all the same. Sources elsewhere are not this list's.
        if (shown.column_int64(3) != 1) {
            if (!path || !util::path_lies_under(*path, managed_root)) continue;
        }
        // Reached with an undecoded path only for a source flagged managed, where it fails the
        // whole list. Without the flag, the same path was skipped above, since it cannot be placed
        // inside the root.
        if (!path) return Unexpected(std::move(path).error());
        sources.push_back(ShownManagedSource{shown.column_text(0), std::move(*path)});
    }
    return sources;
}

Result<std::vector<fs::path>> list_represented_managed_locators(Connection& c, const fs::path& managed_root,
                                                                std::optional<std::string_view> excluded_box_id) {
    auto sources = VANTAREL_TRY(list_represented_managed_sources(c, managed_root, excluded_box_id));
    std::vector<fs::path> paths;
    paths.reserve(sources.size());
    for (auto& source : sources) paths.push_back(std::move(source.path));
    return paths;
}

Result<void> suppress_source_in_world(Connection& c, std::string_view source_id, std::string_view world_id) {
    // Read once, so that both writes carry the same time.
    const std::int64_t now = now_unix_millis();
    VANTAREL_TRY(suppress_managed_reference(c, source_id, world_id, now));
    return suppress_local_world_entries(c, source_id, world_id, now);
}

}  // namespace vantarel::storage
