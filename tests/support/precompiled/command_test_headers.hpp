#pragma once
// The command test programs' precompiled header: the common test headers and the command fixture (a
// workspace, the dispatcher and the program's command table), which every command test file includes.

#include "support/command_test_support.hpp"
#include "support/precompiled/test_headers.hpp"
