#pragma once
// The program's version, as About, `vantarel --version`, the diagnostics records and the records other
// devices read name it: major.minor.patch from the VERSION file, and in a development build the commit as
// `git describe` names it ("0.1.207+1a2b3c4d-dirty"; at most 32 characters). Compiled from a source the
// build writes (cmake/version.cmake).

#include <string_view>

namespace vantarel::util {

std::string_view app_version();
// The day of the build's commit (YYYY-MM-DD), or empty for sources built outside git.
std::string_view app_version_date();

}  // namespace vantarel::util
