#pragma once
// Taking a recorded change back (the record: storage/database/undo.hpp). The replay knows which rows and
// columns this device keeps on its own (poses, the active world, graphics, a source's last seen state),
// so it stands above the aggregates that own those tables.

#include "error/result.hpp"
#include "storage/database/database.hpp"

namespace vantarel::storage {

// Takes back the recorded rows in one transaction: what the change inserted is deleted, what it deleted
// is inserted again and what it updated gets its earlier values. What belongs to this device stays as it
// is now: open workspace items of rows that still exist, the active world, each world's player pose, the
// graphics settings and each source's last observed availability. The outbox triggers stay active, so
// the undo is published like any other change. The caller holds the write gate.
//
// Gives the rows the undo itself wrote: taking those back puts the data as it was just before the undo.
// UndoUnavailable when a recorded row has been changed since (by a synchronisation, a scan; not counting
// what this device keeps on its own, nor the scans' own bookkeeping of the managed root) or the undo
// would reach rows the change never wrote: nothing is changed. Database when a statement failed or the
// record is damaged: nothing is changed.
//
// With `reach` AlsoRowsBeneath, a row the undo deletes takes with it the rows made beneath it since (the
// boxes this device's own scan gave a world the change created): for when only this device has written
// since the change.
enum class UndoReach { RecordedRowsOnly, AlsoRowsBeneath };
Result<UndoChangeset> undo_recorded_change(DatabasePool& pool, const UndoChangeset& changes,
                                           UndoReach reach = UndoReach::RecordedRowsOnly);

// Whether every recorded row still stands as the change left it, so that the undo would not be refused
// for a row changed since; reads only. Database when a statement failed or the record is damaged.
Result<bool> recorded_rows_unchanged(DatabasePool& pool, const UndoChangeset& changes);

}  // namespace vantarel::storage
