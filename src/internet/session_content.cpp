// What the content commands read from the open session: folder pages, content records and the files
// that the save commands copy.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "internet/internet_sessions.hpp"
#include "internet/session_downloads.hpp"
#include "platform/file_handle.hpp"
#include "util/unicode.hpp"
#include "util/uuid.hpp"

namespace vantarel::internet {
namespace fs = std::filesystem;

namespace {

Unexpected<CoreError> invalid() { return Unexpected(CoreError(ErrorKind::InvalidInternetWorldContent)); }

// Narrows the entry lookup to files, so a folder's identifier is refused like invalid content.
// Callers use the pointer only inside their read_session callback and copy out what they need.
Result<const InternetSessionEntry*> find_file(const InternetWorldSession& session, std::string_view object_id,
                                              std::string_view entry_id) {
    const InternetSessionEntry* entry = VANTAREL_TRY(find_session_entry(session, object_id, entry_id));
    if (!entry->is_file) return invalid();
    return entry;
}

// A text file of at most 1 MiB that is valid UTF-8.
Result<std::string> read_text(const fs::path& file) {
    // O_NOFOLLOW makes the open fail when the last part of the path is a symbolic link, so text is
    // read only from the stored file itself.
    const platform::FileHandle handle(::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!handle.valid()) return invalid();
    std::string text;
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t n = ::read(handle.get(), buffer, sizeof buffer);
        // A read interrupted by a signal has delivered nothing and is simply repeated.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return invalid();
        if (n == 0) break;
        // Tested before appending, on the bytes really read and not on the recorded size. Sixteen
        // full buffers of 64 KiB make exactly 1 MiB and pass; one byte more is refused.
        if (text.size() + static_cast<std::size_t>(n) > kMaxTextContentBytes) return invalid();
        text.append(buffer, static_cast<std::size_t>(n));
    }
    // Checked on the whole text, since a read may end in the middle of a multi-byte character.
    if (!util::is_valid_utf8(text)) return invalid();
    return text;
}

// Holds its own copies of the path, name and size, so it can leave the read_session callback and
// serve a copy made afterwards.
struct WebsiteFileRecord {
    fs::path path;
    SessionFileName name;
};

// A session with another role answers as expired, whereas a converted page whose file was not
// recorded is invalid content. The name is a fixed one for each kind of file, not the stored
// file's name.
Result<WebsiteFileRecord> website_file(const InternetWorldSession& session, WebsiteFile file) {
    if (session.package_role != kWebsiteFallbackRole) return fail(ErrorKind::InternetWorldSessionExpired);
    const auto& path = file == WebsiteFile::Source ? session.website_source_file : session.website_world_file;
    if (!path) return invalid();
    return WebsiteFileRecord{*path,
                             {std::string(file == WebsiteFile::Source ? kWebsiteSourceName : kWebsiteWorldName),
                              file == WebsiteFile::Source ? session.website_source_size : session.website_world_size}};
}

// Answers with the name chosen in `destination`, not the session's: an entry "a.txt" saved as
// "b.txt" gives "b.txt". The size is the recorded one passed in.
Result<SessionFileName> copy_to(const fs::path& source, std::uint64_t size, const fs::path& destination) {
    VANTAREL_TRY(copy_session_file_to_destination(source, size, destination));
    return SessionFileName{destination.filename().string(), size};
}

}  // namespace

// Nothing is put between the media base and the session identifier, so the base has to end with
// its own separator.
std::string InternetWorldService::media_address(std::string_view session_id, std::string_view entry_id) const {
    return site_.media_base + std::string(session_id) + "/" + std::string(entry_id);
}

