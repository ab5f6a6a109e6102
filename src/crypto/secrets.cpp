/*
 * Derives keys from passwords and door answers with Argon2id, then checks or seals data with them.
 * Passwords are kept as a labelled SHA-256 digest of the derived key, while a door answer keeps
 * the key itself for comparison. A verified master password yields the key that encrypting and
 * decrypting door answers take. Each check must be given the salt that was stored, since another
 * salt derives another key.
 */
#include "crypto/secrets.hpp"

#include <argon2.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <memory>

#include "util/random.hpp"
#include "util/sha.hpp"
#include "util/unicode.hpp"

namespace vantarel::crypto {
namespace {

// Fixed for the life of every database: they enter each stored verifier digest.
constexpr std::string_view kWorldPasswordLabel = "vantarel.world-password.v1";    // 26 bytes
constexpr std::string_view kMasterPasswordLabel = "vantarel.master-password.v1";  // 27 bytes
// Stops the build if a label's length changes; a changed label would make each stored verifier
// digest fail to match.
static_assert(kWorldPasswordLabel.size() == 26 && kMasterPasswordLabel.size() == 27);

// Carries the kind alone, so a caller cannot tell a failed allocation from a failed
// authentication.
CoreError crypto() { return CoreError(ErrorKind::Crypto); }

// Lets the early returns in sealing and opening free the OpenSSL context without a cleanup path of
// their own.
struct CipherContextFree {
    void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree>;

template <std::size_t N>
Result<std::array<std::uint8_t, N>> random_array() {
    std::array<std::uint8_t, N> out{};
    if (!util::random_bytes(out)) return Unexpected(crypto());
    return out;
}
}  // namespace

namespace detail {

// Returns the ciphertext with its tag appended, the layout decrypt_door_answer splits again. The
// key and nonce lengths are checked first because OpenSSL reads both through bare pointers.
Result<std::vector<std::uint8_t>> aes256gcm_seal(util::ByteView plaintext, util::ByteView key, util::ByteView nonce,
                                                 util::ByteView associated_data) {
    if (key.size() != kSecretKeyBytes || nonce.size() != kNonceBytes) return Unexpected(crypto());
    CipherContext context(EVP_CIPHER_CTX_new());
    if (!context) return Unexpected(crypto());
    int length = 0;
    // GCM ciphertext is as long as its plaintext: a 5-byte answer gives 21 bytes, with ciphertext
    // in 0 to 4 and the tag in 5 to 20.
    std::vector<std::uint8_t> out(plaintext.size() + kTagBytes);
    // The order matters: the cipher is chosen first, then the nonce length, and only then are key
    // and nonce loaded. The update with a null output feeds the associated data, which is
    // authenticated but not written out; the next update overwrites length with the ciphertext's
    // byte count.
    if (EVP_EncryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(nonce.size()), nullptr) != 1 ||
        EVP_EncryptInit_ex(context.get(), nullptr, nullptr, key.data(), nonce.data()) != 1 ||
        EVP_EncryptUpdate(context.get(), nullptr, &length, associated_data.data(),
                          static_cast<int>(associated_data.size())) != 1 ||
        EVP_EncryptUpdate(context.get(), out.data(), &length, plaintext.data(), static_cast<int>(plaintext.size())) !=
            1)
        return Unexpected(crypto());
    int final_length = 0;
    // The tag can be read only after the final call has completed it.
    if (EVP_EncryptFinal_ex(context.get(), out.data() + length, &final_length) != 1 ||
        static_cast<std::size_t>(length + final_length) != plaintext.size() ||
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(kTagBytes),
                            out.data() + plaintext.size()) != 1)
        return Unexpected(crypto());
    return out;
}

}  // namespace detail

