#pragma once
// The one ZIP reader of the system, for every archive it reads (the default-world template, world
// packages, managed archives, internet packages): the archive and entry handles, opening an archive on a
// descriptor or in memory, the view of an entry from the central directory, and the bounded read of its
// content in chunks. Each reader applies its own rules on top.

#include <zip.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "error/result.hpp"
#include "platform/file_handle.hpp"
#include "util/function_ref.hpp"

namespace vantarel::zip {

struct ZipArchiveCloser {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
using ZipArchive = std::unique_ptr<zip_t, ZipArchiveCloser>;

struct ZipFileCloser {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};
using ZipFile = std::unique_ptr<zip_file_t, ZipFileCloser>;

// The archive on `file`, read only (`flags` may add ZIP_CHECKCONS). On success the archive owns the
// descriptor, released from `file`; otherwise `file` keeps it and the archive is null.
ZipArchive open_zip_descriptor(platform::FileHandle& file, int flags = 0);

// The archive held in `bytes`, which must outlive it; its structure checked. Null when it is none.
ZipArchive open_zip_in_memory(std::span<const std::uint8_t> bytes);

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

// The archive's own failure as the reading side reports it: a system failure is an I/O error, running
// out of memory is OutOfMemory, anything else (a bad checksum or deflate stream) is CorruptData.
CoreError zip_read_failure(zip_error_t* error);

// Inflates the entry in chunks of at most 64 KiB, each handed to `chunk`, until its end or until `limit`
// bytes came out, so that an entry that inflates past what its reader allows is caught without holding
// more (pass one byte more than the reader allows). The end, where the checksum is compared, is reached
// only when the entry holds fewer than `limit` bytes. Gives the bytes read; a failure of `chunk` ends the
// read with it, a failure of the archive with `archive_failure` of zip_read_failure's error.
Result<std::uint64_t> read_zip_entry_chunks(zip_t* archive, zip_uint64_t index, std::uint64_t limit,
                                            FunctionRef<Result<void>(std::string_view)> chunk,
                                            FunctionRef<CoreError(CoreError)> archive_failure);
Result<std::uint64_t> read_zip_entry_chunks(zip_t* archive, zip_uint64_t index, std::uint64_t limit,
                                            FunctionRef<Result<void>(std::string_view)> chunk);

// The entry's content, read as above with `cap` + 1 as the limit.
Result<std::string> read_zip_entry_bounded(zip_t* archive, zip_uint64_t index, std::uint64_t cap);

}  // namespace vantarel::zip
