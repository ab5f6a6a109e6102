#include "url/url.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace vantarel::url {
namespace {

struct HrefCase {
    std::string input;
    std::string expected;
};

std::string href_of(const std::string& input, const Url* base = nullptr) {
    auto parsed = parse(input, base);
    if (!parsed) return "failure: " + std::to_string(static_cast<int>(parsed.error()));
    return parsed->href();
}

TEST(UrlParse, AbsoluteAddressesSerialiseInTheirNormalForm) {
    const std::vector<HrefCase> cases = {
        // Scheme and host lower-cased, an empty path written as "/".
        {"https://EXAMPLE.com/a", "https://example.com/a"},
        {"HTTP://Example.COM", "http://example.com/"},
        {"https:example.com", "https://example.com/"},
        {"https:///example.com", "https://example.com/"},
        {"http://example.com\\a\\b", "http://example.com/a/b"},
        {"https://example.com#", "https://example.com/#"},
        {"https://example.com?", "https://example.com/?"},
        // Leading and trailing controls and spaces go; tabs and newlines go anywhere.
        {"  https://example.com/ \t\n", "https://example.com/"},
        {"https://exa\tmple.com/pa\nth", "https://example.com/path"},
        // Default ports are dropped, others kept.
        {"https://example.com:443/x", "https://example.com/x"},
        {"http://example.com:80", "http://example.com/"},
        {"http://example.com:0080/", "http://example.com/"},
        {"http://example.com:/", "http://example.com/"},
        {"http://example.com:8080/", "http://example.com:8080/"},
        {"ws://example.com:80/", "ws://example.com/"},
        {"wss://example.com:443/", "wss://example.com/"},
        {"ftp://example.com:21/", "ftp://example.com/"},
        {"https://example.com:80/", "https://example.com:80/"},
        // Userinfo.
        {"http://user:pass@example.com/", "http://user:pass@example.com/"},
        {"http://user@example.com/", "http://user@example.com/"},
        {"http://:pass@example.com/", "http://:pass@example.com/"},
        {"http://user:@example.com/", "http://user@example.com/"},
        {"http://a@b@example.com/", "http://a%40b@example.com/"},
        {"http://us er@example.com/", "http://us%20er@example.com/"},
        {"http://a:b:c@example.com/", "http://a:b%3Ac@example.com/"},
        // Dot segments, also percent-encoded ones.
        {"https://example.com/a/./b/../c", "https://example.com/a/c"},
        {"https://example.com/a/%2e%2E/b", "https://example.com/b"},
        {"https://example.com/a/..", "https://example.com/"},
        {"https://example.com/a/.", "https://example.com/a/"},
        {"https://example.com/../../x", "https://example.com/x"},
        // Percent-encoding of path, query and fragment.
        {"http://example.com/ a?b c#d e", "http://example.com/%20a?b%20c#d%20e"},
        {"http://example.com/{}^`|", "http://example.com/%7B%7D%5E%60|"},
        {"https://example.com/\xC3\xA9?\xC3\xA9#\xC3\xA9", "https://example.com/%C3%A9?%C3%A9#%C3%A9"},
        {"http://example.com/?'", "http://example.com/?%27"},
        {"foo://h/?'", "foo://h/?'"},
        {"http://example.com/%zz%41", "http://example.com/%zz%41"},
        // Non-special schemes: opaque hosts keep their case; opaque paths stay as written.
        {"foo://HoSt/path", "foo://HoSt/path"},
        {"foo://h\xC3\xA9/", "foo://h%C3%A9/"},
        {"foo://1.2.3/", "foo://1.2.3/"},
        {"foo://", "foo://"},
        {"foo:/a/../b", "foo:/b"},
        {"foo:/.//p", "foo:/.//p"},
        {"foo:", "foo:"},
        {"mailto:someone@example.com", "mailto:someone@example.com"},
        {"data:text/plain,hi there", "data:text/plain,hi there"},
        {"foo:bar ?x", "foo:bar%20?x"},
        {"javascript:alert(1)", "javascript:alert(1)"},
        // File addresses and Windows drive letters.
        {"file:///C:/dir/x", "file:///C:/dir/x"},
        {"file:///C|/x", "file:///C:/x"},
        {"file://C:/x", "file:///C:/x"},
        {"file:c:\\foo\\bar", "file:///c:/foo/bar"},
        {"file:///C:/../x", "file:///C:/x"},
        {"file://localhost/etc", "file:///etc"},
        {"file://LOCALHOST/etc", "file:///etc"},
        {"file://server/share", "file://server/share"},
        {"file:/etc/passwd", "file:///etc/passwd"},
        {"file:", "file:///"},
    };
    for (const HrefCase& c : cases) EXPECT_EQ(href_of(c.input), c.expected) << c.input;
}

TEST(UrlParse, RelativeReferencesResolveAgainstTheBase) {
    auto web = parse("http://example.com/a/b/c?q#f");
    ASSERT_TRUE(web);
    const std::vector<HrefCase> web_cases = {
        {"d", "http://example.com/a/b/d"},       {"../d", "http://example.com/a/d"},
        {"/d", "http://example.com/d"},          {"\\d", "http://example.com/d"},
        {"//other.com/x", "http://other.com/x"}, {"?x", "http://example.com/a/b/c?x"},
        {"#g", "http://example.com/a/b/c?q#g"},  {"", "http://example.com/a/b/c?q"},
        {"http:d", "http://example.com/a/b/d"},  {"https:d", "https://d/"},
    };
    for (const HrefCase& c : web_cases) EXPECT_EQ(href_of(c.input, &*web), c.expected) << c.input;

    auto file = parse("file:///C:/dir/file");
    ASSERT_TRUE(file);
    const std::vector<HrefCase> file_cases = {
        {"other", "file:///C:/dir/other"}, {"/x", "file:///C:/x"}, {"..\\..\\..\\x", "file:///C:/x"},
        {"/D:/y", "file:///D:/y"},         {"D:/y", "d:/y"},  // a drive letter alone reads as a scheme
    };
    for (const HrefCase& c : file_cases) EXPECT_EQ(href_of(c.input, &*file), c.expected) << c.input;

    auto opaque = parse("mailto:x");
    ASSERT_TRUE(opaque);
    EXPECT_EQ(href_of("#frag", &*opaque), "mailto:x#frag");
    EXPECT_EQ(parse("y", &*opaque).error(), UrlError::MissingScheme);
}

TEST(UrlParse, Ipv4HostsInEveryNumberForm) {
    const std::vector<HrefCase> cases = {
        {"http://192.168.0.1/", "http://192.168.0.1/"},
        {"http://0xC0.0250.1/", "http://192.168.0.1/"},
        {"http://3232235521/", "http://192.168.0.1/"},
        {"http://0x7f.1/", "http://127.0.0.1/"},
        {"http://127.1/", "http://127.0.0.1/"},
        {"http://1.2.3.4./", "http://1.2.3.4/"},
        {"http://0/", "http://0.0.0.0/"},
        {"http://0x/", "http://0.0.0.0/"},
        {"http://4294967295/", "http://255.255.255.255/"},
        {"http://%31%32%37.0.0.1/", "http://127.0.0.1/"},
        // Not ending in a number: a domain.
        {"http://1.2.3.4.example/", "http://1.2.3.4.example/"},
    };
    for (const HrefCase& c : cases) EXPECT_EQ(href_of(c.input), c.expected) << c.input;

    for (const char* bad : {"http://4294967296/", "http://256.0.0.1/", "http://1.2.3.4.5/", "http://1.2.3.08/",
                            "http://example.1/", "http://09/", "http://1..2/", "http://0x100000000/"}) {
        auto parsed = parse(bad);
        ASSERT_FALSE(parsed) << bad;
        EXPECT_EQ(parsed.error(), UrlError::InvalidIpv4) << bad;
    }
}

TEST(UrlParse, Ipv6HostsSerialiseInTheirShortestForm) {
    const std::vector<HrefCase> cases = {
        {"http://[::1]/", "http://[::1]/"},
        {"http://[0:0:0:0:0:0:0:1]/", "http://[::1]/"},
        {"http://[2001:DB8::1]/", "http://[2001:db8::1]/"},
        {"http://[2001:db8:0:0:1:0:0:1]/", "http://[2001:db8::1:0:0:1]/"},
        {"http://[::ffff:192.168.0.1]/", "http://[::ffff:c0a8:1]/"},
        {"http://[1:2:3:4:5:6:7:8]/", "http://[1:2:3:4:5:6:7:8]/"},
        {"http://[1::]/", "http://[1::]/"},
        {"http://[::]/", "http://[::]/"},
        {"http://[0:1:0:1:0:1:0:1]/", "http://[0:1:0:1:0:1:0:1]/"},
        {"http://[0001:00:0::2]:8080/", "http://[1::2]:8080/"},
        {"foo://[::1]/", "foo://[::1]/"},
    };
    for (const HrefCase& c : cases) EXPECT_EQ(href_of(c.input), c.expected) << c.input;

    for (const char* bad : {"http://[::1/", "http://[1:2:3:4:5:6:7:8:9]/", "http://[1::2::3]/", "http://[::1.2.3]/",
                            "http://[:1]/", "http://[1:]/", "http://[::256.0.0.1]/", "http://[::01.2.3.4]/",
                            "http://[12345::]/", "http://[www.example.com]/", "http://[1:2:3:4:5:6:7::1.2.3.4]/"}) {
        auto parsed = parse(bad);
        ASSERT_FALSE(parsed) << bad;
        EXPECT_EQ(parsed.error(), UrlError::InvalidIpv6) << bad;
    }
}

TEST(UrlParse, DomainsGoThroughIdna) {
    const std::vector<HrefCase> cases = {
        {"https://b\xC3\xBC"
         "cher.example/",
         "https://xn--bcher-kva.example/"},
        {"https://B\xC3\x9C"
         "CHER.example/",
         "https://xn--bcher-kva.example/"},
        {"https://xn--bcher-kva.example/", "https://xn--bcher-kva.example/"},
        // Non-transitional: ß stays and is encoded, not mapped to "ss".
        {"https://fa\xC3\x9F.de/", "https://xn--fa-hia.de/"},
        // Mapping: a ligature and the ideographic full stop.
        {"https://\xEF\xAC\x81.com/", "https://fi.com/"},
        {"https://example\xE3\x80\x82"
         "com/",
         "https://example.com/"},
        // Percent-escapes are decoded before the domain rules.
        {"https://ex%41mple.com/", "https://example.com/"},
        // No hyphen or length checks, empty labels allowed.
        {"https://-x-.com/", "https://-x-.com/"},
        {"https://a..b/", "https://a..b/"},
        {"https://EXAMPLE.COM./", "https://example.com./"},
        {"https://under_score.com/", "https://under_score.com/"},
    };
    for (const HrefCase& c : cases) EXPECT_EQ(href_of(c.input), c.expected) << c.input;

    struct Bad {
        const char* input;
        UrlError error;
    };
    const std::vector<Bad> bad = {
        {"https://a\xE2\x80\x8D"
         "b.com/",
         UrlError::InvalidDomain},                               // joiner out of context
        {"https://a\xD7\x90.com/", UrlError::InvalidDomain},     // left-to-right label with a Hebrew letter
        {"https://xn--a.example/", UrlError::InvalidDomain},     // bad punycode
        {"https://\xEF\xBF\xBD.com/", UrlError::InvalidDomain},  // U+FFFD
        {"https://%zz.com/", UrlError::InvalidHost},
        {"https://exa mple.com/", UrlError::InvalidHost},
        {"https://ex<ample.com/", UrlError::InvalidHost},
        {"http://a^b.com/", UrlError::InvalidHost},
        {"https://%00.com/", UrlError::InvalidHost},
        {"foo://a b/", UrlError::InvalidHost},
        {"foo://a<b/", UrlError::InvalidHost},
    };
    for (const Bad& b : bad) {
        auto parsed = parse(b.input);
        ASSERT_FALSE(parsed) << b.input;
        EXPECT_EQ(parsed.error(), b.error) << b.input;
    }
}

TEST(UrlParse, InvalidInputsFailWithTheirReason) {
    struct Bad {
        const char* input;
        UrlError error;
    };
    const std::vector<Bad> cases = {
        {"", UrlError::MissingScheme},
        {"example.com", UrlError::MissingScheme},
        {"//example.com", UrlError::MissingScheme},
        {"1http://example.com", UrlError::MissingScheme},
        {"http://", UrlError::HostMissing},
        {"http:///", UrlError::HostMissing},
        {"https://user@/", UrlError::HostMissing},
        {"https://:443/", UrlError::HostMissing},
        {"https://example.com:65536/", UrlError::PortOutOfRange},
        {"https://example.com:99999999999999999999/", UrlError::PortOutOfRange},
        {"https://example.com:8a/", UrlError::InvalidPort},
        {"https://example.com:-1/", UrlError::InvalidPort},
    };
    for (const Bad& c : cases) {
        auto parsed = parse(c.input);
        ASSERT_FALSE(parsed) << c.input;
        EXPECT_EQ(parsed.error(), c.error) << c.input;
    }
}

TEST(UrlParse, AccessorsGiveThePartsAsParsed) {
    auto parsed = parse("https://u:p@Example.com:8443/a/b?c=d#e");
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->scheme(), "https");
    EXPECT_TRUE(parsed->has_credentials());
    EXPECT_EQ(parsed->href(), "https://u:p@example.com:8443/a/b?c=d#e");
    EXPECT_EQ(parsed->host_str(), "example.com");
    EXPECT_EQ(parsed->port(), std::optional<std::uint16_t>(8443));
    EXPECT_EQ(parsed->path(), "/a/b");
    EXPECT_EQ(parsed->query(), std::optional<std::string>("c=d"));
    EXPECT_EQ(parsed->fragment(), std::optional<std::string>("e"));

