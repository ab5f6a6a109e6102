#pragma once
// What the storage benchmarks share: one scratch folder per run, and stopping at the first failed step
// (a benchmark that went wrong must not print figures).

#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "storage/database/database.hpp"
#include "storage/state/local_state.hpp"

namespace vantarel::bench {

// Made once per process under the system's temporary folder; `name` tells the benchmarks' folders apart.
// Removed when the process ends normally: the larger benchmarks leave a gigabyte of databases in it.
inline std::filesystem::path scratch_dir(const char* name) {
    struct Scratch {
        std::filesystem::path path;
        ~Scratch() {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    };
    static const Scratch dir = [name] {
        std::string pattern = (std::filesystem::temp_directory_path() / (std::string(name) + "-XXXXXX")).string();
        if (!mkdtemp(pattern.data())) std::abort();
        return Scratch{std::filesystem::path(pattern)};
    }();
    return dir.path;
}

// The local profile with WAL at synchronous NORMAL, as the synchronisation goals were measured.
// The workspace of one program in `dir`, its folders made: the workspace folder, its database and its
// identities.
inline storage::WorkspaceLayout workspace_layout_in(const std::filesystem::path& dir) {
    storage::WorkspaceLayout layout;
    layout.managed_root = dir / "workspace";
    layout.metadata_root = layout.managed_root / storage::kMetadataFolderName;
    layout.database_path = dir / "data" / "vantarel.sqlite3";
    layout.workspace_id = "0190a1b2-c3d4-4e5f-8a9b-0c1d2e3f4a5c";
    layout.device_id = "0190a1b2-c3d4-7e5f-8a9b-0c1d2e3f4a5b";
    layout.local_data_dir = dir / "data";
    std::filesystem::create_directories(layout.managed_root);
    std::filesystem::create_directories(layout.database_path.parent_path());
    return layout;
}

inline storage::ConnectionProfile normal_sync_profile() {
    storage::ConnectionProfile profile = storage::ConnectionProfile::local();
    profile.synchronous_full = false;
    return profile;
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

// One world 'room' of 4096 × 4096 cells holding `boxes` boxes of one source 'src', at least `segments`
// walls and `asset_mib` display posters, each with a 1 MiB image.
inline void fill_bench_world(storage::DatabasePool& pool, int boxes, int segments, int asset_mib) {
    exec(pool,
         "BEGIN;"
         "INSERT INTO rooms (id, name, grid_width, grid_depth, created_at, updated_at)"
         " VALUES ('room', 'Bench', 4096, 4096, 1, 1);"
         "INSERT INTO folder_sources (id, platform, locator_native, locator_hash, display_name, created_at,"
         " updated_at) VALUES ('src', 'linux', x'2f', randomblob(32), 'src', 1, 1);"
         "COMMIT");
    exec(pool, "BEGIN; WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < " +
                   std::to_string(boxes) +
                   ") INSERT INTO boxes (id, room_id, folder_source_id, color, grid_x, grid_z, created_at, updated_at)"
                   " SELECT 'box-' || i, 'room', 'src', '#336699', i % 1000, i / 1000, 1, 1 FROM n; COMMIT");
    const int walls = segments > asset_mib ? segments : asset_mib;  // every poster hangs on a wall of its own
    exec(pool,
         "BEGIN; WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < " +
             std::to_string(walls) +
             ") INSERT INTO plan_segments (id, room_id, grid_x, grid_z, orientation, kind, created_at, updated_at)"
             " SELECT 'seg-' || i, 'room', i % 2000, i / 2000, 'horizontal', 'wall', 1, 1 FROM n; COMMIT");
    for (int i = 0; i < asset_mib; ++i) {
        const std::string id = std::to_string(i);
        exec(pool,
             "BEGIN;"
             "INSERT INTO wall_posters (id, segment_id, side, kind, title, created_at, updated_at)"
             " VALUES ('poster-" +
                 id + "', 'seg-" + id +
                 "', 'positive', 'display', 'P', 1, 1);"
                 "INSERT INTO poster_assets (id, poster_owner, poster_id, mime_type, size_bytes, digest, width,"
                 " height, bytes, created_at, updated_at) VALUES ('asset-" +
                 id + "', 'normal', 'poster-" + id +
                 "', 'image/png', 1048576, randomblob(32), 1024, 1024, randomblob(1048576), 1, 1);"
                 "COMMIT");
    }
}

}  // namespace vantarel::bench