// The entry gets no parent and is added to no children list, so folder pages do not show it; it is
// reached through the address in `poster_assets`. Adding the same asset key again points the key
// to the new entry, while the earlier one stays in `tables.entries`.
void InternetWorldService::add_poster_artwork(std::string_view session_id, SessionContentTables& tables,
                                              PosterAssetTable& poster_assets, std::string_view asset_key,
                                              const fs::path& stored, std::string name, std::string mime_type,
                                              std::uint64_t size_bytes) const {
    InternetSessionEntry entry;
    entry.id = util::Uuid::new_v7().to_string();
    entry.name = std::move(name);
    entry.mime_type = std::move(mime_type);
    entry.local_file = stored;
    entry.size_bytes = size_bytes;
    entry.is_file = true;
    entry.content_kind = records::InternetContentKind::Image;
    // Copied because the entry is moved away on the next line and the identifier is needed once
    // more after that.
    const std::string id = entry.id;
    tables.entries.emplace(id, std::move(entry));
    poster_assets[std::string(asset_key)] = {id, media_address(session_id, id)};
}

Result<records::FolderViewDto> InternetWorldService::internet_folder_view_page(std::string_view session_id,
                                                                               std::string_view object_id,
                                                                               std::string_view folder_id,
                                                                               std::uint32_t page) const {
    return read_session(session_id, [&](const InternetWorldSession& session) -> Result<records::FolderViewDto> {
        const auto root = session.object_roots.find(std::string(object_id));
        if (root == session.object_roots.end()) return invalid();
        const InternetSessionEntry* folder = VANTAREL_TRY(find_session_entry(session, object_id, folder_id));
        if (folder->is_file) return invalid();

        // A folder without a children list counts as empty, not as an error. The static vector
        // lets the reference below bind to either list without copying.
        static const std::vector<std::string> kNone;
        const auto listed = session.children.find(folder->id);
        const std::vector<std::string>& children = listed == session.children.end() ? kNone : listed->second;
        const std::size_t count = children.size();
        // Rounds up, with at least one page so that page 0 of an empty folder is valid. If a page
        // held 100 entries, 250 children would give 3 pages, the last starting at index 200.
        const std::size_t pages = std::max<std::size_t>(1, (count + kFolderPageEntries - 1) / kFolderPageEntries);
        if (page >= pages) return invalid();

        records::FolderViewDto view;
        view.box_id = std::string(object_id);
        view.directory_id = std::string(folder_id);
        view.page = page;
        view.page_count = static_cast<std::uint32_t>(pages);
        view.total_entry_count = count;
        const std::size_t first = static_cast<std::size_t>(page) * kFolderPageEntries;
        for (std::size_t i = first; i < std::min(first + kFolderPageEntries, count); ++i) {
            const auto child = session.entries.find(children[i]);
            // A listed child without an entry fails the whole page; skipping it would leave fewer
            // entries than the total announces.
            if (child == session.entries.end()) return invalid();
            const InternetSessionEntry& entry = child->second;
            // Files and folders go to separate lists, but pages are cut from the mixed children
            // list, so one page may hold only files or only folders.
            if (entry.is_file) {
                records::FileEntryDto file;
                file.id = entry.id;
                file.name = entry.name;
                file.size_bytes = entry.size_bytes;
                view.files.push_back(std::move(file));
            } else {
                records::FolderEntryDto sub;
                sub.id = entry.id;
                sub.name = entry.name;
                if (const auto own = session.children.find(entry.id); own != session.children.end())
                    sub.direct_entry_count = own->second.size();
                view.folders.push_back(std::move(sub));
            }
        }

        // From the folder up to the object's root; a chain that never gets there is refused.
        std::string current(folder_id);
        // A chain without repeats visits each entry at most once, so the limit ends a loop of
        // parents. With 3 entries, a loop stops after 4 steps, and its last step is not the root,
        // which the test below refuses.
        for (std::size_t hops = 0; hops <= session.entries.size(); ++hops) {
            const InternetSessionEntry* step = VANTAREL_TRY(find_session_entry(session, object_id, current));
            view.breadcrumbs.push_back({step->id, step->name});
            if (step->id == root->second || !step->parent_id) break;
            current = *step->parent_id;
        }
        // Must run before the reversal, while the topmost step is still at the back.
        if (view.breadcrumbs.empty() || view.breadcrumbs.back().id != root->second) return invalid();
        std::reverse(view.breadcrumbs.begin(), view.breadcrumbs.end());
        // At the object's root the parent stays unset, even if the entry has one, so browsing
        // cannot leave the object.
        if (folder->id != root->second) view.parent_id = folder->parent_id;
        return view;
    });
}

