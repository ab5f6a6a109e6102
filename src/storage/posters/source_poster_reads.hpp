#pragma once
// The source behind a wall-mounted source, for the wall media reader.

#include <string>
#include <string_view>

#include "error/result.hpp"
#include "storage/database/database.hpp"

namespace vantarel::storage {

struct SourcePosterSource {
    std::string folder_source_id;
    std::string name;  // the poster's label, else its source's display name
    std::string source_kind;
};

// PosterNotFound without the poster; Database.
Result<SourcePosterSource> load_source_poster_source(DatabasePool& pool, std::string_view poster_id);

}  // namespace vantarel::storage
