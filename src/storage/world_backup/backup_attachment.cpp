/*
 * Attaches and detaches the backup database under one fixed schema name. Both ways of attaching by
 * path end in attach_named, which differs only in the file name it is given: a plain path or a
 * URI. The lease overloads run the connection versions on the leased connection, and
 * back_up_beside_writer puts attach, work and detach together into one pass.
 */
#include "storage/world_backup/world_backup.hpp"

#include <cctype>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>

#include "storage/database/database.hpp"
#include "util/unicode.hpp"

namespace vantarel::storage {
namespace {

// The schema name is a constant joined into the text, while the file name is a bound parameter, so
// quotes in a path need no escaping.
const std::string kAttach = "ATTACH DATABASE ? AS " + std::string(kBackupSchema);
const std::string kDetach = "DETACH DATABASE " + std::string(kBackupSchema);
const std::string kIsAttached =
    "SELECT COUNT(*) FROM pragma_database_list WHERE name = '" + std::string(kBackupSchema) + "'";

// Attaches `name` (a path or a URI filename), after detaching an attachment left behind.
Result<void> attach_named(Connection& connection, std::string_view name) {
    // The count is 1 while the schema name is taken and 0 otherwise. SQLite refuses a second
    // attachment under a name in use, hence the detach first.
    const auto attached = VANTAREL_TRY(sql(connection.query_int64(kIsAttached))).value_or(0);
    if (attached != 0) VANTAREL_TRY(sql(connection.execute(kDetach)));
    auto statement = VANTAREL_TRY(prepare(connection, kAttach));
    statement.bind(1, name);
    return run(statement);
}

}  // namespace

Result<void> attach_backup_database(Connection& connection, const std::filesystem::path& backup_database) {
    return attach_named(connection, util::utf8_lossy(backup_database.native()));
}

Result<void> attach_backup_database_as_stored(Connection& connection, const std::filesystem::path& backup_database) {
    // A URI filename: every byte but the unreserved ones and the slashes is percent-encoded.
    std::string uri = "file:";
    // The bytes are taken as unsigned because std::isalnum is undefined for negative values, and
    // because both hex digits come from an index between 0 and 15.
    for (const unsigned char byte : backup_database.native()) {
        const bool plain =
            std::isalnum(byte) || byte == '/' || byte == '-' || byte == '.' || byte == '_' || byte == '~';
        if (plain) {
            uri += static_cast<char>(byte);
        } else {
            // A space, 0x20, becomes "%20", and a question mark, 0x3F, becomes "%3F", so it cannot
            // start the query part early.
            constexpr std::string_view kHex = "0123456789ABCDEF";
            uri += '%';
            uri += kHex[byte >> 4];
            uri += kHex[byte & 0x0F];
        }
    }
    // Added after the loop so that its own question mark stays unencoded. With immutable=1 SQLite
    // takes the file as unchanging and uses no locks on it.
    uri += "?immutable=1";
    return attach_named(connection, uri);
}

Result<void> detach_backup_database(Connection& connection) { return sql(connection.execute(kDetach)); }

Result<void> back_up_beside_writer(DatabasePool& pool, const std::filesystem::path& backup_database,
                                   const std::function<Result<void>(Connection&)>& snapshot) {
    // One mutex for the whole process, whatever pool or path is passed. A second caller waits here
    // until the first pass has detached.
    static std::mutex one_pass_at_a_time;
    std::lock_guard pass(one_pass_at_a_time);
    Result<void> outcome;
    auto ran = pool.run_beside_writer([&](Connection& c) {
        // A failed attach leaves nothing to detach, so the callback ends with that error.
        if (outcome = attach_backup_database(c, backup_database); !outcome) return;
        outcome = snapshot(c);
        Result<void> detached = detach_backup_database(c);
        if (outcome) outcome = std::move(detached);
    });
    // Tested before the outcome, which still holds its initial success when the callback never
    // ran.
    if (!ran) return Unexpected(CoreError::database(std::move(ran).error()));
    return outcome;
}

Result<void> attach_backup_database(Lease& lease, const std::filesystem::path& backup_database) {
    // Two layers of result: the outer one tells whether the lease could run the callback, the
    // inner one how the attach went.
    auto done = lease.execute(
        [&](Connection& c) -> SqlResult<Result<void>> { return attach_backup_database(c, backup_database); });
    if (!done) return Unexpected(CoreError::database(std::move(done).error()));
    return std::move(*done);
}

Result<void> detach_backup_database(Lease& lease) {
    auto done = lease.execute([](Connection& c) -> SqlResult<Result<void>> { return detach_backup_database(c); });
    if (!done) return Unexpected(CoreError::database(std::move(done).error()));
    return std::move(*done);
}

}  // namespace vantarel::storage
