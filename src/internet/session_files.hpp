#pragma once
// Files a session writes into its own folder, and what it learned of each as it wrote it.
//
// A new file goes through a temporary sibling that becomes the file only once it is whole, and never
// replaces anything. Nothing is flushed: a session folder is discarded at close and after a crash, so
// no flush changes what anyone can read.
//
// A file written from bytes the session held is classified from those bytes; the catalogue takes that
// classification only while the file still has the identity, size and times it had once written, and
// classifies every other file (changed since, replaced, or never written here) from the disk.

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

#include "error/result.hpp"
#include "internet/media_types.hpp"
#include "platform/file_handle.hpp"

namespace vantarel::internet {

inline constexpr std::uint64_t kMaxSessionFileBytes = 134'217'728;

class NewSessionFile {
public:
    // The temporary sibling of `target`, whose missing folders are made. InternetWorldNetwork on failure.
    static Result<NewSessionFile> create(const std::filesystem::path& target);
    NewSessionFile(NewSessionFile&& other) noexcept;
    NewSessionFile& operator=(NewSessionFile&&) = delete;
    ~NewSessionFile();

    // InvalidWorldPackage for the block that takes the file past kMaxSessionFileBytes,
    // InternetWorldNetwork when it cannot be written.
    Result<void> write(std::string_view block);
    std::uint64_t written() const { return written_; }

    // Moves the file to its target once it holds exactly `declared` bytes (else InvalidWorldPackage) and
    // answers the placed file's status. A target that exists already is UnsafeWorldPackage (a repeated
    // entry, or a file where a folder is), any other failure InternetWorldNetwork.
    Result<struct stat> place(std::uint64_t declared);

private:
    NewSessionFile(std::filesystem::path target, std::string temp, platform::FileHandle out)
        : target_(std::move(target)), temp_(std::move(temp)), out_(std::move(out)) {}

    std::filesystem::path target_;
    std::string temp_;  // empty once placed
    platform::FileHandle out_;
    std::uint64_t written_ = 0;
};

class WrittenFiles {
public:
    // Writes `bytes` as the new file `target` and records its classification. The errors of
    // NewSessionFile.
    Result<void> write(const std::filesystem::path& target, std::span<const std::uint8_t> bytes);

    // The classification recorded for `path` while `status` (its status, links not followed) shows the
    // file exactly as it was written; none otherwise.
    std::optional<DetectedMediaType> unchanged(const std::filesystem::path& path, const struct stat& status) const;

private:
    struct Written {
        dev_t device;
        ino_t inode;
        off_t size;
        timespec modified;
        timespec changed;
        DetectedMediaType type;
    };
    std::unordered_map<std::string, Written> files_;
};

}  // namespace vantarel::internet
