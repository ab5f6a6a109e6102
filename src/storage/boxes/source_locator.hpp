#pragma once
// Where a source lives on this device, under the name storage uses: the platform's source locator.

#include "platform/source_locators.hpp"

namespace vantarel::storage {

// Where a source lives on this device, and how a chosen path becomes one.
using SourceLocator = platform::ResolvedSourceLocator;
using platform::is_transient_editor_file_name;
using platform::resolve_source_locator;

}  // namespace vantarel::storage
