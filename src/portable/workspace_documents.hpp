#pragma once
// The reserved metadata folder of a workspace and the rules by which every JSON document of the
// portable workspace is read and written.
//
//   read:  no link followed, regular files only, byte cap checked before reading, at most cap + 1 bytes
//          read from the same descriptor → general parse with the size and nesting walk → strict record
//   write: published documents (manifest, change files, checkpoints): a create-only temporary in the
//          device's temporary folder, flushed, read back and compared, then moved into place without
//          ever replacing a document; rewritten documents (device record, registry, presence, ...): a
//          temporary sibling that replaces the target.
//
// Workspace documents come from other devices: they are hostile input, and a failure reaches callers as
// its kind alone.

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "error/result.hpp"
#include "json/value.hpp"
#include "platform/durable_files.hpp"
#include "records/workspace/document.hpp"

namespace vantarel::portable {

inline constexpr std::string_view kMetadataFolder = ".vantarel";
inline constexpr std::string_view kPartialExtension = ".partial";

// The largest accepted size of each document kind; a file of exactly the cap is read.
inline constexpr std::size_t kChangeFileCap = 4 * 1024 * 1024;
inline constexpr std::size_t kCheckpointFileCap = 32 * 1024 * 1024;
inline constexpr std::size_t kSmallDocumentCap = 64 * 1024;
inline constexpr std::size_t kSessionSnapshotCap = 512 * 1024;

// Limits of every JSON document read.
inline constexpr unsigned kMaxJsonDepth = 64;
inline constexpr std::size_t kMaxJsonValues = 6'400'000;
inline constexpr std::size_t kMaxJsonStringBytes = 16'384;
inline constexpr std::size_t kMaxJsonNameBytes = 256;

// Documents of this device and its own settings are readable by their owner only.
inline constexpr mode_t kDocumentMode = 0600;

// ---- layout ------------------------------------------------------------------------------------------

// root/.vantarel
std::filesystem::path metadata_root_of(const std::filesystem::path& root);
// .vantarel/temporary/{deviceId}: where this device's published documents are written before the move.
std::filesystem::path device_temporary_dir(const std::filesystem::path& root, std::string_view device_id);
// .vantarel/device-state/{deviceId}
std::filesystem::path device_state_dir(const std::filesystem::path& root, std::string_view device_id);

// Creates every folder of the layout for this device (existing ones are kept), then verifies them.
Result<void> prepare_workspace_metadata_layout(const std::filesystem::path& root, std::string_view device_id);

// Verifies the layout without creating anything: a missing folder is Io; a folder that is a link, not a
// folder, or leads out of the metadata folder is WorkspaceUnavailable.
Result<void> ensure_workspace_metadata_layout(const std::filesystem::path& root, std::string_view device_id);

// The layout checks of a run of document writes (one publication's files): the whole layout before the
// first write, then before each later one only the folders that write passes through (the device's
// temporary folder, the target folder and those between them and the metadata folder), which is where a
// change by another program meanwhile would lead a file elsewhere. The folders the run does not write
// into are left as the first check found them. Failures as ensure_workspace_metadata_layout's.
class LayoutChecks {
public:
    LayoutChecks(std::filesystem::path root, std::string_view device_id)
        : root_(std::move(root)), device_id_(device_id) {}
    // `target_folder` lies inside the metadata folder.
    Result<void> before_write_into(const std::filesystem::path& target_folder);
    const std::filesystem::path& root() const { return root_; }
    std::string_view device_id() const { return device_id_; }

private:
    std::filesystem::path root_;
    std::string device_id_;
    bool layout_checked_ = false;
};

// ---- links, placeholders, providers ------------------------------------------------------------------

// False for an entry that is neither a link nor a placeholder; true for a cloud placeholder whose
// content is on this device. A symbolic link, or a folder that is the root of another mounted file
// system (a junction to elsewhere), is UnsafeWorldPackage; a placeholder whose content is elsewhere is
// CloudPlaceholderUnavailable. Linux has no cloud placeholders: only the test seam below makes one.
Result<bool> check_placeholder_or_link(const std::filesystem::path& path);

// The cloud provider that synchronises `path`, at most 80 characters; none here ("Custom folder").
std::optional<std::string> detect_cloud_sync_provider(const std::filesystem::path& path);

// ---- for tests; defined only in builds with VANTAREL_TEST_HOOKS ----------------------------------------

enum class PlaceholderState : std::uint8_t { Present, OnlineOnly };

// Makes chosen paths look like cloud placeholders, or like folders a named provider synchronises, for
// the lifetime of the seam (one at a time).
struct CloudSeam {
    std::function<std::optional<PlaceholderState>(const std::filesystem::path&)> placeholder = {};
    std::function<std::optional<std::string>(const std::filesystem::path&)> provider = {};
};
class ScopedCloudSeam {
public:
    explicit ScopedCloudSeam(CloudSeam seam);
    ~ScopedCloudSeam();
    ScopedCloudSeam(const ScopedCloudSeam&) = delete;
    ScopedCloudSeam& operator=(const ScopedCloudSeam&) = delete;
};

// ---- reading -----------------------------------------------------------------------------------------

// Depth, value-count, string and member-name limits; PortableWorkspaceLimitExceeded past any of them.
Result<void> check_json_nesting(const json::Value& value);

// The checks every reader makes of a document (the strict parse, then check_json_nesting), made on the
// events that write one, by a writer that keeps nothing: a text written alongside it reads back as a
// document exactly when they pass, so the writer of a published document need not parse it again. A
// member name given twice in one object or text that is not UTF-8, which the parser refuses, is
// InvalidWorkspaceMetadata; over a parsed tree (check_json_nesting) only the limits are looked at.
class ReaderChecks {
public:
    enum class Source : std::uint8_t { Written, Parsed };
    explicit ReaderChecks(Source source = Source::Written) : written_(source == Source::Written) {}

