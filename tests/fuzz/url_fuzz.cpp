// The address parser. The input is an address, optionally followed by a line break and a base address
// to resolve it against. A parsed address writes back to a text that parses, on its own, to the same
// address; a refusal has its description.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "fuzz_check.hpp"
#include "url/url.hpp"

using namespace vantarel;

namespace {

void check_parsed(const url::Url& address, std::string_view input) {
    const std::string href = address.href();
    auto again = url::parse(href);
    fuzz::check(again.has_value(), "a written address does not parse", href + " from " + std::string(input));
    fuzz::check(again->href() == href, "a written address is not stable", href + " -> " + again->href());
    fuzz::check(*again == address, "a written address parses to another address", href);
    if (address.has_host() && !std::holds_alternative<url::Host::Empty>(address.host()->value)) {
        // The host rules on their own take the written host back.
        // Special schemes are those with a default port, and "file".
        const bool special = url::default_port(address.scheme()).has_value() || address.scheme() == "file";
        auto host = url::parse_host(address.host_str(), !special);
        fuzz::check(host.has_value() && *host == *address.host(), "a written host does not parse back",
                    address.host_str());
    }
    if (address.query()) (void)url::parse_form_urlencoded(*address.query());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::size_t line = text.find('\n');
    const std::string_view input = text.substr(0, line);

    auto alone = url::parse(input);
    if (alone) check_parsed(*alone, input);

    if (line != std::string_view::npos) {
        auto base = url::parse(text.substr(line + 1));
        if (base) {
            auto resolved = url::parse(input, &*base);
            if (resolved) check_parsed(*resolved, input);
        }
    }
    (void)url::percent_decode(input);
    return 0;
}
