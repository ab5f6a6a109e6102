// The export reads the world without the write gate and writes nothing to the database apart from the
// status of the sources whose content it includes; the destination changes only once the whole package
// has been written and read back.

#include "commands/packages/export/export_commands.hpp"

#include <filesystem>
#include <optional>
#include <string>

#include "dispatch/command_answers.hpp"
#include "package/export/build_guide.hpp"
#include "package/export/export_checks.hpp"
#include "package/export/export_publication.hpp"
#include "package/export/export_state.hpp"
#include "package/package_errors.hpp"
#include "package/package_notes.hpp"
#include "platform/dialogs.hpp"
#include "records/commands/world_state.hpp"
#include "storage/package_export/export_rows.hpp"
#include "storage/world_rows/world_rows.hpp"

namespace vantarel::commands {
namespace {

namespace fs = std::filesystem;
using records::PackageExportResultDto;

constexpr std::string_view kDialogTitle = "Export a Vantarel world";
constexpr std::string_view kStandaloneNote =
    "No ZIP was needed: this .vantarel file contains a standalone world.json document for faster processing.";
constexpr std::string_view kGuideNote = "The optional AI_WORLD_BUILD_GUIDE.md was included as inert documentation.";

struct ExportRequest {
    std::string room_id;
    std::optional<std::string> password;
    bool include_sources = false;
    bool include_guide = false;
};

// The chosen file with the extension ".vantarel", whatever extension it was given.
fs::path with_package_extension(fs::path chosen) {
    if (chosen.extension() != ".vantarel") chosen.replace_extension(".vantarel");
    return chosen;
}

// ZIP entries the package will hold: world.json and the end record's count of one, the guide, chunk
// documents and their folder, artwork and its folder, every content entry and each source's own folder.
std::uint64_t estimated_entries(const package::ExportWorldState& state, const package::PackageDocuments& documents,
                                std::size_t content_entries, bool guide) {
    std::uint64_t estimate = 2 + (guide ? 1 : 0);
    if (!documents.chunk_documents.empty()) estimate += documents.chunk_documents.size() + 1;
    if (!state.poster_asset_files.empty()) estimate += state.poster_asset_files.size() + 1;
    estimate += content_entries + state.included_sources.size();
    if (content_entries == 0) estimate -= 1;
    return estimate;
}

Result<std::optional<PackageExportResultDto>> export_world(const dispatch::CommandCall& call,
                                                           const ExportRequest& request) {
    const storage::LocalState& state = *call.local_access->state;
    const auto name = VANTAREL_TRY(storage::read_export_world_name(*state.database, request.room_id));
    if (!name) return Unexpected(CoreError(ErrorKind::NotFound));

    platform::PickerDialog dialog;
    dialog.title = std::string(kDialogTitle);
    dialog.filters = {{"Vantarel world", {"vantarel"}}};
    dialog.suggested_name = package::sanitize_export_file_name(*name);
    const auto answer = VANTAREL_TRY(call.states().app->dialogs->pick_save_file(dialog));
    if (!answer) return std::optional<PackageExportResultDto>();
    const auto chosen = platform::chosen_local_path(*answer);
    if (!chosen)
        return Unexpected(CoreError(
            StorageIoError::for_path("export", "resolve_native_selection", "selected destination", "selected.vantarel",
                                     IoError::custom(IoKind::InvalidInput, "the selection is not a local file"))));
    const fs::path destination = with_package_extension(*chosen);

    VANTAREL_TRY(storage::check_world_password(*state.database, request.room_id, request.password));
    bool with_content = request.include_sources;
    package::ExportWorldState world =
        VANTAREL_TRY(package::collect_export_world_state(state, request.room_id, with_content));
    // A package with content must bind some: with no source to include, the layout package is written.
    if (with_content && world.included_sources.empty()) {
        with_content = false;
        world = VANTAREL_TRY(package::collect_export_world_state(state, request.room_id, false));
    }

    std::vector<package::IncludedSourceEntry> entries;
    package::IncludedContentBudget budget;
    if (with_content) {
        VANTAREL_TRY(package::validate_export_destination(destination, world.included_sources));
        for (const auto& source : world.included_sources)
            VANTAREL_TRY(package::collect_included_source(source, entries, budget));
    }
    // Told from the export state: the documents take the entities of a chunked world out of world.json.
    std::vector<std::string> warnings = package::describe_export_omissions(world.manifest);
    const package::PackageDocuments documents =
        VANTAREL_TRY(package::prepare_package_documents(world.manifest, entries, world.poster_asset_files));
    if (budget.total_bytes > package::kMaxExportContentBytes ||
        estimated_entries(world, documents, entries.size(), request.include_guide) > package::kMaxExportContentEntries)
        return package::world_package_too_large_detail(
            "exports allow at most " + std::to_string(package::kMaxExportContentEntries) + " ZIP entries and " +
            std::to_string(package::kMaxExportContentBytes) + " content bytes");
    std::optional<std::string> guide;
    if (request.include_guide) guide = package::render_build_guide(world.manifest);

    const package::PackageContents contents{
        documents.world_json, documents.chunk_documents, entries, world.poster_asset_files, guide, true};
    const bool standalone = VANTAREL_TRY(package::export_world_package(destination, contents));

    PackageExportResultDto result;
    result.file_name = destination.filename().string();
    result.content_included = with_content;
    result.source_count = world.included_sources.size();
    result.file_count = budget.file_count;
    result.directory_count = budget.directory_count;
    result.content_bytes = budget.total_bytes;
    result.warnings = std::move(warnings);
    if (standalone)
        result.warnings.emplace_back(kStandaloneNote);
    else if (guide)
        result.warnings.emplace_back(kGuideNote);
    return std::optional<PackageExportResultDto>(std::move(result));
}

}  // namespace

dispatch::Outcome choose_and_export_world_package(dispatch::CommandCall& call, std::string room_id,
                                                  std::optional<std::string> password, bool include_sources,
                                                  bool include_guide) {
    ExportRequest request;
    request.room_id = std::move(room_id);
    request.password = std::move(password);
    request.include_sources = include_sources;
    request.include_guide = include_guide;
    return dispatch::answer(export_world(call, request));
}

}  // namespace vantarel::commands
