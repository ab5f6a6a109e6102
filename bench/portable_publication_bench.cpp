// Publishing the outbox as change files against its anchor, in turn in one run: 10,000 outbox rows of
// mixed kinds (1,000 boxes, 100 poster assets of about 100 KB, posters, segments, lights) published into
// 20 change files, against the plainest work of the same size: inserting 10,000 entity-version rows with
// one prepared statement in one transaction, plus the same 120 files (the 20 change files and the 100
// assets, the same bytes) written durably in the publication's own pattern (write, fsync, rename, folder
// fsync). Then checkpoints of 10,000 and 100,000 entities: write, verify, load.
//
//   vantarel_bench_portable_publication_bench [google benchmark flags]
//
// The rounds' databases run at synchronous NORMAL, as the goals were measured; with
// VANTAREL_BENCH_LOCAL_PROFILE=1 at the program's own local profile (FULL: every commit syncs the log).
//
// After the table it prints each pair's wall, CPU, user and system times with their ratio publication /
// anchor, and the median ratios (goal: at most 1.5x wall and CPU); then the same against two floors run
// in turn with them: the publication's plain reads and writes in one transaction, and the design's floor
// (the same in the stored design's order, one commit per envelope after its files, with the digests the
// design needs).

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "portable/sync/change_publication.hpp"
#include "portable/sync/checkpoint/workspace_checkpoints.hpp"
#include "portable/sync/sealed_documents.hpp"
#include "portable/workspace_documents.hpp"
#include "records/workspace/outbox.hpp"
#include "storage/database/database.hpp"
#include "storage/database/migrations.hpp"
#include "support/image_bytes.hpp"
#include "support/storage_bench_support.hpp"
#include "support/temp_dir.hpp"
#include "util/hex.hpp"
#include "util/sha.hpp"

namespace {

namespace fs = std::filesystem;
using namespace vantarel;
using bench::exec;
using bench::must;
using storage::Connection;

const std::string kDevice = "0b5c3a4e-8a51-4c4b-9f0e-2d6f1f3c7a10";
const std::string kWorkspace = "6f1c2b9e-3d44-4a8e-b1a5-0c7d9e2f4b61";
const std::string kRoom = "11111111-1111-4111-8111-111111111111";
const std::string kSource = "22222222-2222-4222-8222-222222222222";

// What one piece of work cost: wall time, and the process's CPU (every thread's) outside and inside the
// kernel. On a shared machine the wall time also holds the waits for a processor and for the disk.
struct Cost {
    double wall = 0;
    double user = 0;
    double system = 0;
};

Cost process_times() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6;
    };
    return {std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(),
            seconds(usage.ru_utime), seconds(usage.ru_stime)};
}

template <class Work>
Cost measure(Work&& work) {
    const Cost start = process_times();
    work();
    const Cost end = process_times();
    return {end.wall - start.wall, end.user - start.user, end.system - start.system};
}

// A migrated database file, made once per process and copied for every round.
const fs::path& migrated_template() {
    static testing::TempDir dir;
    static const fs::path file = [] {
        const fs::path path = dir / "template.sqlite3";
        auto pool = storage::open_database_pool(path, bench::normal_sync_profile());
        must(pool && storage::run_migrations(**pool), "migrations");
        exec(**pool, "PRAGMA wal_checkpoint(TRUNCATE)");
        return path;
    }();
    return file;
}

