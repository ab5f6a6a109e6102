// A draft records which version of the file its text was edited from; whether the file has moved on
// since is decided when drafts are listed, never when one is saved.

#include "commands/session/drafts/draft_commands.hpp"

#include <filesystem>
#include <mutex>
#include <string>
#include <system_error>
#include <utility>

#include "diagnostics/service.hpp"
#include "dispatch/command_answers.hpp"
#include "managed_fs/managed_text_files.hpp"
#include "native/text_documents.hpp"
#include "platform/dialogs.hpp"
#include "rules/workspace_item_rules.hpp"
#include "storage/managed_sync/managed_sync.hpp"
#include "storage/workspace_session/workspace_session.hpp"

namespace vantarel::commands {
namespace {

namespace fs = std::filesystem;
using records::WorkspaceItemKind;

constexpr std::string_view kSaveAsTitle = "Save recovered managed text as";

const storage::LocalState& local_state(const CommandCall& call) { return *call.local_access->state; }

// Answers a text item's document. A poster that has no source reference of its own is refused,
// while an item with a reference skips the poster lookup and goes straight to resolving its path.
Result<records::TextDocumentDto> read_document(const storage::LocalState& state, const std::string& item_id) {
    const auto item = VANTAREL_TRY(storage::load_workspace_item(*state.database, item_id));
    if (item.item_kind != WorkspaceItemKind::Text) return fail(ErrorKind::InvalidWorkspaceItem);
    // A text shown on a wall poster is the poster's own document, read through the poster.
    if (!item.source_ref && VANTAREL_TRY(storage::poster_exists(*state.database, item.object_id)))
        return fail(ErrorKind::InvalidWorkspaceItem);
    const auto path = VANTAREL_TRY(storage::resolve_workspace_source_ref(state, item));
    return native::open_text_document(state, path);
}

// Resolves links and relative parts so that two spellings of one file compare equal. The path has
// to exist: a missing file comes back as an I/O error, not as an exception.
Result<fs::path> canonical_or_io(const fs::path& path) {
    std::error_code ec;
    fs::path canonical = fs::canonical(path, ec);
    if (ec) return Unexpected(CoreError::io(IoError::from_error_code(ec)));
    return canonical;
}

// Stores the text only if the edit session and the item lead to the same file on disk. Otherwise a
// session opened on one file could leave its text as the draft of another item.
Result<records::RecoveryDraftDto> save_draft(const storage::LocalState& state, const std::string& item_id,
                                             const std::string& session_id, const std::string& content) {
    // The id and the content are checked first, so a bad request ends before the database or the
    // sessions are touched.
    VANTAREL_TRY(rules::require_uuid_text(item_id));
    VANTAREL_TRY(storage::check_recovery_draft_content(content));
    const auto item = VANTAREL_TRY(storage::load_workspace_item(*state.database, item_id));
    if (item.item_kind != WorkspaceItemKind::Text) return fail(ErrorKind::InvalidWorkspaceItem);
    // The lock covers the lookup alone. The path and fingerprint are used from its result
    // afterwards, so the disk and database work below does not hold the sessions' mutex.
    native::EditSessionLookup session;
    {
        std::lock_guard lock(state.text_sessions->mutex);
        session = VANTAREL_TRY(native::lookup_edit_session(*state.text_sessions, session_id));
    }
    const auto item_path = VANTAREL_TRY(storage::resolve_workspace_source_ref(state, item));
    const auto session_file = VANTAREL_TRY(canonical_or_io(session.path));
    const auto item_file = VANTAREL_TRY(canonical_or_io(item_path));
    if (session_file != item_file) return fail(ErrorKind::InvalidWorkspaceItem);
    // The fingerprint is the one the edit session holds, not one taken from the file now. A fresh
    // one would make a draft based on older text look up to date.
    return storage::store_workspace_recovery_draft(*state.database, item_id, session.fingerprint, content);
}

// Writes the draft to a new file the user picks, then drops the draft. Answers false when the
// dialog is dismissed and true once the file is written and the draft discarded; any failure
// before the discard leaves the draft in place.
Result<bool> save_draft_as(const CommandCall& call, const std::string& item_id) {
    const storage::LocalState& state = local_state(call);
    // Loaded only for its failure: an unknown item is refused before a dialog opens.
    VANTAREL_TRY(storage::load_workspace_item(*state.database, item_id));
    platform::PickerDialog dialog;
    dialog.title = std::string(kSaveAsTitle);
    const auto answer = VANTAREL_TRY(call.states().app->dialogs->pick_save_file(dialog));
    if (!answer) return false;
    const auto chosen = platform::chosen_local_path(*answer);
    if (!chosen) return fail(ErrorKind::InvalidFile);
    VANTAREL_TRY(rules::require_uuid_text(item_id));
    // Read after the dialog has closed, so a draft saved while it was open is the one written.
    const std::string content = VANTAREL_TRY(storage::read_workspace_recovery_draft_content(*state.database, item_id));
    if (!state.managed_root) return fail(ErrorKind::ReadOnlySource);
    const fs::path written =
        VANTAREL_TRY(managed_fs::write_new_managed_text_file(*state.managed_root, *chosen, content));
    // The mirror's refresh then finds the program's own new file, which keeps an earlier undo.
    storage::note_own_disk_changes(state, {written});
    // The file already exists here, so a mirror failure is logged and the command goes on. The
    // mirror is optional, and without one this step is skipped.
    if (const auto& mirror = call.states().managed_mirror; mirror && mirror->apply_path_changes) {
        if (auto mirrored = mirror->apply_path_changes(state, {written}); !mirrored)
            diagnostics::record_error_event("workspace_session.recovery_save_as_sync", mirrored.error());
    }
    // Last on purpose: the draft may be the only copy of the text until the new file is written.
    // If the discard itself fails, the command answers that error although the file is there.
    VANTAREL_TRY(storage::discard_workspace_recovery_draft(*state.database, item_id));
    return true;
}

}  // namespace

Outcome read_workspace_text_document(CommandCall& call, std::string item_id) {
    return dispatch::answer(read_document(local_state(call), item_id));
}

Outcome load_workspace_recovery_drafts(CommandCall& call, std::string world_id) {
    return dispatch::answer(storage::load_workspace_recovery_drafts(local_state(call), world_id));
}

Outcome save_workspace_recovery_draft(CommandCall& call, std::string item_id, std::string session_id,
                                      std::string content) {
    return dispatch::answer(save_draft(local_state(call), item_id, session_id, content));
}

Outcome save_workspace_recovery_draft_as(CommandCall& call, std::string item_id) {
    return dispatch::answer(save_draft_as(call, item_id));
}

// Checks the id's form before the database is asked to remove anything.
Outcome discard_workspace_recovery_draft(CommandCall& call, std::string item_id) {
    auto checked = rules::require_uuid_text(item_id);
    if (!checked) return dispatch::answer(std::move(checked));
    return dispatch::answer(storage::discard_workspace_recovery_draft(*local_state(call).database, item_id));
}

}  // namespace vantarel::commands
