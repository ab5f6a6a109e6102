#include "url/internet_world_url.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace vantarel::url {
namespace {

struct Case {
    std::string typed;
    std::optional<std::string> stored;  // none: refused
};

TEST(InternetWorldUrl, NormalisesWhatTheUserTyped) {
    const std::vector<Case> cases = {
        // A site address points at the folder's world file.
        {"example.com", "https://example.com/index.vantarel"},
        {"  HTTPS://Example.COM  ", "https://example.com/index.vantarel"},
        {"http://example.com/worlds/", "https://example.com/worlds/index.vantarel"},
        {"https://example.com//", "https://example.com/index.vantarel"},
        {"https://example.com/a/index.html", "https://example.com/a/index.vantarel"},
        {"https://example.com/a/INDEX.HTML///", "https://example.com/a/index.vantarel"},
        {"https://example.com/a/b.html", "https://example.com/a/b.html/index.vantarel"},
        {"https://www.example.com/index.html/index.html", "https://www.example.com/index.html/index.vantarel"},
        // A default port goes with the change of scheme; any other port stays.
        {"http://example.com:443/", "https://example.com/index.vantarel"},
        {"http://example.com:80/x", "https://example.com/x/index.vantarel"},
        {"example.com:8443/w", "https://example.com:8443/w/index.vantarel"},
        // A named world file, or a query, is kept as it is.
        {"https://example.com/a/World.JSON", "https://example.com/a/World.JSON"},
        {"https://example.com/world.json/", "https://example.com/world.json/"},
        {"https://example.com/tour.VANTAREL", "https://example.com/tour.VANTAREL"},
        {"example.com/a?room=2", "https://example.com/a?room=2"},
        {"https://example.com/?", "https://example.com/?"},
        {"https://b\u00fccher.example/", "https://xn--bcher-kva.example/index.vantarel"},
        // Refused: nothing, white space inside, another scheme, credentials, a fragment, local hosts and
        // IP literals, and addresses that do not parse.
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"https://exa mple.com", std::nullopt},
        {"https://example.com/a\tb", std::nullopt},
        {"https://example.com/a\u00a0b", std::nullopt},
        {"ftp://example.com/world.json", std::nullopt},
        {"file:///etc/world.json", std::nullopt},
        {"javascript:alert(1)", std::nullopt},
        {"https://user@example.com/", std::nullopt},
        {"https://user:secret@example.com/", std::nullopt},
        {"https://example.com/#top", std::nullopt},
        {"https://example.com/#", std::nullopt},
        {"https://localhost/", std::nullopt},
        {"https://LOCALHOST./", std::nullopt},
        {"https://world.localhost/", std::nullopt},
        {"https://WORLD.LocalHost../", std::nullopt},
        {"https://127.0.0.1/", std::nullopt},
        {"https://0x7f.1/", std::nullopt},
        {"https://[::1]/", std::nullopt},
        {"https://example.com:99999/", std::nullopt},
        {"https://exa%00mple.com/", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(normalize_internet_world_url(c.typed), c.stored);
    }
}

TEST(InternetWorldUrl, AddressesLongerThan2048CharactersAreRefused) {
    const std::string head = "https://example.com/";
    const std::string tail = ".vantarel";
    const std::string longest = head + std::string(2048 - head.size() - tail.size(), 'a') + tail;
    ASSERT_EQ(longest.size(), 2048u);
    EXPECT_EQ(normalize_internet_world_url(longest), longest);
    EXPECT_EQ(normalize_internet_world_url(head + "b" + longest.substr(head.size())), std::nullopt);
}

TEST(PublicHttpsUrl, AcceptsOnlyPublicHttpsAddressesAndWritesThemBack) {
    const std::vector<Case> cases = {
        {" https://Example.com ", "https://example.com/"},
        {"https://example.com/a?b=c", "https://example.com/a?b=c"},
        {"http://example.com/", std::nullopt},
        {"example.com", std::nullopt},
        {"https://example.com/\x01", std::nullopt},
        {"https://example.com/a\u0085b", std::nullopt},
        {"https://example.com/#x", std::nullopt},
        {"https://a.localhost/", std::nullopt},
        {"https://[2001:db8::1]/", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(check_public_https_url(c.typed), c.stored);
    }
}

}  // namespace
}  // namespace vantarel::url
