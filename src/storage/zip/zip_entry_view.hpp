#pragma once
// The one view of a ZIP entry that every archive reader of the system takes: its decoded name, whether
// it is a directory, its declared size and its Unix mode, all from the central directory, and a bounded
// read of its content. Each reader applies its own rules on top.

#include <zip.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "error/result.hpp"

namespace vantarel::storage {

struct ZipArchiveCloser {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
using ZipArchive = std::unique_ptr<zip_t, ZipArchiveCloser>;

struct ZipFileCloser {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};
using ZipFile = std::unique_ptr<zip_file_t, ZipFileCloser>;

enum class ZipNameEncoding {
    // UTF-8 when the entry's UTF-8 flag is set or the bytes read as UTF-8, else code page 437.
    Guess,
    // UTF-8 only when the entry's UTF-8 flag is set, else code page 437, as the ZIP format says.
    Strict,
};

struct ZipEntryView {
    std::string name;
    bool is_directory = false;  // the name ends with "/" or "\"
    std::uint64_t declared_size = 0;
    std::uint32_t unix_mode = 0;  // the upper half of the external attributes; 0 when none was stored
    bool encrypted = false;
    bool compression_supported = true;

    // Both bits of 0xA000 set. A mode derived from DOS attributes (upper half zero) never is one.
    bool is_link() const { return unix_mode != 0 && (unix_mode & 0xA000) == 0xA000; }
};

// The entry at `index`, or none when its central-directory record cannot be read.
std::optional<ZipEntryView> read_zip_entry_view(zip_t* archive, zip_uint64_t index, ZipNameEncoding encoding);

// Inflates the entry, stopping once it has produced `cap` + 1 bytes, so that an entry that inflates past
// what its reader allows is caught without holding more. A system failure is an I/O error; a bad
// checksum or deflate stream is CorruptData.
Result<std::string> read_zip_entry_bounded(zip_t* archive, zip_uint64_t index, std::uint64_t cap);

}  // namespace vantarel::storage
