/*
 * Turns query rows into records, finding each column by name and checking what it holds. A decoder
 * makes a RowColumns over the row and asks it for typed values; the first failing VANTAREL_TRY
 * ends the decoding. A ColumnNameTable made beforehand for the same statement speeds up the
 * lookups, and RowColumns finds it through a chain kept per thread. A required column that is
 * missing, NULL or of the wrong storage class gives a database failure naming it, whereas half a
 * password pair or an unknown segment kind gives CorruptData.
 */
#include "storage/database/row_decoding.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

#include "storage/database/database.hpp"

namespace vantarel::storage {
namespace {

CoreError unreadable(std::string_view column, std::string_view why) {
    return CoreError::database(SqlFailure::layer("column `" + std::string(column) + "` " + std::string(why)));
}

CoreError corrupt() { return CoreError(ErrorKind::CorruptData); }

// Refuses where a plain cast would wrap: 2147483647 passes, 2147483648 is corrupt data.
Result<std::int32_t> narrow_to_i32(std::int64_t value) {
    using Limits = std::numeric_limits<std::int32_t>;
    if (value < Limits::min() || value > Limits::max()) return Unexpected(corrupt());
    return static_cast<std::int32_t>(value);
}

// The clamp of one coordinate to [-half, half]; a non-finite value stands at the centre.
double clamp_coordinate(double value, double half) {
    // Tested first because std::clamp would let a NaN through and put an infinity on the edge.
    if (!std::isfinite(value)) return 0.0;
    return std::clamp(value, -half, half);
}

}  // namespace

namespace {
// Head of the list of tables alive on this thread, newest first; being per thread, it needs no
// lock.
thread_local const ColumnNameTable* innermost_table = nullptr;
}  // namespace

// Links the table in at the head. The list holds plain pointers, so the table must stay at its
// address and be destroyed on the thread that made it.
ColumnNameTable::ColumnNameTable(const Statement& statement) : statement_(statement), outer_(innermost_table) {
    innermost_table = this;
}

// Restores the head seen at construction, which is right only when tables go in the reverse order
// of their creation, as scoped objects do.
ColumnNameTable::~ColumnNameTable() { innermost_table = outer_; }

// Compares addresses, so a table serves only the very Statement object it was made for. Walking
// outwards lets the table of an inner query live beside that of the query around it.
const ColumnNameTable* ColumnNameTable::for_statement(const Statement& statement) {
    for (const ColumnNameTable* table = innermost_table; table != nullptr; table = table->outer_)
        if (&table->statement_ == &statement) return table;
    return nullptr;
}

// Guesses that the wanted column follows the one found last, so a reader asking in the query's
// order needs one comparison per column. Any other order falls back to the scan, which also moves
// the guess. The guess carries over between rows: after the last column it is past the end, and
// the scan finds column 0 at once.
std::optional<int> ColumnNameTable::find(std::string_view column) const {
    if (!std::exchange(taken_, true)) {
        const int count = statement_.column_count();
        names_.reserve(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) names_.emplace_back(statement_.column_name(i));
        // A name given twice is found at its first column, never through the guess.
        first_.resize(names_.size(), true);
        // For the columns id, name, id the flags become true, true, false. After `name` the guess
        // stands at the second `id`, is passed over, and the scan returns 0.
        for (std::size_t i = 0; i < names_.size(); ++i)
            for (std::size_t j = 0; j < i; ++j)
                if (names_[j] == names_[i]) first_[i] = false;
    }
    if (next_ < names_.size() && first_[next_] && names_[next_] == column) return static_cast<int>(next_++);
    for (std::size_t i = 0; i < names_.size(); ++i)
        if (names_[i] == column) {
            next_ = i + 1;
            return static_cast<int>(i);
        }
    return std::nullopt;
}

std::optional<int> RowColumns::find(std::string_view column) const {
    // Without a table the names are asked of the statement at each lookup; the answer is the same
    // first match.
    if (const ColumnNameTable* table = ColumnNameTable::for_statement(row_)) return table->find(column);
    for (int i = 0; i < row_.column_count(); ++i)
        if (row_.column_name(i) == column) return i;
    return std::nullopt;
}

Result<int> RowColumns::present(std::string_view column) const {
    const auto index = find(column);
    if (!index) return Unexpected(unreadable(column, "is not in the row"));
    return *index;
}

// Adds the NULL check to present(), so that a missing column and a NULL one are told apart in the
// message.
Result<int> RowColumns::required(std::string_view column) const {
    const int index = VANTAREL_TRY(present(column));
    if (row_.column_is_null(index)) return Unexpected(unreadable(column, "is NULL"));
    return index;
}

Result<std::string> RowColumns::text(std::string_view column) const {
    const int index = VANTAREL_TRY(required(column));
    // Checked before reading, because SQLite would silently convert a number to text.
    if (row_.column_class(index) != Statement::StorageClass::Text)
        return Unexpected(unreadable(column, "does not hold text"));
    return row_.column_text(index);
}

Result<std::optional<std::string>> RowColumns::optional_text(std::string_view column) const {
    const auto index = find(column);
    // NULL is a valid answer here, but a column the query left out is a failure, so a mistyped
    // name cannot pass for an empty value.
    if (!index) return Unexpected(unreadable(column, "is not in the row"));
    if (row_.column_is_null(*index)) return std::optional<std::string>();
    if (row_.column_class(*index) != Statement::StorageClass::Text)
        return Unexpected(unreadable(column, "does not hold text"));
    return std::optional<std::string>(row_.column_text(*index));
}

// The readers of the long lists ask the value's storage class once.
Result<std::string_view> RowColumns::text_view(std::string_view column) const {
    // The view borrows the row's memory: use or copy it before the statement steps again or is
    // reset.
    const int index = VANTAREL_TRY(present(column));
    switch (row_.column_class(index)) {
    case Statement::StorageClass::Text: return row_.column_text_view(index);
    case Statement::StorageClass::Null: return Unexpected(unreadable(column, "is NULL"));
    default: return Unexpected(unreadable(column, "does not hold text"));
    }
}

Result<std::optional<std::string_view>> RowColumns::optional_text_view(std::string_view column) const {
    const int index = VANTAREL_TRY(present(column));
    switch (row_.column_class(index)) {
    case Statement::StorageClass::Text: return std::optional<std::string_view>(row_.column_text_view(index));
    case Statement::StorageClass::Null: return std::optional<std::string_view>();
    default: return Unexpected(unreadable(column, "does not hold text"));
    }
}

Result<std::int64_t> RowColumns::int64(std::string_view column) const {
    const int index = VANTAREL_TRY(present(column));
    switch (row_.column_class(index)) {
    case Statement::StorageClass::Integer: return row_.column_int64(index);
    case Statement::StorageClass::Null: return Unexpected(unreadable(column, "is NULL"));
    default: return Unexpected(unreadable(column, "does not hold an integer"));
    }
}

Result<std::optional<std::int64_t>> RowColumns::optional_int64(std::string_view column) const {
    const auto index = find(column);
    if (!index) return Unexpected(unreadable(column, "is not in the row"));
    if (row_.column_is_null(*index)) return std::optional<std::int64_t>();
    // int64() looks the column up again for its class check; its NULL case cannot arise here.
    return std::optional<std::int64_t>(VANTAREL_TRY(int64(column)));
}

Result<std::int32_t> RowColumns::int32(std::string_view column) const { return read_i32_column(row_, column); }

Result<double> RowColumns::real(std::string_view column) const {
    const int index = VANTAREL_TRY(required(column));
    const auto stored = row_.column_class(index);
    // Integers are accepted too, since SQLite may store a whole number such as 3.0 as an integer,
    // depending on the column's affinity.
    if (stored != Statement::StorageClass::Real && stored != Statement::StorageClass::Integer)
        return Unexpected(unreadable(column, "does not hold a number"));
    return row_.column_double(index);
}

// Any integer but 0 is true; NULL and text are failures, not false.
Result<bool> RowColumns::boolean(std::string_view column) const { return VANTAREL_TRY(int64(column)) != 0; }

// Tells whether bytes are stored without reading them out; an empty blob or text still counts as a
// value.
Result<bool> RowColumns::holds_value(std::string_view column) const {
    const auto index = find(column);
    if (!index) return Unexpected(unreadable(column, "is not in the row"));
    if (row_.column_is_null(*index)) return false;
    const auto stored = row_.column_class(*index);
    if (stored != Statement::StorageClass::Blob && stored != Statement::StorageClass::Text)
        return Unexpected(unreadable(column, "does not hold bytes"));
    return true;
}

ClampedPose clamp_pose_to_grid(double x, double z, double yaw, std::int32_t grid_width, std::int32_t grid_depth) {
    // The limit lies half a unit inside the edge of a grid centred on the origin: a width of 10
    // gives 4.5, so 7 becomes 4.5 and -7 becomes -4.5. For a width of 0 the max turns -0.5 into 0,
    // as std::clamp needs a lower bound no greater than the upper one.
    const double half_x = std::max(static_cast<double>(grid_width) * 0.5 - 0.5, 0.0);
    const double half_z = std::max(static_cast<double>(grid_depth) * 0.5 - 0.5, 0.0);
    return ClampedPose{clamp_coordinate(x, half_x), clamp_coordinate(z, half_z), std::isfinite(yaw) ? yaw : 0.0};
}

Result<records::WorldDto> decode_world_row(const Statement& row) {
    const RowColumns c(row);
    records::WorldDto w;
    w.id = VANTAREL_TRY(c.text("id"));
    w.name = VANTAREL_TRY(c.text("name"));
    // The grid size has to be decoded before the two poses below, which are clamped to it.
    w.grid_width = VANTAREL_TRY(narrow_to_i32(VANTAREL_TRY(c.int64("grid_width"))));
    w.grid_depth = VANTAREL_TRY(narrow_to_i32(VANTAREL_TRY(c.int64("grid_depth"))));
    w.ceiling_color = VANTAREL_TRY(c.text("ceiling_color"));
    w.ceiling_style = VANTAREL_TRY(c.enumerated<records::CeilingStyle>("ceiling_style"));
    w.floor_color = VANTAREL_TRY(c.text("floor_color"));
    w.floor_material = VANTAREL_TRY(c.enumerated<records::FloorMaterial>("floor_material"));
    w.boundary_north_color = VANTAREL_TRY(c.text("boundary_north_color"));
    w.boundary_south_color = VANTAREL_TRY(c.text("boundary_south_color"));
    w.boundary_west_color = VANTAREL_TRY(c.text("boundary_west_color"));
    w.boundary_east_color = VANTAREL_TRY(c.text("boundary_east_color"));
    // The verifier is written as a pair; only whether it exists leaves the core.
    const bool has_salt = VANTAREL_TRY(c.holds_value("password_salt"));
    const bool has_hash = VANTAREL_TRY(c.holds_value("password_hash"));
    // Both present means protected and both absent means open; one without the other fails the
    // row.
    if (has_salt != has_hash) return Unexpected(corrupt());
    w.password_protected = has_salt;
    // A stored pose outside the grid is moved inside in the record only; the row itself is not
    // changed.
    const auto entry = clamp_pose_to_grid(VANTAREL_TRY(c.real("entry_x")), VANTAREL_TRY(c.real("entry_z")),
                                          VANTAREL_TRY(c.real("entry_yaw")), w.grid_width, w.grid_depth);
    w.entry_x = entry.x;
    w.entry_z = entry.z;
    w.entry_yaw = entry.yaw;
    const auto player = clamp_pose_to_grid(VANTAREL_TRY(c.real("player_x")), VANTAREL_TRY(c.real("player_z")),
                                           VANTAREL_TRY(c.real("player_yaw")), w.grid_width, w.grid_depth);
    w.player_x = player.x;
    w.player_z = player.z;
    w.player_yaw = player.yaw;
    w.revision = VANTAREL_TRY(c.int64("revision"));
    w.created_at = VANTAREL_TRY(c.int64("created_at"));
    w.updated_at = VANTAREL_TRY(c.int64("updated_at"));
    return w;
}

Result<records::DoorLockDto> decode_door_lock_row(const Statement& row) {
    const RowColumns c(row);
    records::DoorLockDto d;
    d.segment_id = VANTAREL_TRY(c.text("segment_id"));
    d.locked_side = VANTAREL_TRY(c.enumerated<records::DoorSide>("locked_side"));
    d.question = VANTAREL_TRY(c.text("question"));
    // A value beyond 32 bits fails the whole row, like any other failing read here.
    d.timeout_seconds = VANTAREL_TRY(narrow_to_i32(VANTAREL_TRY(c.int64("timeout_seconds"))));
    d.revision = VANTAREL_TRY(c.int64("revision"));
    return d;
}

Result<records::FloorLineDto> decode_floor_line_row(const Statement& row) {
    const RowColumns c(row);
    records::FloorLineDto f;
    f.id = VANTAREL_TRY(c.text("id"));
    f.room_id = VANTAREL_TRY(c.text("room_id"));
    f.start_grid_x = VANTAREL_TRY(c.int32("start_grid_x"));
    f.start_grid_z = VANTAREL_TRY(c.int32("start_grid_z"));
    f.end_grid_x = VANTAREL_TRY(c.int32("end_grid_x"));
    f.end_grid_z = VANTAREL_TRY(c.int32("end_grid_z"));
    f.color = VANTAREL_TRY(c.text("color"));
    f.revision = VANTAREL_TRY(c.int64("revision"));
    return f;
}

Result<records::PlanLightDto> decode_plan_light_row(const Statement& row) {
    const RowColumns c(row);
    records::PlanLightDto l;
    l.id = VANTAREL_TRY(c.text("id"));
    l.room_id = VANTAREL_TRY(c.text("room_id"));
    l.grid_x = VANTAREL_TRY(c.int32("grid_x"));
    l.grid_z = VANTAREL_TRY(c.int32("grid_z"));
    l.revision = VANTAREL_TRY(c.int64("revision"));
    return l;
}

namespace {

// An optional member set from an optional column, reusing the member's memory.
void assign_optional(std::optional<std::string>& member, std::optional<std::string_view> value) {
    if (!value) {
        member.reset();
    } else if (member) {
        member->assign(*value);
    } else {
        member.emplace(*value);
    }
}

}  // namespace

// Fills `s` in place so that one record can serve a long list. After a failure `s` may mix this
// row with its earlier contents and must not be used. Absent optional members have to be reset, or
// the previous row's values would carry over.
Result<void> decode_plan_segment_row_into(const Statement& row, records::PlanSegmentDto& s) {
    // Read in the order of the segment queries' columns, so that each column is found at the first try
    // of the column table; only the reads that can fail the row keep their order among themselves.
    const RowColumns c(row);
    s.id.assign(VANTAREL_TRY(c.text_view("id")));
    s.room_id.assign(VANTAREL_TRY(c.text_view("room_id")));
    s.grid_x = VANTAREL_TRY(c.int32("grid_x"));
    s.grid_z = VANTAREL_TRY(c.int32("grid_z"));
    s.orientation = VANTAREL_TRY(c.enumerated<records::PlanSegmentOrientation>("orientation"));
    // Held as a view until the comparisons below, which also need `is_window`.
    const std::string_view kind = VANTAREL_TRY(c.text_view("kind"));
    s.span = VANTAREL_TRY(c.int32("span"));
    s.color.assign(VANTAREL_TRY(c.text_view("color")));
    // The optional columns: a query that leaves one out, or a value that cannot be read, counts as absent.
    auto negative = c.text_view("negative_color");
    // Falls back to `color`, which must therefore be assigned before this line.
    s.negative_color.assign(negative ? *negative : std::string_view(s.color));
    auto positive = c.text_view("positive_color");
    s.positive_color.assign(positive ? *positive : std::string_view(s.color));
    assign_optional(s.label, VANTAREL_TRY(c.optional_text_view("label")));
    s.revision = VANTAREL_TRY(c.int64("revision"));

    auto is_window = c.boolean("is_window");
    // Missing, NULL or unreadable all give false. The flag matters only for a wall: "wall" with 1
    // becomes Window, while "door" with 1 stays Door.
    const bool window_flag = is_window && *is_window;
    if (kind == "window")
        s.kind = records::PlanSegmentKind::Window;
    else if (kind == "door")
        s.kind = records::PlanSegmentKind::Door;
    else if (kind == "wall")
        s.kind = window_flag ? records::PlanSegmentKind::Window : records::PlanSegmentKind::Wall;
    else
        return Unexpected(corrupt());

    auto target = c.optional_text_view("portal_target_room_id");
    assign_optional(s.portal_target_room_id, target ? *target : std::nullopt);
    auto url = c.optional_text_view("internet_target_url");
    assign_optional(s.internet_target_url, url ? *url : std::nullopt);
    s.boundary_side.reset();
    // A missing or unreadable column leaves the side unset, but text that enum_from_text refuses
    // fails the row.
    if (auto side = c.optional_text_view("boundary_side"); side && side->has_value())
        s.boundary_side = VANTAREL_TRY(RowColumns::enum_from_text<records::BoundaryWallSide>(**side));
    auto uri = c.optional_text_view("world_uri");
    assign_optional(s.world_uri, uri ? *uri : std::nullopt);
    return {};
}

// Starts from a fresh record and returns it only on success, so a half-filled one never reaches
// the caller.
Result<records::PlanSegmentDto> decode_plan_segment_row(const Statement& row) {
    records::PlanSegmentDto segment;
    VANTAREL_TRY(decode_plan_segment_row_into(row, segment));
    return segment;
}

}  // namespace vantarel::storage
