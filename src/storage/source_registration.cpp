/*
 * Registers a folder or file as a source and stands a new box for it in a world. The path is
 * resolved to a locator before the transaction begins; inside it the source row is found by
 * locator hash or inserted, the world's floor is loaded, a cell is tested or searched for, and the
 * box row is inserted. A refusal at any of these steps returns before the commit, so a source row
 * inserted for a box that finds no place is not kept.
 */
#include "storage/source_registration.hpp"

#include "platform/file_identity.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <system_error>
#include <vector>

#include "json/describe.hpp"
#include "rules/footprint.hpp"
#include "storage/row_decoding.hpp"
#include "storage/sql_result.hpp"
#include "storage/transaction.hpp"
#include "storage/validation.hpp"
#include "storage/world_content_folder.hpp"
#include "util/uuid.hpp"

namespace vantarel::storage {
namespace {

namespace fs = std::filesystem;

// The span borrows the text's memory, so the text must outlive it.
std::span<const std::uint8_t> bytes_of(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// The flag is the stored row's when the source was found and the registration's when it was
// created; the box colour depends on it.
struct FoundSource {
    std::string id;
    bool managed = false;
};

// Looks the source up by locator hash alone. A hit is returned as stored, without an update, so
// registering the same path twice gives two boxes on one source.
Result<FoundSource> find_or_create_source(Connection& c, const SourceLocator& locator, const SourceRegistration& r,
                                          const std::optional<std::string>& local_world, std::int64_t now) {
    auto found = VANTAREL_TRY(sql(c.prepare("SELECT id, managed FROM folder_sources WHERE locator_hash = ?")));
    found.bind_blob(1, locator.locator_hash);
    if (VANTAREL_TRY(sql(found.step()))) return FoundSource{found.column_text(0), found.column_int64(1) != 0};

    FoundSource created{util::Uuid::new_v7().to_string(), r.managed};
    // Parameter 10 is bound once and fills the last-seen, created and updated times, so a new row
    // starts with all three equal and revision 1.
    auto insert = VANTAREL_TRY(sql(c.prepare(
        "INSERT INTO folder_sources (id, platform, locator_native, locator_hash, display_name, identity_kind, "
        "identity_value, status, source_kind, managed, last_seen_at, revision, created_at, updated_at, "
        "storage_scope, local_world_id) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, 'available', ?8, ?9, ?10, 1, ?10, ?10, "
        "?11, ?12)")));
    // Path and identity are bound as blobs because they are raw bytes: a Linux path need not be
    // valid UTF-8, and the identity can contain zero bytes.
    insert.bind(1, created.id).bind(2, locator.platform).bind_blob(3, bytes_of(locator.native_locator));
    insert.bind_blob(4, locator.locator_hash).bind(5, locator.display_name).bind(6, locator.identity_kind);
    insert.bind_blob(7, bytes_of(locator.identity_value)).bind(8, json::wire_name(r.kind));
    insert.bind(9, r.managed ? 1 : 0).bind(10, now).bind(11, local_world ? "local_world" : "portable");
    // Scope and world id go together: "local_world" comes with an id, "portable" with NULL.
    if (local_world) insert.bind(12, *local_world);
    else insert.bind_null(12);
    VANTAREL_TRY(sql(insert.run()));
    return created;
}

Result<RegisteredBox> register_in_transaction(Connection& c, const SourceLocator& locator, const SourceRegistration& r,
                                              const std::optional<std::string>& local_world) {
    const std::int64_t now = now_unix_millis();
    const FoundSource source = VANTAREL_TRY(find_or_create_source(c, locator, r, local_world, now));
    const WorldFloor floor = VANTAREL_TRY(load_world_floor(c, r.world_id));

    rules::BoxPlacement placement;
    // An explicit cell is tested and never shifted to a neighbour. The rotation 0 and the normal
    // size given here are literals in the insert below too, so they have to change together.
    if (r.cell) {
        placement = {r.cell->x, r.cell->level, r.cell->z, 0, records::BoxSize::Normal};
        VANTAREL_TRY(rules::validate_box_placement(placement, floor.size, floor.boxes, floor.segments, floor.containers));
    } else {
        // Integer division rounds the centre down: a room of 9 by 6 starts the search at x 4, z 3.
        // The level of a given search origin is not used.
        const rules::Cell origin = r.search_origin ? rules::Cell{r.search_origin->x, r.search_origin->z}
                                                   : rules::Cell{floor.size.width / 2, floor.size.depth / 2};
        auto free = rules::find_free_grid_position(floor.size, floor.boxes, floor.segments, floor.containers, 0,
                                                   records::BoxSize::Normal, origin);
        if (!free) return fail(ErrorKind::RoomFull);
        placement = *free;
    }

    RegisteredBox box{util::Uuid::new_v7().to_string(), source.id};
    // A NULL label override leaves the box without a label of its own; parameter 8 serves as both
    // creation and update time.
    auto insert = VANTAREL_TRY(sql(c.prepare(
        "INSERT INTO boxes (id, room_id, folder_source_id, label_override, color, size_preset, grid_x, grid_y, "
        "grid_z, revision, created_at, updated_at, rotation_quarter_turns, portable_placement_kind, storage_scope) "
        "VALUES (?1, ?2, ?3, NULL, ?4, 'normal', ?5, ?6, ?7, 1, ?8, ?8, 0, 'explicit', ?9)")));
    insert.bind(1, box.box_id).bind(2, r.world_id).bind(3, box.source_id);
    // Either flag is enough: a box added to an already managed source gets the managed colour even
    // when this registration says unmanaged.
    insert.bind(4, source.managed || r.managed ? kManagedBoxColor : kReferencedBoxColor);
    insert.bind(5, placement.grid_x).bind(6, placement.grid_y).bind(7, placement.grid_z).bind(8, now);
    insert.bind(9, local_world ? "local_world" : "portable");
    // The result is kept instead of passed straight on, so that one result code can be turned into
    // a placement error. A missing code does not equal the text either and is reported as a
    // database error.
    if (auto done = insert.run(); !done) {
        // Another box took the cell between the test and the insert.
        if (done.error().result_code() == std::optional<std::string>("2067"))
            return fail(ErrorKind::PositionOccupied);
        return Unexpected(CoreError::database(std::move(done).error()));
    }
    return box;
}

}  // namespace

// Reads the room row first, so an unknown world ends in NotFound instead of looking like an empty
// floor. One unreadable row fails the whole load, since skipping it would make its cells look
// free.
Result<WorldFloor> load_world_floor(Connection& c, std::string_view world_id) {
    WorldFloor floor;
    auto room = VANTAREL_TRY(sql(c.prepare("SELECT grid_width, grid_depth FROM rooms WHERE id = ?")));
    room.bind(1, world_id);
    if (!VANTAREL_TRY(sql(room.step()))) return fail(ErrorKind::NotFound);
    floor.size.width = VANTAREL_TRY(read_i32_column(room, "grid_width"));
    floor.size.depth = VANTAREL_TRY(read_i32_column(room, "grid_depth"));

    auto boxes = VANTAREL_TRY(sql(c.prepare(
        "SELECT size_preset, grid_x, grid_y, grid_z, rotation_quarter_turns FROM boxes WHERE room_id = ?")));
    boxes.bind(1, world_id);
    while (VANTAREL_TRY(sql(boxes.step()))) {
        // Columns are read by index, so this order has to follow the SELECT list.
        rules::BoxRowColumns row{std::string("box"), boxes.column_text(0), boxes.column_int64(1),
                                 boxes.column_int64(2), boxes.column_int64(3), boxes.column_int64(4)};
        floor.boxes.push_back(VANTAREL_TRY(rules::box_placement_from_row(row)));
    }
    auto segments = VANTAREL_TRY(
        sql(c.prepare("SELECT orientation, grid_x, grid_z, span FROM plan_segments WHERE room_id = ?")));
    segments.bind(1, world_id);
    while (VANTAREL_TRY(sql(segments.step()))) {
        rules::SegmentRowColumns row{segments.column_text(0), segments.column_int64(1), segments.column_int64(2),
                                     segments.column_int64(3)};
        floor.segments.push_back(VANTAREL_TRY(rules::segment_placement_from_row(row)));
    }
    auto containers = VANTAREL_TRY(sql(c.prepare(
        "SELECT id, room_id, kind, grid_x, grid_z, rotation_quarter_turns, revision FROM cabinets WHERE room_id = ?")));
    containers.bind(1, world_id);
    floor.containers = VANTAREL_TRY(decode_all_rows(containers, decode_storage_container_row));
    return floor;
}

// Resolves links first and then inspects the result, so the locator describes the real item and
// two paths leading to it through different links share one hash.
Result<SourceLocator> resolve_source_locator(const fs::path& path, bool is_file) {
    const ErrorKind wrong_kind = is_file ? ErrorKind::InvalidFile : ErrorKind::InvalidFolder;
    std::error_code error;
    // The overload with an error code reports failure without throwing; a path that does not exist
    // fails here.
    const fs::path canonical = fs::canonical(path, error);
    if (error) {
        if (error == std::errc::permission_denied || error == std::errc::operation_not_permitted)
            return fail(ErrorKind::PermissionDenied);
        return fail(wrong_kind);
    }
    // The canonical path contains no links, so lstat meets one only if the item was replaced in
    // the meantime; the type test below then refuses it.
    struct stat st;
    if (::lstat(canonical.c_str(), &st) != 0)
        return fail(errno == EACCES || errno == EPERM ? ErrorKind::PermissionDenied : wrong_kind);
    if (is_file ? !S_ISREG(st.st_mode) : !S_ISDIR(st.st_mode)) return fail(wrong_kind);

    SourceLocator locator;
    // The root directory "/" has no file name and therefore takes the fixed text.
    locator.display_name = canonical.has_filename() ? canonical.filename().string()
                                                    : std::string(is_file ? "Selected file" : "Selected folder");
    locator.platform = platform::kLinuxPlatform;
    locator.native_locator = canonical.string();
    locator.locator_hash = platform::source_locator_hash(locator.platform, locator.native_locator);
    locator.identity_kind = platform::kLinuxIdentityKind;
    // Device and inode numbers stay the same when an item is renamed within its file system, while
    // the path and its hash change.
    const auto identity =
        platform::linux_file_identity(static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino));
    locator.identity_value.assign(identity.begin(), identity.end());
    return locator;
}

Result<RegisteredBox> register_folder_source(const std::optional<fs::path>& managed_root, DatabasePool& pool,
                                             const SourceRegistration& registration) {
    const SourceLocator locator =
        VANTAREL_TRY(resolve_source_locator(registration.path, registration.kind == records::SourceKind::File));
    // Stays empty without a managed root, which makes both the source and the box "portable".
    std::optional<std::string> local_world;
    if (managed_root) local_world = VANTAREL_TRY(local_world_id_for_path(*managed_root, locator.native_locator));

    auto transaction = VANTAREL_TRY(begin_storage_transaction(pool, "register_folder_source", "begin", ""));
    auto outcome = transaction.run([&](Connection& c) -> SqlResult<Result<RegisteredBox>> {
        return register_in_transaction(c, locator, registration, local_world);
    });
    if (!outcome) return Unexpected(CoreError::database(std::move(outcome).error()));
    // An inner error leaves here, ahead of the commit, so callers get a box only once its rows are
    // committed.
    RegisteredBox box = VANTAREL_TRY(std::move(*outcome));
    VANTAREL_TRY(commit_storage_transaction(std::move(transaction), "register_folder_source", "commit", ""));
    return box;
}

}  // namespace vantarel::storage
