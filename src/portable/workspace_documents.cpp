#include "portable/workspace_documents.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>

#include "json/lexer.hpp"
#include "json/number.hpp"
#include "json/parse.hpp"
#include "json/writer.hpp"
#include "platform/durable_files.hpp"
#include "platform/file_handle.hpp"
#include "portable/folder_steps.hpp"
#include "portable/new_ids.hpp"
#include "rules/canonical_text.hpp"

#include "util/unicode.hpp"
#include "util/uuid.hpp"

namespace vantarel::portable {
namespace {

namespace fs = std::filesystem;

Unexpected<CoreError> io_failure(int error) { return Unexpected(CoreError::io(IoError::from_errno(error))); }

Unexpected<CoreError> io_failure(const std::error_code& error) {
    return Unexpected(CoreError::io(IoError::from_error_code(error)));
}

#if VANTAREL_TEST_HOOKS
std::mutex seam_lock;
CloudSeam* active_seam = nullptr;

std::optional<PlaceholderState> seam_placeholder(std::string_view path) {
    std::lock_guard guard(seam_lock);
    if (!active_seam || !active_seam->placeholder) return std::nullopt;
    return active_seam->placeholder(fs::path(path));
}

std::optional<std::string> seam_provider(const fs::path& path) {
    std::lock_guard guard(seam_lock);
    if (!active_seam || !active_seam->provider) return std::nullopt;
    return active_seam->provider(path);
}
#else
std::optional<PlaceholderState> seam_placeholder(std::string_view) { return std::nullopt; }
std::optional<std::string> seam_provider(const fs::path&) { return std::nullopt; }
#endif

constexpr std::size_t kProviderNameLimit = 80;

// The folders every device's layout has, then this device's own, in the order they are verified, each
// after its parent: kLayoutParents gives the parent's place in the list (-1: the workspace root).
constexpr std::array<int, 18> kLayoutParents{-1, 0, 0, 0, 3, 0, 5, 0, 7, 0, 0, 1, 2, 5, 6, 8, 9, 16};

std::array<std::string, 18> layout_folders(const fs::path& metadata, std::string_view device_id) {
    const std::string m = metadata.native();
    const std::string id(device_id);
    return {m,
            m + "/changes",
            m + "/checkpoints",
            m + "/assets",
            m + "/assets/sha256",
            m + "/temporary",
            m + "/temporary/imports",
            m + "/recovery",
            m + "/recovery/imports",
            m + "/device-state",
            m + "/migrations",
            m + "/changes/" + id,
            m + "/checkpoints/" + id,
            m + "/temporary/" + id,
            m + "/temporary/imports/" + id,
            m + "/recovery/imports/" + id,
            m + "/device-state/" + id,
            m + "/device-state/" + id + "/sessions"};
}

// check_placeholder_or_link on attributes already read without following a link; `parent_device` is
// the device of the folder above, needed only for a folder.
Result<bool> check_attributes(std::string_view path, const struct stat& info, std::optional<dev_t> parent_device) {
    if (S_ISLNK(info.st_mode)) return fail(ErrorKind::UnsafeWorldPackage);
    // A folder that is the root of another file system leads somewhere else, as a junction would.
    if (S_ISDIR(info.st_mode) && parent_device && *parent_device != info.st_dev)
        return fail(ErrorKind::UnsafeWorldPackage);
    if (const auto placeholder = seam_placeholder(path)) {
        if (*placeholder == PlaceholderState::OnlineOnly) return fail(ErrorKind::CloudPlaceholderUnavailable);
        return true;
    }
    return false;
}

}  // namespace

#if VANTAREL_TEST_HOOKS
ScopedCloudSeam::ScopedCloudSeam(CloudSeam seam) {
    std::lock_guard guard(seam_lock);
    active_seam = new CloudSeam(std::move(seam));
}
ScopedCloudSeam::~ScopedCloudSeam() {
    std::lock_guard guard(seam_lock);
    delete active_seam;
    active_seam = nullptr;
}
#endif

fs::path metadata_root_of(const fs::path& root) { return root / kMetadataFolder; }

fs::path device_temporary_dir(const fs::path& root, std::string_view device_id) {
    return metadata_root_of(root) / "temporary" / std::string(device_id);
}

fs::path device_state_dir(const fs::path& root, std::string_view device_id) {
    return metadata_root_of(root) / "device-state" / std::string(device_id);
}

Result<void> prepare_workspace_metadata_layout(const fs::path& root, std::string_view device_id) {
    VANTAREL_TRY(rules::require_canonical_uuid(device_id));
    VANTAREL_TRY(require_workspace_folder(root));
    const fs::path metadata = metadata_root_of(root);
    const std::string id(device_id);
    for (const fs::path& folder :
         {metadata / "changes" / id, metadata / "checkpoints" / id, metadata / "assets" / "sha256",
          metadata / "temporary" / id, metadata / "temporary" / "imports" / id, metadata / "recovery" / "imports" / id,
          metadata / "migrations", metadata / "device-state" / id / "sessions"})
        VANTAREL_TRY(make_folders(folder));
    return ensure_workspace_metadata_layout(root, device_id);
}

namespace {

// A folder of the layout: a real folder (no link, no placeholder) on its parent's file system; its device.
Result<dev_t> layout_folder_device(const fs::path& folder, dev_t parent_device) {
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0) return io_failure(errno);
    auto placeholder = check_attributes(folder.native(), info, parent_device);
    if (!placeholder) {
        if (placeholder.error().kind() == ErrorKind::UnsafeWorldPackage) return fail(ErrorKind::WorkspaceUnavailable);
        return Unexpected(std::move(placeholder).error());
    }
    if (!S_ISDIR(info.st_mode)) return fail(ErrorKind::WorkspaceUnavailable);
    return info.st_dev;
}

}  // namespace

