#include "internet/package_installation.hpp"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "internet/chunk_view.hpp"
#include "internet/session_assembly.hpp"
#include "internet/session_files.hpp"
#include "internet/source_catalogue.hpp"
#include "internet/world_chunks.hpp"
#include "package/package_reader.hpp"
#include "platform/durable_files.hpp"
#include "platform/file_handle.hpp"
#include "util/unicode.hpp"
#include "util/uuid.hpp"
#include "zip/zip_reader.hpp"

namespace vantarel::internet {
namespace fs = std::filesystem;
using namespace records::world;

namespace {

constexpr std::string_view kContentPrefix = "content/";
constexpr std::string_view kPosterPrefix = "assets/posters/";

Result<void> cancelled(const std::atomic<bool>& cancel) {
    if (cancel.load()) return fail(ErrorKind::InternetWorldLoadCancelled);
    return {};
}

Result<void> make_folders(const fs::path& folder) {
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) return fail(ErrorKind::InternetWorldNetwork);
    return {};
}

// Streams one file entry into its place; the read stops one byte past the largest
// unpacked size, whatever the header declares.
Result<void> unpack_file(zip_t* archive, zip_uint64_t index, std::uint64_t declared, const fs::path& target,
                         const std::atomic<bool>& cancel) {
    NewSessionFile file = VANTAREL_TRY(NewSessionFile::create(target));
    VANTAREL_TRY(cancelled(cancel));
    VANTAREL_TRY(zip::read_zip_entry_chunks(
        archive, index, kMaxSessionFileBytes + 1,
        [&](std::string_view chunk) -> Result<void> {
            VANTAREL_TRY(file.write(chunk));
            return cancelled(cancel);
        },
        [](CoreError) { return CoreError(ErrorKind::InvalidWorldPackage); }));
    VANTAREL_TRY(file.place(declared));
    return {};
}

// Entries unpacked besides "content/" and "assets/posters/": the declared poster artwork, which
// format version 5 stores hash-addressed directly below "assets/".
using ArtworkNames = std::unordered_set<std::string>;

// Where an archive entry lands below the package folder; none for an entry that stays in the archive.
struct UnpackTarget {
    fs::path path;
    bool folder = false;
    std::uint64_t declared = 0;
};

Result<std::optional<UnpackTarget>> unpack_target(zip_t* archive, zip_uint64_t index, const fs::path& package_folder,
                                                  const ArtworkNames& artwork) {
    const auto view = zip::read_zip_entry_view(archive, index, zip::ZipNameEncoding::Guess);
    if (!view) return fail(ErrorKind::InvalidWorldPackage);
    // A folder is told by its name as stored, before its trailing separators are cut.
    const bool folder = view->name.ends_with('/') || view->name.ends_with('\\');
    std::string name = view->name;
    while (name.ends_with('/')) name.pop_back();
    if (name.empty()) return std::nullopt;
    if (!name.starts_with(kContentPrefix) && !name.starts_with(kPosterPrefix) && !(!folder && artwork.contains(name)))
        return std::nullopt;
    if (view->is_link()) return fail(ErrorKind::UnsafeWorldPackage);
    fs::path target = VANTAREL_TRY(package_target(package_folder, name, ErrorKind::UnsafeWorldPackage));
    return UnpackTarget{std::move(target), folder, view->declared_size};
}

// Unpacks the files the package reader inflates while it verifies them, so that each is inflated once.
// A failure is kept with its entry's index rather than stopping the reader, so that the installation
// answers failures in the order it always has: the reader's first, then the entries' in index order.
class ReaderUnpacking final : public package::EntryCopies {
public:
    ReaderUnpacking(const fs::path& package_folder, const ArtworkNames& artwork, const std::atomic<bool>& cancel)
        : package_folder_(package_folder), artwork_(artwork), cancel_(cancel) {}

    std::unique_ptr<package::EntryCopy> copy(zip_t* archive, zip_uint64_t index) override {
        if (failure_) return nullptr;
        auto target = unpack_target(archive, index, package_folder_, artwork_);
        if (!target) return record(index, std::move(target.error()));
        if (!*target || (*target)->folder) return nullptr;
        auto file = NewSessionFile::create((*target)->path);
        if (!file) return record(index, std::move(file.error()));
        return std::make_unique<Copy>(*this, index, std::move(*file), (*target)->declared);
    }

