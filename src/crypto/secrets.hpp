#pragma once
// The secrets the local database keeps, none of them in the clear: world passwords and the master
// password are stored as a salt and a verifier digest, a door answer as a salt, its Argon2id key and a
// copy encrypted under the master key (AES-256-GCM, the door segment's id as associated data).
//
// Every comparison of a digest or key runs in constant time. The Argon2id parameters are constants:
// nothing stored records them, so changing one would invalidate every stored secret.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "error/result.hpp"
#include "util/bytes.hpp"

namespace vantarel::crypto {

inline constexpr std::uint32_t kArgon2MemoryKib = 19456;
inline constexpr std::uint32_t kArgon2Passes = 2;
inline constexpr std::uint32_t kArgon2Lanes = 1;
inline constexpr std::size_t kSecretKeyBytes = 32;
inline constexpr std::size_t kSaltBytes = 16;
inline constexpr std::size_t kNonceBytes = 12;
inline constexpr std::size_t kTagBytes = 16;

using SecretKey = std::array<std::uint8_t, kSecretKeyBytes>;
using Salt = std::array<std::uint8_t, kSaltBytes>;
using Nonce = std::array<std::uint8_t, kNonceBytes>;

// The 32-byte Argon2id (version 0x13) key of a secret's UTF-8 bytes with a salt. A salt Argon2 refuses
// (under 8 bytes) or any other failure is Crypto.
Result<SecretKey> argon2id_hash(std::string_view secret, util::ByteView salt);

// A fresh 16-byte salt from the operating system's generator. Crypto when the generator fails.
Result<Salt> new_salt();

// What a password is stored as: its salt and SHA-256(purpose label ‖ Argon2id key).
struct PasswordVerifier {
    Salt salt;
    std::array<std::uint8_t, 32> digest;
};

enum class PasswordPurpose : std::uint8_t { World, Master };

// The verifier digest of an already derived key.
std::array<std::uint8_t, 32> verifier_digest(PasswordPurpose purpose, const SecretKey& key);
// A new salt and the verifier of `password` with it, for storing a world or master password.
Result<PasswordVerifier> make_password_verifier(PasswordPurpose purpose, std::string_view password);

// Checks a password against a world's stored salt and verifier digest. An open world (both absent)
// passes whatever is offered; one absent is CorruptData; a protected world without a password is
// WorldPasswordRequired; a wrong password or a stored hash that is not 32 bytes is InvalidWorldPassword.
Result<void> verify_world_password(const std::optional<std::vector<std::uint8_t>>& salt,
                                   const std::optional<std::vector<std::uint8_t>>& hash,
                                   const std::optional<std::string_view>& password);

// Checks the master password against the stored salt and hash (either NULL: MasterPasswordNotConfigured;
// a mismatch: InvalidMasterPassword) and gives the master key. The key is never stored.
Result<SecretKey> verify_master_password(const std::optional<std::vector<std::uint8_t>>& master_salt,
                                         const std::optional<std::vector<std::uint8_t>>& master_hash,
                                         std::string_view password);

// The stored form of a door answer: `answer_hash` is the Argon2id key itself, no label, no digest.
struct DoorAnswerHash {
    Salt salt;
    SecretKey hash;
};
Result<DoorAnswerHash> hash_door_answer(std::string_view answer);
// True when the offered answer's key equals the stored 32-byte hash; a stored hash of another length
// never matches.
Result<bool> door_answer_matches(std::string_view offered, util::ByteView stored_salt, util::ByteView stored_hash);

struct EncryptedDoorAnswer {
    std::vector<std::uint8_t> ciphertext_and_tag;  // the answer's byte length plus 16
    Nonce nonce;
};

// Encrypts under the master key with a fresh nonce; the segment id is bound as associated data.
Result<EncryptedDoorAnswer> encrypt_door_answer(std::string_view answer, const SecretKey& master_key,
                                                std::string_view segment_id);
// Opens an answer: a nonce that is not 12 bytes or a plaintext that is not UTF-8 is CorruptData; any
// failed authentication (wrong key, changed bytes, another segment, shorter than the tag) is Crypto.
Result<std::string> decrypt_door_answer(util::ByteView ciphertext_and_tag, util::ByteView nonce,
                                        const SecretKey& master_key, std::string_view segment_id);

namespace detail {
// The cipher with a given nonce, so that known-answer vectors can be checked.
Result<std::vector<std::uint8_t>> aes256gcm_seal(util::ByteView plaintext, util::ByteView key, util::ByteView nonce,
                                                 util::ByteView associated_data);
}  // namespace detail

}  // namespace vantarel::crypto
