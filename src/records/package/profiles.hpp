#pragma once
// The package document's own enumerations: how a package is delivered, which viewer budget its world
// keeps, and whether source content travels with it.

#include "json/codec.hpp"

namespace vantarel::records::package {

enum class WorldProfile { Archive, Web };
VANTAREL_JSON_ENUM(WorldProfile, "archive", "web");

enum class ConformanceLevel { Level1, Level2 };
VANTAREL_JSON_ENUM(ConformanceLevel, "level_1", "level_2");

enum class PackageContentMode { LayoutOnly, WithSources };
VANTAREL_JSON_ENUM(PackageContentMode, "layout_only", "with_sources");

}  // namespace vantarel::records::package
