#pragma once
// 128-bit identifiers (RFC 9562): random (version 4), name-based with SHA-1 (version 5) and time-ordered
// (version 7), their canonical text and the two readers the core needs.

#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <span>
#include <string>
#include <string_view>

#include "util/bytes.hpp"
#include "util/expected.hpp"
#include "util/random.hpp"

namespace vantarel::util {

enum class UuidTextError : std::uint8_t {
    Length,     // not one of the accepted lengths
    Character,  // a character that is not a hexadecimal digit where one belongs
    Separator,  // a hyphen, brace or prefix missing or misplaced
};

class Uuid {
public:
    using Bytes = std::array<std::uint8_t, 16>;

    constexpr Uuid() = default;  // the nil UUID
    constexpr explicit Uuid(const Bytes& bytes) : bytes_(bytes) {}

    // Version 4: 122 bits from the system random generator.
    static Expected<Uuid, RandomError> new_v4();
    // Version 5: SHA-1 over the namespace's 16 bytes followed by the name, first 16 bytes of the digest.
    static Uuid new_v5(const Uuid& name_space, ByteView name);
    static Uuid new_v5(const Uuid& name_space, std::string_view name) { return new_v5(name_space, as_bytes(name)); }
    // Version 7 from the process-wide generator (see UuidV7Generator): strictly increasing within this
    // process. Ends the process if the system random generator fails, which a working kernel never does.
    static Uuid new_v7();

    // Canonical text only: 36 characters, lower-case hexadecimal, hyphens at 8, 13, 18 and 23. The reader
    // for stored identifiers, workspace and package documents and folder names.
    static Expected<Uuid, UuidTextError> parse_canonical(std::string_view text);
    // Any usual written form, digits of either case: 32 digits, the hyphenated 36, the hyphenated form in
    // braces (38) or after "urn:uuid:" (45). The reader for identifiers handed back by the interface, URL
    // paths and namespace texts.
    static Expected<Uuid, UuidTextError> parse(std::string_view text);

    // The canonical text: 36 characters, lower-case, hyphenated 8-4-4-4-12.
    std::string to_string() const;

    const Bytes& bytes() const { return bytes_; }

    friend constexpr bool operator==(const Uuid&, const Uuid&) = default;
    friend constexpr auto operator<=>(const Uuid&, const Uuid&) = default;

private:
    Bytes bytes_{};
};

// Namespaces of RFC 9562 Appendix A.
inline constexpr Uuid kUuidNamespaceDns{
    Uuid::Bytes{0x6b, 0xa7, 0xb8, 0x10, 0x9d, 0xad, 0x11, 0xd1, 0x80, 0xb4, 0x00, 0xc0, 0x4f, 0xd4, 0x30, 0xc8}};
inline constexpr Uuid kUuidNamespaceUrl{
    Uuid::Bytes{0x6b, 0xa7, 0xb8, 0x11, 0x9d, 0xad, 0x11, 0xd1, 0x80, 0xb4, 0x00, 0xc0, 0x4f, 0xd4, 0x30, 0xc8}};

// Version 7 layout: 48-bit Unix milliseconds, version, a 12-bit counter (rand_a), variant, 62 random bits
// (rand_b). Within one millisecond the counter rises by one from a random start below 2048; when the clock
// repeats or steps back the last millisecond is reused, and when the counter runs out the timestamp moves
// on by one millisecond (RFC 9562 section 6.2, methods 1 and 3). So every identifier is greater than the
// one before it, in bytes and in canonical text alike.
class UuidV7Generator {
public:
    // `unix_millis` is the current time (clamped to 0 .. 2^48-1); `random` supplies the 2 bytes that seed
    // a new millisecond's counter and the 8 bytes of rand_b.
    Uuid next(std::int64_t unix_millis, std::span<const std::uint8_t, 10> random);

private:
    std::mutex mutex_;
    std::int64_t last_millis_ = -1;
    std::uint16_t counter_ = 0;
};

}  // namespace vantarel::util

template <>
struct std::hash<vantarel::util::Uuid> {
    std::size_t operator()(const vantarel::util::Uuid& id) const noexcept;
};
