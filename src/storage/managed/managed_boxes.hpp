#pragma once
// The storage routines of managed boxes: what undo must remove after a new managed box was made, which
// managed locations the worlds still show, and a source kept from being shown again in one world.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "error/result.hpp"
#include "records/managed_disk_change.hpp"
#include "storage/database/database.hpp"
#include "storage/state/local_state.hpp"

namespace vantarel::storage {

// What undo removes for a managed box that a command just created: a created folder, or a created file
// that must still be empty. NotFound without the box; ReadOnlySource for a source that is not managed;
// CorruptPath for a locator that does not decode; CorruptData for a kind other than "directory" or "file".
Result<records::ManagedDiskChange> load_managed_box_source(const LocalState& state, std::string_view box_id);

struct ShownManagedSource {
    std::string id;
    std::filesystem::path path;
};
// The managed sources, and the sources at or inside `managed_root` whatever their flag, that a box (other
// than `excluded_box_id`) or a source wall poster still shows, each once. On the caller's open
// transaction; CorruptPath for a managed source's locator that does not decode.
Result<std::vector<ShownManagedSource>> list_represented_managed_sources(
    Connection& c, const std::filesystem::path& managed_root, std::optional<std::string_view> excluded_box_id);
// Their paths alone.
Result<std::vector<std::filesystem::path>> list_represented_managed_locators(
    Connection& c, const std::filesystem::path& managed_root, std::optional<std::string_view> excluded_box_id);

// Marks the source as not to be shown again in the world, in both the world's references and its
// synchronisation entries (either may have no row). On the caller's open transaction.
Result<void> suppress_source_in_world(Connection& c, std::string_view source_id, std::string_view world_id);

}  // namespace vantarel::storage
