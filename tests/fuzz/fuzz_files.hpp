#pragma once
// A temporary folder of this run, removed at exit, for the targets whose readers take a file.

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "fuzz_check.hpp"

namespace vantarel::fuzz {

inline const std::filesystem::path& temporary_root() {
    static const std::filesystem::path root = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "vantarel-fuzz-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) finding("no temporary folder");
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(temporary_root(), ignored);
        });
        return std::filesystem::path(pattern);
    }();
    return root;
}

// Writes `bytes` to `name` below the temporary folder, replacing what was there.
inline std::filesystem::path write_temporary_file(std::string_view name, std::string_view bytes) {
    const std::filesystem::path path = temporary_root() / std::string(name);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) finding("a temporary file could not be written", path.string());
    return path;
}

}  // namespace vantarel::fuzz
