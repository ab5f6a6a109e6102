#include "commands/posters/saving/video_stills.hpp"

#include <algorithm>
#include <mutex>
#include <utility>

#include "url/video_links.hpp"

namespace vantarel::commands {
namespace {

struct Prefix {
    std::array<std::uint8_t, 16> bytes;
    unsigned bits;
};

bool matches(const std::array<std::uint8_t, 16>& address, const Prefix& prefix) {
    for (unsigned bit = 0; bit < prefix.bits; ++bit) {
        const unsigned byte = bit / 8;
        const auto mask = static_cast<std::uint8_t>(0x80u >> (bit % 8));
        if ((address[byte] & mask) != (prefix.bytes[byte] & mask)) return false;
    }
    return true;
}

// Ranges that are not publicly routable: special-purpose, private, shared, documentation, multicast
// and reserved blocks.
constexpr Prefix kPrivateV4[] = {
    {{0, 0, 0, 0}, 8},       {{10, 0, 0, 0}, 8},      {{100, 64, 0, 0}, 10},  {{127, 0, 0, 0}, 8},
    {{169, 254, 0, 0}, 16},  {{172, 16, 0, 0}, 12},   {{192, 0, 0, 0}, 24},   {{192, 0, 2, 0}, 24},
    {{192, 88, 99, 0}, 24},  {{192, 168, 0, 0}, 16},  {{198, 18, 0, 0}, 15},  {{198, 51, 100, 0}, 24},
    {{203, 0, 113, 0}, 24},  {{224, 0, 0, 0}, 3},
};
constexpr Prefix kPrivateV6[] = {
    {{0xff}, 8},
    {{}, 96},
    {{0x00, 0x64, 0xff, 0x9b}, 96},
    {{0x00, 0x64, 0xff, 0x9b, 0x00, 0x01}, 48},
    {{0x01, 0x00}, 64},
    {{0x20, 0x01}, 32},
    {{0x20, 0x01, 0x00, 0x02}, 48},
    {{0x20, 0x01, 0x00, 0x10}, 28},
    {{0x20, 0x01, 0x0d, 0xb8}, 32},
    {{0x20, 0x02}, 16},
    {{0xfc}, 7},
    {{0xfe, 0x80}, 10},
    {{0xfe, 0xc0}, 10},
    {{0x3f, 0xff}, 20},
};
constexpr Prefix kMappedV4 = {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff}, 96};

bool is_public_v4(const std::array<std::uint8_t, 16>& first_four) {
    return std::none_of(std::begin(kPrivateV4), std::end(kPrivateV4),
                        [&](const Prefix& p) { return matches(first_four, p); });
}

// Visible ASCII (and tab) only; anything else counts as no header at all.
std::string visible_ascii_lowercase(const std::optional<std::string>& value) {
    if (!value) return {};
    std::string lowered;
    lowered.reserve(value->size());
    for (const char ch : *value) {
        const auto byte = static_cast<unsigned char>(ch);
        if ((byte < 0x20 && byte != '\t') || byte > 0x7e) return {};
        lowered.push_back(byte >= 'A' && byte <= 'Z' ? static_cast<char>(byte + ('a' - 'A')) : ch);
    }
    return lowered;
}

std::mutex installed_mutex;
std::shared_ptr<StillImageTransport> installed;

}  // namespace

IpAddress IpAddress::v4(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d) {
    IpAddress address;
    address.bytes[0] = a;
    address.bytes[1] = b;
    address.bytes[2] = c;
    address.bytes[3] = d;
    return address;
}

IpAddress IpAddress::v6(const std::array<std::uint8_t, 16>& bytes) {
    IpAddress address;
    address.family = Family::V6;
    address.bytes = bytes;
    return address;
}

bool is_public_address(const IpAddress& address) {
    if (address.family == IpAddress::Family::V4) return is_public_v4(address.bytes);
    if (matches(address.bytes, kMappedV4)) {
        std::array<std::uint8_t, 16> embedded{};
        std::copy(address.bytes.begin() + 12, address.bytes.end(), embedded.begin());
        return is_public_v4(embedded);
    }
    return std::none_of(std::begin(kPrivateV6), std::end(kPrivateV6),
                        [&](const Prefix& p) { return matches(address.bytes, p); });
}

std::optional<rules::ValidatedImage> fetch_video_still(StillImageTransport& transport, std::string_view video_id) {
    const auto address = url::video_thumbnail_url(video_id);
    if (!address || !address->has_host()) return std::nullopt;
    StillImageRequest request;
    request.host = address->host_str();
    request.port = address->port().value_or(443);
    request.target = address->path();
    if (address->query()) request.target += "?" + *address->query();

    // Resolved once; every address must be public, and the connection may use no other.
    auto resolved = transport.resolve(request.host, request.port);
    if (!resolved || resolved->empty()) return std::nullopt;
    std::sort(resolved->begin(), resolved->end());
    resolved->erase(std::unique(resolved->begin(), resolved->end()), resolved->end());
    if (!std::all_of(resolved->begin(), resolved->end(), is_public_address)) return std::nullopt;
    request.addresses = std::move(*resolved);

    const auto response = transport.get(request);
    if (!response) return std::nullopt;
    const auto remote = response->remote_address();
    if (!remote || !is_public_address(*remote) ||
        !std::binary_search(request.addresses.begin(), request.addresses.end(), *remote))
        return std::nullopt;
    if (response->status() != 200) return std::nullopt;
    const auto declared = response->declared_length();
    if (declared && *declared > kMaxStillImageBytes) return std::nullopt;
    if (!visible_ascii_lowercase(response->content_type()).starts_with("image/jpeg")) return std::nullopt;

    std::vector<std::uint8_t> body;
    if (declared) body.reserve(static_cast<std::size_t>(*declared));
    // One byte past the limit is asked for, so that a longer body shows itself.
    for (;;) {
        const std::size_t before = body.size();
        if (!response->read_piece(body, kMaxStillImageBytes + 1 - before)) return std::nullopt;
        if (body.size() > kMaxStillImageBytes) return std::nullopt;
        if (body.size() == before) break;
    }
    auto image = rules::sniff_image_header(std::move(body));
    if (!image) return std::nullopt;
    return std::move(image).value();
}

std::shared_ptr<StillImageTransport> installed_still_image_transport() {
    std::lock_guard lock(installed_mutex);
    return installed;
}

void install_still_image_transport(std::shared_ptr<StillImageTransport> transport) {
    std::lock_guard lock(installed_mutex);
    installed = std::move(transport);
}

}  // namespace vantarel::commands
