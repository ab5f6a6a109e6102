#pragma once
// The default-world template archive compiled into the program: a ZIP of world.json,
// default-settings.json, AI_WORLD_BUILD_GUIDE.md and the content folder with its getting-started note.

#include <cstdint>
#include <span>

namespace vantarel::records {

std::span<const std::uint8_t> default_world_template_archive();

}  // namespace vantarel::records
