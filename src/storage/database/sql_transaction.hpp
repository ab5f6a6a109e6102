#pragma once
// One transaction on a connection the caller already holds: begun with the given statement, committed
// when the body succeeds, rolled back when it or the commit fails.

#include <string_view>
#include <utility>

#include "storage/database/database.hpp"

namespace vantarel::storage {

template <class F>
SqlResult<void> in_sql_transaction(Connection& connection, std::string_view begin, F&& body) {
    if (auto begun = connection.execute(begin); !begun) return begun;
    SqlResult<void> done = std::forward<F>(body)(connection);
    if (done) done = connection.execute("COMMIT");
    if (!done && connection.in_transaction()) (void)connection.execute("ROLLBACK");
    return done;
}

}  // namespace vantarel::storage