Result<SecretKey> argon2id_hash(std::string_view secret, util::ByteView salt) {
    SecretKey key{};
    // The context form, so that the version is named rather than left to the library's default.
    argon2_context context{};
    // The zero-initialised context leaves the optional secret, the associated data and the
    // allocator callbacks unset, so the key depends only on the password, the salt and the
    // parameters set below.
    context.out = key.data();
    context.outlen = static_cast<std::uint32_t>(key.size());
    context.pwd = const_cast<std::uint8_t*>(util::as_bytes(secret).data());  // read only; not const-correct
    context.pwdlen = static_cast<std::uint32_t>(secret.size());
    context.salt = const_cast<std::uint8_t*>(salt.data());
    context.saltlen = static_cast<std::uint32_t>(salt.size());
    context.t_cost = kArgon2Passes;
    context.m_cost = kArgon2MemoryKib;
    context.lanes = kArgon2Lanes;
    context.threads = kArgon2Lanes;
    context.version = ARGON2_VERSION_13;
    context.flags = ARGON2_DEFAULT_FLAGS;
    if (argon2_ctx(&context, Argon2_id) != ARGON2_OK) {
        // OPENSSL_cleanse rather than memset, which the compiler may drop for a buffer that is not
        // read again.
        OPENSSL_cleanse(key.data(), key.size());
        return Unexpected(crypto());
    }
    return key;
}

Result<Salt> new_salt() { return random_array<kSaltBytes>(); }

// The label keeps the two purposes apart: one key gives different digests as a world and as a
// master password. A world digest covers 26 + 32 = 58 bytes, a master digest 59.
std::array<std::uint8_t, 32> verifier_digest(PasswordPurpose purpose, const SecretKey& key) {
    util::Sha256Hasher hasher;
    hasher.update(purpose == PasswordPurpose::World ? kWorldPasswordLabel : kMasterPasswordLabel);
    hasher.update(util::ByteView(key));
    return hasher.finish();
}

Result<PasswordVerifier> make_password_verifier(PasswordPurpose purpose, std::string_view password) {
    PasswordVerifier verifier{};
    verifier.salt = VANTAREL_TRY(new_salt());
    SecretKey key = VANTAREL_TRY(argon2id_hash(password, verifier.salt));
    verifier.digest = verifier_digest(purpose, key);
    // Only the digest is kept in the verifier, so the key is wiped once the digest exists.
    OPENSSL_cleanse(key.data(), key.size());
    return verifier;
}

Result<void> verify_world_password(const std::optional<std::vector<std::uint8_t>>& salt,
                                   const std::optional<std::vector<std::uint8_t>>& hash,
                                   const std::optional<std::string_view>& password) {
    if (!salt && !hash) return {};
    // Checked before the password, so a half-stored pair is reported as corrupt even when no
    // password was offered.
    if (!salt || !hash) return Unexpected(CoreError(ErrorKind::CorruptData));
    if (!password) return Unexpected(CoreError(ErrorKind::WorldPasswordRequired));
    SecretKey key = VANTAREL_TRY(argon2id_hash(*password, *salt));
    const auto digest = verifier_digest(PasswordPurpose::World, key);
    OPENSSL_cleanse(key.data(), key.size());
    if (!util::constant_time_equal(util::ByteView(digest), util::ByteView(*hash)))
        return Unexpected(CoreError(ErrorKind::InvalidWorldPassword));
    return {};
}

Result<SecretKey> verify_master_password(const std::optional<std::vector<std::uint8_t>>& master_salt,
                                         const std::optional<std::vector<std::uint8_t>>& master_hash,
                                         std::string_view password) {
    if (!master_salt || !master_hash) return Unexpected(CoreError(ErrorKind::MasterPasswordNotConfigured));
    SecretKey key = VANTAREL_TRY(argon2id_hash(password, *master_salt));
    // The digest is compared because the key itself also decrypts door answers and must not be
    // what is stored.
    const auto digest = verifier_digest(PasswordPurpose::Master, key);
    if (!util::constant_time_equal(util::ByteView(digest), util::ByteView(*master_hash))) {
        OPENSSL_cleanse(key.data(), key.size());
        return Unexpected(CoreError(ErrorKind::InvalidMasterPassword));
    }
    // On a match the key is the result, so only the mismatch path wipes it.
    return key;
}

