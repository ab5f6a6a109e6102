/*
 * Shared helpers: one puts exact bytes on disk, the other answers environment lookups from a fixed
 * map, so a test need not change the process environment.
 */
#pragma once
// Temporary folders and a table-backed environment for the platform tests.

#include <stdlib.h>
#include <unistd.h>
#include "support/temp_dir.hpp"

#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>

#include "platform/environment.hpp"

namespace vantarel::platform::testing {

using TempDir = ::vantarel::testing::TempDir;

// Binary mode keeps the bytes as given, and an existing file is replaced.
inline void write_file(const std::filesystem::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

// The returned lookup owns its table; a name not in it gives nullopt, which differs from an empty
// value.
inline EnvironmentLookup table_environment(std::map<std::string, std::string> table) {
    return [table = std::move(table)](const char* name) -> std::optional<std::string> {
        auto it = table.find(name);
        if (it == table.end()) return std::nullopt;
        return it->second;
    };
}

}  // namespace vantarel::platform::testing
