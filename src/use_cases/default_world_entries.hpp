#pragma once
// The default-world template's folders and files created below the managed root, and then placed as boxes
// of the new world (their rows: storage/worlds/worlds.hpp).

#include <filesystem>
#include <string_view>
#include <vector>

#include "error/result.hpp"
#include "records/defaults/template_records.hpp"
#include "storage/state/local_state.hpp"
#include "templates/default_template.hpp"

namespace vantarel::use_cases {

// The folders and files a placement made where nothing was, in the order they were made: what taking
// the new world back removes again.
using MadeTemplateEntries = std::vector<std::filesystem::path>;

// Creates every missing entry of the template below `managed_root` (nothing that exists is changed),
// then registers each placed entry as a source of the world at its cell (a template carried over by
// template_at_size holds the cells of the world's size) and sets its box's appearance, each entry in a
// transaction of its own. Without a managed root it does nothing. The caller holds no transaction.
// Each entry made is added to `made` as soon as it exists, so that a failure part way still names it.
Result<void> place_default_world_entries(const storage::LocalState& state,
                                         const templates::DefaultWorldTemplate& world_template,
                                         std::string_view world_id, MadeTemplateEntries* made = nullptr);

// Removes what `made` names, the last made first: a file while it is still a plain file, a folder once
// it is empty. Whatever another program put there meanwhile stays, and so does the folder holding it.
void remove_made_template_entries(const std::filesystem::path& managed_root, const MadeTemplateEntries& made);

// The file-system half for one entry: its folders and files, created only where nothing exists yet.
// Gives the entry's path below the root.
Result<std::filesystem::path> create_default_world_entry(const std::filesystem::path& managed_root,
                                                         const templates::DefaultWorldTemplate& world_template,
                                                         const records::DefaultWorldEntry& entry,
                                                         MadeTemplateEntries* made = nullptr);
// The folder `parent`/`name`: created when nothing is there (and then added to `made`), kept when it is
// a plain folder, else InvalidFolder.
Result<std::filesystem::path> ensure_template_folder(const std::filesystem::path& managed_root,
                                                     const std::filesystem::path& parent, std::string_view name,
                                                     MadeTemplateEntries* made = nullptr);
// The file `parent`/`name`: written with `bytes` when nothing is there (and then added to `made`); an
// existing file keeps its content; a folder or a link there is InvalidFile.
Result<std::filesystem::path> ensure_template_file(const std::filesystem::path& managed_root,
                                                   const std::filesystem::path& parent, std::string_view name,
                                                   std::string_view bytes, MadeTemplateEntries* made = nullptr);

}  // namespace vantarel::use_cases