    auto bare = parse("mailto:a@b");
    ASSERT_TRUE(bare);
    EXPECT_FALSE(bare->has_host());
    EXPECT_TRUE(bare->has_opaque_path());
    EXPECT_EQ(bare->host_str(), "");
    EXPECT_EQ(bare->path(), "a@b");
    EXPECT_FALSE(bare->query());

    auto empty_query = parse("http://h/?#");
    ASSERT_TRUE(empty_query);
    EXPECT_EQ(empty_query->query(), std::optional<std::string>(""));
    EXPECT_EQ(empty_query->fragment(), std::optional<std::string>(""));

    // A user name or a password alone is a credential too (links carrying either are refused).
    for (const auto& [input, credentials] : std::vector<std::pair<std::string, bool>>{
             {"https://u@h/", true}, {"https://:p@h/", true}, {"https://@h/", false}, {"https://h/", false}}) {
        auto address = parse(input);
        ASSERT_TRUE(address) << input;
        EXPECT_EQ(address->has_credentials(), credentials) << input;
    }
}

TEST(UrlParse, SerialisationReadsBackToTheSameAddress) {
    for (const char* input : {"foo:/.//p", "http://a%40b@example.com/%20a?b%20c#d%20e", "file:///C:/x",
                              "http://[2001:db8::1:0:0:1]:81/", "https://xn--bcher-kva.example/a/b/"}) {
        auto once = parse(input);
        ASSERT_TRUE(once) << input;
        auto twice = parse(once->href());
        ASSERT_TRUE(twice) << input;
        EXPECT_EQ(*twice, *once) << input;
    }
}

TEST(FormDecoding, PairsAreSplitDecodedAndKeptInOrder) {
    using Pairs = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(parse_form_urlencoded("a=1&b=%20x+y&&c&=z&d=e=f"),
              (Pairs{{"a", "1"}, {"b", " x y"}, {"c", ""}, {"", "z"}, {"d", "e=f"}}));
    EXPECT_EQ(parse_form_urlencoded("v=abc%2Ddefghij"), (Pairs{{"v", "abc-defghij"}}));
    EXPECT_EQ(parse_form_urlencoded("%zz=%C3%A9%FF"), (Pairs{{"%zz", "\xC3\xA9\xEF\xBF\xBD"}}));
    EXPECT_EQ(parse_form_urlencoded(""), Pairs{});
    EXPECT_EQ(percent_decode("%41%4a%2"), "AJ%2");
}

}  // namespace
}  // namespace vantarel::url
