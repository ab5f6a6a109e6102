#pragma once
// Notes of the folders where the program is about to put a temporary file beside the user's own (an
// export's package while it is written, an edited document's new bytes before they take its place). A
// note lives in the program's own data folder only while such a temporary may exist, so the next start
// knows which folders a killed run may have left one in, without walking anything else.

#include <filesystem>
#include <vector>

namespace vantarel::platform {

// Where this run keeps its notes; set once at start-up. Without it no note is written.
void set_temporary_notes_folder(const std::filesystem::path& folder);

// Notes `folder` for as long as it lives. A note that cannot be written costs the clean-up only.
class TemporaryNote {
public:
    explicit TemporaryNote(const std::filesystem::path& folder);
    ~TemporaryNote();
    TemporaryNote(const TemporaryNote&) = delete;
    TemporaryNote& operator=(const TemporaryNote&) = delete;

private:
    std::filesystem::path note_;
};

// The folders that the notes in `notes_folder` (an earlier run's) name, each once; the notes are gone
// afterwards. Only plain files are read as notes, never through a link.
std::vector<std::filesystem::path> take_temporary_notes(const std::filesystem::path& notes_folder);

}  // namespace vantarel::platform
