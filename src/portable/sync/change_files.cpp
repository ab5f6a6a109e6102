/*
 * Names, finds and lists the change files kept under the workspace's "changes" folder, one
 * subfolder per device. The builders and the name parser share one fixed-width layout, so
 * sequences can be read from names without opening a file, and sorting by name sorts by sequence.
 * The listings run on one directory walker whose visitor can stop the scan early. They judge
 * entries by name and file type only; contents are checked when an envelope is read, validated and
 * compared with its path.
 */
#include "portable/sync/change_files.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <limits>
#include <memory>

#include "portable/envelope_checks.hpp"
#include "portable/workspace_documents.hpp"
#include "rules/canonical_text.hpp"

namespace vantarel::portable::sync {
namespace {

namespace fs = std::filesystem;
namespace ws = records::workspace;

Unexpected<CoreError> io_failure(const fs::path& path) {
    (void)path;
    // errno is read while the return value is built, before the caller's DirCloser runs closedir,
    // which could overwrite it.
    return Unexpected(CoreError::io(IoError::from_errno(errno)));
}

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

// The entries of a folder with their own attributes (links not followed), in enumeration order.
template <class Visit>
Result<bool> for_each_entry(const fs::path& folder, Visit&& visit) {
    std::unique_ptr<DIR, DirCloser> dir(::opendir(folder.c_str()));
    if (!dir) return io_failure(folder);
    for (;;) {
        // readdir returns null both at the end and on failure; only an errno cleared before the
        // call tells the two apart.
        errno = 0;
        const dirent* entry = ::readdir(dir.get());
        if (entry == nullptr) {
            if (errno != 0) return io_failure(folder);
            return true;
        }
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..") continue;
        struct stat attributes {};
        if (::fstatat(::dirfd(dir.get()), entry->d_name, &attributes, AT_SYMLINK_NOFOLLOW) != 0)
            return io_failure(folder / name);
        if (!VANTAREL_TRY(visit(folder / name, attributes))) return false;
    }
}

}  // namespace

// Twenty digits hold the greatest 64-bit sequence, and the zero padding makes byte order match
// numeric order: unpadded, "10-" would sort before "9-". Sequence 7 gives nineteen zeros, then
// "7-".
std::string change_file_name(std::uint64_t sequence, std::string_view operation_id) {
    char digits[24];
    std::snprintf(digits, sizeof digits, "%020llu", static_cast<unsigned long long>(sequence));
    std::string name(digits);
    name += '-';
    name += operation_id;
    name += ".json";
    return name;
}

std::optional<std::uint64_t> sequence_of_file_name(std::string_view name) {
    // 20 digits, a dash, a 36-character operation id and ".json" make 62. The length test comes
    // first, so that name[20] is in range.
    if (name.size() != 62 || name[20] != '-' || !name.ends_with(".json")) return std::nullopt;
    std::uint64_t sequence = 0;
    const auto [end, error] = std::from_chars(name.data(), name.data() + 20, sequence);
    // A non-digit stops the parse before position 20, and twenty nines overflow 64 bits; both give
    // no sequence.
    if (error != std::errc() || end != name.data() + 20) return std::nullopt;
    return sequence;
}

// The lowest and highest sequence among the names in one device's folder. None when the folder
// cannot be opened or no name parses, so a caller cannot tell these apart.
std::optional<std::pair<std::uint64_t, std::uint64_t>> named_change_sequences(const fs::path& workspace_root,
                                                                              std::string_view device_id) {
    std::unique_ptr<DIR, DirCloser> dir(
        ::opendir((metadata_root_of(workspace_root) / "changes" / std::string(device_id)).c_str()));
    if (!dir) return std::nullopt;
    std::optional<std::pair<std::uint64_t, std::uint64_t>> range;
    while (const dirent* entry = ::readdir(dir.get()))
        if (const auto sequence = sequence_of_file_name(entry->d_name))
            range = range ? std::pair{std::min(range->first, *sequence), std::max(range->second, *sequence)}
                          : std::pair{*sequence, *sequence};
    return range;
}

std::uint64_t highest_named_change_sequence(const fs::path& workspace_root, std::string_view device_id) {
    const auto range = named_change_sequences(workspace_root, device_id);
    // Zero stands for no named file.
    return range ? range->second : 0;
}

fs::path change_file_path(const fs::path& workspace_root, std::string_view device_id, std::uint64_t sequence,
                          std::string_view operation_id) {
    return metadata_root_of(workspace_root) / "changes" / std::string(device_id) /
           change_file_name(sequence, operation_id);
}

namespace {

// A folder of `changes` that holds one device's files: a real folder (or cloud placeholder) named by a
// canonical UUID.
bool is_device_folder(const fs::path& folder, const struct stat& attributes) {
    return S_ISDIR(attributes.st_mode) && check_placeholder_or_link(folder) &&
           rules::require_canonical_uuid(folder.filename().string());
}

// The cap cuts the scan in enumeration order, before sorting, so a capped list is not necessarily
// the first files in sorted order.
Result<std::vector<fs::path>> list_change_files_up_to(const ActiveWorkspaceLayout& workspace, std::size_t cap) {
    const fs::path changes = metadata_root_of(workspace.managed_root) / "changes";
    std::vector<fs::path> files;
    VANTAREL_TRY(
        for_each_entry(changes, [&](const fs::path& device_folder, const struct stat& attributes) -> Result<bool> {
            if (!is_device_folder(device_folder, attributes)) return true;
            return for_each_entry(device_folder,
                                  [&](const fs::path& file, const struct stat& file_attributes) -> Result<bool> {
                                      if (is_partial_or_temporary_name(file)) return true;
                                      if (!S_ISREG(file_attributes.st_mode))
                                          return true;  // folders, links, FIFOs, sockets, devices
                                      if (!check_placeholder_or_link(file)) return true;
                                      if (file.extension() != ".json") return true;
                                      files.push_back(file);
                                      // False at the cap ends this folder's walk, and the outer
                                      // visitor hands it on, which ends the walk over devices too.
                                      return files.size() < cap;
                                  });
        }));
    std::stable_sort(files.begin(), files.end(), change_file_listed_before);
    return files;
}

}  // namespace

// The views point into the path's own text, so the path must outlive them. "/w/changes/d1/f.json"
// gives "d1" and "f.json".
std::pair<std::string_view, std::string_view> change_file_folder_and_name(const fs::path& path) {
    const std::string_view text = path.native();
    const std::size_t slash = text.rfind('/');
    if (slash == std::string_view::npos) return {std::string_view(), text};
    // With the slash at 0, slash - 1 would wrap round and find the same slash again, making
    // "f.json" the folder of "/f.json".
    const std::size_t before = slash == 0 ? std::string_view::npos : text.rfind('/', slash - 1);
    const std::size_t folder = before == std::string_view::npos ? 0 : before + 1;
    return {text.substr(folder, slash - folder), text.substr(slash + 1)};
}

// Device folder first, then file name: each device's files stay together in rising sequence.
bool change_file_listed_before(const fs::path& a, const fs::path& b) {
    return change_file_folder_and_name(a) < change_file_folder_and_name(b);
}

Result<std::vector<fs::path>> list_change_files(const ActiveWorkspaceLayout& workspace) {
    return list_change_files_up_to(workspace, kMaxListedChangeFiles);
}

Result<std::vector<fs::path>> list_every_change_file(const ActiveWorkspaceLayout& workspace) {
    return list_change_files_up_to(workspace, std::numeric_limits<std::size_t>::max());
}

Result<std::vector<std::string>> list_change_device_folders(const ActiveWorkspaceLayout& workspace) {
    std::vector<std::string> devices;
    VANTAREL_TRY(for_each_entry(metadata_root_of(workspace.managed_root) / "changes",
                                [&](const fs::path& folder, const struct stat& attributes) -> Result<bool> {
                                    if (is_device_folder(folder, attributes))
                                        devices.push_back(folder.filename().string());
                                    return true;
                                }));
    std::sort(devices.begin(), devices.end());
    return devices;
}

Result<ws::ChangeEnvelope> read_envelope_file_bounded(const fs::path& path, std::size_t cap, std::size_t* bytes_read) {
    return read_workspace_document<ws::ChangeEnvelope>(path, cap, bytes_read);
}

// The name is rebuilt from the envelope and compared whole, so a valid envelope copied under
// another name or into another device's folder fails.
Result<void> verify_change_file_location(const fs::path& path, const ws::ChangeEnvelope& envelope) {
    if (path.filename().string() != change_file_name(envelope.sequence, envelope.operation_id) ||
        path.parent_path().filename().string() != envelope.device_id)
        return fail(ErrorKind::InvalidWorkspaceMetadata);
    return {};
}

// Stops at the first file that passes every check. A file that fails one is skipped, whereas a
// failed listing is returned as an error.
Result<bool> workspace_has_valid_change_file(const ActiveWorkspaceLayout& workspace) {
    for (const fs::path& path : VANTAREL_TRY(list_change_files(workspace))) {
        auto envelope = read_envelope_file_bounded(path, kChangeFileCap);
        if (!envelope) continue;
        if (!validate_change_envelope(*envelope, workspace.workspace_id)) continue;
        if (!verify_change_file_location(path, *envelope)) continue;
        return true;
    }
    return false;
}

}  // namespace vantarel::portable::sync
