#pragma once
// How far the user scrolled the text document or PDF that a mounted source shows on a wall. A plain
// remembered position: no undo entry, no revision change, so it never makes another change stale.

#include <string_view>

#include "error/result.hpp"
#include "storage/database/database.hpp"

namespace vantarel::storage {

// Stores `ratio` (0 at the top, 1 at the end) as the mounted source poster's scroll position, with one
// UPDATE outside any explicit transaction. InvalidPoster for a ratio that is not finite or lies outside
// 0 to 1 (checked before anything is read); PosterNotFound when no mounted source poster has the id (an
// ordinary poster's included) or it went away before the write; CorruptData for an unknown stored
// source kind; UnsupportedWallMedia when the source is a folder or neither a text document nor a PDF.
Result<void> save_poster_document_scroll(DatabasePool& pool, std::string_view poster_id, double ratio);

}  // namespace vantarel::storage
