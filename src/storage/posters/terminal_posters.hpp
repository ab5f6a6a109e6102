#pragma once
// What opening a terminal poster reads and writes: the poster's kind and the room its first face is in,
// and the device's acknowledgement of the terminal safety notice.

#include <optional>
#include <string>
#include <string_view>

#include "error/result.hpp"
#include "storage/database/database.hpp"

namespace vantarel::storage {

struct TerminalPosterPlace {
    std::string kind;
    std::optional<std::string> room_id;  // none when the poster has no first face
};

// PosterNotFound when no ordinary wall poster has this id.
Result<TerminalPosterPlace> read_terminal_poster_place(DatabasePool& pool, std::string_view poster_id);

Result<bool> terminal_safety_acknowledged(DatabasePool& pool);
// Records the acknowledgement (and stamps the row); one statement.
Result<void> acknowledge_terminal_safety(DatabasePool& pool);

}  // namespace vantarel::storage
