/*
 * Exercises password hashing, the verifiers built on it, and the encryption of door answers. Fixed
 * vectors pin argon2id_hash and aes256gcm_seal to exact output, so stored data keeps its meaning.
 * The remaining tests chain the calls as stored data would: a password and salt give a key, the
 * key gives a purpose-bound digest or seals an answer, and the matching function must accept only
 * the same inputs. Failures come back as results carrying an ErrorKind, and the tests check that
 * kind as well as the failure.
 */
#include "crypto/secrets.hpp"

#include <gtest/gtest.h>

namespace vantarel::crypto {
namespace {

// Takes two hex digits per step, so "feff" gives 0xFE, 0xFF. The bound i + 1 < size leaves out an
// odd last digit, and an empty string gives no bytes. A pair that does not start with a hex digit
// makes std::stoi throw.
std::vector<std::uint8_t> bytes_of(std::string_view hex) {
    std::vector<std::uint8_t> out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<std::uint8_t>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
    return out;
}

// Writes the high half of each byte first, in lower case: 0x3C becomes "3c". Expected strings must
// be lower case too, since they are compared as text.
std::string hex_of(util::ByteView bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    for (auto b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

// Pins 19,456 KiB, 2 passes, 1 lane, version 0x13: any change to them would invalidate every stored
// verifier.
TEST(Argon2id, StoredSecretsUseTheFixedParameters) {
    auto key = argon2id_hash("password", util::as_bytes("somesalt"));
    ASSERT_TRUE(key);
    EXPECT_EQ(hex_of(*key), "3cbd356a63f2794bb11bb1f4bc8af95fea87919bd69c79860465c562f87ccf61");
}

// The salt has 5 bytes, where the 8 bytes of "somesalt" are accepted above.
TEST(Argon2id, ShortSaltIsACryptoFailure) {
    auto key = argon2id_hash("password", util::as_bytes("short"));
    ASSERT_FALSE(key);
    EXPECT_EQ(key.error().kind(), ErrorKind::Crypto);
}

// Test case 16 of McGrew and Viega's GCM paper: 256-bit key, 96-bit nonce, associated data.
TEST(AesGcm, MatchesThePublishedTestCase16) {
    const auto key = bytes_of("feffe9928665731c6d6a8f9467308308feffe9928665731c6d6a8f9467308308");
    // 60 bytes, so the last 16-byte block is only partly filled and the ciphertext must still be
    // 60 bytes long.
    const auto plain = bytes_of(
        "d9313225f88406e5a55909c5aff5269a86a7a9531534f7da2e4c303d8a318a721c3c0c95956809532fcf0e2449a6b525b16aedf5"
        "aa0de657ba637b39");
    const auto data = bytes_of("feedfacedeadbeeffeedfacedeadbeefabaddad2");
    const auto nonce = bytes_of("cafebabefacedbaddecaf888");
    auto sealed = detail::aes256gcm_seal(plain, key, nonce, data);
    ASSERT_TRUE(sealed);
    // The sealed form is the ciphertext followed directly by the tag: 120 hex digits, then the 32
    // digits of the last literal. decrypt_door_answer reads this same layout.
    EXPECT_EQ(hex_of(*sealed),
              "522dc1f099567d07f47f37a32a84427d643a8cdcbfe5c0c97598a2bd2555d1aa8cb08e48590dbb3da7b08b1056828838c5f61e"
              "6393ba7a0abcc9f662"
              "76fc6ece0f4e1768cddf8853bb2d551b");
}

// Equal passwords must not be recognisable by equal stored values, so each call needs its own
// salt, and the digest changes with it.
TEST(PasswordVerifiers, SamePasswordTwiceGivesDifferentSaltsAndDigests) {
    auto first = make_password_verifier(PasswordPurpose::World, "pw");
    auto second = make_password_verifier(PasswordPurpose::World, "pw");
    ASSERT_TRUE(first && second);
    EXPECT_NE(first->salt, second->salt);
    EXPECT_NE(first->digest, second->digest);
}

// The key is derived once and used for both digests, so only the purpose can make them differ.
TEST(PasswordVerifiers, WorldAndMasterLabelsGiveDifferentDigests) {
    auto key = argon2id_hash("same", util::as_bytes("0123456789abcdef"));
    ASSERT_TRUE(key);
    EXPECT_NE(verifier_digest(PasswordPurpose::World, *key), verifier_digest(PasswordPurpose::Master, *key));
}

TEST(MasterPassword, GivesTheKeyOnlyForTheRightPassword) {
    auto verifier = make_password_verifier(PasswordPurpose::Master, "master");
    ASSERT_TRUE(verifier);
    const std::vector<std::uint8_t> salt(verifier->salt.begin(), verifier->salt.end());
    const std::vector<std::uint8_t> hash(verifier->digest.begin(), verifier->digest.end());

    auto key = verify_master_password(salt, hash, "master");
    ASSERT_TRUE(key);
    // What comes back is the Argon2id key itself, not the stored digest, which was derived from it
    // with the purpose.
    EXPECT_EQ(*key, argon2id_hash("master", salt).value());

    auto wrong = verify_master_password(salt, hash, "Master");
    ASSERT_FALSE(wrong);
    EXPECT_EQ(wrong.error().kind(), ErrorKind::InvalidMasterPassword);
    // A world verifier of the same password is not a master verifier.
    auto world = make_password_verifier(PasswordPurpose::World, "master").value();
    // Salt and password both fit here, so the derived key is the right one. Only the purpose that
    // went into the digest makes the check fail.
    auto crossed =
        verify_master_password(std::vector<std::uint8_t>(world.salt.begin(), world.salt.end()),
                               std::vector<std::uint8_t>(world.digest.begin(), world.digest.end()), "master");
    ASSERT_FALSE(crossed);
    EXPECT_EQ(crossed.error().kind(), ErrorKind::InvalidMasterPassword);

    // A missing salt means no master password is set up, which callers must be able to tell from a
    // wrong one, even when a hash is present.
    auto unset = verify_master_password(std::nullopt, hash, "master");
    ASSERT_FALSE(unset);
    EXPECT_EQ(unset.error().kind(), ErrorKind::MasterPasswordNotConfigured);
}

// A wrong answer is a successful result holding false, not an error. Case counts, and a correct
// 31-byte prefix of the hash is still no match.
TEST(DoorAnswers, HashMatchesOnlyTheRightAnswer) {
    auto stored = hash_door_answer("blue");
    ASSERT_TRUE(stored);
    EXPECT_TRUE(door_answer_matches("blue", stored->salt, stored->hash).value());
    EXPECT_FALSE(door_answer_matches("Blue", stored->salt, stored->hash).value());
    EXPECT_FALSE(door_answer_matches("blue", stored->salt, util::ByteView(stored->hash.data(), 31)).value());
    // Unlike a password verifier, the stored hash is the bare Argon2id output with no purpose
    // mixed in.
    EXPECT_EQ(stored->hash, argon2id_hash("blue", stored->salt).value());
}

class DoorCipher : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture object for each test. The fixed salt makes this the same key
    // every time.
    SecretKey key_ = argon2id_hash("master", util::as_bytes("0123456789abcdef")).value();
};

// A repeated nonce under one key would break AES-GCM, so sealing the same answer twice must give
// two nonces, and each ciphertext opens with its own. The size is 8 bytes of text plus kTagBytes.
TEST_F(DoorCipher, RoundTripsWithAFreshNonceEachTime) {
    auto first = encrypt_door_answer("It is 42", key_, "segment-1");
    auto second = encrypt_door_answer("It is 42", key_, "segment-1");
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->ciphertext_and_tag.size(), std::string_view("It is 42").size() + kTagBytes);
    EXPECT_NE(first->nonce, second->nonce);
    EXPECT_EQ(decrypt_door_answer(first->ciphertext_and_tag, first->nonce, key_, "segment-1").value(), "It is 42");
    EXPECT_EQ(decrypt_door_answer(second->ciphertext_and_tag, second->nonce, key_, "segment-1").value(), "It is 42");
}

TEST_F(DoorCipher, AnyChangeFailsAuthentication) {
    const auto sealed = encrypt_door_answer("secret answer", key_, "segment-1").value();
    // ASSERT_FALSE returns from the lambda only, so later cases still run after a failure, and the
    // text in what tells them apart.
    auto expect_crypto = [&](const std::vector<std::uint8_t>& data, const Nonce& nonce, const SecretKey& key,
                             std::string_view segment, const char* what) {
        auto opened = decrypt_door_answer(data, nonce, key, segment);
        ASSERT_FALSE(opened) << what;
        EXPECT_EQ(opened.error().kind(), ErrorKind::Crypto) << what;
    };
    // The segment name is authenticated but not encrypted, so an answer moved to another segment
    // does not open.
    expect_crypto(sealed.ciphertext_and_tag, sealed.nonce, key_, "segment-2", "other segment");
    auto text = sealed.ciphertext_and_tag;
    text[0] ^= 1;
    expect_crypto(text, sealed.nonce, key_, "segment-1", "ciphertext byte");
    // The tag comes last, so back() changes a tag byte, while text[0] above changes ciphertext.
    auto tag = sealed.ciphertext_and_tag;
    tag.back() ^= 1;
    expect_crypto(tag, sealed.nonce, key_, "segment-1", "tag byte");
    auto nonce = sealed.nonce;
    nonce[5] ^= 1;
    expect_crypto(sealed.ciphertext_and_tag, nonce, key_, "segment-1", "nonce byte");
    auto other_key = key_;
    other_key[0] ^= 1;
    expect_crypto(sealed.ciphertext_and_tag, sealed.nonce, other_key, "segment-1", "other key");
    expect_crypto(std::vector<std::uint8_t>(15, 0), sealed.nonce, key_, "segment-1", "shorter than the tag");
}

// A nonce one byte short of or beyond 12 is malformed stored data and gives CorruptData. A changed
// nonce of the right length gives Crypto, as tested above.
TEST_F(DoorCipher, NonceOfTheWrongLengthIsCorruptData) {
    const auto sealed = encrypt_door_answer("a", key_, "s").value();
    for (std::size_t length : {11u, 13u}) {
        const std::vector<std::uint8_t> nonce(length, 0);
        auto opened = decrypt_door_answer(sealed.ciphertext_and_tag, nonce, key_, "s");
        ASSERT_FALSE(opened);
        EXPECT_EQ(opened.error().kind(), ErrorKind::CorruptData);
    }
}

TEST_F(DoorCipher, PlaintextThatIsNotUtf8IsCorruptData) {
    const Nonce nonce{};
    const std::vector<std::uint8_t> invalid = {0xFF, 0xFE};
    // Sealed directly, because the bytes must pass authentication and fail only at the text check;
    // 0xFF never occurs in UTF-8. The associated data must be the segment name "s", or the result
    // would be Crypto instead.
    auto sealed = detail::aes256gcm_seal(invalid, key_, nonce, util::as_bytes("s")).value();
    auto opened = decrypt_door_answer(sealed, nonce, key_, "s");
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error().kind(), ErrorKind::CorruptData);
}

}  // namespace
}  // namespace vantarel::crypto
