#pragma once
// Reading the kind of an open workspace item back from its database row, where it is stored by name.

#include <optional>
#include <string_view>

#include "error/result.hpp"
#include "records/workspace/workspace_item.hpp"

namespace vantarel {

using records::workspace::WorkspaceItemKind;

// The stored name of a kind: its wire name ("text", "pdf", …, "expanded_folder").
std::string_view stored_name(WorkspaceItemKind kind);

// Exact, case-sensitive match of the whole text; anything else names no kind.
std::optional<WorkspaceItemKind> workspace_item_kind_from_stored_name(std::string_view text);

// For row decoders: a text that names no kind makes the row invalid.
Result<WorkspaceItemKind> decode_stored_workspace_item_kind(std::string_view text);

}  // namespace vantarel
