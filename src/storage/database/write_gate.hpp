#pragma once
// The write gate: the asynchronous lock that orders every undoable change, preference change, undo and
// managed-root scan. Waiters are served strictly in arrival order and a holder may keep it across
// waits for the database or the file system. The gate owns the one undo slot; only a holder reads or
// replaces it.
//
// Lock order, for every path that takes more than one: the write gate, then the managed-root scan
// lock, then the portable synchronisation lock, then the pooled database connection. A holder ends its
// transaction before it lets the gate go.

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "storage/database/managed_disk_change.hpp"

namespace vantarel::storage {

// The rows one change wrote to the world tables, before and after, as an SQLite session changeset.
using UndoChangeset = std::vector<std::uint8_t>;

// What the undo slot stores: the label the interface shows, the rows the change wrote and, for a change
// of real files, what it did on disk.
struct UndoEntry {
    std::string label;
    UndoChangeset changes;
    std::optional<ManagedDiskChange> disk_change = {};
    // The gate's count of applied incoming changes when the entry was stored, and when its rows were
    // last found unchanged: until it moves, the undo status need not look at them again.
    std::uint64_t incoming_changes_at_store = 0;
    std::uint64_t incoming_changes_checked = 0;
};

class WriteGate;

// Holding the gate. Released when destroyed (or by release()); move-only.
class WriteGateHold {
public:
    WriteGateHold() = default;
    WriteGateHold(WriteGateHold&& other) noexcept : gate_(std::move(other.gate_)) {}
    WriteGateHold& operator=(WriteGateHold&& other) noexcept;
    WriteGateHold(const WriteGateHold&) = delete;
    WriteGateHold& operator=(const WriteGateHold&) = delete;
    ~WriteGateHold() { release(); }

    // The undo slot; only valid while held.
    std::optional<UndoEntry>& undo_slot();
    // How often other devices' changes have been applied so far (see WriteGate).
    std::uint64_t incoming_changes() const;
    void release();
    explicit operator bool() const { return gate_ != nullptr; }

private:
    friend class WriteGate;
    explicit WriteGateHold(std::shared_ptr<WriteGate> gate) : gate_(std::move(gate)) {}
    std::shared_ptr<WriteGate> gate_;
};

class WriteGate : public std::enable_shared_from_this<WriteGate> {
public:
    static std::shared_ptr<WriteGate> create() { return std::shared_ptr<WriteGate>(new WriteGate()); }

    // Queues behind every earlier caller. `granted` runs on the thread that frees the gate (or at once,
    // on this thread, when it is free); it must not block waiting for another holder.
    void acquire_async(std::function<void(WriteGateHold)> granted);
    // The same, as a future for callers on their own task thread.
    std::future<WriteGateHold> acquire();

    // Whether a holder has the gate now, for the assertions of code that runs only under it.
    bool held() const;

    // Raised by the synchronisation each time it applied other devices' changes. It does not take the
    // gate, so a change in progress compares the count at its start and end: rows applied meanwhile
    // would be in its record, and undoing it would take them back.
    void note_incoming_changes() { incoming_changes_.fetch_add(1, std::memory_order_acq_rel); }
    std::uint64_t incoming_changes() const { return incoming_changes_.load(std::memory_order_acquire); }

    // The label of the undo slot as the last holder left it (none when that slot was empty), read without
    // waiting for the gate: a question about the undo must not wait for a long change in progress, such as
    // an import. `checked` is false when other devices' changes were applied after the entry's rows were
    // last compared: then only a holder of the gate can tell whether the entry still stands.
    struct LeftUndo {
        std::optional<std::string> label;
        bool checked = true;
    };
    LeftUndo left_undo() const;

private:
    friend class WriteGateHold;
    WriteGate() = default;
    void release();

    mutable std::mutex mutex_;
    bool held_ = false;
    // The slot's label and the count of incoming changes its rows were last compared at, as the last
    // holder left them; under mutex_.
    std::optional<std::string> left_label_;
    std::uint64_t left_label_incoming_changes_ = 0;
    std::deque<std::function<void(WriteGateHold)>> waiters_;
    std::optional<UndoEntry> undo_slot_;  // touched by the holder only
    std::atomic<std::uint64_t> incoming_changes_{0};
};

}  // namespace vantarel::storage
