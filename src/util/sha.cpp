#include "util/sha.hpp"

#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>

#include <cstdio>
#include <exception>
#include <memory>
#include <new>

#include "util/hex.hpp"

namespace vantarel::util {
namespace {

[[noreturn]] void crypto_failure(const char* step) {
    char reason[256] = "unknown";
    if (const unsigned long code = ERR_get_error(); code != 0) ERR_error_string_n(code, reason, sizeof reason);
    std::fprintf(stderr, "vantarel: OpenSSL digest failure in %s: %s\n", step, reason);
    std::terminate();
}

// Each digest is fetched from the provider once and kept: OpenSSL 3 looks a digest named by its
// legacy handle (EVP_sha256()) up in the provider store again at every initialisation, which costs
// more than hashing a short input. Should the fetch fail, the legacy handle still serves.
const EVP_MD* fetched_digest(const char* name, const EVP_MD* legacy) {
    const EVP_MD* fetched = EVP_MD_fetch(nullptr, name, nullptr);
    return fetched != nullptr ? fetched : legacy;
}

const EVP_MD* message_digest(HashAlgorithm algorithm) {
    switch (algorithm) {
    case HashAlgorithm::Sha1: {
        static const EVP_MD* const digest = fetched_digest("SHA1", EVP_sha1());
        return digest;
    }
    case HashAlgorithm::Sha256: {
        static const EVP_MD* const digest = fetched_digest("SHA256", EVP_sha256());
        return digest;
    }
    case HashAlgorithm::Sha384: {
        static const EVP_MD* const digest = fetched_digest("SHA384", EVP_sha384());
        return digest;
    }
    }
    return nullptr;
}

struct FreeContext {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

// The one-shot digests mostly hash short inputs, where making and freeing a context would cost more
// than the hashing: each thread keeps one context per algorithm and starts it afresh for every digest.
template <HashAlgorithm A>
DigestBytes<A> one_shot(ByteView bytes) {
    thread_local const std::unique_ptr<EVP_MD_CTX, FreeContext> context(EVP_MD_CTX_new());
    if (!context) crypto_failure("EVP_MD_CTX_new");
    if (EVP_DigestInit_ex(context.get(), message_digest(A), nullptr) != 1) crypto_failure("EVP_DigestInit_ex");
    if (!bytes.empty() && EVP_DigestUpdate(context.get(), bytes.data(), bytes.size()) != 1)
        crypto_failure("EVP_DigestUpdate");
    DigestBytes<A> out{};
    unsigned int written = 0;
    if (EVP_DigestFinal_ex(context.get(), out.data(), &written) != 1 || written != out.size())
        crypto_failure("EVP_DigestFinal_ex");
    return out;
}

}  // namespace

namespace detail {

struct EvpDigest::State {
    HashAlgorithm algorithm;
    EVP_MD_CTX* context;
};

EvpDigest::EvpDigest(HashAlgorithm algorithm) : state_(std::make_unique<State>(State{algorithm, EVP_MD_CTX_new()})) {
    if (state_->context == nullptr) throw std::bad_alloc();
    if (EVP_DigestInit_ex(state_->context, message_digest(algorithm), nullptr) != 1)
        crypto_failure("EVP_DigestInit_ex");
}

EvpDigest::~EvpDigest() {
    if (state_) EVP_MD_CTX_free(state_->context);
}

EvpDigest::EvpDigest(EvpDigest&&) noexcept = default;

EvpDigest& EvpDigest::operator=(EvpDigest&& other) noexcept {
    if (this != &other) {
        if (state_) EVP_MD_CTX_free(state_->context);
        state_ = std::move(other.state_);
    }
    return *this;
}

void EvpDigest::update(ByteView bytes) {
    if (bytes.empty()) return;
    if (EVP_DigestUpdate(state_->context, bytes.data(), bytes.size()) != 1) crypto_failure("EVP_DigestUpdate");
}

void EvpDigest::finish(std::uint8_t* out) {
    unsigned int written = 0;
    if (EVP_DigestFinal_ex(state_->context, out, &written) != 1 || written != digest_size(state_->algorithm))
        crypto_failure("EVP_DigestFinal_ex");
    if (EVP_DigestInit_ex(state_->context, message_digest(state_->algorithm), nullptr) != 1)
        crypto_failure("EVP_DigestInit_ex");
}

}  // namespace detail

Sha256Digest sha256(ByteView bytes) { return one_shot<HashAlgorithm::Sha256>(bytes); }
Sha384Digest sha384(ByteView bytes) { return one_shot<HashAlgorithm::Sha384>(bytes); }

std::string sha256_hex(ByteView bytes) { return hex_lower(sha256(bytes)); }

bool constant_time_equal(ByteView a, ByteView b) {
    if (a.size() != b.size()) return false;
    if (a.empty()) return true;
    return CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace vantarel::util
