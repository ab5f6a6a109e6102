#include "zip/zip_writer.hpp"

#include <sys/stat.h>

namespace vantarel::zip {
namespace {

constexpr zip_uint32_t kFileMode = S_IFREG | 0600;
constexpr zip_uint32_t kFolderMode = S_IFDIR | 0700;

bool settle(zip_t* archive, zip_int64_t index, zip_int32_t method, zip_uint32_t mode, const ZipEntryStamp& stamp) {
    const auto at = static_cast<zip_uint64_t>(index);
    return zip_set_file_compression(archive, at, method, method == ZIP_CM_DEFLATE ? stamp.deflate_level : 0) == 0 &&
           zip_file_set_dostime(archive, at, stamp.dos_time, stamp.dos_date, 0) == 0 &&
           zip_file_set_external_attributes(archive, at, 0, ZIP_OPSYS_UNIX, mode << 16) == 0;
}

}  // namespace

bool add_zip_folder(zip_t* archive, const std::string& name, const ZipEntryStamp& stamp) {
    const zip_int64_t index = zip_dir_add(archive, name.c_str(), ZIP_FL_ENC_UTF_8);
    return index >= 0 && settle(archive, index, ZIP_CM_STORE, kFolderMode, stamp);
}

bool add_zip_file(zip_t* archive, const std::string& name, zip_source_t* source, const ZipEntryStamp& stamp) {
    const zip_int64_t index = zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        zip_source_free(source);
        return false;
    }
    return settle(archive, index, ZIP_CM_DEFLATE, kFileMode, stamp);
}

}  // namespace vantarel::zip