    bool unpacked(zip_uint64_t index) const { return unpacked_.contains(index); }
    // The failure of the entry at `index`, if it is the one that failed.
    std::optional<CoreError> take_failure_at(zip_uint64_t index) {
        if (!failure_ || failure_->first != index) return std::nullopt;
        return std::move(failure_->second);
    }

private:
    class Copy final : public package::EntryCopy {
    public:
        Copy(ReaderUnpacking& owner, zip_uint64_t index, NewSessionFile file, std::uint64_t declared)
            : owner_(owner), index_(index), file_(std::move(file)), declared_(declared) {}
        // Only a cancellation stops the reader; the copy's other failures wait for their turn.
        Result<void> write(std::string_view block) override {
            VANTAREL_TRY(cancelled(owner_.cancel_));
            if (!failed_) failed_ = !owner_.keep_going(index_, file_.write(block));
            return {};
        }
        void keep() override {
            if (failed_) return;
            auto placed = file_.place(declared_);
            if (owner_.keep_going(index_, placed ? Result<void>{} : Unexpected(std::move(placed.error()))))
                owner_.unpacked_.insert(index_);
        }

    private:
        ReaderUnpacking& owner_;
        zip_uint64_t index_;
        NewSessionFile file_;
        std::uint64_t declared_;
        bool failed_ = false;
    };

    std::nullptr_t record(zip_uint64_t index, CoreError error) {
        if (!failure_) failure_.emplace(index, std::move(error));
        return nullptr;
    }
    bool keep_going(zip_uint64_t index, Result<void> step) {
        if (!step) record(index, std::move(step.error()));
        return step.has_value();
    }

    const fs::path& package_folder_;
    const ArtworkNames& artwork_;
    const std::atomic<bool>& cancel_;
    std::unordered_set<zip_uint64_t> unpacked_;
    std::optional<std::pair<zip_uint64_t, CoreError>> failure_;
};

Result<void> unpack_entry(zip_t* archive, zip_uint64_t index, const fs::path& package_folder,
                          const ArtworkNames& artwork, const std::atomic<bool>& cancel) {
    VANTAREL_TRY(cancelled(cancel));
    const auto target = VANTAREL_TRY(unpack_target(archive, index, package_folder, artwork));
    if (!target) return {};
    if (target->folder) return make_folders(target->path);
    return unpack_file(archive, index, target->declared, target->path, cancel);
}

}  // namespace

