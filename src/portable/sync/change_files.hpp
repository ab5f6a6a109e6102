#pragma once
// Change files: where each device's envelopes lie in the workspace folder, how they are named, listed
// and read. Everything read here is another device's and is treated as hostile.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "error/result.hpp"
#include "portable/active_layout.hpp"
#include "records/workspace/change_envelope.hpp"

namespace vantarel::portable::sync {

inline constexpr std::size_t kMaxListedChangeFiles = 2048;

// The sequence as 20 zero-padded digits, "-", the operation id, ".json" (checkpoints are named alike,
// with their checkpoint id).
std::string change_file_name(std::uint64_t sequence, std::string_view operation_id);
// The sequence of a name of that form (62 characters); none for any other name.
std::optional<std::uint64_t> sequence_of_file_name(std::string_view name);
// The lowest and the highest sequence the change files of a device's folder name; none when there are none.
std::optional<std::pair<std::uint64_t, std::uint64_t>> named_change_sequences(
    const std::filesystem::path& workspace_root, std::string_view device_id);
// The highest sequence the change files of a device's folder name; 0 when there are none.
std::uint64_t highest_named_change_sequence(const std::filesystem::path& workspace_root, std::string_view device_id);
// .vantarel/changes/{deviceId}/{name}
std::filesystem::path change_file_path(const std::filesystem::path& workspace_root, std::string_view device_id,
                                       std::uint64_t sequence, std::string_view operation_id);

// The device folder's name and the file's name of a change file's path, as views into it.
std::pair<std::string_view, std::string_view> change_file_folder_and_name(const std::filesystem::path& path);
// The order of the listing: by device folder, then by file name.
bool change_file_listed_before(const std::filesystem::path& a, const std::filesystem::path& b);

// Every change file of every device folder (folders named by a canonical UUID, plain files ending in
// ".json", no links, nothing partial), at most 2,048, sorted by device folder then file name. Io when
// the changes folder, a device folder or an entry's attributes cannot be read.
Result<std::vector<std::filesystem::path>> list_change_files(const ActiveWorkspaceLayout& workspace);
// The same without the cap: every name, for a caller that chooses which to read.
Result<std::vector<std::filesystem::path>> list_every_change_file(const ActiveWorkspaceLayout& workspace);

// The device ids whose folders the changes folder holds (the same folders the listing reads), sorted;
// Io when it cannot be read.
Result<std::vector<std::string>> list_change_device_folders(const ActiveWorkspaceLayout& workspace);

// The envelope of one change file, read without following links and with the byte cap: Io,
// UnsafeWorldPackage for a link, InvalidWorkspaceMetadata for anything but a plain file within the cap
// holding one strict envelope, PortableWorkspaceLimitExceeded past the JSON limits. `bytes_read`, when
// given, receives the file's size.
Result<records::workspace::ChangeEnvelope> read_envelope_file_bounded(const std::filesystem::path& path,
                                                                      std::size_t cap,
                                                                      std::size_t* bytes_read = nullptr);

// The file's name and folder match the envelope; InvalidWorkspaceMetadata otherwise.
Result<void> verify_change_file_location(const std::filesystem::path& path,
                                         const records::workspace::ChangeEnvelope& envelope);

// True when some listed change file reads, validates and lies where its envelope says.
Result<bool> workspace_has_valid_change_file(const ActiveWorkspaceLayout& workspace);

}  // namespace vantarel::portable::sync
