/*
 * Turns one libzip entry into a plain view and reads its content under a byte limit. The view is
 * built without inflating anything, so a caller can refuse an entry before paying for the read.
 * Failed reads are sorted into I/O errors and corrupt data, while a view that cannot be built is
 * simply absent.
 */
#include "storage/zip/zip_entry_view.hpp"

namespace vantarel::storage {
namespace {

CoreError read_failure(zip_error_t* error) {
    if (zip_error_system_type(error) == ZIP_ET_SYS)
        return CoreError::io(IoError::from_errno(zip_error_code_system(error)));
    if (zip_error_code_zip(error) == ZIP_ER_MEMORY)
        return CoreError::io(IoError::custom(IoKind::OutOfMemory, "out of memory"));
    return CoreError(ErrorKind::CorruptData);
}

}  // namespace

std::optional<ZipEntryView> read_zip_entry_view(zip_t* archive, zip_uint64_t index, ZipNameEncoding encoding) {
    const zip_flags_t name_flags = encoding == ZipNameEncoding::Strict ? ZIP_FL_ENC_STRICT : ZIP_FL_ENC_GUESS;
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(archive, index, name_flags, &st) != 0 || !(st.valid & ZIP_STAT_NAME) ||
        !(st.valid & ZIP_STAT_SIZE) || st.name == nullptr)
        return std::nullopt;
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(archive, index, 0, &system, &attributes) < 0) return std::nullopt;
    ZipEntryView view;
    view.name = st.name;
    view.is_directory = !view.name.empty() && (view.name.back() == '/' || view.name.back() == '\\');
    view.declared_size = st.size;
    // Example: attributes 0x81A40000 give mode 0x81A4, a regular file, whatever host system the
    // entry names.
    view.unix_mode = attributes >> 16;
    view.encrypted = (st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE;
    // A missing method field counts as supported; the 0 asks about decompression, not compression.
    view.compression_supported =
        !(st.valid & ZIP_STAT_COMP_METHOD) || zip_compression_method_supported(st.comp_method, 0);
    return view;
}

Result<std::string> read_zip_entry_bounded(zip_t* archive, zip_uint64_t index, std::uint64_t cap) {
    ZipFile file(zip_fopen_index(archive, index, 0));
    if (!file) return Unexpected(read_failure(zip_get_error(archive)));
    std::string bytes;
    char buffer[65536];
    // The extra byte exposes an overrun and, for an entry of exactly `cap` bytes, lets the loop
    // reach the end, where libzip compares the checksum.
    const std::uint64_t limit = cap + 1;
    while (bytes.size() < limit) {
        const std::uint64_t want = std::min<std::uint64_t>(sizeof buffer, limit - bytes.size());
        const zip_int64_t n = zip_fread(file.get(), buffer, want);
        if (n < 0) return Unexpected(read_failure(zip_file_get_error(file.get())));
        if (n == 0) break;
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    return bytes;
}

}  // namespace vantarel::storage
