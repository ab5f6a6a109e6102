/*
 * Attaches a second SQLite file to a leased connection and detaches it again, turning SQL failures
 * into Database errors; both calls need the same lease, since an attachment belongs to a single
 * connection.
 */
#include "storage/backups/backup_attachment.hpp"

#include <string>
#include <string_view>
#include <utility>

namespace vantarel::storage {

Result<void> attach_backup_database(Lease& lease, const std::filesystem::path& backup_database) {
    auto attached = lease.execute([path = backup_database.string()](Connection& connection) -> SqlResult<void> {
        // The path travels as a bound value, so quotes in a file name need no escaping.
        auto statement = connection.prepare("ATTACH DATABASE ? AS vantarel_backups");
        if (!statement) return Unexpected(std::move(statement).error());
        statement->bind(1, std::string_view(path));
        return statement->run();
    });
    if (!attached) return Unexpected(CoreError::database(std::move(attached).error()));
    return {};
}

Result<void> detach_backup_database(Lease& lease) {
    auto detached = lease.execute([](Connection& connection) {
        return connection.execute("DETACH DATABASE vantarel_backups");
    });
    if (!detached) return Unexpected(CoreError::database(std::move(detached).error()));
    return {};
}

}  // namespace vantarel::storage
