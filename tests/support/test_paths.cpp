/*
 * Answers folder paths fixed by macros at compile time, with the fixtures folder derived from the
 * source root.
 */
#include "support/test_paths.hpp"

namespace vantarel::test_paths {

std::filesystem::path source_root() { return VANTAREL_SOURCE_ROOT; }

std::filesystem::path fixtures_dir() { return source_root() / "tests" / "fixtures"; }

std::filesystem::path test_cache_dir() { return VANTAREL_TEST_CACHE_DIR; }

}  // namespace vantarel::test_paths
