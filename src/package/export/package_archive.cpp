/*
 * Writes a package to an already open temporary file, either as bare manifest JSON or as a ZIP
 * built with libzip. write_zip first registers the entries through ArchiveWriter; the included
 * files are opened and copied only when zip_close runs, with IncludedFileReader supplying their
 * bytes and DescriptorTarget storing the archive. The contents, the run and the descriptor must
 * therefore stay valid until that call is over. All parts share one ArchiveRun, which keeps the
 * first precise failure, because libzip itself reports only a general error at the end.
 */
#include "package/export/package_archive.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <set>

#include "error/storage_error.hpp"
#include "package/loaded_package.hpp"
#include "package/package_paths.hpp"
#include "package/world_locations.hpp"
#include "platform/file_calls.hpp"
#include "rules/image_header.hpp"
#include "util/hex.hpp"
#include "util/sha.hpp"
#include "zip/zip_writer.hpp"

namespace vantarel::package {
namespace fs = std::filesystem;

namespace {

constexpr std::size_t kCopyBlock = 8'192;
// The same stamp goes on every entry, so entry times depend neither on the clock nor on the source
// files.
constexpr zip::ZipEntryStamp kEntryStamp{kPackageDosTime, kPackageDosDate, 0};

// State of one write, shared by the storage callbacks, the file readers and the writer. It holds a
// reference and a view, so the path and the operation id must outlive it.
struct ArchiveRun {
    const fs::path& temporary;
    std::string_view operation_id;
    std::optional<CoreError> failure;  // the first one; later ones follow from it

    CoreError io(std::string_view phase, std::string_view role, const fs::path& path, IoError error) const {
        return CoreError(
            StorageIoError::from_os_error("export", phase, role, path, std::move(error), std::string(operation_id)));
    }
    // When a reader notes a changed source, zip_close fails afterwards as a consequence. Keeping
    // the first error lets the cause be returned and not that later one.
    void record(CoreError error) {
        if (!failure) failure = std::move(error);
    }
};

// Takes the text of the archive's latest error, so call it while the archive is still open and
// before another libzip call on it.
IoError zip_failure(zip_t* archive) { return IoError::custom(IoKind::Other, zip_strerror(archive)); }

// The temporary file as the archive's storage: libzip writes the whole archive through these calls when
// it is closed. Reading is offered only because libzip asks every storage for it; the file starts empty.
struct DescriptorTarget {
    int fd;
    ArchiveRun* run;
    zip_error_t error{};

    // libzip learns only of the -1 at first; it asks for the stored error through ZIP_SOURCE_ERROR
    // afterwards.
    zip_int64_t fail(int zip_code, int system_error) {
        zip_error_set(&error, zip_code, system_error);
        return -1;
    }
    // Notes the failure twice: in the run with path and errno for the caller, and in `error` for
    // libzip.
    zip_int64_t fail_write(int system_error) {
        run->record(run->io("finish_zip", "temporary file", run->temporary, IoError::from_errno(system_error)));
        return fail(ZIP_ER_WRITE, system_error);
    }

