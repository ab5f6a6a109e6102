#include "portable/sync/poster_assets.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <future>
#include <string>
#include <system_error>
#include <vector>

#include "platform/durable_files.hpp"
#include "portable/sync/contested_places.hpp"
#include "portable/sync/invalid_metadata.hpp"
#include "portable/sync/payload_members.hpp"
#include "portable/workspace_documents.hpp"
#include "rules/canonical_text.hpp"
#include "rules/image_header.hpp"
#include "storage/posters/posters.hpp"
#include "util/hex.hpp"

namespace vantarel::portable::sync {
namespace {

namespace fs = std::filesystem;
using std::string_view_literals::operator""sv;

// A store file read whole (no link followed, a plain file of at most 8 MiB) and recognised as an image;
// InvalidWorkspaceMetadata for anything else but the read failures themselves.
Result<rules::ValidatedImage> read_store_file(const fs::path& path) {
    auto bytes = read_document_bytes_bounded(path, rules::kMaxImageBytes);
    if (!bytes) {
        const ErrorKind kind = bytes.error().kind();
        if (kind == ErrorKind::Io || kind == ErrorKind::UnsafeWorldPackage ||
            kind == ErrorKind::CloudPlaceholderUnavailable)
            return Unexpected(std::move(bytes).error());
        return invalid_metadata();
    }
    auto image = rules::sniff_image_header(std::vector<std::uint8_t>(bytes->begin(), bytes->end()));
    if (!image) return invalid_metadata();
    return std::move(image).value();
}

}  // namespace

fs::path portable_asset_store_dir(const fs::path& workspace_root) {
    return metadata_root_of(workspace_root) / "assets" / "sha256";
}

Result<void> verify_stored_poster_asset(const fs::path& workspace_root, std::string_view digest_hex) {
    const std::vector<std::uint8_t> wanted = VANTAREL_TRY(rules::decode_hex_bounded(digest_hex));
    if (wanted.size() != 32) return invalid_metadata();
    const rules::ValidatedImage image =
        VANTAREL_TRY(read_store_file(portable_asset_store_dir(workspace_root) / std::string(digest_hex)));
    if (!std::equal(wanted.begin(), wanted.end(), image.digest.begin())) return invalid_metadata();
    return {};
}

namespace {

// The read-back of a stored asset: the digest names these very bytes, so the same bytes read back have
// the same digest.
Result<void> read_back_same_bytes(const fs::path& written, std::string_view text) {
    if (!VANTAREL_TRY(document_bytes_equal(written, text, rules::kMaxImageBytes))) return fail(ErrorKind::CorruptData);
    return {};
}

std::string_view bytes_text(const rules::ValidatedImage& image) {
    const std::span<const std::uint8_t> bytes = image.bytes;
    return std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// store_poster_asset_file once the workspace's layout is known to be sound.
Result<void> store_in_checked_layout(const ActiveWorkspaceLayout& workspace, const rules::ValidatedImage& image,
                                     FolderFlush flush) {
    const std::string digest_hex = util::hex_lower(util::ByteView(image.digest));
    const fs::path target = portable_asset_store_dir(workspace.managed_root) / digest_hex;
    const auto check_existing = [&] { return verify_stored_poster_asset(workspace.managed_root, digest_hex); };
    struct stat existing {};
    if (::lstat(target.c_str(), &existing) == 0) return check_existing();

    const std::string_view text = bytes_text(image);
    auto stored = detail::publish_document_text_in_checked_layout(
        workspace.managed_root, workspace.device_id, target, text,
        [&](const fs::path& written) { return read_back_same_bytes(written, text); }, flush, "asset-");
    // Another device stored the same content meanwhile: the move never replaces, and the file is checked.
    if (!stored && stored.error().kind() == ErrorKind::WorkspaceIdentityMismatch) return check_existing();
    return stored;
}

// An asset row's bytes are the image it describes: the digest, type, size and dimensions all agree.
Result<rules::ValidatedImage> checked_row_image(storage::PosterAssetColumns row) {
    auto image = rules::sniff_image_header(std::move(row.bytes));
    if (!image) return fail(ErrorKind::CorruptData);
    const std::vector<std::uint8_t>& digest = row.digest;
    if (digest.size() != image->digest.size() || !std::equal(digest.begin(), digest.end(), image->digest.begin()) ||
        row.mime_type != image->mime_type || row.width != image->width || row.height != image->height ||
        row.size_bytes != static_cast<std::int64_t>(image->bytes.size()))
        return fail(ErrorKind::CorruptData);
    return std::move(image).value();
}

// How many assets of one envelope are on their way to the disk at once: enough to keep the disk's queue
// busy with their writes, few enough to hold their bytes in memory.
constexpr std::size_t kAssetsInFlight = 8;

}  // namespace

Result<void> store_poster_asset_file(const ActiveWorkspaceLayout& workspace, const rules::ValidatedImage& image,
                                     FolderFlush flush) {
    VANTAREL_TRY(ensure_workspace_metadata_layout(workspace.managed_root, workspace.device_id));
    return store_in_checked_layout(workspace, image, flush);
}

PosterAssetPublisher::Flushers::~Flushers() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    work_.notify_all();
    for (std::thread& thread : threads_) thread.join();
}

void PosterAssetPublisher::Flushers::serve() {
    std::unique_lock lock(mutex_);
    for (;;) {
        ++idle_;
        work_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
        --idle_;
        if (queue_.empty()) return;  // stopping, with nothing left to flush
        std::packaged_task<Expected<void, IoError>()> task = std::move(queue_.front());
        queue_.pop_front();
        lock.unlock();
        task();
        lock.lock();
    }
}

std::future<Expected<void, IoError>> PosterAssetPublisher::Flushers::flush(platform::StartedFile& file,
                                                                           std::size_t most_threads) {
    std::packaged_task<Expected<void, IoError>()> task([&file] { return file.finish(); });
    std::future<Expected<void, IoError>> done = task.get_future();
    std::unique_lock lock(mutex_);
    if (idle_ <= queue_.size() && threads_.size() < most_threads) {
        try {
            threads_.emplace_back([this] { serve(); });
        } catch (const std::system_error&) {
            // No thread to be had at all: the file is flushed here and now.
            if (threads_.empty()) {
                lock.unlock();
                task();
                return done;
            }
        }
    }
    queue_.push_back(std::move(task));
    lock.unlock();
    work_.notify_one();
    return done;
}

PosterAssetPublisher::~PosterAssetPublisher() { give_up(); }

// Assets still under way leave no temporary file behind, flushed or not, and no flush still running.
void PosterAssetPublisher::give_up() {
    for (PendingAsset& asset : pending_) {
        if (asset.flushed.valid()) asset.flushed.wait();
        ::unlink(asset.started.temporary.c_str());
    }
    pending_.clear();
}

Result<void> PosterAssetPublisher::finish(PendingAsset& asset) {
    VANTAREL_TRY(platform::as_core_result(asset.flushed.get()));
    const std::string_view text = bytes_text(asset.image);
    auto stored = detail::finish_document_text(
        asset.started, [&](const fs::path& written) { return read_back_same_bytes(written, text); },
        FolderFlush::Later);
    // Another device stored the same content meanwhile: the move never replaces, and the file is checked.
    if (!stored && stored.error().kind() == ErrorKind::WorkspaceIdentityMismatch)
        return verify_stored_poster_asset(workspace_.managed_root, asset.digest_hex);
    return stored;
}

// Finishes the oldest assets under way until at most `keep` are; after a failure the others are given
// up (their temporary files removed), so that none is left writing once the envelope is.
Result<void> PosterAssetPublisher::settle(std::size_t keep) {
    while (pending_.size() > keep) {
        Result<void> finished = finish(pending_.front());
        pending_.pop_front();
        if (!finished) {
            give_up();
            return finished;
        }
    }
    return {};
}

Result<std::optional<json::Document>> PosterAssetPublisher::publish(std::string_view asset_id) {
    auto row = VANTAREL_TRY(storage::read_portable_poster_asset(connection_, asset_id));
    if (!row) return std::optional<json::Document>();
    if (row->bytes.size() > rules::kMaxImageBytes) return fail(ErrorKind::PortableWorkspaceLimitExceeded);
    // The layout is checked once for the envelope, before its first asset is written.
    if (!layout_checked_) {
        VANTAREL_TRY(checks_.before_write_into(portable_asset_store_dir(workspace_.managed_root)));
        layout_checked_ = true;
    }
    // The payload names the row's own digest; the envelope is stored only once the bytes were found to
    // have that digest and their file is durable.
    std::string digest_hex = util::hex_lower(util::ByteView(row->digest));
    json::Document doc;
    doc.set_root(object_of(doc, {
                                    {"id", string_in(doc, asset_id)},
                                    {"poster_owner", string_in(doc, row->poster_owner)},
                                    {"poster_id", string_in(doc, row->poster_id)},
                                    {"mime_type", string_in(doc, row->mime_type)},
                                    {"size_bytes", json::Value::integer(row->size_bytes)},
                                    {"sha256", string_in(doc, digest_hex)},
                                    {"width", json::Value::integer(row->width)},
                                    {"height", json::Value::integer(row->height)},
                                }));
    // The store folder is flushed once for the envelope, before its pending row is committed; a file
    // found already there is flushed with it, since its entry may not be durable yet. Bytes already being
    // stored for this envelope are only checked.
    stored_ = true;
    const bool store = digests_.insert(digest_hex).second;
    VANTAREL_TRY(settle(kAssetsInFlight - 1));
    rules::ValidatedImage image = VANTAREL_TRY(checked_row_image(std::move(*row)));
    if (!store) return std::optional<json::Document>(std::move(doc));
    const fs::path target = portable_asset_store_dir(workspace_.managed_root) / digest_hex;
    struct stat existing {};
    if (::lstat(target.c_str(), &existing) == 0) {
        VANTAREL_TRY(verify_stored_poster_asset(workspace_.managed_root, digest_hex));
        return std::optional<json::Document>(std::move(doc));
    }
    detail::StartedDocument started = VANTAREL_TRY(detail::start_document_text_in_checked_layout(
        workspace_.managed_root, workspace_.device_id, target, bytes_text(image), "asset-"));
    pending_.push_back({std::move(image), std::move(digest_hex), std::move(started), {}});
    // The element stays where it is until it is finished or given up, both of which wait for the flush.
    PendingAsset& asset = pending_.back();
    asset.flushed = flushers_.flush(asset.started.file, kAssetsInFlight);
    return std::optional<json::Document>(std::move(doc));
}

Result<void> PosterAssetPublisher::make_durable() {
    VANTAREL_TRY(settle(0));
    if (!stored_) return {};
    stored_ = false;
    return platform::as_core_result(platform::flush_folder(portable_asset_store_dir(workspace_.managed_root)));
}

Result<void> apply_poster_asset_mutation(storage::Connection& connection, const ActiveWorkspaceLayout& workspace,
                                         std::string_view asset_id, const json::Value& payload,
                                         const records::workspace::ChangeEnvelope* claimant) {
    static constexpr std::array kKeys{"id"sv,         "poster_owner"sv, "poster_id"sv, "mime_type"sv,
                                      "size_bytes"sv, "sha256"sv,       "width"sv,     "height"sv};
    if (!payload.is_object()) return invalid_metadata();
    for (const json::Member& m : payload.as_object())
        if (std::find(kKeys.begin(), kKeys.end(), m.name) == kKeys.end()) return invalid_metadata();
    const std::string_view digest_hex = VANTAREL_TRY(require_string_member(payload, "sha256"));
    const std::vector<std::uint8_t> digest = VANTAREL_TRY(rules::decode_hex_bounded(digest_hex));
    if (digest.size() != 32) return invalid_metadata();
    // The name is joined only after it decoded to a digest: 64 lower-case hexadecimal digits.
    const fs::path file = portable_asset_store_dir(workspace.managed_root) / std::string(digest_hex);
    struct stat attributes {};
    if (::lstat(file.c_str(), &attributes) != 0) {
        if (errno == ENOENT) return fail(ErrorKind::PortableWorkspaceDependencyPending);
        return Unexpected(CoreError::io(IoError::from_errno(errno)));
    }
    rules::ValidatedImage image = VANTAREL_TRY(read_store_file(file));
    const auto mime = require_string_member(payload, "mime_type");
    const auto size = require_integer_member(payload, "size_bytes");
    const auto width = require_integer_member(payload, "width");
    const auto height = require_integer_member(payload, "height");
    if (!std::equal(digest.begin(), digest.end(), image.digest.begin()) || !mime || *mime != image.mime_type || !size ||
        *size != static_cast<std::int64_t>(image.bytes.size()) || !width || *width != image.width || !height ||
        *height != image.height)
        return invalid_metadata();
    const std::string_view owner = VANTAREL_TRY(require_string_member(payload, "poster_owner"));
    const std::string_view poster = VANTAREL_TRY(require_string_member(payload, "poster_id"));
    if (claimant != nullptr && VANTAREL_TRY(claim_contested_places(connection, *claimant, "poster_asset", asset_id,
                                                                   payload)) == PlaceClaim::Displaced)
        return {};
    return storage::upsert_incoming_poster_asset(
        connection, {asset_id, owner, poster, *mime, *size, digest, *width, *height, image.bytes});
}

}  // namespace vantarel::portable::sync
