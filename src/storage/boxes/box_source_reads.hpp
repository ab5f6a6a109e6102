#pragma once
// Reads of a box together with the source it shows, for the readers and measurements that start from
// a box: what its heading says, and the stored source columns.

#include <string>
#include <string_view>

#include "error/result.hpp"
#include "storage/database/database.hpp"

namespace vantarel::storage {

struct BoxHeading {
    std::string name;  // the box's label, else its source's display name
    bool managed = false;
};

struct BoxSourceColumns {
    bool managed = false;
    std::string source_kind;
    std::string platform;
    std::string locator;  // the native locator's bytes
};

// NotFound without the box; Database.
Result<BoxHeading> load_box_heading(DatabasePool& pool, std::string_view box_id);
// NotFound without the box; Database.
Result<BoxSourceColumns> load_box_source_columns(DatabasePool& pool, std::string_view box_id);

}  // namespace vantarel::storage
