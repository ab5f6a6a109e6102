#pragma once
// A managed root in a temporary folder, and what a test compares it by: every entry below the root
// (except the program's own ".vantarel" folder) with its kind and content, and what staging still holds.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "error/result.hpp"
#include "managed_fs/managed_tree_support.hpp"
#include "support/temp_dir.hpp"

namespace vantarel::managed_fs::testing {

namespace fs = std::filesystem;

inline std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// relative path → "dir", "link" or "file:" + content.
using TreeSnapshot = std::map<std::string, std::string>;

inline TreeSnapshot snapshot(const fs::path& root) {
    TreeSnapshot tree;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        const std::string relative = fs::relative(it->path(), root).string();
        if (relative == ".vantarel") {
            it.disable_recursion_pending();
            continue;
        }
        if (it->is_symlink())
            tree[relative] = "link";
        else if (it->is_directory())
            tree[relative] = "dir";
        else
            tree[relative] = "file:" + read_file(it->path());
    }
    return tree;
}

// The operation folders left in staging (none after every finished operation).
inline std::size_t staging_leftovers(const fs::path& root) {
    const fs::path staging = root / ".vantarel" / "staging";
    if (!fs::exists(staging)) return 0;
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(staging)) ++count;
    return count;
}

inline void clear_staging(const fs::path& root) { fs::remove_all(root / ".vantarel" / "staging"); }

// "ok", or the failure's kind name ("InvalidManagedArchive"), then its detail text where it has one
// ("ManagedLinkInside: a/link").
template <class T>
std::string outcome(const Result<T>& result) {
    if (result) return "ok";
    std::string text(result.error().name());
    if (const std::string* detail = result.error().detail(); detail && !detail->empty()) text += ": " + *detail;
    return text;
}

}  // namespace vantarel::managed_fs::testing
