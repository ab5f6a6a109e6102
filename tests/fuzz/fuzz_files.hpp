#pragma once
// A temporary folder of this run, removed at exit, for the targets whose readers take a file.

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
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

// Every entry below `root` by its relative path: "dir", "link" or "file:" and the content.
inline std::map<std::string, std::string> tree_listing(const std::filesystem::path& root) {
    std::map<std::string, std::string> tree;
    for (auto it = std::filesystem::recursive_directory_iterator(root);
         it != std::filesystem::recursive_directory_iterator(); ++it) {
        const std::string relative = std::filesystem::relative(it->path(), root).string();
        if (it->is_symlink()) {
            tree[relative] = "link";
        } else if (it->is_directory()) {
            tree[relative] = "dir";
        } else {
            std::ifstream in(it->path(), std::ios::binary);
            std::ostringstream content;
            content << in.rdbuf();
            tree[relative] = "file:" + content.str();
        }
    }
    return tree;
}

}  // namespace vantarel::fuzz