Result<void> ensure_workspace_metadata_layout(const fs::path& root, std::string_view device_id) {
    VANTAREL_TRY(rules::require_canonical_uuid(device_id));
    std::error_code error;
    const fs::path canonical_root = fs::canonical(root, error);
    if (error) return io_failure(error);
    const fs::path canonical_metadata = fs::canonical(metadata_root_of(root), error);
    if (error) return io_failure(error);
    if (canonical_metadata.parent_path() != canonical_root) return fail(ErrorKind::WorkspaceUnavailable);

    // Every folder of the layout comes after its parent, so once each one is known to be a real folder
    // on its parent's file system (no link, no other mount), the path below the canonical root is its
    // canonical path and lies inside the metadata folder: it need not be resolved again. For the same
    // reason the device a folder must share is the one its parent was found on.
    struct stat root_info {};
    if (::stat(canonical_root.c_str(), &root_info) != 0) return io_failure(errno);
    const std::array<std::string, 18> folders = layout_folders(metadata_root_of(canonical_root), device_id);
    std::array<dev_t, 18> devices{};
    for (std::size_t i = 0; i < folders.size(); ++i) {
        const int parent = kLayoutParents[i];
        devices[i] = VANTAREL_TRY(layout_folder_device(
            folders[i], parent < 0 ? root_info.st_dev : devices[static_cast<std::size_t>(parent)]));
    }
    return {};
}

Result<void> LayoutChecks::before_write_into(const fs::path& target_folder) {
    if (!layout_checked_) {
        VANTAREL_TRY(ensure_workspace_metadata_layout(root_, device_id_));
        layout_checked_ = true;
        return {};
    }
    // As the whole check does it, each folder after its parent: a real folder on its parent's file system.
    const fs::path metadata = metadata_root_of(root_);
    struct stat root_info {};
    if (::stat(root_.c_str(), &root_info) != 0) return io_failure(errno);
    const dev_t metadata_device = VANTAREL_TRY(layout_folder_device(metadata, root_info.st_dev));
    // The folders below the metadata folder on the way to each of the two, outermost first.
    for (const fs::path& folder : {device_temporary_dir(root_, device_id_), target_folder}) {
        const fs::path inside = folder.lexically_relative(metadata);
        if (inside.empty() || *inside.begin() == "..") return fail(ErrorKind::WorkspaceUnavailable);
        fs::path walked = metadata;
        dev_t device = metadata_device;
        for (const fs::path& name : inside) {
            if (name == ".") continue;
            walked /= name;
            device = VANTAREL_TRY(layout_folder_device(walked, device));
        }
    }
    return {};
}

