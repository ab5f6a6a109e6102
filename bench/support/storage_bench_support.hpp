#pragma once
// What the storage benchmarks share: one scratch folder per run, and stopping at the first failed step
// (a benchmark that went wrong must not print figures).

#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "storage/database/database.hpp"

namespace vantarel::bench {

// Made once per process under the system's temporary folder; `name` tells the benchmarks' folders apart.
inline std::filesystem::path scratch_dir(const char* name) {
    static const std::filesystem::path dir = [name] {
        std::string pattern = (std::filesystem::temp_directory_path() / (std::string(name) + "-XXXXXX")).string();
        if (!mkdtemp(pattern.data())) std::abort();
        return std::filesystem::path(pattern);
    }();
    return dir;
}

template <class R>
void must(const R& done, const char* what) {
    if (!done) {
        std::fprintf(stderr, "%s failed\n", what);
        std::abort();
    }
}

inline void exec(storage::DatabasePool& pool, const std::string& sql) {
    must(pool.run([sql](storage::Connection& c) { return c.execute(sql); }), sql.c_str());
}

}  // namespace vantarel::bench
