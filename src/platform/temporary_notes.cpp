/*
 * Keeps one small file per live TemporaryNote in a shared notes folder and reads such files back
 * later. The constructor copies the folder setting under a mutex, then creates and writes its file
 * without the lock; the destructor unlinks it. A process that dies in between leaves the file
 * behind, and take_temporary_notes collects the paths from such leftovers and deletes them.
 */
#include "platform/temporary_notes.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <mutex>
#include <string>

#include "platform/file_calls.hpp"
#include "platform/file_handle.hpp"
#include "platform/readable_files.hpp"
#include "util/uuid.hpp"

namespace vantarel::platform {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kNoteExtension = ".note";
constexpr std::size_t kMaxNoteBytes = 4096 + 1;  // a path of PATH_MAX bytes and its line break

std::mutex notes_mutex;
fs::path notes_folder;

fs::path current_notes_folder() {
    // Returns a copy, so no caller touches the shared path after the lock is released.
    const std::lock_guard lock(notes_mutex);
    return notes_folder;
}

}  // namespace

void set_temporary_notes_folder(const fs::path& folder) {
    const std::lock_guard lock(notes_mutex);
    notes_folder = folder;
}

TemporaryNote::TemporaryNote(const fs::path& folder) {
    const fs::path notes = current_notes_folder();
    if (notes.empty() || !folder.is_absolute()) return;
    // EEXIST is the normal case once an earlier note has made the folder; missing parent folders
    // are not created.
    if (::mkdir(notes.c_str(), 0700) != 0 && errno != EEXIST) return;
    const fs::path note = notes / (util::Uuid::new_v7().to_string() + std::string(kNoteExtension));
    FileHandle file(::open(note.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!file.valid()) return;
    // The closing line break tells a whole note from one a kill cut short, which names no folder.
    const std::string text = folder.native() + "\n";
    if (write_all_to(file.get(), text.data(), text.size(), note.c_str()) != 0) {
        ::unlink(note.c_str());
        return;
    }
    // Set only after the whole write succeeded; on each early return it stays empty and the
    // destructor has nothing to unlink.
    note_ = note;
}

TemporaryNote::~TemporaryNote() {
    if (!note_.empty()) ::unlink(note_.c_str());
}

std::vector<fs::path> take_temporary_notes(const fs::path& folder) {
    std::vector<fs::path> folders;
    FileHandle listing_fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!listing_fd.valid()) return folders;
    // closedir closes the duplicate, leaving listing_fd open for the opens and unlinks below.
    DIR* listing = ::fdopendir(::dup(listing_fd.get()));
    if (!listing) return folders;
    // Names are gathered first so that no entry is deleted while readdir is still walking the
    // folder.
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(listing)) {
        const std::string_view name(entry->d_name);
        if (name.size() > kNoteExtension.size() && name.ends_with(kNoteExtension)) names.emplace_back(name);
    }
    ::closedir(listing);
    for (const std::string& name : names) {
        if (auto note = open_readable_file_at(listing_fd.get(), name.c_str())) {
            // One byte over the limit exposes an oversized note: 4098 bytes read is rejected, 4097
            // still passes.
            std::array<char, kMaxNoteBytes + 1> bytes{};
            const ssize_t got = ::read(note->handle.get(), bytes.data(), bytes.size());
            const auto length = static_cast<std::size_t>(std::max<ssize_t>(got, 0));
            if (length > 1 && length <= kMaxNoteBytes && bytes[length - 1] == '\n') {
                const fs::path named(std::string(bytes.data(), length - 1));
                if (named.is_absolute() && std::find(folders.begin(), folders.end(), named) == folders.end())
                    folders.push_back(named);
            }
        }
        ::unlinkat(listing_fd.get(), name.c_str(), 0);
    }
    return folders;
}

}  // namespace vantarel::platform
