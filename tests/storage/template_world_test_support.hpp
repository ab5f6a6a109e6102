#pragma once
// The shipped default-world template and a world inserted from it, for the tests of the template's rows
// and of its entries placed below the managed root.

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "storage/database/database.hpp"
#include "storage/worlds/worlds.hpp"
#include "templates/default_template.hpp"

namespace vantarel::storage::testing {

inline const templates::DefaultWorldTemplate& shipped() {
    static const templates::DefaultWorldTemplate loaded = [] {
        auto t = templates::load_default_world_template();
        if (!t) throw std::runtime_error("the shipped template does not load");
        return std::move(*t);
    }();
    return loaded;
}

// The shipped template carried over to n by n cells.
inline templates::DefaultWorldTemplate shipped_at(std::int32_t n) {
    auto sized = template_at_size(shipped(), n, n);
    if (!sized) throw std::runtime_error("the shipped template does not fit");
    return std::move(*sized);
}

// Inserts a world in its own transaction and commits only when the insert succeeded.
inline Result<void> insert_world(DatabasePool& pool, const std::string& id, const records::DefaultWorldDefinition& d,
                                 const std::string& name = "My room") {
    auto transaction = begin_storage_transaction(pool, "test", "begin", "");
    if (!transaction) return Unexpected(std::move(transaction).error());
    auto inserted = insert_template_world(*transaction, id, name, 0, d);
    if (!inserted) return inserted;
    return commit_storage_transaction(std::move(*transaction), "test", "commit", "");
}

inline std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace vantarel::storage::testing
