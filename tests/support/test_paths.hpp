#pragma once
// Where the test programs find the checkout and keep what they make once. The paths are compiled into one
// small object (test_paths.cpp), not into every test file, so that a second checkout of the tree reuses the
// compiler cache for everything else.

#include <filesystem>

namespace vantarel::test_paths {

// The checkout's top folder (holding src/ and tests/).
std::filesystem::path source_root();

// tests/fixtures in the checkout.
std::filesystem::path fixtures_dir();

// A folder in the build tree that outlives one test process (the migrated database template lives there).
std::filesystem::path test_cache_dir();

}  // namespace vantarel::test_paths
