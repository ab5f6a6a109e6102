#pragma once
// Poster artwork between devices: the bytes go once into the workspace's content-addressed store (named
// by their SHA-256), the change envelope carries only the digest and the describing fields, and the
// receiving device checks the stored file whole before it writes the row.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <filesystem>
#include <future>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_set>
#include <vector>

#include "error/result.hpp"
#include "json/value.hpp"
#include "portable/active_layout.hpp"
#include "portable/workspace_documents.hpp"
#include "records/workspace/change_envelope.hpp"
#include "rules/image_header.hpp"
#include "storage/database/database.hpp"

namespace vantarel::portable::sync {

// .vantarel/assets/sha256
std::filesystem::path portable_asset_store_dir(const std::filesystem::path& workspace_root);

// The store file named by the digest text is a plain file (no link) of at most 8 MiB holding a PNG, JPEG
// or WebP image whose SHA-256 is that digest. InvalidWorkspaceMetadata otherwise; Io, UnsafeWorldPackage
// or CloudPlaceholderUnavailable when it cannot be read as a plain local file.
Result<void> verify_stored_poster_asset(const std::filesystem::path& workspace_root, std::string_view digest_hex);

// Puts the image's bytes into the store under their digest text, never over an existing file; an
// existing file is only checked (InvalidWorkspaceMetadata when it is not this image). The image comes
// from sniff_image_header, so its digest is that of its bytes, and the file written is read back and
// compared with them byte for byte. With FolderFlush::Later the store folder is left for the caller to
// flush.
Result<void> store_poster_asset_file(const ActiveWorkspaceLayout& workspace, const rules::ValidatedImage& image,
                                     FolderFlush flush = FolderFlush::Now);

// The assets of one envelope: each row read, its bytes checked and stored, and the store folder flushed
// once for all of them. Their files are created, written and moved into the store one after the other
// (no two at once in the same folder), while the flushes of several run side by side; each file is
// flushed before its move, and make_durable finishes them all before it flushes the folder.
class PosterAssetPublisher {
public:
    // `checks` are the publication's, made once for its envelope's assets before the first is written.
    PosterAssetPublisher(storage::Connection& connection, const ActiveWorkspaceLayout& workspace, LayoutChecks& checks)
        : connection_(connection), workspace_(workspace), checks_(checks) {}
    PosterAssetPublisher(const PosterAssetPublisher&) = delete;
    PosterAssetPublisher& operator=(const PosterAssetPublisher&) = delete;
    ~PosterAssetPublisher();

    // The payload of a portable asset row; none when there is no such row. PortableWorkspaceLimitExceeded
    // past 8 MiB, CorruptData when the row does not describe its bytes. Their file is started here and
    // finished by a later call: make_durable answers for the last ones.
    Result<std::optional<json::Document>> publish(std::string_view asset_id);
    // Finishes every asset published so far, then makes their files durable in the store folder: before
    // the envelope that names them is. The first failure of any of them.
    Result<void> make_durable();

private:
    // The threads that flush this envelope's files, started as the flushes under way need them (no more
    // than are under way at once) and kept for the next ones, so that the envelope's assets do not each
    // start a thread of their own. They finish the flushes handed to them before they stop.
    class Flushers {
    public:
        Flushers() = default;
        Flushers(const Flushers&) = delete;
        Flushers& operator=(const Flushers&) = delete;
        ~Flushers();
        // The file's flush (StartedFile::finish), on one of the threads; on this one when none can start.
        std::future<Expected<void, IoError>> flush(platform::StartedFile& file, std::size_t most_threads);

    private:
        void serve();
        std::mutex mutex_;
        std::condition_variable work_;
        std::deque<std::packaged_task<Expected<void, IoError>()>> queue_;
        std::vector<std::thread> threads_;
        std::size_t idle_ = 0;
        bool stopping_ = false;
    };

    // An asset whose file is under way, its flush running on a flushing thread; its bytes are kept for
    // the read-back. The flush goes (waited for) before the file it flushes.
    struct PendingAsset {
        rules::ValidatedImage image;
        std::string digest_hex;
        detail::StartedDocument started;
        std::future<Expected<void, IoError>> flushed;
    };
    Result<void> finish(PendingAsset& asset);
    Result<void> settle(std::size_t keep);
    void give_up();

    storage::Connection& connection_;
    const ActiveWorkspaceLayout& workspace_;
    LayoutChecks& checks_;
    bool stored_ = false;
    bool layout_checked_ = false;
    std::unordered_set<std::string> digests_;  // the digests whose files this envelope stores
    Flushers flushers_;                        // outlives the flushes under way, which wait for them
    std::deque<PendingAsset> pending_;         // in the order the assets were published
};

// Writes the row of an incoming asset from the store's file. PortableWorkspaceDependencyPending while
// the file has not arrived; InvalidWorkspaceMetadata for a payload or file that do not agree. With a
// `claimant`, another asset of the same poster is settled first as a contested place.
Result<void> apply_poster_asset_mutation(storage::Connection& connection, const ActiveWorkspaceLayout& workspace,
                                         std::string_view asset_id, const json::Value& payload,
                                         const records::workspace::ChangeEnvelope* claimant = nullptr);

}  // namespace vantarel::portable::sync
