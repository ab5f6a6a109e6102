#pragma once
// The front door of the state: the local storage state that the storage start-up returns and the set-up
// step registers as the state object "state", with the workspace layout and the text-editing sessions it
// holds. A copy copies the texts and paths and shares every handle below them.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "error/result.hpp"
#include "records/workspace/active_layout.hpp"
#include "util/owned_mutex.hpp"
#include "util/sha.hpp"

namespace vantarel::storage {

// The active workspace layout: where the open workspace keeps its files and which device this is. The
// set-up step receives it from opening the workspace and hands it to the storage start-up unchanged.
using WorkspaceLayout = records::workspace::ActiveWorkspaceLayout;

// The reserved metadata folder's name below the managed root.
inline constexpr const char* kMetadataFolderName = ".vantarel";

// The in-memory store of text-editing sessions: a read of a document below the managed root opens one,
// and a save must name it, so that a save writes the file back in the encoding and line-ending style it
// had when it was read and only over the bytes that were read. Sessions live only in memory.
enum class TextEncoding : std::uint8_t { Utf8, Utf8Bom, Utf16Le, Utf16Be };
enum class LineEnding : std::uint8_t { Lf, CrLf, Cr };

struct TextEditSession {
    std::filesystem::path path;
    util::Sha256Digest digest{};  // of the file's bytes as last read or written
    std::optional<std::string> identity_kind;
    std::optional<std::string> identity_value;
    TextEncoding encoding = TextEncoding::Utf8;
    LineEnding line_ending = LineEnding::Lf;
    std::chrono::steady_clock::time_point stamp;  // opened, or last saved
};

struct TextEditSessions {
    std::mutex mutex;
    std::map<std::string, TextEditSession> sessions;  // by canonical session identifier
    // The monotonic clock; tests move it to check the session lifetime.
    std::function<std::chrono::steady_clock::time_point()> now = [] { return std::chrono::steady_clock::now(); };
};

class DatabasePool;
class WriteGate;

// The managed-root synchronisation's queues and progress, kept in memory between calls
// (storage/managed_sync/managed_sync.hpp).
struct ManagedSyncRuntime;
std::shared_ptr<ManagedSyncRuntime> make_managed_sync_runtime();

// The notice keys a start-up can leave for the interface in LocalState::startup_notice (at most one per run).
inline constexpr const char* kNoticeAutomaticBackupsUnavailable = "startup.automaticBackupsUnavailable";
inline constexpr const char* kNoticeLegacyBackupCleanupRequired = "startup.legacyWorkspaceBackupCleanupRequired";

// What keeps identifiers of the items behind boxes (the folder views above storage,
// use_cases/folder_views.hpp) listens here to learn that those items changed.
struct FolderItemListeners {
    std::mutex mutex;
    std::vector<std::function<void()>> forget_identifiers;
};

struct LocalState {
    std::string run_id;                                         // a fresh random UUID (version 4) for every start-up
    std::optional<std::filesystem::path> backup_database_path;  // absent while automatic backups are unavailable
    std::optional<std::string> startup_notice;                  // at most one notice key per run
    std::optional<std::filesystem::path> managed_root;          // canonical
    std::optional<WorkspaceLayout> workspace_layout;

    std::shared_ptr<FolderItemListeners> folder_items = std::make_shared<FolderItemListeners>();
    // The folder-view sequence number: raised by every folder view request and before every clearing of
    // the folder views' identifiers, so that an older folder view still being built gives up.
    std::shared_ptr<std::atomic<std::uint64_t>> folder_entries_cleared =
        std::make_shared<std::atomic<std::uint64_t>>(0);
    std::shared_ptr<TextEditSessions> text_sessions = std::make_shared<TextEditSessions>();
    std::shared_ptr<DatabasePool> database;
    // Guard no data: they order the workspace synchronisation and the managed-root work (in that order
    // after the write gate: managed_root_lock, then portable_sync_lock, then the pooled connection). They
    // know their holder, so that debug builds assert the order and the callers that must hold them.
    std::shared_ptr<util::OwnedMutex> portable_sync_lock = std::make_shared<util::OwnedMutex>();
    std::shared_ptr<util::OwnedMutex> managed_root_lock = std::make_shared<util::OwnedMutex>();
    std::shared_ptr<WriteGate> write_gate;
    // Taken after managed_root_lock (and after portable_sync_lock where both are held).
    std::shared_ptr<ManagedSyncRuntime> managed_sync = make_managed_sync_runtime();
};

// Raises the folder-view sequence number, so that a folder view still being built gives up, then
// has the folder views forget their identifiers: what every change of the items behind them does.
inline void clear_folder_entry_registry(const LocalState& state) {
    state.folder_entries_cleared->fetch_add(1);
    std::lock_guard lock(state.folder_items->mutex);
    for (const auto& forget : state.folder_items->forget_identifiers) forget();
}

// Raises the folder-view sequence number for a new folder view request and returns the new value.
inline std::uint64_t begin_folder_view_request(const LocalState& state) {
    return state.folder_entries_cleared->fetch_add(1) + 1;
}

}  // namespace vantarel::storage
