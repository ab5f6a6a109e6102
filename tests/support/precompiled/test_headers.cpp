// The one source of the target that builds the common precompiled header (tests/CMakeLists.txt).
#include "support/precompiled/test_headers.hpp"
