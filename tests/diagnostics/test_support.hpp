/*
 * Reads a log back either whole or as its finished lines, so that tests can check what is really
 * on disk.
 */
#pragma once
// Temporary folders and file reading for the diagnostics tests.

#include <unistd.h>
#include "support/temp_dir.hpp"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace vantarel::diagnostics::testing {

using TempDir = ::vantarel::testing::TempDir;

// A file that cannot be opened reads as an empty string, not as an error.
inline std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Counts only lines that end in a newline: "a\nb" gives just "a". A missing file gives none.
inline std::vector<std::string> read_lines(const std::filesystem::path& path) {
    std::vector<std::string> lines;
    std::string text = read_file(path);
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n') {
            lines.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    return lines;
}

}  // namespace vantarel::diagnostics::testing
