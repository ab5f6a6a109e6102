#pragma once
// A new world built from the default-world template: the template carried over to the chosen size (the
// one size mapping of records/defaults/template_mapping.hpp), its rooms row and plan elements written into
// the caller's open transaction, and the boxes of its entries once use_cases/default_world_entries.hpp has
// created them below the managed root.
//
// Row ids are derived from the world id, a kind word and the template element's id, so the same world
// id and template always give the same rows.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "error/result.hpp"
#include "records/defaults/template_records.hpp"
#include "storage/database/database.hpp"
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

// Registers one placed entry of the template, found at `path` below the managed root, as a source of the
// world at the entry's cell (a template carried over by template_at_size holds the cells of the world's
// size; where that cell cannot take it, a free cell searched from the world's middle) and sets its box's
// appearance, in a transaction of its own. The caller holds no transaction.
Result<void> place_template_entry_box(const LocalState& state, const records::DefaultWorldEntry& entry,
                                      const std::filesystem::path& path, std::string_view world_id,
                                      const records::DefaultWorldDefinition& world);

}  // namespace vantarel::storage
