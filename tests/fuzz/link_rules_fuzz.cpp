// The link rules built on the address parser: web links for the system browser, internet-world
// addresses and video links. Each rule's answer is an address that parses, never one with credentials, a
// control character or a scheme the rule does not allow, and (within the length limit, which
// percent-encoding may push it past) one the rule takes again unchanged.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.hpp"
#include "url/internet_world_url.hpp"
#include "url/url.hpp"
#include "url/video_links.hpp"
#include "url/web_links.hpp"

using namespace vantarel;

namespace {

bool has_control(std::string_view text) {
    for (unsigned char c : text)
        if (c < 0x20 || c == 0x7f) return true;
    return false;
}

url::Url parsed(const std::string& address, std::string_view rule) {
    auto read = url::parse(address);
    if (!read) fuzz::finding(rule, "answers an address that does not parse: " + address);
    return std::move(read).value();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    if (auto link = url::normalized_web_link(text)) {
        const url::Url address = parsed(*link, "web link");
        fuzz::check(address.scheme() == "http" || address.scheme() == "https", "a web link of another scheme", *link);
        fuzz::check(!address.has_credentials() && address.has_host(), "a web link with credentials or no host", *link);
        fuzz::check(!has_control(*link), "a web link with a control character", *link);
        // Percent-encoding may lengthen a link past the limit that its text kept to; within it, the rule
        // takes its own answer back unchanged.
        if (link->size() <= url::kMaxWebLinkCharacters)
            fuzz::check(url::normalized_web_link(*link) == link, "a web link is not stable", *link);
    }

    if (auto https = url::check_public_https_url(text)) {
        const url::Url address = parsed(*https, "public https address");
        fuzz::check(address.scheme() == "https" && !address.has_credentials() && !address.fragment(),
                    "a public https address breaks its rules", *https);
        fuzz::check(address.has_host() && std::holds_alternative<url::Host::Domain>(address.host()->value),
                    "a public https address without a domain", *https);
        if (https->size() <= url::kMaxInternetAddressCharacters)
            fuzz::check(url::check_public_https_url(*https) == https, "a public https address is not stable", *https);
    }

    if (auto world = url::normalize_internet_world_url(text)) {
        if (world->size() <= url::kMaxInternetAddressCharacters) {
            fuzz::check(url::check_public_https_url(*world).has_value(), "an internet world address breaks the rules",
                        *world);
            fuzz::check(url::normalize_internet_world_url(*world) == world, "an internet world address is not stable",
                        *world);
        }
    }

    if (auto video = url::parse_youtube_video_url(text)) {
        fuzz::check(url::is_video_id(*video), "a video link gives no identifier", *video);
        auto thumbnail = url::video_thumbnail_url(*video);
        fuzz::check(thumbnail.has_value() && thumbnail->scheme() == "https", "a video without a preview address",
                    *video);
    }
    return 0;
}
