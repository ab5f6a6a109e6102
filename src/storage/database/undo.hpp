#pragma once
// The one-step undo: the bracket around a labelled change, the image it captures, and restoring an
// image.
//
// The bracket waits for the write gate and captures the whole database in memory without the rows of
// the five device-local workspace tables. The change then runs in its own transaction; only after it
// has committed does UndoGuard::commit store the label and image as the one undo entry. A change that
// fails drops its guard and the previous entry stays. A database whose image would exceed 256 MiB is
// not refused: its changes run without an image and, once committed, leave the undo slot empty (the
// stored entry would otherwise undo them along with the older change).

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "error/result.hpp"
#include "storage/database/database.hpp"
#include "storage/database/write_gate.hpp"

namespace vantarel::storage {

inline constexpr std::size_t kMaxUndoImageBytes = 268'435'456;

// What a change holds between the bracket and its commit: its label, its image (none when the database
// is too large for one) and the write gate.
class UndoGuard {
public:
    // `incoming_changes` is the gate's count of applied incoming changes read before the image was taken.
    UndoGuard(std::string label, std::optional<UndoImage> image, WriteGateHold gate, std::uint64_t incoming_changes)
        : label_(std::move(label)),
          image_(std::move(image)),
          gate_(std::move(gate)),
          incoming_changes_(incoming_changes) {}
    UndoGuard(UndoGuard&&) noexcept = default;
    UndoGuard& operator=(UndoGuard&&) noexcept = default;

    // The ways a change that took effect ends its bracket; each releases the gate. Call only after the
    // change's own transaction has committed. A change that failed, or changed nothing, drops the guard
    // instead, which keeps the slot unchanged.
    //
    // Stores the entry (or, without an image, empties the slot).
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
    std::optional<UndoImage> image_;
    WriteGateHold gate_;
    std::uint64_t incoming_changes_ = 0;
};

// The image of the database as it stands: every table, index and trigger, the five workspace tables
// emptied with their space overwritten by zeros, header bytes 18 and 19 set to 1. Gives nothing (no
// image) when the database is larger than the limit. CorruptData for a damaged serialisation,
// UndoRestoreFailed when the scratch schema cannot be detached, Database for any other failure.
Result<std::optional<UndoImage>> capture_undo_snapshot(DatabasePool& pool,
                                                       std::size_t limit_bytes = kMaxUndoImageBytes);

// Waits for the gate (first come, first served) and captures the image. On failure the gate is free
// again.
Result<UndoGuard> begin_undoable_change(const std::shared_ptr<WriteGate>& gate, DatabasePool& pool,
                                        std::string_view label, std::size_t limit_bytes = kMaxUndoImageBytes);
// The same with the gate already held (the undo command images the state it is about to replace).
Result<UndoGuard> begin_undoable_change(WriteGateHold held, DatabasePool& pool, std::string_view label,
                                        std::size_t limit_bytes = kMaxUndoImageBytes);

// Puts the world back as the image holds it, in one transaction, keeping what belongs to this device:
// open workspace items with their sessions, source references and drafts, the active world, each
// world's player pose, the graphics settings and each source's last observed availability. The outbox triggers stay
// active, so the restored rows are published like any other change. The caller holds the write gate. Database when a
// statement failed (nothing changed); UndoRestoreFailed when everything was committed but the image could not be
// detached.
Result<void> restore_undo_snapshot(DatabasePool& pool, const UndoImage& image);

}  // namespace vantarel::storage