    void null() { value(); }
    void boolean(bool) { value(); }
    void integer(std::int64_t i);
    void uinteger(std::uint64_t u);
    void floating(double) { value(); }
    void string(std::string_view s);
    void begin_array();
    void end_array() { --depth_; }
    void begin_object();
    void key(std::string_view name);
    void end_object();

    // The first check that failed, if any.
    Result<void> result() const;

private:
    void value();
    void refuse(ErrorKind kind) {
        if (!refused_) refused_ = kind;
    }

    bool written_;
    unsigned depth_ = 0;
    std::size_t count_ = 0;
    std::optional<ErrorKind> refused_;
    // The names of each open object, innermost last (only for written documents).
    std::vector<std::vector<std::string_view>> names_;
    std::size_t open_objects_ = 0;
};

// The document's bytes after the file checks: Io when its metadata cannot be read, UnsafeWorldPackage for
// a link, InvalidWorkspaceMetadata for anything but a regular file, a size over `cap`, or a file that
// grew past the cap while being read.
Result<std::string> read_document_bytes_bounded(const std::filesystem::path& path, std::size_t cap);

// Whether the document holds exactly `expected`, after the same checks and with the same failures as
// read_document_bytes_bounded: its bytes are compared as they are read, never held whole (the read-back
// of a file just written).
Result<bool> document_bytes_equal(const std::filesystem::path& path, std::string_view expected, std::size_t cap);

namespace detail {
// One JSON value (only space, tab, line feed and carriage return after it, a repeated member refused),
// walked with check_json_nesting.
Result<json::Document> parse_checked_document(std::string_view bytes);
}  // namespace detail

// The typed read: bounded bytes, the JSON limits, then the record's strict reader. Checks of the
// record's content (formats, versions, ids) belong to the caller. `bytes_read`, when given, receives the
// size of what was read.
template <json::Codable T>
Result<T> read_workspace_document(const std::filesystem::path& path, std::size_t cap,
                                  std::size_t* bytes_read = nullptr) {
    const std::string bytes = VANTAREL_TRY(read_document_bytes_bounded(path, cap));
    if (bytes_read != nullptr) *bytes_read = bytes.size();
    const json::Document doc = VANTAREL_TRY(detail::parse_checked_document(bytes));
    auto record = json::read_value<T>(doc.root(), json::ReadMode::Strict);
    if (!record) return fail(ErrorKind::InvalidWorkspaceMetadata);
    return std::move(record).value();
}

// ---- writing -----------------------------------------------------------------------------------------

// Whether a published document's folder is flushed after the move. `Later` is for a writer of many
// documents into one folder that flushes it once (platform::flush_folder) before anything that relies
// on them becomes durable.
enum class FolderFlush : std::uint8_t { Now, Later };

namespace detail {
// The published-document write once the record is serialised: layout check, temporary file, read-back
// through `read_back` (which compares), no-replace move.
Result<void> publish_document_text(const std::filesystem::path& root, std::string_view device_id,
                                   const std::filesystem::path& target, std::string_view text,
                                   const std::function<Result<void>(const std::filesystem::path&)>& read_back,
                                   FolderFlush flush = FolderFlush::Now);
// The same for a writer that has just run ensure_workspace_metadata_layout itself. The temporary file is
// named `temporary_prefix`, a new UUID and ".partial" (poster assets are "asset-…").
Result<void> publish_document_text_in_checked_layout(
    const std::filesystem::path& root, std::string_view device_id, const std::filesystem::path& target,
    std::string_view text, const std::function<Result<void>(const std::filesystem::path&)>& read_back,
    FolderFlush flush = FolderFlush::Now, std::string_view temporary_prefix = {});

// The same in two steps, for a writer of several documents that starts each one's write before it waits
// for the first: the temporary file written and its flush begun; then its flush awaited (unless the
// writer finished the file itself), the read-back and the move. A started document that is never
// finished leaves no temporary file.
struct StartedDocument {
    std::filesystem::path target;
    std::filesystem::path temporary;
    platform::StartedFile file;
};
Result<StartedDocument> start_document_text_in_checked_layout(const std::filesystem::path& root,
                                                              std::string_view device_id,
                                                              const std::filesystem::path& target,
                                                              std::string_view text,
                                                              std::string_view temporary_prefix = {});
Result<void> finish_document_text(StartedDocument& started,
                                  const std::function<Result<void>(const std::filesystem::path&)>& read_back,
                                  FolderFlush flush = FolderFlush::Now);
Result<void> replace_document_text(const std::filesystem::path& target, std::string_view text);

// The indented file form of a published document, within its cap.
template <json::Codable T>
Result<std::string> published_document_text(const T& record, std::size_t cap) {
    auto text = records::workspace::to_indented_finite(record);
    if (!text) return fail(ErrorKind::InvalidWorkspaceMetadata);
    if (text->size() > cap) return fail(ErrorKind::PortableWorkspaceLimitExceeded);
    return std::move(text).value();
}
}  // namespace detail

// Writes a document into the metadata folder of `root` for `device_id`, never over an existing one
// (WorkspaceIdentityMismatch). After a failure past the temporary file's creation that file stays in the
// device's temporary folder, under a name every scan skips.
template <json::Codable T>
Result<void> write_workspace_document(const std::filesystem::path& root, std::string_view device_id,
                                      const std::filesystem::path& target, const T& record, std::size_t cap) {
    const std::string text = VANTAREL_TRY(detail::published_document_text(record, cap));
    return detail::publish_document_text(root, device_id, target, text,
                                         [&](const std::filesystem::path& written) -> Result<void> {
                                             const T stored = VANTAREL_TRY(read_workspace_document<T>(written, cap));
                                             auto meant = records::workspace::canonical_bytes(record);
                                             auto got = records::workspace::canonical_bytes(stored);
                                             if (!meant || !got || *meant != *got)
                                                 return fail(ErrorKind::InvalidWorkspaceMetadata);
                                             return {};
                                         });
}

// Replaces `target` whole (or creates it) through a temporary sibling ".vantarel-{uuid}.partial".
template <json::Codable T>
Result<void> replace_document_file(const std::filesystem::path& target, const T& record, std::size_t cap) {
    auto text = records::workspace::to_indented_finite(record);
    if (!text) return fail(ErrorKind::CorruptData);
    if (text->size() > cap) return fail(ErrorKind::PortableWorkspaceLimitExceeded);
    return detail::replace_document_text(target, *text);
}

// ---- names -------------------------------------------------------------------------------------------

// True for a ".partial" file or anything below a folder named "temporary": never taken for a document.
bool is_partial_or_temporary_name(const std::filesystem::path& path);

}  // namespace vantarel::portable