Result<bool> check_placeholder_or_link(const fs::path& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) return io_failure(errno);
    std::optional<dev_t> parent_device;
    if (S_ISDIR(info.st_mode) && path.has_relative_path()) {
        struct stat parent {};
        const fs::path above = path.parent_path().empty() ? fs::path(".") : path.parent_path();
        if (::stat(above.c_str(), &parent) != 0) return io_failure(errno);
        parent_device = parent.st_dev;
    }
    return check_attributes(path.native(), info, parent_device);
}

std::optional<std::string> detect_cloud_sync_provider(const fs::path& path) {
    auto name = seam_provider(path);
    if (!name) return std::nullopt;
    const std::string trimmed(util::trim_white_space(util::utf8_lossy(*name)));
    if (trimmed.empty()) return std::nullopt;
    return std::string(util::truncate_scalars(trimmed, kProviderNameLimit));
}

Result<void> check_json_nesting(const json::Value& value) {
    ReaderChecks checks(ReaderChecks::Source::Parsed);
    json::write_value(checks, value);
    return checks.result();
}

void ReaderChecks::value() {
    if (depth_ > kMaxJsonDepth || ++count_ > kMaxJsonValues) refuse(ErrorKind::PortableWorkspaceLimitExceeded);
}

// Integers beyond 2^53 are not exact in every reader's double.
void ReaderChecks::integer(std::int64_t i) {
    value();
    if (i < -static_cast<std::int64_t>(json::kLargestExactInteger) ||
        (i > 0 && static_cast<std::uint64_t>(i) > json::kLargestExactInteger))
        refuse(ErrorKind::InvalidWorkspaceMetadata);
}

void ReaderChecks::uinteger(std::uint64_t u) {
    value();
    if (u > json::kLargestExactInteger) refuse(ErrorKind::InvalidWorkspaceMetadata);
}

void ReaderChecks::string(std::string_view s) {
    value();
    if (s.size() > kMaxJsonStringBytes)
        refuse(ErrorKind::PortableWorkspaceLimitExceeded);
    else if (written_ && !json::detail::valid_utf8(s))
        refuse(ErrorKind::InvalidWorkspaceMetadata);
}

void ReaderChecks::begin_array() {
    value();
    ++depth_;
}

void ReaderChecks::begin_object() {
    value();
    ++depth_;
    if (!written_) return;
    if (open_objects_ == names_.size()) names_.emplace_back();
    names_[open_objects_++].clear();
}

void ReaderChecks::end_object() {
    --depth_;
    if (written_ && open_objects_ > 0) --open_objects_;
}

void ReaderChecks::key(std::string_view name) {
    if (name.size() > kMaxJsonNameBytes) refuse(ErrorKind::PortableWorkspaceLimitExceeded);
    if (!written_ || open_objects_ == 0) return;
    if (!json::detail::valid_utf8(name)) refuse(ErrorKind::InvalidWorkspaceMetadata);
    // The members of an object come in the order of their names (a parsed tree's, a map's) or are a
    // record's few: a name at or before the last one is looked for among them all.
    std::vector<std::string_view>& seen = names_[open_objects_ - 1];
    if (!seen.empty() && !(seen.back() < name) && std::find(seen.begin(), seen.end(), name) != seen.end())
        refuse(ErrorKind::InvalidWorkspaceMetadata);
    seen.push_back(name);
}

Result<void> ReaderChecks::result() const {
    if (refused_) return fail(*refused_);
    return {};
}