// The 10,000 outbox rows: the triggers record every row of the world inserted below.
void fill_world(storage::DatabasePool& pool) {
    std::string sql = "DELETE FROM portable_workspace_outbox;\n";
    sql += "INSERT INTO rooms (id, name, grid_width, grid_depth, created_at, updated_at) VALUES ('" + kRoom +
           "', 'Bench', 200, 200, 1, 1);\n";
    sql +=
        "INSERT INTO folder_sources (id, platform, locator_native, locator_hash, display_name, created_at, updated_at) "
        "VALUES ('" +
        kSource + "', 'linux', CAST('/srv/bench' AS BLOB), zeroblob(32), 'Bench', 1, 1);\n";
    sql +=
        "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 999) "
        "INSERT INTO boxes (id, room_id, folder_source_id, color, grid_x, grid_z, created_at, updated_at) "
        "SELECT printf('box-%05d', i), '" +
        kRoom + "', '" + kSource + "', '#8B5A2B', i % 100, i / 100, 1, 1 FROM n;\n";
    sql +=
        "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 99) "
        "INSERT INTO plan_segments (id, room_id, grid_x, grid_z, orientation, kind, created_at, updated_at) "
        "SELECT printf('segment-%03d', i), '" +
        kRoom + "', i, 150, 'horizontal', 'wall', 1, 1 FROM n;\n";
    sql +=
        "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 99) "
        "INSERT INTO wall_posters (id, segment_id, side, kind, title, created_at, updated_at) "
        "SELECT printf('poster-%03d', i), printf('segment-%03d', i), 'negative', 'display', 'Poster', 1, 1 FROM n;\n";
    sql +=
        "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 8696) "
        "INSERT INTO plan_lights (id, room_id, grid_x, grid_z, created_at, updated_at) "
        "SELECT printf('light-%05d', i), '" +
        kRoom + "', i % 100, i / 100, 1, 1 FROM n;\n";
    exec(pool, sql);
    for (int i = 0; i < 100; ++i) {
        // ~100 KB each, every one a different image.
        const testing::Bytes image = testing::images::png(100 + i, 80, 100'000);
        const util::Sha256Digest digest = util::sha256(util::ByteView(image.data(), image.size()));
        char id[32];
        std::snprintf(id, sizeof id, "poster-%03d", i);
        exec(pool,
             "INSERT INTO poster_assets (id, poster_owner, poster_id, mime_type, size_bytes, digest, "
             "width, height, bytes, created_at, updated_at) VALUES ('asset-" +
                 std::to_string(i) + "', 'normal', '" + id + "', 'image/png', " + std::to_string(image.size()) +
                 ", X'" + util::hex_lower(util::ByteView(digest)) + "', " + std::to_string(100 + i) + ", 80, X'" +
                 util::hex_lower(util::ByteView(image.data(), image.size())) + "', 1, 1)");
    }
}

struct Round {
    testing::TempDir dir;
    testing::TempDir root;
    storage::PoolHandle pool;
    portable::ActiveWorkspaceLayout workspace;

    Round() {
        fs::copy_file(migrated_template(), dir / "local.sqlite3");
        const char* local = std::getenv("VANTAREL_BENCH_LOCAL_PROFILE");
        const bool full = local != nullptr && std::string_view(local) == "1";
        pool = *storage::open_database_pool(dir / "local.sqlite3",
                                            full ? storage::ConnectionProfile::local() : bench::normal_sync_profile());
        workspace.managed_root = root.path();
        workspace.metadata_root = root.path() / ".vantarel";
        workspace.workspace_id = kWorkspace;
        workspace.device_id = kDevice;
        must(static_cast<bool>(portable::prepare_workspace_metadata_layout(root.path(), kDevice)), "layout");
    }
};

// One publication of the 10,000 rows into a fresh round; the world is filled before the clock starts.
// The set-up's own writes (10 MB of artwork) are moved out of the log first, as the anchor starts from a
// copied file with an empty log: otherwise the publication's first commit copies them into the database.
Cost publish_once(Round& round) {
    fill_world(*round.pool);
    exec(*round.pool, "PRAGMA wal_checkpoint(TRUNCATE)");
    Result<portable::sync::PublicationOutcome> published = fail(ErrorKind::CorruptData);
    const Cost cost = measure([&] { published = portable::sync::publish_local_changes(*round.pool, round.workspace); });
    must(published && published->published == 20, "publication");
    return cost;
}

// The files one publication made, in the order it made them: each change file after the poster assets
// its envelope carries.
struct PublishedFile {
    std::string name;
    std::string bytes;
};
struct PublishedEnvelope {
    std::vector<PublishedFile> assets;
    PublishedFile change;
};

std::string whole_file(const fs::path& path) {
    std::string bytes(fs::file_size(path), '\0');
    std::FILE* f = std::fopen(path.c_str(), "rb");
    must(f != nullptr && std::fread(bytes.data(), 1, bytes.size(), f) == bytes.size(), "read published file");
    std::fclose(f);
    return bytes;
}

std::vector<PublishedEnvelope> published_files(const Round& round) {
    const fs::path metadata = round.workspace.metadata_root;
    std::map<std::string, std::string> assets;
    for (const auto& entry : fs::directory_iterator(metadata / "assets" / "sha256"))
        assets[entry.path().filename().string()] = whole_file(entry.path());
    std::map<std::string, std::string> changes;  // by name, so in sequence order
    for (const auto& entry : fs::directory_iterator(metadata / "changes" / kDevice))
        changes[entry.path().filename().string()] = whole_file(entry.path());
    std::vector<PublishedEnvelope> envelopes;
    for (auto& [name, bytes] : changes) {
        PublishedEnvelope envelope;
        for (auto it = assets.begin(); it != assets.end();) {
            if (bytes.find("\"" + it->first + "\"") == std::string::npos) {
                ++it;
                continue;
            }
            envelope.assets.push_back({it->first, std::move(it->second)});
            it = assets.erase(it);
        }
        envelope.change = {name, std::move(bytes)};
        envelopes.push_back(std::move(envelope));
    }
    must(assets.empty() && envelopes.size() == 20, "published files");
    return envelopes;
}

// The file read back whole and compared with the bytes meant, as every workspace file write does before
// its rename (the plainest form: one read into a buffer kept from file to file, then one comparison).
void read_back_and_compare(const fs::path& path, const std::string& bytes) {
    static std::vector<char> read_back;
    const int in = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    struct stat info {};
    must(in >= 0 && ::fstat(in, &info) == 0 && static_cast<std::size_t>(info.st_size) == bytes.size(),
         "read-back open");
    if (read_back.size() < bytes.size() + 1) read_back.resize(bytes.size() + 1);
    std::size_t got = 0;
    for (;;) {
        const ssize_t n = ::read(in, read_back.data() + got, read_back.size() - got);
        must(n >= 0, "read-back");
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    must(::close(in) == 0 && got == bytes.size() && std::memcmp(read_back.data(), bytes.data(), got) == 0, "read-back");
}

enum class ReadBack : bool { No, Yes };

// The plain form of a durable file: written under a temporary name in the device's temporary folder,
// flushed, closed (read back where asked) and renamed into `folder`.
void write_flush_rename(const fs::path& temporary_dir, const fs::path& folder, const PublishedFile& file,
                        ReadBack read_back = ReadBack::No) {
    const fs::path temporary = temporary_dir / (file.name + ".partial");
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    must(fd >= 0, "create");
    std::size_t done = 0;
    while (done < file.bytes.size()) {
        const ssize_t n = ::write(fd, file.bytes.data() + done, file.bytes.size() - done);
        must(n > 0, "write");
        done += static_cast<std::size_t>(n);
    }
    must(::fsync(fd) == 0 && ::close(fd) == 0, "fsync");
    if (read_back == ReadBack::Yes) read_back_and_compare(temporary, file.bytes);
    must(::rename(temporary.c_str(), (folder / file.name).c_str()) == 0, "rename");
}

void flush_folder(const fs::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    must(fd >= 0 && ::fsync(fd) == 0 && ::close(fd) == 0, "folder fsync");
}

// The same 120 files written durably in the publication's own order and pattern: per envelope its
// assets (write, fsync, rename), the asset folder flushed, then its change file (write, fsync, rename)
// and the change folder flushed.
void write_files_durably(const Round& round, const std::vector<PublishedEnvelope>& envelopes) {
    const fs::path metadata = round.workspace.metadata_root;
    const fs::path temporary = metadata / "temporary" / kDevice;
    const fs::path asset_folder = metadata / "assets" / "sha256";
    const fs::path change_folder = metadata / "changes" / kDevice;
    for (const PublishedEnvelope& envelope : envelopes) {
        for (const PublishedFile& asset : envelope.assets) write_flush_rename(temporary, asset_folder, asset);
        if (!envelope.assets.empty()) flush_folder(asset_folder);
        write_flush_rename(temporary, change_folder, envelope.change);
        flush_folder(change_folder);
    }
}

// The anchor: the 10,000 entity-version rows inserted with one prepared statement in one transaction,
// then the same 120 files written durably.
Cost anchor_once(Round& round, const std::vector<PublishedEnvelope>& envelopes) {
    Result<void> inserted;
    const Cost cost = measure([&] {
        inserted = storage::run_in_immediate_transaction(*round.pool, [](Connection& c) -> Result<void> {
            storage::Statement insert = VANTAREL_TRY(storage::prepare(
                c,
                "INSERT INTO portable_entity_versions (entity_kind, entity_id, lamport_clock, device_id, operation_id, "
                "payload_hash, vector_clock_json, tombstone, payload_json, updated_at) VALUES (?, ?, 1, ?, ?, "
                "zeroblob(32), ?, 0, ?, 1)"));
            for (int i = 0; i < 10'000; ++i) {
                const std::string id = "light-" + std::to_string(i);
                insert.bind(1, "light")
                    .bind(2, id)
                    .bind(3, kDevice)
                    .bind(4, kWorkspace)
                    .bind(5, "{\"" + kDevice + "\":1}");
                insert.bind(6, "{\"grid_x\":" + std::to_string(i % 100) + ",\"grid_z\":" + std::to_string(i / 100) +
                                   ",\"id\":\"" + id + "\",\"room_id\":\"" + kRoom + "\"}");
                VANTAREL_TRY(storage::run(insert));
                VANTAREL_TRY(storage::sql(insert.reset()));
            }
            return {};
        });
        write_files_durably(round, envelopes);
    });
    must(static_cast<bool>(inserted), "inserts");
    return cost;
}

// The plain floors' read of one entity's row whole by id, each table's statement prepared once per
// transaction; the bytes of its columns are added to `bytes_read`.
class EntityRows {
public:
    explicit EntityRows(Connection& c) : c_(c) {}

    Result<void> read(const std::string& kind, const std::string& id, std::size_t& bytes_read) {
        static const std::map<std::string, std::string> kTables{{"room", "rooms"},
                                                                {"source", "folder_sources"},
                                                                {"box", "boxes"},
                                                                {"segment", "plan_segments"},
                                                                {"wall_poster", "wall_posters"},
                                                                {"light", "plan_lights"},
                                                                {"poster_asset", "poster_assets"}};
        auto select = selects_.find(kind);
        if (select == selects_.end()) {
            const auto table = kTables.find(kind);
            if (table == kTables.end()) return fail(ErrorKind::CorruptData);
            select =
                selects_
                    .emplace(kind,
                             VANTAREL_TRY(storage::prepare(c_, "SELECT * FROM " + table->second + " WHERE id = ?")))
                    .first;
        }
        storage::Statement& row = select->second;
        row.bind(1, id);
        if (!VANTAREL_TRY(storage::step(row))) return fail(ErrorKind::CorruptData);
        for (int i = 0; i < row.column_count(); ++i) {
            if (row.column_class(i) == storage::Statement::StorageClass::Blob)
                bytes_read += row.column_blob(i).size();
            else
                bytes_read += row.column_text(i).size();
        }
        return storage::sql(row.reset());
    }

private:
    Connection& c_;
    std::map<std::string, storage::Statement> selects_;
};

// Not a goal's anchor but the floor below the publication's database side: what any publication of these
// rows reads and writes, done with plain prepared statements in one transaction on the same world. Each
// outbox row read in queue order, its entity's row read whole by id, a version row inserted for it (the
// anchor's), the outbox emptied; then the same 120 files written durably. What the publication spends
// beyond this is its own encoding, digests, checks and bookkeeping.
Cost floor_once(Round& round, const std::vector<PublishedEnvelope>& envelopes) {
    fill_world(*round.pool);
    exec(*round.pool, "PRAGMA wal_checkpoint(TRUNCATE)");
    Result<void> done;
    const Cost cost = measure([&] {
        done = storage::run_in_immediate_transaction(*round.pool, [](Connection& c) -> Result<void> {
            EntityRows rows(c);
            storage::Statement outbox = VANTAREL_TRY(
                storage::prepare(c, "SELECT entity_kind, entity_id FROM portable_workspace_outbox ORDER BY id"));
            storage::Statement insert = VANTAREL_TRY(storage::prepare(
                c,
                "INSERT INTO portable_entity_versions (entity_kind, entity_id, lamport_clock, device_id, operation_id, "
                "payload_hash, vector_clock_json, tombstone, payload_json, updated_at) VALUES (?, ?, 1, ?, ?, "
                "zeroblob(32), ?, 0, ?, 1)"));
            std::size_t bytes_read = 0;
            while (VANTAREL_TRY(storage::step(outbox))) {
                const std::string kind = outbox.column_text(0);
                const std::string id = outbox.column_text(1);
                VANTAREL_TRY(rows.read(kind, id, bytes_read));
                insert.bind(1, kind)
                    .bind(2, id)
                    .bind(3, kDevice)
                    .bind(4, kWorkspace)
                    .bind(5, "{\"" + kDevice + "\":1}");
                insert.bind(6, "{\"id\":\"" + id + "\",\"room_id\":\"" + kRoom + "\"}");
                VANTAREL_TRY(storage::run(insert));
                VANTAREL_TRY(storage::sql(insert.reset()));
            }
            if (bytes_read == 0) return fail(ErrorKind::CorruptData);
            return storage::sql(c.execute("DELETE FROM portable_workspace_outbox"));
        });
        write_files_durably(round, envelopes);
    });
    must(static_cast<bool>(done), "floor");
    return cost;
}

// What the stored design itself writes for one publication, taken from a publication before the clock
// starts: each entity's version row as the publication stored it (its payload's canonical text, vector
// clock, operation and Lamport clock), and each envelope's canonical bytes with integritySha256 empty.
struct VersionRow {
    std::string kind;
    std::string id;
    std::int64_t lamport = 0;
    std::string operation_id;
    std::string clock_json;
    std::string payload_json;
};
// A box's placement intent as the publication stored it.
struct IntentRow {
    std::string room_id;
    std::string source_id;
    std::string placement_kind;
    std::string size_preset;
    std::int64_t x = 0, y = 0, z = 0, rotation = 0;
    std::int64_t lamport = 0;
    std::string operation_id;
    std::string clock_json;
    std::string payload_json;
};
// What names one envelope in the rows the design keeps of it.
struct EnvelopeHead {
    std::string operation_id;
    std::int64_t sequence = 0;
    std::int64_t lamport = 0;
    std::size_t mutations = 0;
};
struct DesignWork {
    std::map<std::string, VersionRow> versions;  // by kind, a NUL and id
    std::map<std::string, IntentRow> intents;    // by box id
    std::vector<std::string> canonical;          // one per envelope, in sequence order
    std::vector<util::Sha256Digest> seals;       // their digests, the files' integritySha256
    std::vector<EnvelopeHead> heads;             // in sequence order
};

std::string version_key(std::string_view kind, std::string_view id) {
    std::string key(kind);
    key += '\0';
    key += id;
    return key;
}

DesignWork design_work(Round& round, const std::vector<PublishedEnvelope>& envelopes) {
    DesignWork work;
    const Result<void> stored = storage::run_in_deferred_transaction(*round.pool, [&](Connection& c) -> Result<void> {
        storage::Statement rows = VANTAREL_TRY(storage::prepare(
            c,
            "SELECT entity_kind, entity_id, lamport_clock, operation_id, vector_clock_json, payload_json "
            "FROM portable_entity_versions WHERE tombstone = 0"));
        while (VANTAREL_TRY(storage::step(rows))) {
            VersionRow row{rows.column_text(0), rows.column_text(1), rows.column_int64(2),
                           rows.column_text(3), rows.column_text(4), rows.column_text(5)};
            work.versions.emplace(version_key(row.kind, row.id), std::move(row));
        }
        return {};
    });
    must(static_cast<bool>(stored), "version rows");
    must(!work.versions.empty(), "version rows");
    const Result<void> intents = storage::run_in_deferred_transaction(*round.pool, [&](Connection& c) -> Result<void> {
        storage::Statement rows = VANTAREL_TRY(storage::prepare(
            c,
            "SELECT entity_id, room_id, folder_source_id, placement_kind, size_preset, desired_grid_x, "
            "desired_grid_y, desired_grid_z, desired_rotation_quarter_turns, lamport_clock, operation_id, "
            "vector_clock_json, payload_json FROM portable_box_placement_intents"));
        while (VANTAREL_TRY(storage::step(rows))) {
            work.intents.emplace(
                rows.column_text(0),
                IntentRow{rows.column_text(1), rows.column_text(2), rows.column_text(3), rows.column_text(4),
                          rows.column_int64(5), rows.column_int64(6), rows.column_int64(7), rows.column_int64(8),
                          rows.column_int64(9), rows.column_text(10), rows.column_text(11), rows.column_text(12)});
        }
        return {};
    });
    must(static_cast<bool>(intents) && !work.intents.empty(), "box intents");
    for (const PublishedEnvelope& envelope : envelopes) {
        auto read = records::workspace::read_strict_text<records::workspace::ChangeEnvelope>(envelope.change.bytes);
        must(static_cast<bool>(read), "change file");
        auto seal = portable::sync::seal_of(*read);
        must(static_cast<bool>(seal) && read->integrity_sha256 == util::hex_lower(util::ByteView(seal->digest)),
             "seal");
        work.canonical.push_back(std::move(seal->unsealed_canonical));
        work.seals.push_back(seal->digest);
        work.heads.push_back({read->operation_id, static_cast<std::int64_t>(read->sequence),
                              static_cast<std::int64_t>(read->lamport_clock), read->mutations.size()});
    }
    return work;
}

// The design's floor: what the stored design cannot do without, in its own order and commits. Per
// envelope its assets and then its change file written durably (the same files in the same pattern as
// the anchor's), and only then one transaction of that envelope's rows: its outbox rows read in queue
// order, each entity's row read whole, its version row inserted with the payload text the publication
// stored, its outbox rows deleted. One commit per envelope, since an envelope is retired only once its
// file is durable. The digests the design needs of the bytes it writes: the SHA-256 of each asset's
// bytes (its name, checked against the row's), the envelope's integritySha256 over its canonical bytes,
// and each version row's payload_hash. And the other rows the design keeps: before an envelope's files,
// its pending row (the stored envelope and the outbox generations it covers) and the reserved counters,
// committed with the previous envelope's rows as the publication does (the first alone); with its rows,
// each box's placement intent, the applied operation, the pending row deleted and the device's clock
// advanced. Each file is read back and compared before its rename, as every workspace file write does.
// Left out as the publication's own: encoding the payloads and the envelope's three texts (taken
// ready-made) and the layout checks.
Cost design_floor_once(Round& round, const std::vector<PublishedEnvelope>& envelopes, const DesignWork& work) {
    fill_world(*round.pool);
    exec(*round.pool, "PRAGMA wal_checkpoint(TRUNCATE)");
    const fs::path metadata = round.workspace.metadata_root;
    const fs::path temporary = metadata / "temporary" / kDevice;
    const fs::path asset_folder = metadata / "assets" / "sha256";
    const fs::path change_folder = metadata / "changes" / kDevice;
    // Each outbox row's version row and a box's intent, in queue order, and each envelope's outbox
    // generations as the pending row keeps them, all looked up before the clock starts.
    std::vector<const VersionRow*> in_queue_order;
    std::vector<const IntentRow*> intents_in_queue_order;
    std::vector<std::vector<records::workspace::OutboxGeneration>> covered(work.heads.size());
    const Result<void> ordered = storage::run_in_deferred_transaction(*round.pool, [&](Connection& c) -> Result<void> {
        storage::Statement outbox = VANTAREL_TRY(storage::prepare(
            c, "SELECT entity_kind, entity_id, generation FROM portable_workspace_outbox ORDER BY id"));
        std::size_t envelope = 0;
        while (VANTAREL_TRY(storage::step(outbox))) {
            const std::string kind = outbox.column_text(0);
            const std::string id = outbox.column_text(1);
            const auto version = work.versions.find(version_key(kind, id));
            if (version == work.versions.end()) return fail(ErrorKind::CorruptData);
            in_queue_order.push_back(&version->second);
            const auto intent = kind == "box" ? work.intents.find(id) : work.intents.end();
            intents_in_queue_order.push_back(intent == work.intents.end() ? nullptr : &intent->second);
            while (envelope < work.heads.size() && covered[envelope].size() == work.heads[envelope].mutations)
                ++envelope;
            if (envelope == work.heads.size()) return fail(ErrorKind::CorruptData);
            covered[envelope].push_back({kind, id, outbox.column_int64(2)});
        }
        return {};
    });
    must(static_cast<bool>(ordered), "outbox order");
    must(in_queue_order.size() == work.versions.size(), "one version row per outbox row");
    std::vector<std::string> generations;
    for (const auto& list : covered)
        generations.push_back(records::workspace::outbox_generations_to_canonical_bytes(list));
    // The pending row of envelope `e` and the counters it reserves, as the design stores them before its
    // file is written (the stored text taken ready-made: the canonical bytes, the stored form's size).
    const auto store_pending = [&](Connection& c, std::size_t e) -> Result<void> {
        const EnvelopeHead& head = work.heads[e];
        storage::Statement pending = VANTAREL_TRY(storage::prepare(
            c,
            "INSERT INTO portable_pending_publication (id, sequence, operation_id, envelope_json, envelope_hash, "
            "outbox_generations_json, created_at) VALUES (1, ?, ?, ?, ?, ?, 1)"));
        pending.bind(1, head.sequence)
            .bind(2, head.operation_id)
            .bind(3, work.canonical[e])
            .bind_blob(4, std::span<const std::uint8_t>(work.seals[e].data(), work.seals[e].size()))
            .bind(5, generations[e]);
        VANTAREL_TRY(storage::run(pending));
        storage::Statement counters = VANTAREL_TRY(storage::prepare(
            c,
            "UPDATE portable_sync_status SET local_sequence = ?, lamport_clock = ?, status = 'publishing_changes', "
            "updated_at = 1 WHERE id = 1"));
        counters.bind(1, head.sequence).bind(2, head.lamport);
        return storage::run(counters);
    };
    Result<void> done;
    std::size_t retired = 0;
    const Cost cost = measure([&] {
        done = storage::run_in_immediate_transaction(
            *round.pool, [&](Connection& c) -> Result<void> { return store_pending(c, 0); });
        for (std::size_t e = 0; e < envelopes.size() && done; ++e) {
            const PublishedEnvelope& envelope = envelopes[e];
            for (const PublishedFile& asset : envelope.assets) {
                const util::Sha256Digest digest = util::sha256(std::string_view(asset.bytes));
                must(util::hex_lower(util::ByteView(digest)) == asset.name, "asset digest");
                write_flush_rename(temporary, asset_folder, asset, ReadBack::Yes);
            }
            if (!envelope.assets.empty()) flush_folder(asset_folder);
            must(util::sha256(std::string_view(work.canonical[e])) == work.seals[e], "seal");
            write_flush_rename(temporary, change_folder, envelope.change, ReadBack::Yes);
            flush_folder(change_folder);
            done = storage::run_in_immediate_transaction(*round.pool, [&](Connection& c) -> Result<void> {
                EntityRows rows(c);
                storage::Statement outbox = VANTAREL_TRY(storage::prepare(
                    c, "SELECT id, entity_kind, entity_id FROM portable_workspace_outbox ORDER BY id LIMIT 512"));
                storage::Statement insert = VANTAREL_TRY(storage::prepare(
                    c,
                    "INSERT INTO portable_entity_versions (entity_kind, entity_id, lamport_clock, device_id, "
                    "operation_id, payload_hash, vector_clock_json, tombstone, payload_json, updated_at) VALUES (?, "
                    "?, ?, ?, ?, ?, ?, 0, ?, 1)"));
                storage::Statement intent = VANTAREL_TRY(storage::prepare(
                    c,
                    "INSERT OR REPLACE INTO portable_box_placement_intents (entity_id, room_id, folder_source_id, "
                    "placement_kind, size_preset, desired_grid_x, desired_grid_y, desired_grid_z, "
                    "desired_rotation_quarter_turns, lamport_clock, device_id, operation_id, vector_clock_json, "
                    "payload_json, materialized, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 1, 1)"));
                std::int64_t last = 0;
                std::size_t bytes_read = 0;
                while (VANTAREL_TRY(storage::step(outbox))) {
                    last = outbox.column_int64(0);
                    const std::string kind = outbox.column_text(1);
                    const std::string id = outbox.column_text(2);
                    VANTAREL_TRY(rows.read(kind, id, bytes_read));
                    if (retired >= in_queue_order.size()) return fail(ErrorKind::CorruptData);
                    const VersionRow& v = *in_queue_order[retired];
                    if (v.id != id) return fail(ErrorKind::CorruptData);
                    const util::Sha256Digest hash = util::sha256(std::string_view(v.payload_json));
                    insert.bind(1, kind)
                        .bind(2, id)
                        .bind(3, v.lamport)
                        .bind(4, kDevice)
                        .bind(5, v.operation_id)
                        .bind_blob(6, std::span<const std::uint8_t>(hash.data(), hash.size()))
                        .bind(7, v.clock_json)
                        .bind(8, v.payload_json);
                    VANTAREL_TRY(storage::run(insert));
                    VANTAREL_TRY(storage::sql(insert.reset()));
                    if (const IntentRow* i = intents_in_queue_order[retired]) {
                        intent.bind(1, id)
                            .bind(2, i->room_id)
                            .bind(3, i->source_id)
                            .bind(4, i->placement_kind)
                            .bind(5, i->size_preset)
                            .bind(6, i->x)
                            .bind(7, i->y)
                            .bind(8, i->z)
                            .bind(9, i->rotation)
                            .bind(10, i->lamport)
                            .bind(11, kDevice)
                            .bind(12, i->operation_id)
                            .bind(13, i->clock_json)
                            .bind(14, i->payload_json);
                        VANTAREL_TRY(storage::run(intent));
                        VANTAREL_TRY(storage::sql(intent.reset()));
                    }
                    ++retired;
                }
                if (bytes_read == 0) return fail(ErrorKind::CorruptData);
                storage::Statement retire =
                    VANTAREL_TRY(storage::prepare(c, "DELETE FROM portable_workspace_outbox WHERE id <= ?"));
                retire.bind(1, last);
                VANTAREL_TRY(storage::run(retire));
                // The envelope recorded as applied, its pending row gone, this device's clock advanced.
                const EnvelopeHead& head = work.heads[e];
                storage::Statement applied = VANTAREL_TRY(storage::prepare(
                    c,
                    "INSERT INTO portable_applied_operations (operation_id, device_id, sequence, envelope_hash, "
                    "applied_at) VALUES (?, ?, ?, ?, 1)"));
                applied.bind(1, head.operation_id)
                    .bind(2, kDevice)
                    .bind(3, head.sequence)
                    .bind_blob(4, std::span<const std::uint8_t>(work.seals[e].data(), work.seals[e].size()));
                VANTAREL_TRY(storage::run(applied));
                VANTAREL_TRY(storage::sql(c.execute_kept("DELETE FROM portable_pending_publication WHERE id = 1")));
                storage::Statement clock = VANTAREL_TRY(storage::prepare(
                    c,
                    "INSERT INTO portable_device_clocks (device_id, highest_sequence, highest_lamport, updated_at) "
                    "VALUES (?, ?, ?, 1) ON CONFLICT (device_id) DO UPDATE SET highest_sequence = "
                    "max(highest_sequence, excluded.highest_sequence), highest_lamport = max(highest_lamport, "
                    "excluded.highest_lamport), updated_at = 1"));
                clock.bind(1, kDevice).bind(2, head.sequence).bind(3, head.lamport);
                VANTAREL_TRY(storage::run(clock));
                // The next envelope stored as pending in the same commit, as the publication does.
                if (e + 1 < envelopes.size()) VANTAREL_TRY(store_pending(c, e + 1));
                return {};
            });
        }
    });
    must(static_cast<bool>(done) && retired == work.versions.size(), "design floor");
    return cost;
}

struct Pair {
    Cost publication;
    Cost anchor;
    Cost floor;
    Cost design_floor;
};
std::vector<Pair> pairs;

// The publication, its anchor and the floor in turn, each on a fresh copy of the migrated database and a
// fresh workspace folder.
void BM_PublicationAgainstAnchorInTurn(benchmark::State& state) {
    std::vector<PublishedEnvelope> envelopes;
    DesignWork work;
    {
        Round warm;
        publish_once(warm);
        envelopes = published_files(warm);
        work = design_work(warm, envelopes);
    }
    for (auto _ : state) {
        Pair pair;
        Round publication_round;
        Round anchor_round;
        Round floor_round;
        Round design_floor_round;
        // The four in turn, the one that goes first rotating from round to round.
        const std::size_t first = pairs.size() % 4;
        for (std::size_t step = 0; step < 4; ++step) {
            switch ((first + step) % 4) {
            case 0: pair.publication = publish_once(publication_round); break;
            case 1: pair.anchor = anchor_once(anchor_round, envelopes); break;
            case 2: pair.floor = floor_once(floor_round, envelopes); break;
            default: pair.design_floor = design_floor_once(design_floor_round, envelopes, work); break;
            }
        }
        state.SetIterationTime(pair.publication.wall);
        pairs.push_back(pair);
    }
}

// A database with `count` live entities, its own clock at 1 and one change file of that number.
void fill_checkpoint_round(Round& round, int count) {
    exec(*round.pool, "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                          std::to_string(count - 1) +
                          ") INSERT INTO portable_entity_versions SELECT 'light', printf('l%06d', i), 1, '" + kDevice +
                          "', '" + kWorkspace +
                          "', zeroblob(32), '{}', 0, '{\"id\":\"' || printf('l%06d', i) || '\"}', 1 FROM n;"
                          "UPDATE portable_sync_status SET local_sequence = 1;"
                          "INSERT INTO portable_device_clocks VALUES ('" +
                          kDevice + "', 1, 1, 1)");
    std::FILE* f = std::fopen(
        (round.workspace.metadata_root / "changes" / kDevice / ("00000000000000000001-" + kWorkspace + ".json"))
            .c_str(),
        "w");
    if (f) std::fclose(f);
}

void BM_CheckpointWrite(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        Round round;
        fill_checkpoint_round(round, static_cast<int>(state.range(0)));
        state.ResumeTiming();
        auto written = portable::sync::write_workspace_checkpoint(*round.pool, round.workspace, true);
        if (!written) state.SkipWithError(written.error().log_text().c_str());
    }
}

void BM_CheckpointVerifyAndLoad(benchmark::State& state) {
    Round round;
    fill_checkpoint_round(round, static_cast<int>(state.range(0)));
    must(static_cast<bool>(portable::sync::write_workspace_checkpoint(*round.pool, round.workspace, true)), "write");
    auto loaded = portable::sync::load_workspace_checkpoints(round.workspace);
    must(loaded && *loaded, "first load");
    const bool verify_only = state.range(1) == 0;
    for (auto _ : state) {
        if (verify_only) {
            auto verified = portable::sync::verify_workspace_checkpoint(**loaded, kWorkspace);
            if (!verified) state.SkipWithError("verify");
        } else {
            auto again = portable::sync::load_workspace_checkpoints(round.workspace);
            if (!again || !*again) state.SkipWithError("load");
        }
    }
}

// Each iteration is one pair; the time shown is the publication's.
BENCHMARK(BM_PublicationAgainstAnchorInTurn)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();
BENCHMARK(BM_CheckpointWrite)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_CheckpointVerifyAndLoad)
    ->ArgNames({"entities", "load"})
    ->Args({10'000, 0})
    ->Args({10'000, 1})
    ->Args({100'000, 0})
    ->Args({100'000, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2)
    ->UseRealTime();

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

std::string cell(double ours, double anchor) {
    char text[64];
    std::snprintf(text, sizeof text, "%.1f/%.1f %.2fx", ours * 1e3, anchor * 1e3, ours / anchor);
    return text;
}

// One line per round of `ours` against `base`, then the median ratios.
void print_against(const char* title, Cost Pair::*ours, Cost Pair::*base) {
    std::printf("\n%s:\n%-5s %21s %21s %21s %21s\n", title, "round", "wall ms", "CPU ms", "user ms", "system ms");
    std::vector<double> wall, cpu, user, system;
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        const Cost& p = pairs[i].*ours;
        const Cost& a = pairs[i].*base;
        std::printf("%-5zu %21s %21s %21s %21s\n", i + 1, cell(p.wall, a.wall).c_str(),
                    cell(p.user + p.system, a.user + a.system).c_str(), cell(p.user, a.user).c_str(),
                    cell(p.system, a.system).c_str());
        wall.push_back(p.wall / a.wall);
        cpu.push_back((p.user + p.system) / (a.user + a.system));
        user.push_back(p.user / a.user);
        system.push_back(p.system / a.system);
    }
    std::printf("median ratios: wall %.2fx, CPU %.2fx, user %.2fx, system %.2fx\n", median(wall), median(cpu),
                median(user), median(system));
}

void print_pairs() {
    if (pairs.empty()) return;
    print_against(
        "publication / anchor (10,000 inserts and the same 120 files written durably; goal <= 1.5x "
        "wall and CPU)",
        &Pair::publication, &Pair::anchor);
    print_against("floor (the publication's plain reads and writes and the same files) / anchor", &Pair::floor,
                  &Pair::anchor);
    print_against("publication / floor", &Pair::publication, &Pair::floor);
    print_against(
        "design floor (per envelope its files durable, then one transaction of its rows; the design's "
        "digests) / anchor",
        &Pair::design_floor, &Pair::anchor);
    print_against("publication / design floor (within 1.1x of it)", &Pair::publication, &Pair::design_floor);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    print_pairs();
    return 0;
}
