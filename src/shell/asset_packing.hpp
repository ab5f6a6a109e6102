#pragma once
// Building the embedded asset table: every file below the interface's build folder, compressed with
// Brotli, keyed by its path below that folder, and written out as a C++ source that the shell compiles
// in. The build runs this through the asset packer program; tests run it in memory.

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "util/expected.hpp"

namespace vantarel::shell {

struct PackedFile {
    std::string path;           // "/index.html", "/assets/main-1a2b.js"
    std::string compressed;     // Brotli stream of the file's bytes
    std::size_t size = 0;       // bytes before compression
    std::string sha256_base64;  // digest of the uncompressed bytes
};

std::string brotli_compress(std::string_view bytes);

// Every regular file below `root`, sorted by key. Fails on a link or a special file (the build output
// holds neither, so one is a mistake worth stopping the build for) and on a folder without an index page.
Expected<std::vector<PackedFile>, std::string> pack_folder(const std::filesystem::path& root);

// The C++ source defining the table (see assets.cpp for the declarations it fills in).
std::string asset_table_source(const std::vector<PackedFile>& files);

}  // namespace vantarel::shell
