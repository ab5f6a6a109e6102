/*
 * Shows the folder behind a box page by page, opens text documents from it, and saves edited text.
 * Reading starts from a box id that is resolved to a location on disk, and the first failing step
 * becomes the command's answer. Saving starts from an open text session instead, writes under the
 * sessions' lock, and afterwards passes the changed path to the managed mirror if there is one.
 */
#include "commands/content/folders/folder_commands.hpp"

#include <exception>

#include "diagnostics/service.hpp"
#include "dispatch/command_answers.hpp"
#include "dispatch/data_disk_notice.hpp"
#include "json/codec.hpp"
#include "managed_fs/managed_paths.hpp"
#include "native/folder_entries.hpp"
#include "native/text_documents.hpp"
#include "storage/boxes/boxes.hpp"
#include "use_cases/folder_views.hpp"

namespace vantarel::commands {
namespace {

namespace fs = std::filesystem;

// Whether a managed box shows the managed root itself; a folder the path gate refuses fails.
Result<bool> shows_managed_root(const fs::path& managed_root, const fs::path& folder) {
    // The comparison is by spelling and does not touch the disk, so it holds only if managed_root
    // is written in the same form as the resolved path.
    const auto canonical = VANTAREL_TRY(managed_fs::resolve_managed_path(managed_root, folder, true));
    return canonical.compare(managed_root) == 0;
}

Result<records::FolderViewDto> folder_view(const storage::LocalState& state,
                                           managed_fs::FolderEntryRegistry& folder_entries, const std::string& box_id,
                                           std::optional<std::string> directory_id, std::uint32_t page) {
    // Gathers all that the page builder needs into one request. The box is resolved first, so an
    // unknown or unavailable source ends the command before a view request is begun.
    const auto folder = VANTAREL_TRY(storage::resolve_box_folder_source(state, box_id));
    auto heading = VANTAREL_TRY(storage::load_box_heading(*state.database, box_id));
    bool at_root = false;
    // Boxes that are not managed, or a state without a managed root, skip the path gate and count
    // as not at the root. Reserved names are then left visible.
    if (heading.managed && state.managed_root)
        at_root = VANTAREL_TRY(shows_managed_root(*state.managed_root, folder.path));

    native::FolderViewRequest request;
    request.box_id = box_id;
    request.root = folder.path;
    // Only the name is moved out of heading; its managed flag is still read below.
    request.box_name = std::move(heading.name);
    request.directory_id = std::move(directory_id);
    request.page = page;
    request.managed = heading.managed;
    request.hide_reserved_names = at_root;
    // Taken last, so a request that failed in the lookups above does not start a new generation.
    request.generation = storage::begin_folder_view_request(state);
    try {
        // Failures the builder returns as a result pass through unchanged; only thrown exceptions
        // are turned into SourceUnavailable.
        return native::build_folder_view_page(folder_entries, *state.folder_entries_cleared, request);
    } catch (const std::exception&) {
        return fail(ErrorKind::SourceUnavailable);  // the builder could not finish (out of memory, ...)
    }
}

Result<records::TextDocumentDto> folder_document(const storage::LocalState& state,
                                                 managed_fs::FolderEntryRegistry& folder_entries,
                                                 const std::string& box_id, const std::string& file_id) {
    // The entry is looked up together with its box, and the path comes from that lookup, not from
    // the caller.
    const auto path = VANTAREL_TRY(native::resolve_box_entry_location(state, folder_entries, box_id, file_id));
    return native::open_text_document(state, path);
}

Result<records::TextDocumentDto> source_document(const storage::LocalState& state, const std::string& box_id) {
    const auto source = VANTAREL_TRY(storage::resolve_box_source(state, box_id));
    // This opens the box's source itself, so a box that stands for a folder is refused. Files
    // inside such a folder go through folder_document.
    if (!source.is_file) return fail(ErrorKind::UnsupportedTextDocument);
    return native::open_text_document(state, source.path);
}

}  // namespace

Outcome get_folder_view(CommandCall& call, std::string box_id, std::optional<std::string> directory_id,
                        std::optional<std::uint32_t> page) {
    // Without a page number the first page, 0, is shown.
    auto view = folder_view(*call.local_access->state, *call.local_access->folder_views->entries, box_id,
                            std::move(directory_id), page.value_or(0));
    // Runs after the view was attempted and before the answer, whether or not the view succeeded.
    dispatch::tell_if_data_disk_full(call.host());
    return dispatch::answer(std::move(view));
}

Outcome read_folder_document(CommandCall& call, std::string box_id, std::string file_id) {
    return dispatch::answer(
        folder_document(*call.local_access->state, *call.local_access->folder_views->entries, box_id, file_id));
}

// The id is that of a box, not of a document or a session.
Outcome read_source_document(CommandCall& call, std::string id) {
    return dispatch::answer(source_document(*call.local_access->state, id));
}

Outcome save_text_document(CommandCall& call, std::string session_id, std::string content) {
    const storage::LocalState& state = *call.local_access->state;
    // The lambda limits the lock to the write itself. It is released on return, so the slower
    // mirror update below does not hold up other text sessions.
    Result<native::SavedTextDocument> saved = [&] {
        std::lock_guard lock(state.text_sessions->mutex);
        return native::write_text_document(*state.text_sessions, state.managed_root, session_id, content);
    }();
    // The error is moved into a result without a value, because the success answer is built
    // separately at the end.
    if (!saved) return dispatch::answer(Result<void>(Unexpected(std::move(saved).error())));
    // The mirror of the managed root catches up with the saved file; the save stands either way.
    if (const auto& mirror = call.states().managed_mirror; mirror && mirror->apply_path_changes) {
        // Only the one saved path is handed over. An error here goes to the diagnostics record,
        // and the caller still receives the saved document.
        if (auto synced = mirror->apply_path_changes(state, {saved->path}); !synced)
            diagnostics::record_error_event("text_document.managed_sync", synced.error());
    }
    return json::to_compact(saved->document);
}

}  // namespace vantarel::commands
