/*
 * Maps workspace item kinds to their stored names and back through one table, indexed by the
 * enum's numeric value in both directions.
 */
#include "error/workspace_item_kind.hpp"

namespace vantarel {
namespace {
constexpr const auto& kNames = json::enum_description<WorkspaceItemKind>;
}

std::string_view stored_name(WorkspaceItemKind kind) { return kNames.names[static_cast<std::size_t>(kind)]; }

std::optional<WorkspaceItemKind> workspace_item_kind_from_stored_name(std::string_view text) {
    // The index of the matching name is the kind's numeric value, which undoes the lookup in
    // stored_name.
    for (std::size_t i = 0; i < kNames.size; ++i)
        if (kNames.names[i] == text) return static_cast<WorkspaceItemKind>(i);
    return std::nullopt;
}

Result<WorkspaceItemKind> decode_stored_workspace_item_kind(std::string_view text) {
    if (auto kind = workspace_item_kind_from_stored_name(text)) return *kind;
    return Unexpected(CoreError(ErrorKind::InvalidWorkspaceItem));
}

}  // namespace vantarel
