// Extracting a ZIP archive into the managed root, as the extract command does. The first input byte
// chooses what the rest is: bit 0 clear, the archive itself; set, lines "name" or "name=content" that
// this target packs into a well-formed archive (bit 1: deflated), which random bytes seldom give. The
// managed root lies three folders below the run's temporary folder, so that a climbing name would land
// where the checks see it. A refusal is one of the documented archive kinds and leaves the root as it
// was; an accepted archive gives one new folder with its fingerprint, nothing outside the root
// changes, no staging is left, and the folder zipped again and extracted again gives the same tree
// (without a workspace root's own names, which an archive of one leaves out).
//
// Inputs over 16 KiB are skipped: a deflated entry inflates about a thousand times, so the cap keeps
// what one run writes to about 16 MiB.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.hpp"
#include "fuzz_files.hpp"
#include "managed_fs/managed_fingerprints.hpp"
#include "managed_fs/managed_paths.hpp"
#include "managed_fs/managed_zip_create.hpp"
#include "managed_fs/managed_zip_extract.hpp"
#include "support/raw_zip_writer.hpp"

using namespace vantarel;
namespace fs = std::filesystem;

namespace {

constexpr std::size_t kMaxInputBytes = 16 * 1024;

bool documented_refusal(ErrorKind kind) {
    return kind == ErrorKind::InvalidManagedArchive || kind == ErrorKind::InvalidManagedName ||
           kind == ErrorKind::ManagedOperationTooLarge;
}

std::string packed(std::string_view lines, bool deflate) {
    testing::RawZipWriter zip;
    std::size_t start = 0;
    while (start < lines.size()) {
        const std::size_t end = std::min(lines.find('\n', start), lines.size());
        const std::string_view line = lines.substr(start, end - start);
        const std::size_t equals = line.find('=');
        zip.add(testing::RawZipEntry(
            std::string(line.substr(0, equals)),
            equals == std::string_view::npos ? std::string() : std::string(line.substr(equals + 1)), deflate));
        start = end + 1;
    }
    return zip.bytes();
}

// The root's entries without the program's own folder, whose staging must be empty.
std::map<std::string, std::string> root_entries(const fs::path& root) {
    auto tree = fuzz::tree_listing(root);
    for (auto it = tree.begin(); it != tree.end();) {
        if (it->first == ".vantarel" || it->first.starts_with(".vantarel/")) {
            fuzz::check(it->first == ".vantarel" || it->first == ".vantarel/staging", "staging left behind", it->first);
            it = tree.erase(it);
        } else {
            ++it;
        }
    }
    return tree;
}

void check_nothing_outside(const fs::path& top) {
    const auto outside = fuzz::tree_listing(top);
    for (const auto& [path, kind] : outside)
        fuzz::check(
            path == "a" || path == "a/b" || path == "a/b/root" || path.starts_with("a/b/root/") || path == "fuzzed.zip",
            "an entry written outside the managed root", path);
}

// The tree an archive of `folder` carries: all of it, but where its entries hold the metadata folder's
// name it is a workspace root of its own, whose own names stay out.
std::map<std::string, std::string> archived_listing(const fs::path& folder) {
    auto tree = fuzz::tree_listing(folder);
    std::vector<std::string> top;
    for (const auto& [path, kind] : tree)
        if (path.find('/') == std::string::npos) top.push_back(path);
    if (managed_fs::names_show_workspace_root(top))
        std::erase_if(tree, [](const auto& e) {
            return managed_fs::is_workspace_own_name(e.first.substr(0, e.first.find('/')));
        });
    return tree;
}

fs::path prepared_root(const fs::path& top) {
    const fs::path root = top / "a" / "b" / "root";
    std::error_code ignored;
    fs::remove_all(top / "a", ignored);
    fs::create_directories(root);
    return fs::canonical(root);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0 || size > kMaxInputBytes) return 0;
    const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
    const fs::path top = fuzz::temporary_root();
    const fs::path archive = fuzz::write_temporary_file(
        "fuzzed.zip", data[0] % 2 == 0 ? std::string(rest) : packed(rest, (data[0] & 2) != 0));
    const fs::path root = prepared_root(top);

    auto extracted = managed_fs::extract_zip_on_disk(root, archive);
    check_nothing_outside(top);
    if (!extracted) {
        fuzz::check(documented_refusal(extracted.error().kind()), "an undocumented refusal", extracted.error().name());
        fuzz::check(root_entries(root).empty(), "a refused archive left entries in the root");
        return 0;
    }
    const fs::path folder = root / "fuzzed";
    fuzz::check(extracted->path == folder, "the extraction is not the folder named after the archive",
                extracted->path.string());
    const auto digest = managed_fs::managed_tree_digest(folder);
    fuzz::check(digest && *digest == extracted->fingerprint, "the extraction's fingerprint is not its tree's");
    for (const auto& [path, kind] : root_entries(root))
        fuzz::check(path == "fuzzed" || path.starts_with("fuzzed/"), "an extraction outside its folder", path);

    // Zipped again and extracted again: the same tree, unless the folder holds only a folder named like
    // the archive, which the second extraction drops as a wrapping folder. A folder whose entries hold
    // the metadata folder's name is a workspace root of its own, and its archive leaves out the
    // workspace's own names at its top.
    auto zipped = managed_fs::zip_folder_on_disk(root, folder);
    fuzz::check(zipped.has_value(), "an extracted folder cannot be zipped", zipped ? "" : zipped.error().name());
    auto again = managed_fs::extract_zip_on_disk(root, zipped->path);
    fuzz::check(again.has_value(), "a zipped extraction is refused", again ? "" : again.error().name());
    const auto inside = archived_listing(folder);
    const bool wrapped = !inside.empty() && inside.begin()->first == "fuzzed" && inside.begin()->second == "dir" &&
                         std::all_of(inside.begin(), inside.end(), [](const auto& e) {
                             return e.first == "fuzzed" || e.first.starts_with("fuzzed/");
                         });
    if (inside.size() == fuzz::tree_listing(folder).size()) {
        const auto expected = managed_fs::managed_tree_digest(wrapped ? folder / "fuzzed" : folder);
        fuzz::check(expected && again->fingerprint == *expected, "a zipped extraction extracts to another tree");
    } else {
        std::map<std::string, std::string> expected;
        for (const auto& [path, kind] : inside)
            if (!wrapped)
                expected.emplace(path, kind);
            else if (path != "fuzzed")
                expected.emplace(path.substr(std::string_view("fuzzed/").size()), kind);
        fuzz::check(fuzz::tree_listing(again->path) == expected, "a zipped workspace root extracts to another tree");
    }
    check_nothing_outside(top);
    return 0;
}