    // Answers libzip's storage commands on the descriptor. A result of -1 means failure; otherwise
    // the meaning depends on the command, such as a byte count for a write or an offset for a
    // tell.
    zip_int64_t handle(void* data, zip_uint64_t length, zip_source_cmd_t command) {
        switch (command) {
        case ZIP_SOURCE_OPEN:
        case ZIP_SOURCE_CLOSE: return 0;
        case ZIP_SOURCE_READ: return 0;  // nothing to read from a new archive
        // Reports a size of zero, so libzip treats the storage as an empty archive to be filled.
        case ZIP_SOURCE_STAT: {
            auto* st = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, length, &error);
            if (!st) return -1;
            zip_stat_init(st);
            st->valid = ZIP_STAT_SIZE;
            st->size = 0;
            return sizeof(zip_stat_t);
        }
        case ZIP_SOURCE_SEEK: return 0;
        case ZIP_SOURCE_TELL: return 0;
        case ZIP_SOURCE_BEGIN_WRITE:
            // Truncating does not move the file position, so the seek to the start is needed as
            // well.
            if (::ftruncate(fd, 0) != 0 || ::lseek(fd, 0, SEEK_SET) != 0) return fail_write(errno);
            return 0;
        case ZIP_SOURCE_WRITE:
            // Either the whole buffer is written or the call fails, which is why the full length
            // can be returned without a partial count.
            if (platform::write_all_to(fd, data, length, run->temporary.filename().c_str()) != 0)
                return fail_write(errno);
            return static_cast<zip_int64_t>(length);
        // libzip moves back to complete headers whose values it knows only after writing the data.
        // Its whence values are the ones lseek uses.
        case ZIP_SOURCE_SEEK_WRITE: {
            auto* args = ZIP_SOURCE_GET_ARGS(zip_source_args_seek_t, data, length, &error);
            if (!args) return -1;
            if (::lseek(fd, args->offset, args->whence) < 0) return fail_write(errno);
            return 0;
        }
        // libzip takes entry offsets from this position, so nothing else may move the descriptor
        // while the archive is written.
        case ZIP_SOURCE_TELL_WRITE: {
            const off_t at = ::lseek(fd, 0, SEEK_CUR);
            if (at < 0) return fail_write(errno);
            return at;
        }
        case ZIP_SOURCE_COMMIT_WRITE: return 0;  // the caller flushes the file to the disk
        // Both commands only empty the file; its name stays in place for the caller to deal with.
        case ZIP_SOURCE_ROLLBACK_WRITE:
        case ZIP_SOURCE_REMOVE: (void)::ftruncate(fd, 0); return 0;
        case ZIP_SOURCE_ERROR: return zip_error_to_data(&error, data, length);
        // The last command libzip sends. The object deletes itself here, so it must come from
        // `new` and must not be touched afterwards.
        case ZIP_SOURCE_FREE: delete this; return 0;
        // This mask promises the seek, tell and write commands, so each of them needs its case
        // above.
        case ZIP_SOURCE_SUPPORTS: return ZIP_SOURCE_SUPPORTS_WRITABLE;
        default: return fail(ZIP_ER_OPNOTSUPP, 0);
        }
    }
    // libzip calls a plain function with a state pointer; this passes the call on to the object
    // behind it.
    static zip_int64_t callback(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command) {
        return static_cast<DescriptorTarget*>(state)->handle(data, length, command);
    }
};

// One included file as libzip reads it while it writes the archive: opened without following a link,
// it must be the walked file with the collected length before the copy, and the copied bytes must have
// the collected length and digest, with the file unchanged, after it.
class IncludedFileReader final : public zip::ZipFileReader {
public:
    // Keeps references only: the entry and the run must live until the archive is closed or
    // discarded.
    IncludedFileReader(const IncludedSourceEntry& entry, ArchiveRun& run) : entry_(entry), run_(run) {}

    std::uint64_t size() const override { return entry_.size_bytes; }

    int open() override {
        const int fd = platform::open_entry(entry_.native_path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            if (errno == ELOOP) return fail(changed());
            return fail(run_.io("open_source", "included source", entry_.native_path, IoError::from_errno(errno)));
        }
        struct stat st {};
        if (::fstat(fd, &st) != 0) {
            // close may overwrite errno, so the value is saved first.
            const int error = errno;
            ::close(fd);
            return fail(run_.io("recheck_source_before_copy", "included source", entry_.native_path,
                                IoError::from_errno(error)));
        }
        if (!same_file(st)) {
            ::close(fd);
            return fail(changed());
        }
        // Starting afresh on each open keeps an earlier, unfinished read out of the count and the
        // digest.
        copied_ = 0;
        hasher_ = util::Sha256Hasher();
        return fd;
    }

