/*
 * Runs the poster text, size and address rules through one table. Small factories wrap each rule
 * with its input in a function of one common result type, so a single loop can call any of them
 * and compare either the normalised text or the error kind. Nothing is checked while the table is
 * being built; the rules run inside the loop, where the case name is attached to a failure. A
 * separate test covers input that is absent from the start.
 */
#include "rules/poster_fields.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <string>

namespace vantarel::rules {
namespace {

// One typed value, the rule it goes through, and what must come out: the value, absent, or the error.
struct FieldCase {
    std::string name;
    // Holds its input by value, because the factory's parameters are gone by the time the loop
    // calls it.
    std::function<Result<std::optional<std::string>>()> check;
    // On success nullopt is a real expectation, meaning the text became absent, so it cannot stand
    // for failure.
    std::optional<std::string> expected;  // ignored when `error` is set
    std::optional<ErrorKind> error;
};

// Wraps the text of a required field in an optional to fit the table; such a field never yields
// absent.
Result<std::optional<std::string>> some(Result<std::string> r) {
    if (!r) return Unexpected(std::move(r).error());
    return std::optional<std::string>(std::move(*r));
}
auto title(std::string t) {
    return [t] { return some(validate_poster_title(t)); };
}
// The last argument decides on line breaks: with true, CR LF and CR become LF, with false, a LF is
// refused. TAB is refused in a body either way.
auto body(std::string t) {
    return [t] { return normalize_optional_poster_text(t, kPosterBodyMaxCharacters, true); };
}
auto badge(std::string t) {
    return [t] { return normalize_optional_poster_text(t, kPosterBadgeMaxCharacters, false); };
}
auto website(std::string t) {
    return [t] { return some(validate_website_url(t)); };
}
auto world(std::string t) {
    return [t] { return some(normalize_internet_world_url(t)); };
}
// The geometry rule yields no text, so success is reported as the marker "ok".
auto geometry(double h, double c, int cells) {
    return [=]() -> Result<std::optional<std::string>> {
        if (auto r = validate_poster_geometry(h, c, cells); !r) return Unexpected(std::move(r).error());
        return std::optional<std::string>("ok");
    };
}

// Titles are trimmed before counting: two spaces, 80 letters and one space still pass.
const std::string k80(80, 'a');
// Bodies are counted before trimming, unlike titles: 479 letters and one space make 480 and pass,
// while two spaces make 481 and are refused although trimming would leave 479.
const std::string k479(479, 'b');
constexpr auto kPoster = ErrorKind::InvalidPoster;
constexpr auto kWorld = ErrorKind::InvalidInternetWorldUrl;

TEST(PosterFieldRules, EachFieldNormalisesOrRefuses) {
    // Some literals are split because a \x escape takes every hex digit after it, so a following
    // "b" would join the byte. Size cases test the edges, centre plus or minus half the height:
    // 5.0 at 2.7 spans 0.2 to 5.2 and passes, 2.71 puts the top at 5.21. Cell counts run from 1 to
    // 8. Website addresses stay as typed apart from trimming, whereas world addresses move to
    // https and get index.vantarel unless they name a .json or .vantarel file or carry a query.
    const std::vector<FieldCase> cases = {
        {"title of 80 letters after trimming", title("  " + k80 + " "), k80, {}},
        {"title of 81 letters", title(k80 + "a"), {}, kPoster},
        {"title of spaces only", title("   "), {}, kPoster},
        {"title with C1 control U+0085",
         title("a\xC2\x85"
               "b"),
         {},
         kPoster},
        {"title with inner no-break space kept",
         title("a\xC2\xA0"
               "b"),
         "a\xC2\xA0"
         "b",
         {}},
        {"title with no-break spaces at the ends trimmed",
         title("\xC2\xA0"
               "ab\xC2\xA0"),
         "ab",
         {}},
        {"body CR LF and lone CR become LF", body("one\r\ntwo\rthree"), "one\ntwo\nthree", {}},
        {"body with TAB", body("a\tb"), {}, kPoster},
        {"body of 479 letters and two spaces counts the spaces", body(k479 + "  "), {}, kPoster},
        {"body of 479 letters and one space is trimmed", body(k479 + " "), k479, {}},
        {"badge with LF", badge("a\nb"), {}, kPoster},
        {"badge of spaces becomes absent", badge("   "), std::nullopt, {}},
        // 0.6 - 0.8 / 2 is just below 0.2 in binary floating point, as in the table's own CHECK, so the
        // lowest centre the table stores for this height lies a little above 0.6.
        {"height 0.8 centre 0.6 is refused like the table refuses it",
         geometry(0.8, 0.6, 1),
         {},
         ErrorKind::InvalidPosterSize},
        {"height 0.8 centre 0.6000001", geometry(0.8, 0.6000001, 1), "ok", {}},
        {"height 0.8 centre 0.59", geometry(0.8, 0.59, 1), {}, ErrorKind::InvalidPosterSize},
        {"height 5.0 centre 2.7", geometry(5.0, 2.7, 8), "ok", {}},
        {"height 5.0 centre 2.71", geometry(5.0, 2.71, 1), {}, ErrorKind::InvalidPosterSize},
        {"height NaN", geometry(std::nan(""), 2.7, 1), {}, ErrorKind::InvalidPosterSize},
        {"no cells", geometry(1.0, 2.7, 0), {}, ErrorKind::InvalidPosterPlace},
        {"nine cells", geometry(1.0, 2.7, 9), {}, ErrorKind::InvalidPosterPlace},
        {"website upper-case scheme kept as typed",
         website("  HTTPS://Example.com/a b "),
         "HTTPS://Example.com/a b",
         {}},
        {"website with fragment", website("https://example.com/#top"), "https://example.com/#top", {}},
        {"website with user name", website("https://me@example.com/"), {}, kPoster},
        {"website with password", website("https://:pw@example.com/"), {}, kPoster},
        {"website of another scheme", website("file:///etc/passwd"), {}, kPoster},
        {"website javascript", website("javascript:alert(1)"), {}, kPoster},
        {"world bare host", world("example.com"), "https://example.com/index.vantarel", {}},
        {"world http index.html",
         world("http://example.com/site/index.html"),
         "https://example.com/site/index.vantarel",
         {}},
        {"world folder with slash", world("https://example.com/site/"), "https://example.com/site/index.vantarel", {}},
        {"world folder without slash",
         world("https://example.com/site"),
         "https://example.com/site/index.vantarel",
         {}},
        {"world world.json kept", world("https://example.com/World.JSON"), "https://example.com/World.JSON", {}},
        {"world package kept", world("https://example.com/a.vantarel"), "https://example.com/a.vantarel", {}},
        {"world with query kept", world("https://example.com/a?x=1"), "https://example.com/a?x=1", {}},
        {"world with user name", world("https://me@example.com/"), {}, kWorld},
        {"world with fragment", world("https://example.com/#x"), {}, kWorld},
        {"world localhost with trailing dot", world("https://LOCALHOST./"), {}, kWorld},
        {"world below localhost", world("https://a.localhost/"), {}, kWorld},
        {"world IPv4 host", world("https://192.168.1.1/"), {}, kWorld},
        {"world IPv6 host", world("https://[::1]/"), {}, kWorld},
        {"world ftp scheme", world("ftp://example.com/"), {}, kWorld},
        {"world inner white space", world("https://exa mple.com/"), {}, kWorld},
    };
    for (const FieldCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto got = c.check();
        // The presence of an error kind picks the branch. A failed ASSERT leaves the whole test,
        // so the rows after it do not run.
        if (c.error) {
            ASSERT_FALSE(got.has_value());
            EXPECT_EQ(got.error().kind(), *c.error);
        } else {
            ASSERT_TRUE(got.has_value()) << got.error().log_text();
            EXPECT_EQ(*got, c.expected);
        }
    }
}

// Two layers: the call succeeds, and the value inside it is empty.
TEST(PosterFieldRules, AbsentOptionalTextStaysAbsent) {
    const auto got = normalize_optional_poster_text(std::nullopt, kPosterAltTextMaxCharacters, false);
    ASSERT_TRUE(got.has_value());
    EXPECT_FALSE(got->has_value());
}

}  // namespace
}  // namespace vantarel::rules
