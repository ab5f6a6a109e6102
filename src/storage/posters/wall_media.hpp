#pragma once
// Which kind of media a file hung on a wall shows, decided by its file name alone, and the binary
// formats that are never read as text.

#include <string_view>

#include "records/commands/wall_poster.hpp"

namespace vantarel::storage {

// Not a file: none. Otherwise the extension (after the last dot that is not the name's first
// character, ASCII letters lower-cased) decides; an unknown extension reads as text (markdown) unless it
// names a well-known binary format, which shows nothing. A name without an extension reads as text.
records::SourceMediaKind classify_wall_media_extension(std::string_view file_name, bool is_file);

// True for an extension (ASCII lower case, without the dot) of a well-known binary format, which is
// never shown or read as text.
bool is_known_binary_extension(std::string_view lowered_extension);

}  // namespace vantarel::storage
