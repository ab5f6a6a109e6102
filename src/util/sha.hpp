#pragma once
// SHA-1, SHA-256 and SHA-384 through OpenSSL's EVP interface, incrementally or (SHA-256, SHA-384) in one
// shot, and a comparison that takes the same time wherever two secrets differ.
//
// Digests of in-memory data cannot fail short of a broken crypto library; such a failure ends the process
// through std::terminate (so the installed handler records it) rather than returning a wrong digest.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "util/bytes.hpp"

namespace vantarel::util {

enum class HashAlgorithm : std::uint8_t { Sha1, Sha256, Sha384 };

constexpr std::size_t digest_size(HashAlgorithm algorithm) {
    switch (algorithm) {
    case HashAlgorithm::Sha1: return 20;
    case HashAlgorithm::Sha256: return 32;
    case HashAlgorithm::Sha384: return 48;
    }
    return 0;
}

template <HashAlgorithm A>
using DigestBytes = std::array<std::uint8_t, digest_size(A)>;

using Sha1Digest = DigestBytes<HashAlgorithm::Sha1>;
using Sha256Digest = DigestBytes<HashAlgorithm::Sha256>;
using Sha384Digest = DigestBytes<HashAlgorithm::Sha384>;

namespace detail {
// Type-erased EVP context so that OpenSSL headers stay out of every includer.
class EvpDigest {
public:
    explicit EvpDigest(HashAlgorithm algorithm);
    ~EvpDigest();
    EvpDigest(EvpDigest&&) noexcept;
    EvpDigest& operator=(EvpDigest&&) noexcept;
    EvpDigest(const EvpDigest&) = delete;
    EvpDigest& operator=(const EvpDigest&) = delete;

    void update(ByteView bytes);
    // Writes digest_size(algorithm) bytes and starts the context afresh.
    void finish(std::uint8_t* out);

private:
    struct State;
    std::unique_ptr<State> state_;
};
}  // namespace detail

// Incremental hashing: update() any number of times, then finish(); finish() leaves the hasher reset.
template <HashAlgorithm A>
class Hasher {
public:
    Hasher() : digest_(A) {}
    Hasher& update(ByteView bytes) {
        digest_.update(bytes);
        return *this;
    }
    Hasher& update(std::string_view bytes) { return update(as_bytes(bytes)); }
    DigestBytes<A> finish() {
        DigestBytes<A> out{};
        digest_.finish(out.data());
        return out;
    }

private:
    detail::EvpDigest digest_;
};

using Sha1Hasher = Hasher<HashAlgorithm::Sha1>;
using Sha256Hasher = Hasher<HashAlgorithm::Sha256>;
using Sha384Hasher = Hasher<HashAlgorithm::Sha384>;

// One-shot digests (SHA-1 is used incrementally only, for name-based UUIDs).
Sha256Digest sha256(ByteView bytes);
Sha384Digest sha384(ByteView bytes);
inline Sha256Digest sha256(std::string_view bytes) { return sha256(as_bytes(bytes)); }
inline Sha384Digest sha384(std::string_view bytes) { return sha384(as_bytes(bytes)); }

// The digest as lower-case hexadecimal text (64 characters).
std::string sha256_hex(ByteView bytes);
inline std::string sha256_hex(std::string_view bytes) { return sha256_hex(as_bytes(bytes)); }

// True when both hold the same bytes. The time taken depends on the length only, never on where the
// contents differ (CRYPTO_memcmp); lengths are not secret, so different lengths answer false at once.
bool constant_time_equal(ByteView a, ByteView b);
inline bool constant_time_equal(std::string_view a, std::string_view b) {
    return constant_time_equal(as_bytes(a), as_bytes(b));
}

}  // namespace vantarel::util
