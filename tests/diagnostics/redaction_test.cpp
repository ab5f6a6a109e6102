/*
 * Pins the exact text that diagnostic redaction produces, for whole detail strings and for single
 * tokens. Input is split at whitespace, and tokens that look like paths, links or secrets are
 * replaced while ordinary words stay. Some markers, such as an authorization header, replace the
 * entire text instead of one token. Whitespace between the tokens that remain becomes single
 * spaces.
 */
#include <gtest/gtest.h>

#include <string>

#include "diagnostics/redaction.hpp"

namespace vantarel::diagnostics {
namespace {

struct Case {
    std::string input;
    std::string output;
};

TEST(Redaction, DetailsTable) {
    const Case cases[] = {
        {R"(Could not read C:\Users\me\Documents\plan.txt: access denied)",
         "Could not read [redacted-path] access denied"},
        {"open //server/share failed", "open [redacted-path] failed"},
        {R"(open \\server\share failed)", "open [redacted-path] failed"},
        {R"(\\)", "[redacted-path]"},
        {"copy /home/me/secret.txt to d:/data", "copy [redacted-path] to [redacted-path]"},
        {"a / b", "a / b"},
        {R"(C:\Program Files\x)", R"([redacted-path] Files\x)"},
        {"fetch (https://user:pw@Example.COM:8443/a/b?q=1#f), then stop",
         "fetch https://example.com/[redacted] then stop"},
        {"see http://[::1]:80/x", "see http://[::1]/[redacted]"},
        {"see http://[0:0:0:0:0:0:0:1]/x", "see http://[::1]/[redacted]"},
        {"at http://0x7f.1/x", "at http://127.0.0.1/[redacted]"},
        // Host names as a browser writes them: international names in their ASCII form.
        {"see https://B\xC3\xBC"
         "cher.example/x",
         "see https://xn--bcher-kva.example/[redacted]"},
        {"file:///C:/x", "[redacted-url]"},
        {"://", "[redacted-url]"},
        {"http://exa mple", "http://exa/[redacted] mple"},
        {"http://a\x01b/x", "[redacted-url]"},
        {"https://host:99999/x", "[redacted-url]"},
        {"urn:isbn:1", "urn:isbn:1"},
        {"password=hunter2", "[redacted-secret]"},
        {"Token:abc", "[redacted-secret]"},
        {"the passwords list", "the passwords list"},
        {"apikey", "[redacted-secret]"},
        {"X-API_KEY=1", "[redacted-secret]"},
        // A marker that ends in ":" or "=" announces its value in the next token.
        {"Token: abc rest", "[redacted-secret] [redacted-secret] rest"},
        {"login failed password: hunter2", "login failed [redacted-secret] [redacted-secret]"},
        {"token= abc", "[redacted-secret] [redacted-secret]"},
        {"apikey abc", "[redacted-secret] abc"},
        {"Authorization: Basic abc", "[redacted sensitive context]"},
        {"header AUTHORIZATION:xyz", "[redacted sensitive context]"},
        {"Bearer abc", "[redacted sensitive context]"},
        {"Bearer\tabc", "Bearer abc"},
        {"stack BackTrace follows", "[redacted sensitive context]"},
        {"one\ntwo\t\tthree", "one two three"},
        {"  padded   text  ", "padded text"},
        {"\xC2\xA0nbsp\xE2\x80\x83"
         "em\xE3\x80\x80space",
         "nbsp em space"},
        {"", ""},
        {" \t\n ", ""},
        {"esc\x1b[31mred", "esc[31mred"},
        {"a \x01 b", "a  b"},
    };
    // The input is printed on failure, since the rows have no names.
    for (const Case& c : cases) EXPECT_EQ(redact_diagnostic_details(c.input), c.output) << c.input;
}

TEST(Redaction, LongTokenIsCutAtItsLimit) {
    EXPECT_EQ(redact_diagnostic_token(std::string(10000, 'a')), std::string(8192, 'a'));
    // One character over the limit. The limit counts per token, so "ok " in front does not shorten
    // what is kept.
    const std::string wide(8193, 'x');
    EXPECT_EQ(redact_diagnostic_details("ok " + wide), "ok " + std::string(8192, 'x'));
    // Characters, not bytes: 8,192 two-byte letters stay whole.
    std::string accented;
    // 8,200 letters are 16,400 bytes, of which 8,192 letters or 16,384 bytes remain. A limit in
    // bytes would leave only 4,096 letters.
    for (int i = 0; i < 8200; ++i) accented += "\xC3\xA9";
    EXPECT_EQ(redact_diagnostic_token(accented), accented.substr(0, 2 * 8192));
}

}  // namespace
}  // namespace vantarel::diagnostics