    std::int64_t read(int fd, void* data, std::uint64_t length) override {
        // Gives at most 8,192 bytes a call: a request for 65,536 is answered with 8,192 or fewer,
        // and the caller asks again.
        const std::int64_t n = zip::read_some(fd, data, std::min<std::uint64_t>(length, kCopyBlock));
        if (n < 0)
            return fail(run_.io("copy_source", "included source", entry_.native_path, IoError::from_errno(errno)));
        copied_ += static_cast<std::uint64_t>(n);
        // Stops a growing file early: if 100 bytes were collected and the total reaches 101, this
        // read fails and its bytes are not handed over.
        if (copied_ > entry_.size_bytes) return fail(changed());
        hasher_.update(util::ByteView(static_cast<const std::uint8_t*>(data), static_cast<std::size_t>(n)));
        return n;
    }

    // At the end of the data: the copy is exactly the collected file.
    bool finish(int fd) override {
        struct stat st {};
        if (::fstat(fd, &st) != 0) {
            fail(run_.io("recheck_source_after_copy", "included source", entry_.native_path,
                         IoError::from_errno(errno)));
            return false;
        }
        // Rewriting a file in place with the same length keeps device, inode and size, so only the
        // digest can show that change. An entry without a digest fails as well.
        const auto digest = hasher_.finish();
        if (!same_file(st) || copied_ != entry_.size_bytes || !entry_.sha256 ||
            util::hex_lower(util::ByteView(digest.data(), digest.size())) != *entry_.sha256) {
            fail(changed());
            return false;
        }
        return true;
    }

private:
    // Records the failure (the run keeps the first); -1 for open and read to answer.
    int fail(CoreError failure) {
        run_.record(std::move(failure));
        return -1;
    }
    CoreError changed() const { return CoreError(ErrorKind::WorldPackageSourceChanged); }
    bool same_file(const struct stat& st) const {
        return S_ISREG(st.st_mode) && st.st_dev == entry_.identity.device && st.st_ino == entry_.identity.inode &&
               static_cast<std::uint64_t>(st.st_size) == entry_.size_bytes;
    }

    const IncludedSourceEntry& entry_;
    ArchiveRun& run_;
    std::uint64_t copied_ = 0;
    util::Sha256Hasher hasher_;
};

// Registers entries in the order they are to appear and remembers which folders have been written.
// It does not own the archive.
class ArchiveWriter {
public:
    ArchiveWriter(zip_t* archive, ArchiveRun& run) : archive_(archive), run_(run) {}

    // A file entry whose bytes stay alive until the archive is closed.
    Result<void> add_bytes(const std::string& name, const std::string& bytes, std::string_view phase,
                           std::string_view role) {
        // The final 0 tells libzip not to free the buffer, which still belongs to the package
        // contents.
        zip_source_t* source = zip_source_buffer(archive_, bytes.data(), bytes.size(), 0);
        if (!source) return Unexpected(run_.io(phase, role, run_.temporary, zip_failure(archive_)));
        return add_source(name, source, phase, role);
    }

    Result<void> add_included_file(const IncludedSourceEntry& entry) {
        if (!zip::add_zip_file(archive_, entry.archive_path, std::make_unique<IncludedFileReader>(entry, run_),
                               kEntryStamp))
            return Unexpected(run_.io("start_source_entry", "source ZIP entry", run_.temporary, zip_failure(archive_)));
        return {};
    }

    // The callers choose the path and correlation id for the error, since generated parent folders
    // and source folders report different ones.
    Result<void> add_folder(const std::string& name, std::string_view phase, std::string_view role,
                            const fs::path& reported, std::string correlation_id) {
        if (!zip::add_zip_folder(archive_, name, kEntryStamp))
            return Unexpected(CoreError(StorageIoError::from_os_error(
                "export", phase, role, reported, zip_failure(archive_), std::move(correlation_id))));
        return {};
    }

