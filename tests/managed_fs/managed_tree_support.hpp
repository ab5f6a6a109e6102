#pragma once
// A managed-root test's view of a folder tree: every entry below a folder with its kind and, for a
// file, its content, so that a test can say "the tree is exactly as before".

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "error/result.hpp"
#include "support/temp_dir.hpp"

namespace vantarel::managed_fs::testing {

using TempDir = ::vantarel::testing::TempDir;

// The kind of a failed step; a step that succeeded reads as Io, so that an expected refusal that did not
// happen never passes.
inline ErrorKind kind(const auto& result) { return result ? ErrorKind::Io : result.error().kind(); }

using Tree = std::map<std::string, std::string>;

inline Tree tree_of(const std::filesystem::path& folder) {
    namespace fs = std::filesystem;
    Tree tree;
    if (!fs::exists(fs::symlink_status(folder))) return tree;
    for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator(); ++it) {
        const std::string name = it->path().lexically_relative(folder).string();
        const fs::file_status status = it->symlink_status();
        if (fs::is_symlink(status)) {
            tree[name] = "link -> " + fs::read_symlink(it->path()).string();
        } else if (fs::is_directory(status)) {
            tree[name] = "folder";
        } else if (!fs::is_regular_file(status)) {
            tree[name] = "special";
        } else {
            std::ifstream in(it->path(), std::ios::binary);
            std::stringstream bytes;
            bytes << in.rdbuf();
            tree[name] = "file: " + bytes.str();
        }
    }
    return tree;
}

inline void write_file(const std::filesystem::path& path, const std::string& bytes = {}) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

}  // namespace vantarel::managed_fs::testing
