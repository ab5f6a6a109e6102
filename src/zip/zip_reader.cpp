/*
 * Opens ZIP archives through libzip, describes their entries and inflates entry content under a
 * byte limit. A caller gets a ZipArchive from a descriptor or from memory, asks for an entry's
 * view to decide whether it wants it, then reads the entry by the same index. The bounded read
 * collects what the chunked read hands out, and the failures of a read go through one mapping to
 * CoreError.
 */
#include "zip/zip_reader.hpp"

#include <algorithm>
#include <array>

namespace vantarel::zip {

ZipArchive open_zip_descriptor(platform::FileHandle& file, int flags) {
    int error = 0;
    zip_t* opened = zip_fdopen(file.get(), ZIP_RDONLY | flags, &error);
    if (!opened) return nullptr;
    file.release();  // the archive owns the descriptor now
    return ZipArchive(opened);
}

ZipArchive open_zip_in_memory(std::span<const std::uint8_t> bytes) {
    zip_error_t error;
    zip_error_init(&error);
    // The 0 tells libzip not to free the buffer, so the bytes stay the caller's and are read in
    // place.
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    zip_error_fini(&error);
    if (!source) return nullptr;
    // The error was finalised after the first call, so it is initialised again before the second
    // one uses it.
    zip_error_init(&error);
    zip_t* archive = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
    zip_error_fini(&error);
    if (!archive) zip_source_free(source);  // on success the archive owns the source
    return ZipArchive(archive);
}

CoreError zip_read_failure(zip_error_t* error) {
    // System errors are told apart first, because only they carry an errno worth passing on.
    if (zip_error_system_type(error) == ZIP_ET_SYS)
        return CoreError::io(IoError::from_errno(zip_error_code_system(error)));
    if (zip_error_code_zip(error) == ZIP_ER_MEMORY)
        return CoreError::io(IoError::custom(IoKind::OutOfMemory, "out of memory"));
    return CoreError(ErrorKind::CorruptData);
}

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
    // Unix hosts keep the mode in the upper 16 bits: attributes 0x81800000 give 0x8180, a regular
    // file with mode 0600.
    view.unix_mode = attributes >> 16;
    view.encrypted = (st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE;
    // An entry whose method libzip does not report counts as supported; a failure then shows only
    // when it is read.
    view.compression_supported =
        !(st.valid & ZIP_STAT_COMP_METHOD) || zip_compression_method_supported(st.comp_method, 0);
    return view;
}

Result<std::uint64_t> read_zip_entry_chunks(zip_t* archive, zip_uint64_t index, std::uint64_t limit,
                                            FunctionRef<Result<void>(std::string_view)> chunk,
                                            FunctionRef<CoreError(CoreError)> archive_failure) {
    ZipFile file(zip_fopen_index(archive, index, 0));
    if (!file) return Unexpected(archive_failure(zip_read_failure(zip_get_error(archive))));
    std::array<char, 65536> buffer;
    std::uint64_t read = 0;
    while (read < limit) {
        // The last request shrinks to what the limit leaves: with a limit of 100000 the first asks
        // for 65536 bytes and, if that is filled, the second for 34464.
        const std::uint64_t want = std::min<std::uint64_t>(buffer.size(), limit - read);
        const zip_int64_t n = zip_fread(file.get(), buffer.data(), want);
        if (n < 0) return Unexpected(archive_failure(zip_read_failure(zip_file_get_error(file.get()))));
        if (n == 0) break;
        VANTAREL_TRY(chunk(std::string_view(buffer.data(), static_cast<std::size_t>(n))));
        read += static_cast<std::uint64_t>(n);
    }
    return read;
}

Result<std::uint64_t> read_zip_entry_chunks(zip_t* archive, zip_uint64_t index, std::uint64_t limit,
                                            FunctionRef<Result<void>(std::string_view)> chunk) {
    return read_zip_entry_chunks(archive, index, limit, chunk, [](CoreError error) { return error; });
}

Result<std::string> read_zip_entry_bounded(zip_t* archive, zip_uint64_t index, std::uint64_t cap) {
    std::string bytes;
    // With a cap of 10 up to 11 bytes come back. A result longer than the cap is how the caller
    // learns that the entry is too large; it is no error here.
    VANTAREL_TRY(read_zip_entry_chunks(archive, index, cap + 1, [&](std::string_view chunk) -> Result<void> {
        bytes.append(chunk);
        return {};
    }));
    return bytes;
}

}  // namespace vantarel::zip
