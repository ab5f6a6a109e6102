// The resource pass of version-5 world packages, which binds every file of the archive to the integrity
// record of world.json. The input is a version-5 world.json; after its first NUL byte come the contents
// of its declared integrity files, in declared order, each ended by a NUL byte. The first byte of the
// input chooses: bit 0 clear, each file's declared size and digest and the two digests over world.json
// are recomputed (resealed), so that the checks past them are reached; set, they stay as written. Bit 1
// deflates the files; bit 2 adds an entry the record does not bind. The files are packed beside
// world.json into an archive. A refusal is one of the package kinds; an accepted package reads the
// same twice, and with one byte of a bound file changed (its ZIP checksum kept right) it is refused.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.hpp"
#include "fuzz_files.hpp"
#include "fuzz_package.hpp"
#include "json/codec.hpp"
#include "package/package_integrity.hpp"
#include "records/world/manifest.hpp"
#include "support/raw_zip_writer.hpp"
#include "util/sha.hpp"

using namespace vantarel;
using records::world::WorldPackageManifest;

namespace {

struct Flags {
    bool reseal;
    bool deflate;
    bool unbound_entry;
};

std::vector<std::string> file_contents(std::string_view text, std::size_t count) {
    std::vector<std::string> contents;
    std::size_t start = 0;
    while (contents.size() < count) {
        const std::size_t end = std::min(text.find('\0', start), text.size());
        contents.emplace_back(start < text.size() ? text.substr(start, end - start) : std::string_view{});
        start = end + 1;
    }
    return contents;
}

bool reseal(WorldPackageManifest& manifest, const std::vector<std::string>& contents) {
    auto& integrity = *manifest.integrity;
    for (std::size_t i = 0; i < integrity.files.size(); ++i) {
        integrity.files[i].size_bytes = contents[i].size();
        integrity.files[i].sha256 = util::sha256_hex(contents[i]);
    }
    WorldPackageManifest document = manifest;
    document.integrity.reset();
    const auto canonical = document.canonical_bytes();
    if (!canonical) return false;
    integrity.world_json_sha256 = util::sha256_hex(*canonical);
    const auto root = package::integrity_root_bytes(integrity);
    if (!root) return false;
    integrity.root_digest = util::sha256_hex(*root);
    return true;
}

std::string packed(const WorldPackageManifest& manifest, const std::vector<std::string>& contents, Flags flags) {
    testing::RawZipWriter zip;
    zip.add(testing::RawZipEntry("world.json", manifest.to_pretty_json(), true));
    const auto& files = manifest.integrity->files;
    for (std::size_t i = 0; i < files.size(); ++i)
        zip.add(testing::RawZipEntry(files[i].uri, contents[i], flags.deflate));
    if (flags.unbound_entry) zip.file("content/unbound.txt", "not in the record");
    return zip.bytes();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const Flags flags{(data[0] & 1) == 0, (data[0] & 2) != 0, (data[0] & 4) != 0};
    const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::size_t nul = rest.find('\0');
    auto manifest = json::read_text<WorldPackageManifest>(rest.substr(0, nul));
    if (!manifest || manifest->format_version != 5 || !manifest->integrity) return 0;
    // More files than the input could fill are not worth packing.
    if (manifest->integrity->files.size() > 64) return 0;
    std::vector<std::string> contents = file_contents(
        nul == std::string_view::npos ? std::string_view{} : rest.substr(nul + 1), manifest->integrity->files.size());
    if (flags.reseal && !reseal(*manifest, contents)) return 0;

    const auto path = fuzz::write_temporary_file("package.vantarel", packed(*manifest, contents, flags));
    if (!fuzz::read_package_twice(path)) return 0;

    for (std::size_t i = 0; i < contents.size(); ++i) {
        if (contents[i].empty()) continue;
        std::vector<std::string> tampered = contents;
        tampered[i][0] = static_cast<char>(tampered[i][0] ^ 0x01);
        const auto changed = fuzz::write_temporary_file("package.vantarel", packed(*manifest, tampered, flags));
        auto refused = package::load_and_validate_world_package(changed);
        fuzz::check(!refused.has_value(), "a package with a changed bound file is accepted",
                    manifest->integrity->files[i].uri);
        fuzz::check(fuzz::package_refusal(refused.error().kind()), "an undocumented refusal of a changed file",
                    refused.error().name());
        break;
    }
    return 0;
}
