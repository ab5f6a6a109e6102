// Turning an archive behind a file box into a new folder at the top of the workspace folder, and a
// managed folder into a new archive beside it; each new item is shown at once as a box next to the
// chosen one, which is only read.

#include <optional>
#include <string_view>

#include "commands/managed/box_new_items.hpp"
#include "commands/managed/managed_commands.hpp"
#include "managed_fs/managed_zip_create.hpp"
#include "managed_fs/managed_zip_extract.hpp"

namespace vantarel::commands {
namespace {

constexpr std::string_view kExtractZipLabel = "Extract ZIP to managed box";
constexpr std::string_view kCreateLabel = "Create ZIP from managed folder";

// Any file box may hold an archive, managed or not.
std::optional<ErrorKind> refuse_non_file(const storage::BoxSourceRow& row) {
    if (row.source_kind != "file") return ErrorKind::UnsupportedManagedArchive;
    return std::nullopt;
}

std::optional<ErrorKind> refuse_non_managed_folder(const storage::BoxSourceRow& row) {
    if (!row.managed || row.source_kind != "directory") return ErrorKind::ManagedArchiveSourceRequired;
    return std::nullopt;
}

const NewItemRules kExtract{.label = kExtractZipLabel,
                            .refuse_row = &refuse_non_file,
                            .chosen = ChosenItem::CheckedOnDisk,
                            .required_kind = records::SourceKind::File,
                            .wrong_kind = ErrorKind::UnsupportedManagedArchive,
                            .new_kind = records::SourceKind::Directory,
                            .disk_step = &managed_fs::extract_zip_on_disk,
                            .disk_step_abandoned = ErrorKind::SourceUnavailable};

const NewItemRules kCreate{.label = kCreateLabel,
                           .refuse_row = &refuse_non_managed_folder,
                           .chosen = ChosenItem::CheckedOnDisk,
                           .required_kind = records::SourceKind::Directory,
                           .wrong_kind = ErrorKind::ManagedArchiveSourceRequired,
                           .new_kind = records::SourceKind::File,
                           .disk_step = &managed_fs::zip_folder_on_disk,
                           .disk_step_abandoned = ErrorKind::ManagedArchiveCreateFailed};

}  // namespace

Outcome extract_zip_to_managed_box_arm(CommandCall& call, std::string id, std::int64_t revision) {
    return make_item_from_box(call, kExtract, id, revision);
}

Outcome create_zip_from_managed_box_arm(CommandCall& call, std::string id, std::int64_t revision) {
    return make_item_from_box(call, kCreate, id, revision);
}

}  // namespace vantarel::commands