Result<InstalledInternetWorld> install_internet_package(const fs::path& session_folder, const fs::path& package_file,
                                                        std::string source_url, const std::atomic<bool>& cancel,
                                                        const InternetWorldService& service) {
    VANTAREL_TRY(cancelled(cancel));
    // The folder comes first so that the reader's pass can unpack what it verifies; whatever a failed
    // installation leaves goes with the session folder.
    const fs::path package_folder = session_folder / kPackageFolderName;
    if (::mkdir(package_folder.c_str(), 0700) != 0) return fail(ErrorKind::InternetWorldNetwork);
    // The artwork locations are known once the reader has returned the manifest: artwork outside
    // "assets/posters/" is unpacked after its pass, like folders.
    ArtworkNames artwork;
    ReaderUnpacking unpacking(package_folder, artwork, cancel);
    const package::LoadedWorldPackage loaded =
        VANTAREL_TRY(package::read_world_package_source(package_file, &unpacking));
    VANTAREL_TRY(cancelled(cancel));
    {
        // The very archive the reader validated, even if the name was replaced meanwhile.
        if (!loaded.archive_file || !loaded.archive_file->valid()) return fail(ErrorKind::InternetWorldNetwork);
        platform::FileHandle file(::dup(loaded.archive_file->get()));
        if (!file.valid() || ::lseek(file.get(), 0, SEEK_SET) != 0) return fail(ErrorKind::InternetWorldNetwork);
        const zip::ZipArchive archive = zip::open_zip_descriptor(file);
        if (!archive) return fail(ErrorKind::InvalidWorldPackage);
        for (const auto& asset : loaded.manifest.world.poster_assets.value_or(std::vector<PosterAssetBlueprint>{}))
            if (auto location = poster_asset_location_error(asset, loaded.manifest.format_version))
                artwork.insert(std::move(*location));
        // What the reader's pass did not unpack (folders, that artwork, and every entry of an older
        // format, whose reader inflates no content) is unpacked here, each entry in its turn.
        const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
        for (zip_int64_t at = 0; at < count; ++at) {
            const auto index = static_cast<zip_uint64_t>(at);
            if (unpacking.unpacked(index)) continue;
            if (auto failure = unpacking.take_failure_at(index)) return Unexpected(std::move(*failure));
            VANTAREL_TRY(unpack_entry(archive.get(), index, package_folder, artwork, cancel));
        }
    }
    if (::unlink(package_file.c_str()) != 0) return fail(ErrorKind::InternetWorldCleanup);
    VANTAREL_TRY(cancelled(cancel));

    const WorldPackageManifest& manifest = loaded.manifest;
    const WorldBlueprint& world = manifest.world;
    InstalledInternetWorld installed;
    installed.session_id = util::Uuid::new_v7().to_string();
    const ObjectIdTable object_ids = object_ids_of(world);

    // Each included source is walked once, for the first object that shows it.
    std::unordered_map<std::string, std::string> install_roots;
    for (const SourceBlueprint& source : world.sources) {
        if (source.availability == SourceAvailability::Placeholder) continue;
        const std::string location = VANTAREL_TRY(source_location_error(source, manifest.format_version));
        const fs::path root = VANTAREL_TRY(package_target(package_folder, location, ErrorKind::UnsafeWorldPackage));
        const auto object = std::find_if(world.objects.begin(), world.objects.end(),
                                         [&](const SourceObjectBlueprint& o) { return o.source_key == source.key; });
        if (object == world.objects.end())
            return Unexpected(CoreError::invalid_world_package("a remote source has no matching object"));
        install_roots[source.key] =
            VANTAREL_TRY(catalogue_tree(root, object->key, std::nullopt, cancel, installed.tables));
    }

    for (const PosterAssetBlueprint& asset : world.poster_assets.value_or(std::vector<PosterAssetBlueprint>{})) {
        const std::string location = VANTAREL_TRY(poster_asset_location_error(asset, manifest.format_version));
        const fs::path stored = VANTAREL_TRY(package_target(package_folder, location, ErrorKind::UnsafeWorldPackage));
        struct stat st {};
        if (::lstat(stored.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
            static_cast<std::uint64_t>(st.st_size) != asset.size_bytes)
            return fail(ErrorKind::InvalidWorldPackage);
        const std::string name = stored.filename().string();
        if (name.empty() || !util::is_valid_utf8(name)) return fail(ErrorKind::InvalidWorldPackage);
        service.add_poster_artwork(installed.session_id, installed.tables, installed.poster_assets, asset.key, stored,
                                   name, asset.mime_type, asset.size_bytes);
    }

    std::vector<records::InternetSourceDto> sources;
    for (const SourceObjectBlueprint& object : world.objects) {
        const auto source = std::find_if(world.sources.begin(), world.sources.end(),
                                         [&](const SourceBlueprint& s) { return s.key == object.source_key; });
        if (source == world.sources.end()) return fail(ErrorKind::InvalidWorldPackage);
        if (source->availability == SourceAvailability::Placeholder) continue;
        sources.push_back({object.key, install_roots.at(source->key), source->kind});
        installed.tables.object_roots[object.key] = sources.back().root_entry_id;
    }

    records::InternetWorldSessionDto record =
        VANTAREL_TRY(apply_online_restrictions(manifest, installed.session_id, std::move(source_url), object_ids,
                                               std::move(sources), installed.poster_assets));
    if (!world.spatial_chunks) return fail(ErrorKind::InvalidWorldPackage);
    const std::vector<SpatialChunkBlueprint>& chunks = *world.spatial_chunks;
    record.spatial_chunks = chunk_bounds(chunks);
    const auto selected =
        select_initial_chunks(chunks, world.entry_pose.x, world.entry_pose.z, world.grid_width, world.grid_depth);
    installed.initial_view = build_chunk_view(record, selected, true);
    installed.initial_view.loaded_chunk_ids.clear();
    for (const auto& chunk : selected) installed.initial_view.loaded_chunk_ids.push_back(chunk.id);
    for (const auto& chunk : chunks) installed.chunks.insert_or_assign(chunk.id, chunk);
    installed.session_record = std::move(record);
    VANTAREL_TRY(cancelled(cancel));
    return installed;
}

}  // namespace vantarel::internet
