// The world package reader, as import, the export's read-back and internet worlds call it: a chosen
// file told apart by its first bytes. The first input byte chooses what the rest is: the file itself (a
// ZIP archive or a standalone world.json), or a world.json that this target packs into a ZIP archive
// beside a folder source and a poster asset, which random archives seldom reach. A refusal is one of
// the three package kinds; an accepted package reads the same twice, and a standalone world.json of
// version 4 or later written back out is accepted again with the same manifest (versions 1 to 3 are
// upgraded as they are read, and the upgrade derives new keys from whatever keys it is given).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.hpp"
#include "fuzz_files.hpp"
#include "fuzz_package.hpp"
#include "package/package_reader.hpp"
#include "support/image_bytes.hpp"
#include "support/raw_zip_writer.hpp"

using namespace vantarel;

namespace {

// The entries of a small version-3 package beside its world.json: one folder source with one file and
// one 4 x 3 poster asset.
std::string packed(std::string_view world_json) {
    static const std::string poster = testing::images::as_string(testing::images::png(4, 3));
    testing::RawZipWriter zip;
    zip.add(testing::RawZipEntry("world.json", std::string(world_json), true));
    for (const char* folder : {"content/", "content/src1/", "content/src1/docs/"}) zip.folder(folder);
    zip.file("content/src1/docs/a.txt", "hello");
    zip.folder("assets/");
    zip.folder("assets/posters/");
    zip.file("assets/posters/a1.png", poster);
    return zip.bytes();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
    const auto path =
        fuzz::write_temporary_file("package.vantarel", data[0] % 2 == 0 ? std::string(rest) : packed(rest));

    const auto loaded = fuzz::read_package_twice(path);
    if (!loaded) return 0;
    if (loaded->standalone && loaded->manifest.format_version >= 4) {
        const auto written = fuzz::write_temporary_file("world.json", loaded->manifest.to_pretty_json());
        auto reread = package::load_and_validate_world_package(written);
        fuzz::check(reread.has_value(), "a standalone world written back is refused",
                    reread ? std::string_view{} : reread.error().name());
        fuzz::check(reread->manifest == loaded->manifest, "a standalone world written back reads differently");
    }
    return 0;
}
