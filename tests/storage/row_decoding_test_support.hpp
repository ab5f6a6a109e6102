#pragma once
// Running a query on a test database and decoding its rows with one of the row decoders.

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "storage/database/row_decoding.hpp"
#include "storage_test_support.hpp"

namespace vantarel::storage::testing {

// Every row of `sql` through `decode`, or the first failure.
template <class Decoder>
auto decode_query(DatabasePool& pool, const std::string& sql, Decoder decode)
    -> decltype(decode_all_rows(std::declval<Statement&>(), decode)) {
    using Decoded = decltype(decode_all_rows(std::declval<Statement&>(), decode));
    auto result = pool.run([&](Connection& c) -> SqlResult<Decoded> {
        auto statement = c.prepare(sql);
        if (!statement) return Unexpected(std::move(statement).error());
        return decode_all_rows(*statement, decode);
    });
    if (!result) {
        ADD_FAILURE() << result.error().message() << "\nin: " << sql;
        return Unexpected(CoreError::database(std::move(result).error()));
    }
    return std::move(result).value();
}

// The one row of `sql` through `decode`.
template <class Decoder>
auto decode_one(DatabasePool& pool, const std::string& sql, Decoder decode)
    -> std::invoke_result_t<Decoder, const Statement&> {
    auto all = decode_query(pool, sql, decode);
    if (!all) return Unexpected(std::move(all).error());
    if (all->size() != 1) {
        ADD_FAILURE() << all->size() << " rows in: " << sql;
        return Unexpected(CoreError(ErrorKind::NotFound));
    }
    return std::move(all->front());
}

// `base` with some columns replaced: the replacements come first in the row, and columns are found by
// their first occurrence, so `SELECT 'x' AS kind, q.* FROM (...)` reads as a row whose kind is 'x'.
inline std::string with_columns(const std::string& replacements, const std::string& base) {
    return "SELECT " + replacements + ", q.* FROM (" + base + ") AS q";
}

}  // namespace vantarel::storage::testing
