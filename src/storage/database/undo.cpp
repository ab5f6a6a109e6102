#include "storage/database/undo.hpp"

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "storage/workspace_session/workspace_rows_aside.hpp"

namespace vantarel::storage {
namespace {

constexpr char kSqliteHeader[] = "SQLite format 3";  // with its terminating zero: the file's first 16 bytes
constexpr std::size_t kMinImageBytes = 20;

// The schema the image is loaded under while this device's own rows are taken out of it.
constexpr const char* kImageSchema = "vantarel_undo_snapshot";

bool has_sqlite_header(const std::uint8_t* bytes, std::size_t size) {
    return size >= kMinImageBytes && std::memcmp(bytes, kSqliteHeader, sizeof kSqliteHeader) == 0;
}

// Legacy rollback-journal format: an in-memory copy cannot use write-ahead logging.
void mark_rollback_journal(std::uint8_t* bytes) {
    bytes[18] = 1;
    bytes[19] = 1;
}

SqlFailure engine_failure(sqlite3* db) { return Connection(db).last_failure(); }

// What one capture produced before its outcome is judged.
struct Capture {
    std::optional<UndoImage> image;
    std::optional<SqlFailure> failure;
    bool corrupt = false;
    bool detach_failed = false;
};

SqlResult<std::optional<std::int64_t>> database_bytes(Connection& connection) {
    auto pages = connection.query_int64("PRAGMA main.page_count");
    if (!pages) return Unexpected(std::move(pages).error());
    auto page_size = connection.query_int64("PRAGMA main.page_size");
    if (!page_size) return Unexpected(std::move(page_size).error());
    if (!*pages || !*page_size) return std::optional<std::int64_t>();
    return std::optional<std::int64_t>(**pages * **page_size);
}

Capture capture_on(Connection& connection, std::size_t limit_bytes) {
    Capture capture;
    sqlite3* db = connection.handle();

    // The image is as large as the database; one past the limit is not taken at all, which spares
    // serialising hundreds of megabytes only to drop them.
    auto size = database_bytes(connection);
    if (!size) {
        capture.failure = std::move(size).error();
        return capture;
    }
    if (*size && static_cast<std::uint64_t>(**size) > limit_bytes) return capture;

    sqlite3_int64 first_size = 0;
    unsigned char* first = sqlite3_serialize(db, "main", &first_size, 0);
    if (!first) {
        capture.failure = sqlite3_errcode(db) != SQLITE_OK ? engine_failure(db)
                                                           : SqlFailure::layer("the database could not be serialised");
        return capture;
    }
    if (!has_sqlite_header(first, static_cast<std::size_t>(first_size))) {
        sqlite3_free(first);
        capture.corrupt = true;
        return capture;
    }
    if (static_cast<std::uint64_t>(first_size) > limit_bytes) {
        sqlite3_free(first);
        return capture;
    }
    mark_rollback_journal(first);

    if (auto attached = connection.execute(std::string("ATTACH DATABASE ':memory:' AS ") + kImageSchema); !attached) {
        sqlite3_free(first);
        capture.failure = std::move(attached).error();
        return capture;
    }
    // SQLite takes the buffer over (and frees it, also when loading fails): no second copy is made.
    const int loaded = sqlite3_deserialize(db, kImageSchema, first, first_size, first_size,
                                           SQLITE_DESERIALIZE_FREEONCLOSE | SQLITE_DESERIALIZE_RESIZEABLE);
    if (loaded != SQLITE_OK) {
        capture.failure = engine_failure(db);
        (void)connection.execute(std::string("DETACH DATABASE ") + kImageSchema);
        return capture;
    }

    auto cleared = connection.execute(std::string("PRAGMA ") + kImageSchema + ".secure_delete = ON");
    if (cleared) cleared = clear_workspace_rows_in(connection, kImageSchema);
    if (!cleared) {
        capture.failure = std::move(cleared).error();
    } else {
        sqlite3_int64 image_size = 0;
        // The in-memory schema's own pages, read without a copy; the one copy is the image we keep.
        unsigned char* pages = sqlite3_serialize(db, kImageSchema, &image_size, SQLITE_SERIALIZE_NOCOPY);
        std::optional<UndoImage> image;
        if (pages) {
            image.emplace(pages, pages + image_size);
        } else {
            unsigned char* copy = sqlite3_serialize(db, kImageSchema, &image_size, 0);
            if (copy) {
                image.emplace(copy, copy + image_size);
                sqlite3_free(copy);
            }
        }
        if (image)
            capture.image = std::move(image);
        else
            capture.failure = SqlFailure::layer("the undo image could not be serialised");
    }
    if (!connection.execute(std::string("DETACH DATABASE ") + kImageSchema)) capture.detach_failed = true;
    return capture;
}

}  // namespace

Result<std::optional<UndoImage>> capture_undo_snapshot(DatabasePool& pool, std::size_t limit_bytes) {
    auto captured = pool.run([limit_bytes](Connection& c) -> SqlResult<Capture> { return capture_on(c, limit_bytes); });
    if (!captured) return Unexpected(CoreError::database(std::move(captured).error()));
    Capture& capture = *captured;
    if (capture.corrupt) return Unexpected(CoreError(ErrorKind::CorruptData));
    if (capture.failure) return Unexpected(CoreError::database(std::move(*capture.failure)));
    if (capture.detach_failed) return Unexpected(CoreError(ErrorKind::UndoRestoreFailed));
    if (!capture.image) return std::optional<UndoImage>();
    UndoImage& image = *capture.image;
    if (!has_sqlite_header(image.data(), image.size())) return Unexpected(CoreError(ErrorKind::CorruptData));
    if (image.size() > limit_bytes) return std::optional<UndoImage>();
    mark_rollback_journal(image.data());
    return std::optional<UndoImage>(std::move(image));
}

Result<UndoGuard> begin_undoable_change(WriteGateHold held, DatabasePool& pool, std::string_view label,
                                        std::size_t limit_bytes) {
    // Read first: a change applied while the image is taken counts as later than the image.
    const std::uint64_t incoming = held.incoming_changes();
    auto image = capture_undo_snapshot(pool, limit_bytes);
    // A failed capture releases the gate with `held` as it goes out of scope.
    if (!image) return Unexpected(std::move(image).error());
    return UndoGuard(std::string(label), std::move(*image), std::move(held), incoming);
}

Result<UndoGuard> begin_undoable_change(const std::shared_ptr<WriteGate>& gate, DatabasePool& pool,
                                        std::string_view label, std::size_t limit_bytes) {
    return begin_undoable_change(gate->acquire().get(), pool, label, limit_bytes);
}

void UndoGuard::commit() && { store(std::nullopt); }

void UndoGuard::commit_undoable_change_with_disk_change(ManagedDiskChange disk_change) && {
    store(std::move(disk_change));
}

void UndoGuard::commit_irreversible_change() && { std::move(*this).discard_undo_history(); }

void UndoGuard::discard_undo_history() && {
    gate_.undo_slot().reset();
    image_.reset();
    gate_.release();
}

void UndoGuard::store(std::optional<ManagedDiskChange> disk_change) {
    auto& slot = gate_.undo_slot();
    if (image_)
        slot = UndoEntry{std::move(label_), std::move(*image_), std::move(disk_change), incoming_changes_};
    else
        slot.reset();
    image_.reset();
    gate_.release();
}

}  // namespace vantarel::storage