    // The folder entries above `name` that are not written yet; "content/" is written on its own.
    Result<void> ensure_parent_directories(std::string_view name) {
        while (!name.empty() && name.back() == '/') name.remove_suffix(1);
        auto normalized = normalize_archive_path(name);
        if (!normalized) return Unexpected(CoreError(ErrorKind::UnsafeWorldPackage));
        // Grows by one part per round. For "content/k/Docs/a.txt" it becomes "content/", which is
        // skipped, then "content/k/" and "content/k/Docs/". For the folder "content/k/Docs/"
        // itself the loop stops at "content/k/", because the trailing slash was removed above.
        std::string folder;
        for (const auto& part : normalized->parent_path()) {
            // Root parts and dot parts are refused, so a folder entry stays a plain relative path.
            if (!part.has_filename() || part == "." || part == ".." || part.has_root_name())
                return Unexpected(CoreError(ErrorKind::UnsafeWorldPackage));
            folder += part.string();
            std::replace(folder.begin(), folder.end(), '\\', '/');
            folder += '/';
            if (folder == "content/" || written_.contains(folder)) continue;
            written_.insert(folder);
            VANTAREL_TRY(add_folder(folder, "write_zip_directory", "ZIP entry", fs::path(std::string(name)),
                                    new_correlation_id()));
        }
        return {};
    }

    // A folder entry of an included source, once.
    Result<void> add_source_folder(const std::string& name) {
        // The name must end in "/" to match the form ensure_parent_directories stores; otherwise
        // the same folder would be written twice.
        if (!written_.insert(name).second) return {};
        return add_folder(name, "write_source_directory", "source ZIP entry", run_.temporary,
                          std::string(run_.operation_id));
    }

private:
    Result<void> add_source(const std::string& name, zip_source_t* source, std::string_view phase,
                            std::string_view role) {
        if (!zip::add_zip_file(archive_, name, source, kEntryStamp))
            return Unexpected(run_.io(phase, role, run_.temporary, zip_failure(archive_)));
        return {};
    }

