/*
 * Adds folder and file entries to a libzip archive and gives each its compression, time stamp and
 * Unix mode. A file's bytes come from a zip source; for a ZipFileReader, such a source is built
 * around a FileSource, which turns libzip's commands into calls on the reader. Adding only
 * registers the entry: the file is opened and read later, when the archive is closed, so the
 * reader must stay valid until libzip frees the source.
 */
#include "zip/zip_writer.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace vantarel::zip {
namespace {

constexpr zip_uint32_t kFileMode = S_IFREG | 0600;
constexpr zip_uint32_t kFolderMode = S_IFDIR | 0700;

// Applies the stamp to an entry just added; the index must be the non-negative one libzip
// returned. The mode goes to the upper half of the attributes, where readers look for it: 0100600
// is 0x8180 and becomes 0x81800000. The steps stop at the first failure, and the entry is not
// removed again.
bool settle(zip_t* archive, zip_int64_t index, zip_int32_t method, zip_uint32_t mode, const ZipEntryStamp& stamp) {
    const auto at = static_cast<zip_uint64_t>(index);
    return zip_set_file_compression(archive, at, method, method == ZIP_CM_DEFLATE ? stamp.deflate_level : 0) == 0 &&
           zip_file_set_dostime(archive, at, stamp.dos_time, stamp.dos_date, 0) == 0 &&
           zip_file_set_external_attributes(archive, at, 0, ZIP_OPSYS_UNIX, mode << 16) == 0;
}

// The library's source for one reader's file: opened on ZIP_SOURCE_OPEN, read until the reader gives 0
// (then checked once), closed on ZIP_SOURCE_CLOSE, freed with the reader on ZIP_SOURCE_FREE.
class FileSource {
public:
    explicit FileSource(std::unique_ptr<ZipFileReader> reader) : reader_(std::move(reader)) { zip_error_init(&error_); }
    FileSource(const FileSource&) = delete;
    FileSource& operator=(const FileSource&) = delete;
    ~FileSource() {
        close_file();
        zip_error_fini(&error_);
    }

    static zip_int64_t callback(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command) {
        return static_cast<FileSource*>(state)->handle(data, length, command);
    }

private:
    zip_int64_t handle(void* data, zip_uint64_t length, zip_source_cmd_t command) {
        switch (command) {
        case ZIP_SOURCE_OPEN:
            // libzip may open a source more than once, so a descriptor left from an earlier pass
            // is closed before it is replaced.
            close_file();
            fd_ = reader_->open();
            if (fd_ < 0) return fail(ZIP_ER_OPEN);
            finished_ = false;
            return 0;
        case ZIP_SOURCE_READ: {
            // Once the end was reached, further reads answer 0 without calling finish a second
            // time.
            if (finished_) return 0;
            const std::int64_t n = reader_->read(fd_, data, length);
            if (n < 0) return fail(ZIP_ER_READ);
            if (n > 0) return n;
            finished_ = true;
            // A failed final check is reported as a read error, so libzip does not take the data
            // as complete.
            return reader_->finish(fd_) ? 0 : fail(ZIP_ER_READ);
        }
        case ZIP_SOURCE_CLOSE: close_file(); return 0;
        case ZIP_SOURCE_STAT: {
            // The macro checks that the buffer is large enough for the struct and sets the error
            // itself when it is not.
            auto* st = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, length, &error_);
            if (!st) return -1;
            zip_stat_init(st);
            st->valid = ZIP_STAT_SIZE;
            st->size = reader_->size();
            return sizeof(zip_stat_t);
        }
        case ZIP_SOURCE_ERROR: return zip_error_to_data(&error_, data, length);
        // The object was made with new and belongs to the source, so nothing may touch it after
        // this.
        case ZIP_SOURCE_FREE: delete this; return 0;
        case ZIP_SOURCE_SUPPORTS:
            return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                                  ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
        default: return fail(ZIP_ER_OPNOTSUPP);
        }
    }

    zip_int64_t fail(int zip_code) {
        zip_error_set(&error_, zip_code, 0);
        return -1;
    }
    void close_file() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

    std::unique_ptr<ZipFileReader> reader_;
    int fd_ = -1;
    bool finished_ = false;
    zip_error_t error_{};
};

}  // namespace

std::int64_t read_some(int fd, void* data, std::uint64_t length) {
    ssize_t n;
    do n = ::read(fd, data, length);
    while (n < 0 && errno == EINTR);
    return n;
}

bool add_zip_folder(zip_t* archive, const std::string& name, const ZipEntryStamp& stamp) {
    const zip_int64_t index = zip_dir_add(archive, name.c_str(), ZIP_FL_ENC_UTF_8);
    return index >= 0 && settle(archive, index, ZIP_CM_STORE, kFolderMode, stamp);
}

bool add_zip_file(zip_t* archive, const std::string& name, zip_source_t* source, const ZipEntryStamp& stamp) {
    const zip_int64_t index = zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        // libzip takes the source only when the add succeeds. For a source built on FileSource,
        // this call also deletes the FileSource and its reader.
        zip_source_free(source);
        return false;
    }
    return settle(archive, index, ZIP_CM_DEFLATE, kFileMode, stamp);
}

bool add_zip_file(zip_t* archive, const std::string& name, std::unique_ptr<ZipFileReader> reader,
                  const ZipEntryStamp& stamp) {
    auto* state = new FileSource(std::move(reader));
    zip_source_t* source = zip_source_function(archive, &FileSource::callback, state);
    if (!source) {
        // Without a source no free command will ever arrive, so the state is deleted directly.
        delete state;
        return false;
    }
    return add_zip_file(archive, name, source, stamp);
}

}  // namespace vantarel::zip
