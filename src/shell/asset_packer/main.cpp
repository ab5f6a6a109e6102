// Build step: packs the interface's build folder into the C++ source of the embedded asset table.
//   vantarel_asset_packer <folder> <output.cpp>
// The output is written to a temporary sibling and renamed into place, so an interrupted build never
// leaves a half-written table that a later build would take as up to date.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "shell/asset_packing.hpp"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <folder> <output.cpp>\n", argv[0]);
        return 2;
    }
    auto files = vantarel::shell::pack_folder(argv[1]);
    if (!files) {
        std::fprintf(stderr, "asset packer: %s\n", files.error().c_str());
        return 1;
    }
    std::string source = vantarel::shell::asset_table_source(*files);

    std::filesystem::path output(argv[2]);
    std::filesystem::path partial = output;
    partial += ".partial";
    {
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        out.write(source.data(), static_cast<std::streamsize>(source.size()));
        out.flush();
        if (!out) {
            std::fprintf(stderr, "asset packer: cannot write %s\n", partial.c_str());
            std::error_code ignored;
            std::filesystem::remove(partial, ignored);
            return 1;
        }
    }
    std::error_code error;
    std::filesystem::rename(partial, output, error);
    if (error) {
        std::fprintf(stderr, "asset packer: cannot rename %s: %s\n", partial.c_str(), error.message().c_str());
        std::filesystem::remove(partial, error);
        return 1;
    }
    return 0;
}
