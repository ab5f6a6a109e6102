#pragma once
// The one-step undo: the bracket around a labelled change and the record of the rows it wrote (taking
// that record back: storage/undo/undo_restore.hpp).
//
// The bracket waits for the write gate and starts recording the rows written to the world tables (the
// tables an undo puts back; never this device's workspace rows). The change then runs in its own
// transaction; only after it has committed does UndoGuard::commit store the label and the recorded rows
// as the one undo entry. A change that fails drops its guard and the previous entry stays. A change whose
// record would exceed 256 MiB is not refused: it runs and, once committed, leaves the undo slot empty
// (the stored entry would otherwise undo it along with the older change).

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "error/result.hpp"
#include "storage/database/database.hpp"
#include "storage/database/write_gate.hpp"

namespace vantarel::storage {

inline constexpr std::size_t kMaxUndoChangesetBytes = 268'435'456;

// Records the rows written on the pool's connection while it lives; ends the recording when destroyed.
class UndoRecording;

// What a change holds between the bracket and its commit: its label, the recording and the write gate.
class UndoGuard {
public:
    // `incoming_changes` is the gate's count of applied incoming changes read before recording began.
    UndoGuard(std::string label, std::unique_ptr<UndoRecording> recording, WriteGateHold gate,
              std::uint64_t incoming_changes, std::size_t limit_bytes);
    UndoGuard(UndoGuard&&) noexcept;
    UndoGuard& operator=(UndoGuard&&) noexcept;
    ~UndoGuard();

    // The ways a change that took effect ends its bracket; each releases the gate. Call only after the
    // change's own transaction has committed. A change that failed, or changed nothing, drops the guard
    // instead, which keeps the slot unchanged.
    //
    // Stores the entry (or, when the record is too large or could not be read, empties the slot).
    void commit() &&;
    // As commit(), with what the change did on disk, so that undoing it also takes that back.
    void commit_undoable_change_with_disk_change(ManagedDiskChange disk_change) &&;
    // A change that cannot be undone: the slot is emptied, since the entry before it would now undo
    // both. The same for a change that took effect but failed to be recorded (discard_undo_history).
    void commit_irreversible_change() &&;
    void discard_undo_history() &&;

private:
    void store(std::optional<ManagedDiskChange> disk_change);

    std::string label_;
    WriteGateHold gate_;
    // Declared after the gate: the recording ends before the gate is let go.
    std::unique_ptr<UndoRecording> recording_;
    std::uint64_t incoming_changes_ = 0;
    std::size_t limit_bytes_ = kMaxUndoChangesetBytes;
};

// Waits for the gate (first come, first served) and starts recording. On failure the gate is free
// again (Database when the recording cannot start).
Result<UndoGuard> begin_undoable_change(const std::shared_ptr<WriteGate>& gate, DatabasePool& pool,
                                        std::string_view label, std::size_t limit_bytes = kMaxUndoChangesetBytes);
// The same with the gate already held.
Result<UndoGuard> begin_undoable_change(WriteGateHold held, DatabasePool& pool, std::string_view label,
                                        std::size_t limit_bytes = kMaxUndoChangesetBytes);

}  // namespace vantarel::storage