namespace {

// A document opened for reading after the file checks, with the size it had when opened.
struct OpenedDocument {
    platform::FileHandle file;
    std::size_t size = 0;
};

Result<OpenedDocument> open_document_bounded(const fs::path& path, std::size_t cap) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) return io_failure(errno);
    // A folder is checked against its parent's device; anything else by the attributes just read.
    if (S_ISDIR(info.st_mode))
        VANTAREL_TRY(check_placeholder_or_link(path));
    else
        VANTAREL_TRY(check_attributes(path.native(), info, std::nullopt));
    // The size is judged before the file is opened, so an oversized document is never read.
    if (!S_ISREG(info.st_mode) || static_cast<std::uint64_t>(info.st_size) > cap)
        return fail(ErrorKind::InvalidWorkspaceMetadata);

    // Not blocking, so that a FIFO swapped in after the look above cannot hold the reader.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ELOOP) return fail(ErrorKind::UnsafeWorldPackage);
        return io_failure(errno);
    }
    platform::FileHandle file(fd);
    struct stat opened {};
    if (::fstat(fd, &opened) != 0) return io_failure(errno);
    if (!S_ISREG(opened.st_mode) || static_cast<std::uint64_t>(opened.st_size) > cap)
        return fail(ErrorKind::InvalidWorkspaceMetadata);
    return OpenedDocument{std::move(file), static_cast<std::size_t>(opened.st_size)};
}

// One read into `into`, a signal's interruption retried.
Result<std::size_t> read_some(int fd, char* into, std::size_t room) {
    for (;;) {
        const ssize_t n = ::read(fd, into, room);
        if (n >= 0) return static_cast<std::size_t>(n);
        if (errno != EINTR) return io_failure(errno);
    }
}

}  // namespace

Result<std::string> read_document_bytes_bounded(const fs::path& path, std::size_t cap) {
    const OpenedDocument opened = VANTAREL_TRY(open_document_bounded(path, cap));
    // One byte more than the cap tells a file that grew while it was read.
    std::string bytes(opened.size + 1, '\0');
    std::size_t got = 0;
    for (;;) {
        if (got == bytes.size()) {
            if (bytes.size() > cap) break;
            bytes.resize(std::min(bytes.size() * 2, cap + 1));
        }
        const std::size_t n = VANTAREL_TRY(read_some(opened.file.get(), bytes.data() + got, bytes.size() - got));
        if (n == 0) break;
        got += n;
    }
    if (got > cap) return fail(ErrorKind::InvalidWorkspaceMetadata);
    bytes.resize(got);
    return bytes;
}

Result<bool> document_bytes_equal(const fs::path& path, std::string_view expected, std::size_t cap) {
    const OpenedDocument opened = VANTAREL_TRY(open_document_bounded(path, cap));
    // Read a piece at a time to the file's end and compared as it comes: a longer file differs, and one
    // that grows past the cap meanwhile is refused as the whole read refuses it.
    constexpr std::size_t kPiece = std::size_t{64} << 10;
    thread_local std::unique_ptr<char[]> piece;
    if (!piece) piece = std::make_unique<char[]>(kPiece);
    bool same = opened.size == expected.size();
    std::size_t got = 0;
    for (;;) {
        const std::size_t n = VANTAREL_TRY(read_some(opened.file.get(), piece.get(), kPiece));
        if (n == 0) break;
        // Once known to differ, the rest is only read to the end to be bounded as a whole read would be.
        if (same) same = got + n <= expected.size() && std::memcmp(piece.get(), expected.data() + got, n) == 0;
        got += n;
        if (got > cap) return fail(ErrorKind::InvalidWorkspaceMetadata);
    }
    return same && got == expected.size();
}

