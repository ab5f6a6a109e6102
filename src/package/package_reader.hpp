#pragma once
// The one reader of world packages: a chosen file, a ZIP archive (".vantarel") or a standalone
// world.json, becomes a validated LoadedWorldPackage within the package limits, or is refused with the
// message of its first broken rule. Import, the export's read-back and internet worlds all read here.
// Nothing is ever written. Blocking file work on the calling thread.

#include <zip.h>

#include <filesystem>
#include <memory>
#include <string_view>

#include "error/result.hpp"
#include "package/loaded_package.hpp"

namespace vantarel::package {

// A caller's copy of one archive entry, fed with the bytes the reader inflates to verify it.
class EntryCopy {
public:
    virtual ~EntryCopy() = default;
    // The next block of the entry, in order. A failure stops the read, which answers it unchanged.
    virtual Result<void> write(std::string_view block) = 0;
    // The entry was read whole and matched its declaration. A copy dropped without this is abandoned.
    virtual void keep() = 0;
};

// Copies of the entries the validating pass inflates anyway (the integrity-bound files of a version-5
// package), so that a caller unpacking the package need not inflate them a second time. Asked once per
// entry the pass admits and reads, in index order, with the reader's own archive.
class EntryCopies {
public:
    virtual ~EntryCopies() = default;
    virtual std::unique_ptr<EntryCopy> copy(zip_t* archive, zip_uint64_t index) = 0;
};

// Any chosen package: told apart by its first bytes (a JSON object is a standalone world.json).
Result<LoadedWorldPackage> load_and_validate_world_package(const std::filesystem::path& path);

// A package that is a ZIP archive. With `copies`, the entries it inflates are also handed to them.
Result<LoadedWorldPackage> read_world_package_source(const std::filesystem::path& path, EntryCopies* copies = nullptr);

// True when the file's first bytes, after white space, begin a JSON object. One read of at most 64 bytes.
Result<bool> open_selected_package_file(const std::filesystem::path& path);

}  // namespace vantarel::package
