/*
 * Turns a folder entry, a box's source, a workspace item or a wall poster into something the
 * interface can show. Each command first fetches the media registry and takes a hold on it, then
 * runs a helper that resolves the identifiers to a path through storage or the folder view's
 * entries. The three PDF helpers meet in one function that validates and registers the file;
 * posters accept further media kinds and carry Markdown inline instead of registering it. The
 * first step that fails ends the command with its error.
 */
#include "commands/content/media/media_commands.hpp"

#include "dispatch/command_answers.hpp"
#include "native/folder_entries.hpp"
#include "native/local_media.hpp"
#include "native/media_validation.hpp"
#include "native/text_documents.hpp"
#include "records/commands/media_records.hpp"
#include "storage/boxes/boxes.hpp"
#include "storage/posters/posters.hpp"
#include "storage/workspace_session/workspace_session.hpp"
#include "use_cases/folder_views.hpp"
#include "util/unicode.hpp"

namespace vantarel::commands {
namespace {

using native::LocalMediaRegistry;

// The cast yields null both when no media object is set and when the object is of another type, so
// the two cases give the same failure, which names the command that asked.
Expected<std::shared_ptr<LocalMediaRegistry>, dispatch::Failure> media_of(CommandCall& call) {
    auto media = std::dynamic_pointer_cast<LocalMediaRegistry>(call.states().media);
    if (!media) {
        std::string text = "command ";
        text += call.command();
        text += " needs the state object media, which is not registered";
        return Unexpected(dispatch::Failure::text(std::move(text)));
    }
    return media;
}

// The body's own shared hold on the media service's gate, kept until it answers; a gate held or awaited
// exclusively refuses at once.
Expected<dispatch::LocalAccessHold, dispatch::Failure> hold_media(const LocalMediaRegistry& media) {
    auto hold = media.try_access();
    if (!hold) return Unexpected(dispatch::Failure::from(CoreError(ErrorKind::LocalAccessBlockedByInternetWorld)));
    return std::move(*hold);
}

// Validates a PDF and registers it under its file name.
Result<records::PreparedMediaDto> register_pdf_media(LocalMediaRegistry& media, const std::filesystem::path& path) {
    // Validation comes before registration, so a file that is refused here gets no media id or
    // address. The type it returns is the one the file is registered with.
    auto mime_type = VANTAREL_TRY(native::validate_pdf_media_file(path));
    // A path that ends in a separator, such as "docs/", has an empty last component and so no name
    // to show; it is refused before anything is registered.
    if (!path.has_filename()) return fail(ErrorKind::UnsupportedWallMedia);
    std::string name = util::utf8_lossy(path.filename().string());
    auto registration = VANTAREL_TRY(media.register_source_media(path, mime_type));
    return records::PreparedMediaDto{std::move(name), std::move(mime_type), std::move(registration.media_id),
                                     std::move(registration.media_url)};
}

// The identifiers are resolved to a path through the folder entry registry; whether that path
// holds a PDF is decided only afterwards, by the shared registration step.
Result<records::PreparedMediaDto> folder_pdf(LocalMediaRegistry& media, const storage::LocalState& state,
                                             managed_fs::FolderEntryRegistry& folder_entries, const std::string& box_id,
                                             const std::string& file_id) {
    auto path = VANTAREL_TRY(native::resolve_box_entry_location(state, folder_entries, box_id, file_id));
    return register_pdf_media(media, path);
}

Result<records::PreparedMediaDto> source_pdf(LocalMediaRegistry& media, const storage::LocalState& state,
                                             const std::string& box_id) {
    auto source = VANTAREL_TRY(storage::resolve_box_source(state, box_id));
    // A box can also stand for a folder, which has no single file to stream, so it is refused
    // before its path reaches the validation.
    if (!source.is_file) return fail(ErrorKind::UnsupportedWallMedia);
    return register_pdf_media(media, source.path);
}

Result<records::PreparedMediaDto> workspace_pdf(LocalMediaRegistry& media, const storage::LocalState& state,
                                                const std::string& item_id) {
    auto item = VANTAREL_TRY(storage::load_workspace_item(*state.database, item_id));
    // This tests the kind stored with the item, before its path is resolved. The file itself is
    // still validated afterwards, since the row says nothing about the present content.
    if (item.item_kind != records::WorkspaceItemKind::Pdf) return fail(ErrorKind::InvalidWorkspaceItem);
    auto path = VANTAREL_TRY(storage::resolve_workspace_source_ref(state, item));
    return register_pdf_media(media, path);
}

Result<records::PosterMediaDto> poster_media(LocalMediaRegistry& media, const storage::LocalState& state,
                                             const std::string& poster_id) {
    auto poster = VANTAREL_TRY(storage::load_source_poster_source(*state.database, poster_id));
    // A kind other than these two is treated as damaged data and stops here, before the source is
    // checked.
    if (poster.source_kind != "directory" && poster.source_kind != "file") return fail(ErrorKind::CorruptData);
    // The check records the source's availability whatever follows.
    auto source = VANTAREL_TRY(storage::refresh_source_status(state, poster.folder_source_id));
    // Both the stored kind and the source as just checked must say file. A poster stored as "file"
    // whose source now resolves to a folder is refused, and so is one stored as "directory".
    if (poster.source_kind == "directory" || !source.is_file) return fail(ErrorKind::UnsupportedWallMedia);
    auto descriptor = VANTAREL_TRY(native::validate_local_media_file(source.path));

    records::PosterMediaDto out;
    out.kind = descriptor.kind;
    out.name = std::move(poster.name);
    out.mime_type = descriptor.mime_type;
    // The reader gets either a document or a media id and address: this branch returns before
    // registration, and the path below leaves the document unset.
    if (descriptor.kind == native::WallMediaKind::Markdown) {
        // Text is answered inline, opened as a document read is (with an edit session below the root).
        out.document = VANTAREL_TRY(native::open_text_document(state, source.path));
        return out;
    }
    auto registration = VANTAREL_TRY(media.register_source_media(source.path, descriptor.mime_type));
    out.media_id = std::move(registration.media_id);
    out.media_url = std::move(registration.media_url);
    return out;
}

}  // namespace

Outcome prepare_folder_pdf(CommandCall& call, const std::string& box_id, const std::string& file_id) {
    auto media = VANTAREL_TRY(media_of(call));
    // The hold is a named local so that it lasts through the whole helper call in the return
    // statement. It is declared after the registry pointer and therefore released first, while the
    // registry is still alive.
    auto hold = VANTAREL_TRY(hold_media(*media));
    return dispatch::answer(
        folder_pdf(*media, *call.local_access->state, *call.local_access->folder_views->entries, box_id, file_id));
}

Outcome prepare_source_pdf(CommandCall& call, const std::string& box_id) {
    auto media = VANTAREL_TRY(media_of(call));
    auto hold = VANTAREL_TRY(hold_media(*media));
    return dispatch::answer(source_pdf(*media, *call.local_access->state, box_id));
}

Outcome prepare_workspace_pdf(CommandCall& call, const std::string& item_id) {
    auto media = VANTAREL_TRY(media_of(call));
    auto hold = VANTAREL_TRY(hold_media(*media));
    return dispatch::answer(workspace_pdf(*media, *call.local_access->state, item_id));
}

Outcome prepare_wall_poster_media(CommandCall& call, const std::string& poster_id) {
    auto media = VANTAREL_TRY(media_of(call));
    auto hold = VANTAREL_TRY(hold_media(*media));
    return dispatch::answer(poster_media(*media, *call.local_access->state, poster_id));
}

}  // namespace vantarel::commands
