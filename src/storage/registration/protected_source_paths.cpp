/*
 * Walks the source rows and keeps the locators usable as paths here: an unsuitable row is passed
 * over, while a failing statement ends the read with its error, not a partial list.
 */
#include "storage/registration/source_registration.hpp"

#include <string>

namespace vantarel::storage {

SqlResult<std::vector<std::filesystem::path>> read_protected_source_paths(Connection& connection) {
    auto statement = connection.prepare("SELECT platform, locator_native FROM folder_sources");
    if (!statement) return Unexpected(std::move(statement).error());
    std::vector<std::filesystem::path> paths;
    for (;;) {
        auto row = statement->step();
        if (!row) return Unexpected(std::move(row).error());
        if (!*row) return paths;
        if (statement->column_class(0) != Statement::StorageClass::Text || statement->column_text(0) != "linux" ||
            statement->column_class(1) != Statement::StorageClass::Blob)
            continue;
        const auto bytes = statement->column_blob(1);
        if (bytes.empty()) continue;
        // The blob's bytes become the path unchanged, so names that aren't valid UTF-8 survive.
        paths.emplace_back(std::string(bytes.begin(), bytes.end()));
    }
}

}  // namespace vantarel::storage
