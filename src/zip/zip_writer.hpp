#pragma once
// The entries of every ZIP archive the program writes (world packages, managed archives): each stamped
// with one fixed date and time, so that the same content gives the same bytes, and Unix permissions that
// keep extracted files the user's own. Folders are stored, files deflated.

#include <zip.h>

#include <cstdint>
#include <string>

namespace vantarel::zip {

struct ZipEntryStamp {
    std::uint16_t dos_time = 0;
    std::uint16_t dos_date = 0;
    std::uint32_t deflate_level = 0;  // 0: the library's default
};

// A folder entry (`name` ends with "/"), mode 0700. False when the library refuses it.
bool add_zip_folder(zip_t* archive, const std::string& name, const ZipEntryStamp& stamp);

// A file entry whose bytes `source` gives when the archive is closed, mode 0600. The archive takes
// `source`, also when the library refuses the entry (then it is freed here). False when it refuses it.
bool add_zip_file(zip_t* archive, const std::string& name, zip_source_t* source, const ZipEntryStamp& stamp);

}  // namespace vantarel::zip
