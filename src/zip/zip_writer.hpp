#pragma once
// The entries of every ZIP archive the program writes (world packages, managed archives): each stamped
// with one fixed date and time, so that the same content gives the same bytes, and Unix permissions that
// keep extracted files the user's own. Folders are stored, files deflated.

#include <zip.h>

#include <cstdint>
#include <memory>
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

// One file's bytes as the library reads them while it writes the archive (when it is closed). The
// library's side of it (its commands, the error it asks back for, the size it is told, when the file is
// closed and the reader freed) is written once, in add_zip_file below; a reader says only how its file is
// opened, what each read must respect and what the end of the data must find, and records its own
// failures where the caller of the archive's close finds them.
class ZipFileReader {
public:
    virtual ~ZipFileReader() = default;
    // The size the entry is announced with.
    virtual std::uint64_t size() const = 0;
    // Opens the file (again, when the library starts over): its descriptor, or -1 after recording why.
    virtual int open() = 0;
    // Up to `length` bytes of the open file into `data` (read_some reads them): their count, 0 at the end of
    // the data, or -1 after recording why.
    virtual std::int64_t read(int fd, void* data, std::uint64_t length) = 0;
    // Once the read gave 0, with the file still open: whether what was read is the file expected; false
    // after recording why.
    virtual bool finish(int fd) = 0;
};

// read(2) of up to `length` bytes, retried when a signal interrupts it: their count, or -1 with errno set.
std::int64_t read_some(int fd, void* data, std::uint64_t length);

// A file entry whose bytes `reader` gives when the archive is closed, mode 0600. False when the library
// refuses it (the reader is then freed here).
bool add_zip_file(zip_t* archive, const std::string& name, std::unique_ptr<ZipFileReader> reader,
                  const ZipEntryStamp& stamp);

}  // namespace vantarel::zip
