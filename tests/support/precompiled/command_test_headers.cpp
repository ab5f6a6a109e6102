// The one source of the target that builds the command tests' precompiled header (tests/CMakeLists.txt).
#include "support/precompiled/command_test_headers.hpp"
