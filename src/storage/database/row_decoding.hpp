#pragma once
// Strict decoding of stored rows into the records the core reports: worlds, door locks, floor lines,
// ceiling lights and floor-plan segments (boxes and storage containers are decoded by their own homes).
//
// Columns are found by name, so a query may order its columns freely and carry more than a decoder
// reads. A required column that cannot be read (missing, NULL, another storage class) is a Database
// failure; a value the core never writes (an unknown enumerated name, an integer outside its range,
// columns that contradict each other) is CorruptData, so that such a row never reaches the interface.
// Nothing is repaired: the first failing column fails the row, and the first failing row fails a list.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "error/result.hpp"
#include "json/describe.hpp"
#include "records/commands/floor_plan.hpp"
#include "storage/database/database.hpp"

namespace vantarel::storage {

// While one is alive on a thread, RowColumns of `statement` on that thread find their columns in a
// table of the statement's column names taken once, instead of asking the statement for every name on
// every read (a row of a large list reads a dozen columns among twenty). Another statement, or a nested
// table for one, is looked up as before or in its own table. The names are taken at the first lookup,
// after the first step, when the statement's columns are settled. A decoder reads a row's columns in
// much the same order every row, so each lookup first tries the column after the one found last.
class ColumnNameTable {
public:
    explicit ColumnNameTable(const Statement& statement);
    ~ColumnNameTable();
    ColumnNameTable(const ColumnNameTable&) = delete;
    ColumnNameTable& operator=(const ColumnNameTable&) = delete;

    // The table in force for `statement` on this thread, or null.
    static const ColumnNameTable* for_statement(const Statement& statement);
    std::optional<int> find(std::string_view column) const;

private:
    const Statement& statement_;
    const ColumnNameTable* outer_;
    mutable std::vector<std::string> names_;
    mutable std::vector<bool> first_;  // whether names_[i] is the first column of its name
    mutable std::size_t next_ = 0;     // the column after the one found last
    mutable bool taken_ = false;
};

// Typed, by-name access to the current row of a statement. Every reader fails with Database when the
// column is missing or holds NULL or a value of another class, unless it is an optional reader.
//
// The statement reports only whether a value is NULL or INTEGER, so a text reader refuses those two
// and a real reader accepts INTEGER and REAL but cannot yet tell a TEXT or BLOB value from a REAL one.
class RowColumns {
public:
    explicit RowColumns(const Statement& row) : row_(row) {}

    std::optional<int> find(std::string_view column) const;
    bool has(std::string_view column) const { return find(column).has_value(); }

    Result<std::string> text(std::string_view column) const;
    Result<std::optional<std::string>> optional_text(std::string_view column) const;  // NULL is none
    // The same reads without a copy: the text stays valid until the statement steps on or is reset.
    Result<std::string_view> text_view(std::string_view column) const;
    Result<std::optional<std::string_view>> optional_text_view(std::string_view column) const;
    Result<std::int64_t> int64(std::string_view column) const;
    Result<std::int32_t> int32(std::string_view column) const;  // outside 32 bits: CorruptData
    Result<double> real(std::string_view column) const;
    Result<bool> boolean(std::string_view column) const;  // an INTEGER; non-zero is true
    // Whether an optional bytes column holds a value (NULL is false); the bytes are not copied out.
    Result<bool> holds_value(std::string_view column) const;
    // NULL is none; any other value must be an INTEGER.
    Result<std::optional<std::int64_t>> optional_int64(std::string_view column) const;

    // A text column that must be one of E's wire names exactly; any other text is CorruptData.
    template <class E>
    Result<E> enumerated(std::string_view column) const {
        auto text_value = text_view(column);
        if (!text_value) return Unexpected(std::move(text_value).error());
        return enum_from_text<E>(*text_value);
    }

    template <class E>
    static Result<E> enum_from_text(std::string_view text_value) {
        if (auto value = json::from_wire_name<E>(text_value)) return *value;
        return Unexpected(CoreError(ErrorKind::CorruptData));
    }

    const Statement& statement() const { return row_; }

private:
    Result<int> present(std::string_view column) const;   // the column's index, or "not in the row"
    Result<int> required(std::string_view column) const;  // likewise, and not NULL
    const Statement& row_;
};

// A world pose as returned to the interface: x and z within the outermost cell centres of a grid of
// width x depth one-metre cells centred on the origin, non-finite values as 0, yaw otherwise unchanged.
struct ClampedPose {
    double x = 0;
    double z = 0;
    double yaw = 0;
    friend bool operator==(const ClampedPose&, const ClampedPose&) = default;
};
ClampedPose clamp_pose_to_grid(double x, double z, double yaw, std::int32_t grid_width, std::int32_t grid_depth);

// One decoder per record; each reads the current row of `row`.
Result<records::WorldDto> decode_world_row(const Statement& row);         // a `rooms` row
Result<records::DoorLockDto> decode_door_lock_row(const Statement& row);  // never reads the answer
Result<records::FloorLineDto> decode_floor_line_row(const Statement& row);
Result<records::PlanLightDto> decode_plan_light_row(const Statement& row);
// A `plan_segments` row. `is_window`, `boundary_side`, the two face colours, the targets and `world_uri`
// may be left out of the query (a failed read of one of them counts as left out); a stored window is
// kind 'wall' with `is_window` 1.
Result<records::PlanSegmentDto> decode_plan_segment_row(const Statement& row);
// The same decoder writing into `segment`, whose strings keep their memory from row to row: a long list
// read one row at a time then allocates nothing per row. Every member is set.
Result<void> decode_plan_segment_row_into(const Statement& row, records::PlanSegmentDto& segment);

// Steps `statement` to the end and decodes every row; the first failing row fails the whole list.
template <class Decoder>
auto decode_all_rows(Statement& statement, Decoder&& decode)
    -> Result<std::vector<typename std::invoke_result_t<Decoder, const Statement&>::value_type>> {
    using Record = typename std::invoke_result_t<Decoder, const Statement&>::value_type;
    const ColumnNameTable names(statement);
    std::vector<Record> records;
    for (;;) {
        auto stepped = statement.step();
        if (!stepped) return Unexpected(CoreError::database(std::move(stepped).error()));
        if (!*stepped) return records;
        auto record = decode(std::as_const(statement));
        if (!record) return Unexpected(std::move(record).error());
        records.push_back(std::move(record).value());
    }
}

}  // namespace vantarel::storage
