#pragma once
// The body of `POST /test/drops`: a drop onto the window as the desktop would deliver it.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "util/expected.hpp"

namespace vantarel::shell::http {

struct InjectedDrop {
    std::vector<std::filesystem::path> paths;
    double client_x = 0;
    double client_y = 0;
};

// {"paths":["/a/b",…],"clientX":n,"clientY":n}, read strictly; the failure text says what is wrong.
Expected<InjectedDrop, std::string> read_injected_drop(std::string_view body);

}  // namespace vantarel::shell::http
