/*
 * Registers a chosen file or folder in two stages. The first, outside any transaction, resolves
 * the path and settles in a plan which world's local folder or which derived id applies. The
 * second runs in one transaction: it looks the location up, picks the world and a cell, refreshes
 * or inserts the source row and then adds the box that refers to it. A refusal at any step returns
 * before the commit, so earlier writes of the same run aren't kept.
 */
#include "storage/registration/source_registration.hpp"

#include "platform/file_calls.hpp"
#include "platform/file_identity.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <vector>

#include "managed_fs/world_local_scan_records.hpp"
#include "rules/footprint.hpp"
#include "rules/portable_paths.hpp"
#include "storage/boxes/boxes.hpp"
#include "storage/database/database.hpp"
#include "storage/database/row_decoding.hpp"
#include "storage/managed_sync/managed_sync.hpp"
#include "storage/sync_base/sync_base.hpp"
#include "storage/world_rows/world_rows.hpp"
#include "util/bytes.hpp"
#include "util/uuid.hpp"

namespace vantarel::storage {
namespace {

namespace fs = std::filesystem;

SourceIdentity identity_of(const SourceLocator& locator) {
    return {locator.identity_kind, util::as_bytes(locator.identity_value)};
}

constexpr std::string_view kWorkspaceDisplayName = "Vantarel";

// The source already registered at this location, if any.
using KnownSource = SourceAtLocator;

// Everything a registration decided before its transaction.
struct Plan {
    // The plan is filled before the transaction and only read inside it. `local_world` and
    // `portable_id` are never both set.
    SourceLocator locator;
    std::string world_id;                    // may be empty: the first world
    std::optional<std::string> local_world;  // the scope 'local_world' and its world
    std::optional<std::string> portable_id;  // the derived id of a new portable source
};

// Adds no box: the source row is renamed and made available again, and its first box is the
// answer. A known source without a box counts as corrupt data, and the row change before that test
// is then not committed.
Result<RegisteredBox> reregister_managed(Connection& c, const KnownSource& known, std::int64_t now) {
    SourceRowChange change;
    change.id = known.id;
    change.managed = true;
    change.display_name = kWorkspaceDisplayName;
    change.status = "available";
    change.updated_at = now;
    change.raise_revision = true;
    VANTAREL_TRY(change_source_row(c, change));
    auto first = VANTAREL_TRY(first_source_box_id(c, known.id));
    if (!first) return fail(ErrorKind::CorruptData);
    return RegisteredBox{std::move(*first), known.id};
}

Result<void> mark_source_managed(Connection& c, std::string_view source_id, std::int64_t now) {
    SourceRowChange change;
    change.id = source_id;
    change.managed = true;
    change.updated_at = now;
    VANTAREL_TRY(change_source_row(c, change));
    return {};
}

Result<void> refresh_known_source(Connection& c, const KnownSource& known, const SourceLocator& locator,
                                  std::int64_t now) {
    VANTAREL_TRY(refresh_source_row(c, known.id, locator.display_name, identity_of(locator), now));
    // The synchronisation shows an item again once the user registers it again.
    return set_managed_entries_suppressed(c, known.id, false, now);
}

Result<std::string> insert_new_source(Connection& c, const Plan& plan, const SourceRegistration& r,
                                      std::string_view display_name, std::int64_t now) {
    std::string id = util::Uuid::new_v7().to_string();
    // The derived id is taken only while no source row holds it. Otherwise the random id stays, so
    // the registration still succeeds, and the alias below is recorded under whichever id was
    // used.
    if (plan.portable_id) {
        if (!VANTAREL_TRY(source_row_exists(c, *plan.portable_id))) id = *plan.portable_id;
    }
    const SourceLocator& locator = plan.locator;
    // The view borrows the plan's string, which outlives the insert.
    const std::optional<std::string_view> local_world =
        plan.local_world ? std::optional<std::string_view>(*plan.local_world) : std::nullopt;
    auto inserted =
        insert_source_row(c, NewSourceRow{id, locator.platform, locator.native_locator, locator.locator_hash,
                                          display_name, identity_of(locator), r.kind, r.managed, local_world, now});
    if (!inserted) {
        // A key clash means the item is already registered and is reported by its kind; every
        // other failure stays a database error.
        if (is_key_clash(inserted.error()))
            return fail(r.kind == records::SourceKind::File ? ErrorKind::DuplicateFile : ErrorKind::DuplicateFolder);
        return Unexpected(CoreError::database(std::move(inserted).error()));
    }
    if (plan.portable_id) VANTAREL_TRY(record_portable_source_alias(c, id, now));
    return id;
}

Result<RegisteredBox> register_in_transaction(Connection& c, const Plan& plan, const SourceRegistration& r,
                                              const std::optional<fs::path>& managed_root, bool portable_workspace) {
    const std::int64_t now = now_unix_millis();
    const auto known = VANTAREL_TRY(find_source_at_locator(c, plan.locator.locator_hash));
    bool source_managed = r.managed;
    // Path equality compares the spelling and never asks the file system, so `managed_root` must
    // come in the same resolved form as the native locator.
    const bool is_managed_root = managed_root && fs::path(plan.locator.native_locator) == *managed_root;
    if (known) {
        if (known->kind != r.kind) return fail(ErrorKind::CorruptData);
        // This must precede the refusal below: a managed registration of the known workspace
        // folder is answered here, and only an ordinary one goes on to be refused.
        if (r.managed && is_managed_root) return reregister_managed(c, *known, now);
        // The workspace folder itself is never an ordinary source.
        if (is_managed_root) return fail(ErrorKind::ManagedRootProtected);
        // A new item at the path of an earlier one takes over its row and gets a box of its own.
        if (r.managed && !known->managed) VANTAREL_TRY(mark_source_managed(c, known->id, now));
        // `known` was read before the row was marked, so the request's own flag is added. An
        // ordinary registration of a managed source still counts as managed, which decides the box
        // colour.
        source_managed = known->managed || r.managed;
    }

    std::string world_id = plan.world_id;
    if (world_id.empty()) {
        auto first = VANTAREL_TRY(first_world_id(c));
        if (!first) return fail(ErrorKind::NotFound);
        world_id = std::move(*first);
    }
    const WorldFloor floor = VANTAREL_TRY(load_world_floor(c, world_id));
    rules::BoxPlacement placement;
    if (r.cell) {
        placement = {r.cell->x, r.cell->level, r.cell->z, 0, records::BoxSize::Normal};
        VANTAREL_TRY(
            rules::validate_box_placement(placement, floor.size, floor.boxes, floor.segments, floor.containers));
    } else {
        // The search uses only x and z of the given origin, not its level. Without an origin it
        // starts at the middle, rounded down: a floor of 21 by 14 starts at (10, 7).
        const rules::Cell origin = r.search_origin ? rules::Cell{r.search_origin->x, r.search_origin->z}
                                                   : rules::Cell{floor.size.width / 2, floor.size.depth / 2};
        auto free = rules::find_free_grid_position(floor.size, floor.boxes, floor.segments, floor.containers, 0,
                                                   records::BoxSize::Normal, origin);
        if (!free) return fail(ErrorKind::RoomFull);
        placement = *free;
    }

    // The source comes before the box, because the box row carries its id. A known source keeps
    // its id, so existing boxes go on referring to it.
    std::string source_id;
    if (known) {
        source_id = known->id;
        VANTAREL_TRY(refresh_known_source(c, *known, plan.locator, now));
    } else {
        // The workspace folder's own source carries the workspace's name from its first registration on,
        // as every later activation names it.
        const std::string_view name =
            r.managed && is_managed_root ? std::string_view(kWorkspaceDisplayName) : plan.locator.display_name;
        source_id = VANTAREL_TRY(insert_new_source(c, plan, r, name, now));
    }

    RegisteredBox box{util::Uuid::new_v7().to_string(), source_id};
    NewBoxRow row;
    row.id = box.box_id;
    row.room_id = world_id;
    row.folder_source_id = box.source_id;
    row.color = std::string(source_managed ? kManagedBoxColor : kReferencedBoxColor);
    row.grid_x = placement.grid_x;
    row.grid_y = placement.grid_y;
    row.grid_z = placement.grid_z;
    row.created_at = row.updated_at = now;
    row.storage_scope = plan.local_world ? "local_world" : "portable";
    if (auto done = insert_box_row(c, row); !done) {
        // Another box took the cell between the test and the insert.
        if (is_key_clash(done.error())) return fail(ErrorKind::PositionOccupied);
        return Unexpected(CoreError::database(std::move(done).error()));
    }
    // Runs for every new box outside a local world, also on a reused source or one without a
    // derived id; the source's own alias is written only with a new row.
    if (!plan.local_world && portable_workspace) {
        VANTAREL_TRY(record_portable_placement_alias(c, box.box_id, box.source_id, "explicit", now));
    }
    return box;
}

}  // namespace

Result<SourceLocator> locate_chosen_source(const fs::path& path, bool is_file, bool open_test) {
    const ErrorKind wrong_kind = is_file ? ErrorKind::InvalidFile : ErrorKind::InvalidFolder;
    struct stat given;
    if (path.empty()) return fail(wrong_kind);
    // `lstat` looks at the link itself where `stat` would follow it, so the test must come before
    // the path is resolved. Only the last component is tested; links among the parent folders are
    // followed. A missing item gives the wrong-kind error.
    if (::lstat(path.c_str(), &given) != 0)
        return fail(errno == EACCES || errno == EPERM ? ErrorKind::PermissionDenied : wrong_kind);
    if (S_ISLNK(given.st_mode)) return fail(wrong_kind);
    return resolve_source_locator(path, is_file, open_test);
}

Result<RegisteredBox> register_folder_source(const std::optional<fs::path>& managed_root, DatabasePool& pool,
                                             const SourceRegistration& registration,
                                             const std::optional<std::string>& portable_workspace_id) {
    const bool is_file = registration.kind == records::SourceKind::File;
    if (is_file && registration.path.has_filename() &&
        is_transient_editor_file_name(registration.path.filename().string()))
        return fail(ErrorKind::InvalidFile);

    Plan plan;
    plan.locator = VANTAREL_TRY(locate_chosen_source(registration.path, is_file));
    plan.world_id = registration.world_id;
    if (managed_root) {
        plan.local_world =
            VANTAREL_TRY(managed_fs::local_world_id_of_canonical_path(*managed_root, plan.locator.native_locator));
        if (plan.local_world) {
            // A path inside a world's local content folder fixes the world. An empty request takes
            // that world, and a request naming another one is refused.
            if (!plan.world_id.empty() && plan.world_id != *plan.local_world)
                return fail(ErrorKind::ManagedRootMismatch);
            plan.world_id = *plan.local_world;
        } else if (portable_workspace_id) {
            auto derived = VANTAREL_TRY(
                rules::derive_portable_source_id(*portable_workspace_id, *managed_root, plan.locator.native_locator));
            // Without a derived id the plan stays empty here and the source gets a random one.
            if (derived) plan.portable_id = std::move(derived->source_id);
        }
    }

    auto transaction = VANTAREL_TRY(begin_storage_transaction(pool, "register_folder_source", "begin", ""));
    // Two results are nested: the outer carries a failure of the run itself, the inner a refusal
    // or error from the registration. Both must be unpacked before the commit, or a refused
    // registration would be committed.
    auto outcome = transaction.run([&](Connection& c) -> SqlResult<Result<RegisteredBox>> {
        return register_in_transaction(c, plan, registration, managed_root, portable_workspace_id.has_value());
    });
    if (!outcome) return Unexpected(CoreError::database(std::move(outcome).error()));
    RegisteredBox box = VANTAREL_TRY(std::move(*outcome));
    VANTAREL_TRY(commit_storage_transaction(std::move(transaction), "register_folder_source", "commit", ""));
    return box;
}

}  // namespace vantarel::storage
