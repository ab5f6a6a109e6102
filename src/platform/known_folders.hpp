#pragma once
// The per-user folders the application starts from: its local data directory (private, mode 0700)
// and the user's Documents directory.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "error/io_error.hpp"
#include "util/expected.hpp"

namespace vantarel::platform {

// Start-up shows a different message for each, so the two stay apart.
enum class KnownFolderFailure {
    CouldNotLocate,   // the folder's place could not be worked out
    CouldNotPrepare,  // the place is known but the folder could not be created or is not a folder
};

struct KnownFolderError {
    KnownFolderFailure failure;
    std::string detail;            // what went wrong, for the log
    std::optional<IoError> cause;  // the operating system's error, when there is one
};

template <class T>
using FolderResult = Expected<T, KnownFolderError>;

class KnownFolders {
public:
    virtual ~KnownFolders() = default;
    // Located and created (with missing parents) when absent; an existing folder is left as it is.
    virtual FolderResult<std::filesystem::path> local_data_dir() = 0;
    // Located only; the folder need not exist.
    virtual FolderResult<std::filesystem::path> documents_dir() = 0;
};

// Fixed answers, for hosts and tests that set the folders themselves.
class FixedKnownFolders final : public KnownFolders {
public:
    FixedKnownFolders(std::filesystem::path data_dir, std::filesystem::path documents_dir)
        : data_dir_(std::move(data_dir)), documents_dir_(std::move(documents_dir)) {}
    FolderResult<std::filesystem::path> local_data_dir() override { return data_dir_; }
    FolderResult<std::filesystem::path> documents_dir() override { return documents_dir_; }

private:
    std::filesystem::path data_dir_;
    std::filesystem::path documents_dir_;
};

// Creates `dir` and its missing parents with mode 0700. An existing folder (also one reached through a
// link) is success and keeps its mode; anything else in the way is an error.
Expected<void, IoError> create_private_directory(const std::filesystem::path& dir);

// The value of `key` (e.g. "XDG_DOCUMENTS_DIR") in the text of a user-dirs.dirs file, read the way the
// desktop's own tools read it: lines `KEY="$HOME/sub"` or `KEY="/abs"`, backslash escapes inside the
// quotes, the last assignment wins, anything else is ignored. "$HOME" is replaced by `home`.
std::optional<std::filesystem::path> parse_user_dirs_entry(std::string_view text, std::string_view key,
                                                           const std::filesystem::path& home);

}  // namespace vantarel::platform
