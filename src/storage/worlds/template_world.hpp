#pragma once
// A new world built from the default-world template: the template carried over to the chosen size (the
// one size mapping of records/defaults/template_mapping.hpp), its rooms row and plan elements written into
// the caller's open transaction, and then its folder and file entries created below the managed root and
// placed as boxes of the world.
//
// Row ids are derived from the world id, a kind word and the template element's id, so the same world
// id and template always give the same rows.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "error/result.hpp"
#include "records/defaults/template_records.hpp"
#include "storage/database/database.hpp"
#include "storage/database/transaction.hpp"
#include "storage/state/local_state.hpp"
#include "templates/default_template.hpp"

namespace vantarel::storage {

// The template with its world and placed entries carried over to `width` by `depth` cells (InvalidWorldSize
// outside 10 to 200); at the template's own size, the template as it is.
Result<templates::DefaultWorldTemplate> template_at_size(const templates::DefaultWorldTemplate& world_template,
                                                         std::int32_t width, std::int32_t depth);

// Writes the world with id `world_id` at the definition's own grid size into the caller's transaction;
// opens, commits and rolls back nothing, so a failure leaves rows the caller must roll back.
// InvalidWorldName, InvalidWorldSize, InvalidPosition, InvalidColor, InvalidDoorSettings, or Database.
Result<void> insert_template_world(Connection& connection, std::string_view world_id, std::string_view name,
                                   std::int64_t sort_order, const records::DefaultWorldDefinition& definition);
Result<void> insert_template_world(StorageTransaction& transaction, std::string_view world_id, std::string_view name,
                                   std::int64_t sort_order, const records::DefaultWorldDefinition& definition);

// The folders and files a placement made where nothing was, in the order they were made: what taking
// the new world back removes again.
using MadeTemplateEntries = std::vector<std::filesystem::path>;

// Creates every missing entry of the template below `managed_root` (nothing that exists is changed),
// then registers each placed entry as a source of the world at its cell (a template carried over by
// template_at_size holds the cells of the world's size) and sets its box's appearance, each entry in a
// transaction of its own. Without a managed root it does nothing. The caller holds no transaction.
// Each entry made is added to `made` as soon as it exists, so that a failure part way still names it.
Result<void> place_default_world_entries(const LocalState& state, const templates::DefaultWorldTemplate& world_template,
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

}  // namespace vantarel::storage