Result<DoorAnswerHash> hash_door_answer(std::string_view answer) {
    DoorAnswerHash stored{};
    stored.salt = VANTAREL_TRY(new_salt());
    stored.hash = VANTAREL_TRY(argon2id_hash(answer, stored.salt));
    return stored;
}

Result<bool> door_answer_matches(std::string_view offered, util::ByteView stored_salt, util::ByteView stored_hash) {
    SecretKey key = VANTAREL_TRY(argon2id_hash(offered, stored_salt));
    // Compares the raw key, as hash_door_answer stores it; passing it through verifier_digest
    // first would make stored answers stop matching.
    const bool equal = util::constant_time_equal(util::ByteView(key), stored_hash);
    OPENSSL_cleanse(key.data(), key.size());
    return equal;
}

Result<EncryptedDoorAnswer> encrypt_door_answer(std::string_view answer, const SecretKey& master_key,
                                                std::string_view segment_id) {
    EncryptedDoorAnswer encrypted{};
    // GCM loses its protection if a nonce repeats under one key, so each call draws a new one. It
    // is returned beside the ciphertext because decryption needs the same nonce.
    encrypted.nonce = VANTAREL_TRY(random_array<kNonceBytes>());
    encrypted.ciphertext_and_tag = VANTAREL_TRY(
        detail::aes256gcm_seal(util::as_bytes(answer), master_key, encrypted.nonce, util::as_bytes(segment_id)));
    return encrypted;
}

Result<std::string> decrypt_door_answer(util::ByteView ciphertext_and_tag, util::ByteView nonce,
                                        const SecretKey& master_key, std::string_view segment_id) {
    if (nonce.size() != kNonceBytes) return Unexpected(CoreError(ErrorKind::CorruptData));
    if (ciphertext_and_tag.size() < kTagBytes) return Unexpected(crypto());
    // An input of 21 bytes leaves 5 of text; one of exactly 16 is a bare tag and opens to an empty
    // answer. The size check above keeps this subtraction from wrapping.
    const std::size_t text_length = ciphertext_and_tag.size() - kTagBytes;
    CipherContext context(EVP_CIPHER_CTX_new());
    if (!context) return Unexpected(crypto());
    std::string plaintext(text_length, '\0');
    // The tag is a const input; OpenSSL's interface takes it through a non-const pointer.
    std::array<std::uint8_t, kTagBytes> tag{};
    std::copy(ciphertext_and_tag.begin() + static_cast<std::ptrdiff_t>(text_length), ciphertext_and_tag.end(),
              tag.begin());
    const auto segment = util::as_bytes(segment_id);
    int length = 0;
    int final_length = 0;
    // The chain stops at the first failing call. The second update already writes plaintext, but
    // the tag is compared only in the final call, so it has to be set before that and the text
    // must not be used until opened is true.
    const bool opened =
        EVP_DecryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(nonce.size()), nullptr) == 1 &&
        EVP_DecryptInit_ex(context.get(), nullptr, nullptr, master_key.data(), nonce.data()) == 1 &&
        EVP_DecryptUpdate(context.get(), nullptr, &length, segment.data(), static_cast<int>(segment.size())) == 1 &&
        EVP_DecryptUpdate(context.get(), reinterpret_cast<unsigned char*>(plaintext.data()), &length,
                          ciphertext_and_tag.data(), static_cast<int>(text_length)) == 1 &&
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(kTagBytes), tag.data()) == 1 &&
        EVP_DecryptFinal_ex(context.get(), reinterpret_cast<unsigned char*>(plaintext.data()) + length,
                            &final_length) == 1;
    if (!opened) {
        // Nothing of an unauthenticated plaintext leaves this function.
        OPENSSL_cleanse(plaintext.data(), plaintext.size());
        return Unexpected(crypto());
    }
    // The tag has matched by now, so these are the bytes that were sealed; the error therefore
    // speaks of bad data, not of a wrong key.
    if (!util::is_valid_utf8(plaintext)) {
        OPENSSL_cleanse(plaintext.data(), plaintext.size());
        return Unexpected(CoreError(ErrorKind::CorruptData));
    }
    return plaintext;
}

}  // namespace vantarel::crypto
