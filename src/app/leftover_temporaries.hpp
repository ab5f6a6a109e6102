#pragma once
// What a killed run left behind, removed at the next start: the program's own temporary files, by the
// exact name forms their writers give them, in the places those writers put them. Only plain files are
// removed, a link is never followed, and no name of another form is touched.
//
// | writer                                | name                              | place                        |
// | workspace documents and checkpoints   | [asset-]<uuid>.partial            | .vantarel/temporary/<device> |
// | replaced workspace and data documents | .vantarel-<uuid>.partial          | .vantarel/migrations, data   |
// | saved text documents and draft copies | .vantarel-edit-<6 of A-Za-z0-9>.tmp | beside the document        |
// | world package exports                 | .<file name>.<uuid>.partial       | beside the destination       |
// | whole-file writes (the welcome files) | .<file name>-<uuid>.partial       | beside the file              |
// | the workspace folder's write probe    | .vantarel-write-probe-<uuid>      | the workspace folder         |
// | the room a new world holds back       | vantarel.sqlite3-space-reserve    | beside the database          |
//
// A document, a package or a welcome file can be anywhere in the user's folders; those writers note their
// folder in the data folder's "temporary-notes" while their temporary may exist
// (platform/temporary_notes.hpp), and only the folders noted by an earlier run are looked in.

#include <filesystem>
#include <vector>

#include "portable/active_layout.hpp"

namespace vantarel::app {

// The notes folder of the data folder `data_dir`.
std::filesystem::path temporary_notes_folder(const std::filesystem::path& data_dir);

// Removes the leftovers of the workspace `layout` and of the folders the notes name; answers the paths
// removed. Blocking; run before this run makes temporaries of its own.
std::vector<std::filesystem::path> remove_leftover_temporaries(const portable::ActiveWorkspaceLayout& layout);

}  // namespace vantarel::app