Result<records::InternetContentDto> InternetWorldService::internet_content_of_entry(std::string_view session_id,
                                                                                    std::string_view object_id,
                                                                                    std::string_view entry_id) const {
    return read_session(session_id, [&](const InternetWorldSession& session) -> Result<records::InternetContentDto> {
        const InternetSessionEntry* entry = VANTAREL_TRY(find_file(session, object_id, entry_id));
        records::InternetContentDto content;
        content.entry_id = entry->id;
        content.name = entry->name;
        content.kind = entry->content_kind;
        content.mime_type = entry->mime_type;
        content.size_bytes = entry->size_bytes;
        // Text travels inside the answer, the media kinds give an address to load from, and a
        // download gives only its name, type and size; its bytes are fetched by the save command.
        switch (entry->content_kind) {
        case records::InternetContentKind::Text:
            if (!entry->local_file) return invalid();
            content.text = VANTAREL_TRY(read_text(*entry->local_file));
            break;
        case records::InternetContentKind::Image:
        case records::InternetContentKind::Pdf:
        case records::InternetContentKind::Video:
        case records::InternetContentKind::Audio:
            content.media_url = media_address(session.session_id, entry->id);
            break;
        case records::InternetContentKind::Download: break;
        }
        return content;
    });
}

// Needs no local file, as only the recorded name and size are answered; saving checks for the file
// itself.
Result<SessionFileName> InternetWorldService::internet_content_download_name(std::string_view session_id,
                                                                             std::string_view object_id,
                                                                             std::string_view entry_id) const {
    return read_session(session_id, [&](const InternetWorldSession& session) -> Result<SessionFileName> {
        const InternetSessionEntry* entry = VANTAREL_TRY(find_file(session, object_id, entry_id));
        return SessionFileName{entry->name, entry->size_bytes};
    });
}

Result<SessionFileName> InternetWorldService::save_internet_content_download(std::string_view session_id,
                                                                             std::string_view object_id,
                                                                             std::string_view entry_id,
                                                                             const fs::path& destination) const {
    // Path and size are taken under the read lock; the copy runs without it.
    const auto source = VANTAREL_TRY(read_session(
        session_id, [&](const InternetWorldSession& session) -> Result<std::pair<fs::path, std::uint64_t>> {
            const InternetSessionEntry* entry = VANTAREL_TRY(find_file(session, object_id, entry_id));
            if (!entry->local_file) return invalid();
            // The pair holds copies, so nothing refers to the session once read_session returns
            // and a long copy does not hold up a writer.
            return std::pair{*entry->local_file, entry->size_bytes};
        }));
    return copy_to(source.first, source.second, destination);
}

Result<SessionFileName> InternetWorldService::suggest_website_file_name(std::string_view session_id,
                                                                        WebsiteFile file) const {
    return read_session(session_id, [&](const InternetWorldSession& session) -> Result<SessionFileName> {
        return VANTAREL_TRY(website_file(session, file)).name;
    });
}

Result<SessionFileName> InternetWorldService::save_website_file_download(std::string_view session_id, WebsiteFile file,
                                                                         const fs::path& destination) const {
    // The role and the recorded path are checked here, so a refused request ends before the
    // destination is touched.
    const auto record = VANTAREL_TRY(
        read_session(session_id, [&](const InternetWorldSession& session) { return website_file(session, file); }));
    return copy_to(record.path, record.name.size_bytes, destination);
}

}  // namespace vantarel::internet
