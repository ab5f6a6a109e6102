#pragma once
// Hostile workspace content: the malformed, oversized, linked and special files another device or
// another program can leave in a workspace folder. Each case plants itself at a path and names the
// failure kind a bounded document reader must answer (or none, for the near misses that must be read).
// Readers of every workspace document run the same table.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "error/error_kind.hpp"

namespace vantarel::testing {

struct HostileFile {
    std::string name;
    std::function<void(const std::filesystem::path&)> plant;
    std::optional<ErrorKind> expected;  // none: the reader accepts it
};

inline void write_bytes(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

// An array nested `depth` levels below the top-level value: the innermost value sits at that depth.
inline std::string nested_arrays(unsigned depth) { return std::string(depth, '[') + "0" + std::string(depth, ']'); }

// `count` values in all: one array holding count - 1 zeros.
inline std::string many_values(std::size_t count) {
    std::string text = "[";
    for (std::size_t i = 1; i < count; ++i) text += i == 1 ? "0" : ",0";
    return text + "]";
}

// `valid` is a text the reader accepts; `cap` the cap it reads with (large enough for 6,400,001
// values only when `with_value_count` is set).
inline std::vector<HostileFile> hostile_document_files(const std::string& valid, std::size_t cap,
                                                       bool with_value_count = false) {
    using Kind = ErrorKind;
    const auto bytes = [](std::string text) {
        return [text = std::move(text)](const std::filesystem::path& p) { write_bytes(p, text); };
    };
    const auto padded = [&](std::size_t size) {
        std::string text = valid;
        text.resize(size, ' ');
        return text;
    };
    std::string repeated = valid;
    repeated.insert(repeated.find('{') + 1, "\"format\": \"x\",");
    std::string unknown = valid;
    unknown.insert(unknown.find('{') + 1, "\"unexpectedMember\": 1,");
    std::vector<HostileFile> cases = {
        {"valid", bytes(valid), std::nullopt},
        {"followed by a line feed", bytes(valid + "\n"), std::nullopt},
        {"exactly the cap", bytes(padded(cap)), std::nullopt},
        {"one byte over the cap", bytes(padded(cap + 1)), Kind::InvalidWorkspaceMetadata},
        {"truncated", bytes(valid.substr(0, valid.size() / 2)), Kind::InvalidWorkspaceMetadata},
        {"trailing garbage", bytes(valid + "x"), Kind::InvalidWorkspaceMetadata},
        {"byte-order mark", bytes("\xEF\xBB\xBF" + valid), Kind::InvalidWorkspaceMetadata},
        {"empty", bytes(""), Kind::InvalidWorkspaceMetadata},
        {"repeated member", bytes(repeated), Kind::InvalidWorkspaceMetadata},
        {"unknown member", bytes(unknown), Kind::InvalidWorkspaceMetadata},
        {"depth 64 (read, then not the record)", bytes(nested_arrays(64)), Kind::InvalidWorkspaceMetadata},
        {"depth 65", bytes(nested_arrays(65)), Kind::PortableWorkspaceLimitExceeded},
        {"string of 16,385 bytes", bytes("[\"" + std::string(16385, 'a') + "\"]"),
         Kind::PortableWorkspaceLimitExceeded},
        {"string of 16,384 bytes", bytes("[\"" + std::string(16384, 'a') + "\"]"), Kind::InvalidWorkspaceMetadata},
        {"member name of 257 bytes", bytes("{\"" + std::string(257, 'n') + "\": 1}"),
         Kind::PortableWorkspaceLimitExceeded},
        {"sparse file of 5 GiB",
         [](const std::filesystem::path& p) {
             write_bytes(p, "");
             std::filesystem::resize_file(p, 5ull << 30);
         },
         Kind::InvalidWorkspaceMetadata},
        {"folder", [](const std::filesystem::path& p) { std::filesystem::create_directory(p); },
         Kind::InvalidWorkspaceMetadata},
        {"FIFO", [](const std::filesystem::path& p) { ::mkfifo(p.c_str(), 0600); }, Kind::InvalidWorkspaceMetadata},
        {"symbolic link to a valid document",
         [valid](const std::filesystem::path& p) {
             const auto real = p.parent_path() / (p.filename().string() + ".real");
             write_bytes(real, valid);
             std::filesystem::create_symlink(real, p);
         },
         Kind::UnsafeWorldPackage},
        {"missing", [](const std::filesystem::path&) {}, Kind::Io},
    };
    if (with_value_count) {
        cases.push_back({"6,400,000 values (read, then not the record)", bytes(many_values(6'400'000)),
                         Kind::InvalidWorkspaceMetadata});
        cases.push_back({"6,400,001 values", bytes(many_values(6'400'001)), Kind::PortableWorkspaceLimitExceeded});
    }
    return cases;
}

// Entries another program can leave where a listing of change or checkpoint files walks. Each plants
// itself into a folder (a device folder, or the folder of device folders) and says whether the listing
// takes it.
struct HostileEntry {
    std::string name;
    std::function<void(const std::filesystem::path& folder)> plant;
    bool listed;
};

// In a device folder: `valid_name` is a file name the listing takes, `valid` its content.
inline std::vector<HostileEntry> hostile_device_folder_entries(const std::string& valid_name,
                                                               const std::string& valid) {
    namespace fs = std::filesystem;
    const std::string stem = valid_name.substr(0, valid_name.size() - 5);
    return {
        {"plain file", [=](const fs::path& d) { write_bytes(d / valid_name, valid); }, true},
        {"upper-case extension", [=](const fs::path& d) { write_bytes(d / (stem + ".JSON"), valid); }, false},
        {"partial file", [=](const fs::path& d) { write_bytes(d / (valid_name + ".partial"), valid); }, false},
        {"symbolic link to a file",
         [=](const fs::path& d) {
             write_bytes(d / "real.txt", valid);
             fs::create_symlink(d / "real.txt", d / valid_name);
         },
         false},
        {"dangling link", [=](const fs::path& d) { fs::create_symlink(d / "nowhere", d / valid_name); }, false},
        {"FIFO", [=](const fs::path& d) { ::mkfifo((d / valid_name).c_str(), 0600); }, false},
        {"folder", [=](const fs::path& d) { fs::create_directory(d / valid_name); }, false},
        {"temporary folder",
         [=](const fs::path& d) {
             fs::create_directory(d / "temporary");
             write_bytes(d / "temporary" / valid_name, valid);
         },
         false},
    };
}

// In the folder of device folders: `device` is a canonical device id whose folder would be listed.
inline std::vector<HostileEntry> hostile_device_folders(const std::string& device, const std::string& valid_name,
                                                        const std::string& valid) {
    namespace fs = std::filesystem;
    std::string upper = device;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const auto folder_with_file = [=](std::string name) {
        return [=](const fs::path& d) {
            fs::create_directories(d / name);
            write_bytes(d / name / valid_name, valid);
        };
    };
    return {
        {"canonical device folder", folder_with_file(device), true},
        {"upper-case device folder", folder_with_file(upper), false},
        {"braced device folder", folder_with_file("{" + device + "}"), false},
        {"odd folder name", folder_with_file("not-a-device"), false},
        {"symbolic link to a device folder",
         [=](const fs::path& d) {
             folder_with_file("elsewhere")(d);
             fs::create_symlink(d / "elsewhere", d / device);
         },
         false},
        {"file named as a device", [=](const fs::path& d) { write_bytes(d / device, valid); }, false},
    };
}

// Store files that must not pass as `image` under its SHA-256 name; `other` is another valid image.
inline std::vector<HostileFile> hostile_asset_files(const std::string& image, const std::string& other) {
    using Kind = ErrorKind;
    const auto bytes = [](std::string text) {
        return [text = std::move(text)](const std::filesystem::path& p) { write_bytes(p, text); };
    };
    return {
        {"the image", bytes(image), std::nullopt},
        {"no image", bytes("not an image at all"), Kind::InvalidWorkspaceMetadata},
        {"another image (wrongly hashed)", bytes(other), Kind::InvalidWorkspaceMetadata},
        {"over 8 MiB", bytes(std::string((8u << 20) + 1, 'x')), Kind::InvalidWorkspaceMetadata},
        {"folder", [](const std::filesystem::path& p) { std::filesystem::create_directory(p); },
         Kind::InvalidWorkspaceMetadata},
        {"symbolic link to the image",
         [image](const std::filesystem::path& p) {
             const auto real = p.parent_path() / "real.png";
             write_bytes(real, image);
             std::filesystem::create_symlink(real, p);
         },
         Kind::UnsafeWorldPackage},
    };
}

}  // namespace vantarel::testing