    zip_t* archive_;
    ArchiveRun& run_;
    std::set<std::string> written_;
};

// Artwork exactly as declared: its key, digest, size and image header.
bool asset_as_declared(const PosterAssetPayload& asset) {
    // The size limit is tested before the hash, so oversized artwork is refused without hashing
    // it.
    if (!is_valid_package_key(asset.key) || asset.bytes.size() > kMaxPosterAssetBytes ||
        util::sha256_hex(asset.bytes) != asset.sha256)
        return false;
    auto image = rules::sniff_image_header(std::vector<std::uint8_t>(asset.bytes.begin(), asset.bytes.end()));
    return image && image->mime_type == asset.mime_type && image->width == asset.width_pixels &&
           image->height == asset.height_pixels;
}

// Discarding drops the archive without writing it. An early return from write_zip therefore leaves
// no half-built archive, and libzip also releases the storage object.
struct ArchiveCloser {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};

Result<void> write_zip(int fd, ArchiveRun& run, const PackageContents& contents) {
    zip_error_t error;
    zip_error_init(&error);
    // Allocated here, but owned by the storage source once that exists. If creating the source
    // fails, nobody has taken it over and it is deleted by hand.
    auto* target = new DescriptorTarget{fd, &run, {}};
    zip_error_init(&target->error);
    zip_source_t* storage = zip_source_function_create(&DescriptorTarget::callback, target, &error);
    if (!storage) {
        delete target;
        return Unexpected(run.io("finish_zip", "temporary file", run.temporary,
                                 IoError::custom(IoKind::Other, zip_error_strerror(&error))));
    }
    std::unique_ptr<zip_t, ArchiveCloser> archive(zip_open_from_source(storage, ZIP_CREATE | ZIP_TRUNCATE, &error));
    if (!archive) {
        // A failed open leaves the source with us. Freeing it sends ZIP_SOURCE_FREE, which deletes
        // the target, so a separate delete would free it twice.
        zip_source_free(storage);
        return Unexpected(run.io("finish_zip", "temporary file", run.temporary,
                                 IoError::custom(IoKind::Other, zip_error_strerror(&error))));
    }
    ArchiveWriter writer(archive.get(), run);

    VANTAREL_TRY(writer.add_bytes("world.json", contents.world_json, "write_zip_manifest", "ZIP entry world.json"));
    if (contents.guide) {
        if (contents.guide->size() > kMaxCompanionFileBytes)
            return Unexpected(CoreError(ErrorKind::WorldPackageTooLarge));
        VANTAREL_TRY(
            writer.add_bytes("AI_WORLD_BUILD_GUIDE.md", *contents.guide, "write_zip_guide", "ZIP guide entry"));
    }
    for (const auto& chunk : contents.chunk_documents) {
        // The bytes are hashed again just before use, so a document that no longer matches its
        // declared digest stops the write.
        if (chunk.bytes.size() > kMaxChunkDocumentBytes || util::sha256_hex(chunk.bytes) != chunk.sha256)
            return Unexpected(CoreError(ErrorKind::CorruptData));
        VANTAREL_TRY(writer.ensure_parent_directories(chunk.uri));
        VANTAREL_TRY(writer.add_bytes(chunk.uri, chunk.bytes, "write_generated_entry", "generated ZIP entry"));
    }
    for (const auto& asset : contents.poster_assets) {
        if (!asset_as_declared(asset)) return Unexpected(CoreError(ErrorKind::CorruptData));
        VANTAREL_TRY(writer.ensure_parent_directories(asset.archive_path));
        VANTAREL_TRY(writer.add_bytes(asset.archive_path, asset.bytes, "write_poster_asset", "poster asset ZIP entry"));
    }
    // ensure_parent_directories skips "content/", so this is where source content gets its top
    // folder, ahead of everything below it.
    if (!contents.source_entries.empty())
        VANTAREL_TRY(writer.add_folder("content/", "write_content_directory", "content ZIP entry", run.temporary,
                                       std::string(run.operation_id)));
    for (const auto& entry : contents.source_entries) {
        // Entries may start below folders that have no entry of their own, such as the key folder
        // between "content/" and a source's display name.
        VANTAREL_TRY(writer.ensure_parent_directories(entry.archive_path));
        if (entry.is_directory)
            VANTAREL_TRY(writer.add_source_folder(entry.archive_path));
        else
            VANTAREL_TRY(writer.add_included_file(entry));
    }

    // The data is copied here. A recorded failure is more exact than libzip's and wins. On failure
    // the archive stays open and the guard discards it; on success libzip has already freed it, so
    // the guard must let go.
    if (zip_close(archive.get()) != 0) {
        if (run.failure) return Unexpected(std::move(*run.failure));
        return Unexpected(run.io("finish_zip", "temporary file", run.temporary, zip_failure(archive.get())));
    }
    (void)archive.release();
    // A failure noted during the copy still counts when libzip reports success.
    if (run.failure) return Unexpected(std::move(*run.failure));
    return {};
}

}  // namespace

Result<void> write_package_archive(int fd, const fs::path& temporary, std::string_view operation_id,
                                   const PackageContents& contents) {
    // Lives on this stack frame for the whole write, so the pointers and references to it stay
    // valid until write_zip returns.
    ArchiveRun run{temporary, operation_id, std::nullopt};
    // A standalone package is the manifest JSON alone, written directly without any ZIP around it.
    if (!contents.standalone()) return write_zip(fd, run, contents);
    if (platform::write_all_to(fd, contents.world_json.data(), contents.world_json.size(),
                               temporary.filename().c_str()) != 0)
        return Unexpected(run.io("write_manifest", "temporary file", temporary, IoError::from_errno(errno)));
    return {};
}

}  // namespace vantarel::package
