#pragma once
// The workspace and device the portable-workspace tests write for, and how they read a written file back.

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

namespace vantarel::testing {

inline constexpr std::string_view kWorkspace = "6f1c2b9e-3d44-4a8e-b1a5-0c7d9e2f4b61";
inline constexpr std::string_view kDevice = "0b5c3a4e-8a51-4c4b-9f0e-2d6f1f3c7a10";

inline std::string read_text(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream out;
    out << in.rdbuf();
    return out.str();
}

}  // namespace vantarel::testing
