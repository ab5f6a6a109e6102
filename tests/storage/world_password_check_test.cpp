#include "storage/world_rows/world_rows.hpp"

#include <gtest/gtest.h>

#include "crypto/secrets.hpp"
#include "storage_test_support.hpp"

namespace vantarel::storage {
namespace {

using testing::TempDir;

std::string hex_of(util::ByteView bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    for (auto b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

std::string sql_blob(util::ByteView bytes) { return "x'" + hex_of(bytes) + "'"; }

class RoomPasswords : public ::testing::Test {
protected:
    // verify_world_password on a row holding the given column values (SQL literals).
    Result<void> verify(const std::string& salt_sql, const std::string& hash_sql,
                        const std::optional<std::string_view>& password) {
        const std::string sql = "SELECT " + salt_sql + " AS password_salt, " + hash_sql + " AS password_hash";
        std::optional<std::string> offered(password ? std::optional<std::string>(std::string(*password))
                                                    : std::nullopt);
        return pool_
            ->run([sql, offered](Connection& c) -> SqlResult<Result<void>> {
                auto s = c.prepare(sql);
                if (!s) return Unexpected(std::move(s).error());
                if (auto row = s->step(); !row) return Unexpected(std::move(row).error());
                return verify_world_password(*s, offered ? std::optional<std::string_view>(*offered) : std::nullopt);
            })
            .value();
    }
    TempDir dir_;
    PoolHandle pool_ = testing::open_pool(dir_ / "rooms.sqlite3");
};

TEST_F(RoomPasswords, OpenWorldPassesWithOrWithoutAPassword) {
    EXPECT_TRUE(verify("NULL", "NULL", std::nullopt));
    EXPECT_TRUE(verify("NULL", "NULL", std::string_view("anything")));
}

TEST_F(RoomPasswords, OneMissingColumnIsCorruptData) {
    for (auto password : {std::optional<std::string_view>(), std::optional<std::string_view>("x")}) {
        auto salt_only = verify("x'00112233445566778899aabbccddeeff'", "NULL", password);
        ASSERT_FALSE(salt_only);
        EXPECT_EQ(salt_only.error().kind(), ErrorKind::CorruptData);
    }
}

TEST_F(RoomPasswords, RightPasswordPassesWrongOneIsRefusedAndTheSecretIsNotStored) {
    auto verifier = crypto::make_password_verifier(crypto::PasswordPurpose::World, "correct horse");
    ASSERT_TRUE(verifier);
    const std::string salt = sql_blob(verifier->salt);
    const std::string hash = sql_blob(verifier->digest);
    EXPECT_TRUE(verify(salt, hash, std::string_view("correct horse")));

    auto wrong = verify(salt, hash, std::string_view("correct horsf"));
    ASSERT_FALSE(wrong);
    EXPECT_EQ(wrong.error().kind(), ErrorKind::InvalidWorldPassword);
    auto missing = verify(salt, hash, std::nullopt);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().kind(), ErrorKind::WorldPasswordRequired);

    // A hash cut to 31 bytes never matches, not even the right password.
    const std::string short_hash = sql_blob(util::ByteView(verifier->digest.data(), verifier->digest.size() - 1));
    auto cut = verify(salt, short_hash, std::string_view("correct horse"));
    ASSERT_FALSE(cut);
    EXPECT_EQ(cut.error().kind(), ErrorKind::InvalidWorldPassword);

    // Nothing stored holds the secret or its unlabelled key.
    const std::string stored = hex_of(verifier->salt) + hex_of(verifier->digest);
    EXPECT_EQ(stored.find(hex_of(util::as_bytes("correct horse"))), std::string::npos);
    auto key = crypto::argon2id_hash("correct horse", verifier->salt);
    ASSERT_TRUE(key);
    EXPECT_NE(hex_of(*key), hex_of(verifier->digest));
}

}  // namespace
}  // namespace vantarel::storage
