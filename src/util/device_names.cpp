/*
 * Cuts a path component to its stem, upper-cases a copy and compares it with the reserved Windows
 * names.
 */
#include "util/device_names.hpp"

#include <array>
#include <string>

namespace vantarel::util {

bool is_windows_device_name(std::string_view component) {
    // Without a dot, find gives npos and substr keeps the whole component. From "nul .txt" this
    // takes "nul ", which the loop trims to "nul".
    std::string_view stem = component.substr(0, component.find('.'));
    while (!stem.empty() && (stem.back() == '.' || stem.back() == ' ')) stem.remove_suffix(1);
    if (stem.size() != 3 && stem.size() != 4) return false;
    std::string upper(stem);
    for (char& c : upper)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    static constexpr std::array<std::string_view, 4> kDevices = {"CON", "PRN", "AUX", "NUL"};
    for (std::string_view device : kDevices)
        if (upper == device) return true;
    return upper.size() == 4 && (upper.starts_with("COM") || upper.starts_with("LPT")) && upper[3] >= '1' &&
           upper[3] <= '9';
}

}  // namespace vantarel::util