namespace detail {

Result<json::Document> parse_checked_document(std::string_view bytes) {
    auto doc = records::workspace::parse_document_text(bytes);
    if (!doc) return fail(ErrorKind::InvalidWorkspaceMetadata);
    VANTAREL_TRY(check_json_nesting(doc->root()));
    return std::move(doc).value();
}

Result<void> publish_document_text(const fs::path& root, std::string_view device_id, const fs::path& target,
                                   std::string_view text, const std::function<Result<void>(const fs::path&)>& read_back,
                                   FolderFlush flush) {
    VANTAREL_TRY(ensure_workspace_metadata_layout(root, device_id));
    return publish_document_text_in_checked_layout(root, device_id, target, text, read_back, flush);
}

Result<void> publish_document_text_in_checked_layout(const fs::path& root, std::string_view device_id,
                                                     const fs::path& target, std::string_view text,
                                                     const std::function<Result<void>(const fs::path&)>& read_back,
                                                     FolderFlush flush, std::string_view temporary_prefix) {
    StartedDocument started =
        VANTAREL_TRY(start_document_text_in_checked_layout(root, device_id, target, text, temporary_prefix));
    return finish_document_text(started, read_back, flush);
}

Result<StartedDocument> start_document_text_in_checked_layout(const fs::path& root, std::string_view device_id,
                                                              const fs::path& target, std::string_view text,
                                                              std::string_view temporary_prefix) {
    const fs::path temporary_dir = device_temporary_dir(root, device_id);
    VANTAREL_TRY(make_folders(temporary_dir));
    fs::path temporary =
        temporary_dir / (std::string(temporary_prefix) + VANTAREL_TRY(new_v4_text()) + std::string(kPartialExtension));
    auto file = platform::start_new_file(temporary, text, kDocumentMode);
    if (!file) return Unexpected(CoreError::io(std::move(file).error()));
    return StartedDocument{target, std::move(temporary), std::move(file).value()};
}

Result<void> finish_document_text(StartedDocument& started,
                                  const std::function<Result<void>(const fs::path&)>& read_back, FolderFlush flush) {
    const fs::path& target = started.target;
    const fs::path& temporary = started.temporary;
    if (!started.file.finished()) VANTAREL_TRY(platform::as_core_result(started.file.finish()));
    VANTAREL_TRY(read_back(temporary));

    struct stat existing {};
    if (::stat(target.c_str(), &existing) == 0) return fail(ErrorKind::WorkspaceIdentityMismatch);
    if (!target.has_parent_path() || !target.has_filename()) return fail(ErrorKind::WorkspaceUnavailable);
    VANTAREL_TRY(make_folders(target.parent_path()));
    // Never replaces: a document that appeared since the look above stays as it is.
    if (auto moved = platform::rename_no_replace(temporary, target); !moved) {
        if (moved.error().kind() == IoKind::AlreadyExists) return fail(ErrorKind::WorkspaceIdentityMismatch);
        return Unexpected(CoreError::io(std::move(moved).error()));
    }
    if (flush == FolderFlush::Later) return {};
    return platform::as_core_result(platform::flush_folder(target.parent_path()));
}

Result<void> replace_document_text(const fs::path& target, std::string_view text) {
    if (!target.has_parent_path() || !target.has_filename()) return fail(ErrorKind::WorkspaceUnavailable);
    VANTAREL_TRY(make_folders(target.parent_path()));
    const fs::path temporary =
        target.parent_path() / (".vantarel-" + VANTAREL_TRY(new_v4_text()) + std::string(kPartialExtension));
    VANTAREL_TRY(platform::as_core_result(platform::write_new_file_flushed(temporary, text, kDocumentMode)));
    if (auto moved = platform::rename_replacing(temporary, target); !moved) {
        ::unlink(temporary.c_str());
        return Unexpected(CoreError::io(std::move(moved).error()));
    }
    return platform::as_core_result(platform::flush_folder(target.parent_path()));
}

}  // namespace detail

bool is_partial_or_temporary_name(const fs::path& path) {
    if (path.extension() == kPartialExtension) return true;
    for (const fs::path& component : path)
        if (component == "temporary") return true;
    return false;
}

}  // namespace vantarel::portable
