#pragma once
// The reserved Windows device names. Names that travel between devices (managed files, templates,
// package paths) refuse them on every platform, so that a workspace or package stays openable on Windows.

#include <string_view>

namespace vantarel::util {

// CON, PRN, AUX, NUL, COM1-9 or LPT1-9 as the stem (the text before the first "."), trailing dots and
// spaces of the stem removed, ASCII case ignored. COM0, LPT0 and a name beginning with "." pass.
bool is_windows_device_name(std::string_view component);

}  // namespace vantarel::util
