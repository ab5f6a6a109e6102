#pragma once
// Where a source lives on this device, under the name storage uses: the portable path codec's locator.

#include "portable/source_locators.hpp"

namespace vantarel::storage {

// Where a source lives on this device, and how a chosen path becomes one: the portable path codec.
using SourceLocator = portable::ResolvedSourceLocator;
using portable::is_transient_editor_file_name;
using portable::resolve_source_locator;

}  // namespace vantarel::storage
