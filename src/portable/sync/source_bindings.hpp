#pragma once
// Where a source that came from another device lies on this device. Its native path never travels: a
// source below the workspace folder is looked up there, an external one keeps the binding this device
// already has, or becomes a ghost (shown offline until the user locates it). A local source with the same
// locator is folded onto the incoming id.

#include <filesystem>
#include <string_view>

#include "error/result.hpp"
#include "json/value.hpp"
#include "portable/active_layout.hpp"
#include "storage/database/database.hpp"

namespace vantarel::portable::sync {

// Inside the caller's apply transaction. InvalidWorkspaceMetadata for a payload out of shape; the
// errors of decoding the relative path; Database for a failing statement (a locator that a world's own
// source holds included).
Result<void> bind_incoming_source(storage::Connection& connection, const ActiveWorkspaceLayout& workspace,
                                  std::string_view source_id, const json::Value& payload);

// The path below this device's workspace folder that a binding's "relativePath" names, whether or not
// anything lies there. InvalidWorkspaceMetadata for a member out of shape, InvalidManagedName for a name
// no device could hold.
Result<std::filesystem::path> workspace_relative_source_path(const ActiveWorkspaceLayout& workspace,
                                                             const json::Value& relative_path);

}  // namespace vantarel::portable::sync
