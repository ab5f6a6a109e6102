// Pages read through the page-reading program: the answer is the direct conversion's, the program
// names the page's style sheets and waits for them, a program that fails, stalls, breaks off the
// exchange or answers out of bounds gives the empty page, cancellation kills it, and the measured
// hostile pages end within the wall limit.
#include "internet/website/page_reading.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <fstream>
#include <string>
#include <thread>

#include "internet/website/reader/page_conversion.hpp"
#include "json/codec.hpp"
#include "support/temp_dir.hpp"

namespace vantarel::internet::website {
namespace {

using namespace std::chrono_literals;

const url::Url kReaderPageUrl = url::parse("https://www.example.org/page").value();

// Built on first use and then shared by the tests that run the real program.
const PageReader& reader() {
    static const PageReader instance{VANTAREL_PAGE_READER};
    return instance;
}

// Holds one item for each thing the first test counts: a navigation link, a content link, a sheet
// to ask for, and two media, the icon and the photo.
const std::string kFixturePage =
    "<!doctype html><html><head><title>Fixture &amp; page</title>"
    "<meta name=description content='A small page'><meta name=theme-color content='#0A7'>"
    "<link rel=stylesheet href='/site.css'><link rel=icon href='/icon.png'></head>"
    "<body><nav><a href='/about'>About</a></nav><h1>Welcome</h1><p>First paragraph of text.</p>"
    "<img src='/photo.jpg' alt='A photo'><a href='/more'>More to read</a>"
    "<footer>Copyright the fixture</footer></body></html>";

// The page read with `sheets` given for whatever links the program names; `asked` gets those links.
Result<ConvertedPage> read_page(const PageReader& program, std::string_view page,
                                std::vector<FetchedStyleSheet> sheets = {}, const std::atomic<bool>* cancel = nullptr,
                                std::vector<std::string>* asked = nullptr) {
    // The callback leaves `asked` untouched when it is not run, so a list that is still empty
    // afterwards shows that no sheets were requested. It borrows the local arguments, which live
    // until the read returns.
    return program.read_public_page(
        page, kReaderPageUrl,
        [&](std::span<const std::string> urls) {
            if (asked) asked->assign(urls.begin(), urls.end());
            return sheets;
        },
        cancel);
}

// A stand-in program, written as a script: `body` runs once it has read the request line.
std::filesystem::path fake_program(const testing::TempDir& dir, std::string_view body,
                                   const std::string& name = "fake-reader") {
    const auto path = dir / name;
    std::ofstream(path) << "#!/bin/sh\nhead -n 1 >/dev/null\n" << body << "\n";
    ::chmod(path.c_str(), 0700);
    return path;
}

// What a stand-in says to name no style sheets and take the (empty) sheets line.
constexpr std::string_view kNoSheets = "echo '{\"urls\":[]}'; head -n 1 >/dev/null; ";

TEST(PageReaderProgram, AnswersWhatTheDirectConversionGives) {
    const FetchedStyleSheet sheet{"https://www.example.org/site.css", "body{background:#FFFFFF;color:#222222}"};
    std::vector<std::string> asked;
    const auto read = read_page(reader(), kFixturePage, {sheet}, nullptr, &asked);
    EXPECT_EQ(asked, std::vector<std::string>{"https://www.example.org/site.css"});
    // The program and the direct function must name the same sheets, or the parent would fetch
    // others than the conversion expects.
    EXPECT_EQ(page_stylesheet_urls(PageDocument::parse(kFixturePage), kReaderPageUrl), asked);
    ASSERT_TRUE(read.has_value());
    // Equality alone would also hold if both sides were wrong in the same way, so the checks below
    // name the expected values.
    EXPECT_EQ(*read, convert_public_page(PageDocument::parse(kFixturePage), kReaderPageUrl, std::span(&sheet, 1)));
    EXPECT_EQ(read->title, "Fixture & page");
    // Background and text come from the fetched sheet, the third colour from the theme-color
    // "#0A7", whose digits are each doubled to "#00AA77".
    EXPECT_EQ(read->palette, (ElementPalette{"#FFFFFF", "#222222", "#00AA77"}));
    EXPECT_EQ(read->footer_text, "Copyright the fixture");
    ASSERT_EQ(read->navigation_links.size(), 1u);
    EXPECT_EQ(read->content_links.size(), 1u);
    EXPECT_EQ(read->media.size(), 2u);
}

// C3 is cut off by the space after it and FF can stand nowhere in UTF-8; each becomes one U+FFFD
// instead of making the read fail.
TEST(PageReaderProgram, IllFormedBytesBecomeReplacementCharacters) {
    const auto read = read_page(reader(), "<title>Caf\xC3 \xFF</title>");
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->title, "Caf\xEF\xBF\xBD \xEF\xBF\xBD");
}

// A failing program is not reported as an error: the read succeeds and gives the page built from
// the address alone.
TEST(PageReaderProgram, FailuresGiveTheEmptyPage) {
    testing::TempDir dir;
    const ConvertedPage empty = empty_converted_page(kReaderPageUrl);
    EXPECT_EQ(empty.title, "example.org");

    // This and the following pages each start from the acceptable empty page and break one rule,
    // so a refusal can be traced to that rule. Here it is the lower-case digits of the colour.
    ConvertedPage bad_colour = empty;
    bad_colour.palette.text = "#abcdef";
    ConvertedPage bad_link = empty;
    bad_link.content_links.push_back({"Label", "http://www.example.org/x", empty.palette});
    ConvertedPage local_medium = empty;
    local_medium.media[0].url = "https://localhost/favicon.ico";
    ConvertedPage long_title = empty;
    // One character over the 120 that a title may have.
    long_title.title = std::string(121, 't');
    ConvertedPage many_links = empty;
    // One link over the eight allowed for navigation.
    many_links.navigation_links.assign(9, PageLink{"Label", "https://www.example.org/x", empty.palette});
    ConvertedPage deep_heading = empty;
    deep_heading.sections.push_back({"Title", empty.palette, std::nullopt, 5});

    struct Case {
        std::string name;
        std::filesystem::path program;
    };
    auto answering = [&](const std::string& name, const ConvertedPage& page) {
        const auto path = dir / (name + ".json");
        std::ofstream(path) << json::to_compact(page);
        return fake_program(dir, std::string(kNoSheets) + "cat '" + path.string() + "'", name);
    };
    ConvertedPage sound = empty;
    sound.title = "Sound";
    // Must come before the "exit status" case, which prints the sound.json written here. That case
    // gives a good answer and then exits with 3, so the status alone is what refuses it.
    const auto sound_program = answering("sound", sound);
    std::vector<Case> cases;
    cases.push_back({"missing program", dir / "no-such-program"});
    cases.push_back(
        {"exit status",
         fake_program(dir, std::string(kNoSheets) + "cat '" + (dir / "sound.json").string() + "'; exit 3", "exit")});
    cases.push_back({"not json", fake_program(dir, std::string(kNoSheets) + "echo 'not json'", "not-json")});
    for (const auto& [name, page] :
         std::vector<std::pair<std::string, ConvertedPage>>{{"colour", bad_colour},
                                                            {"http link", bad_link},
                                                            {"local medium", local_medium},
                                                            {"long title", long_title},
                                                            {"nine links", many_links},
                                                            {"heading level", deep_heading}}) {
        cases.push_back({name, answering(name, page)});
    }
    for (const auto& c : cases) {
        const PageReader failing(c.program);
        const auto read = read_page(failing, kFixturePage);
        ASSERT_TRUE(read.has_value()) << c.name;
        EXPECT_EQ(*read, empty) << c.name;
    }
    // A sound answer from the same stand-in passes.
    const PageReader answering_sound(sound_program);
    EXPECT_EQ(read_page(answering_sound, kFixturePage)->title, "Sound");
}

// True while the process whose id the stand-in wrote to `pid_file` still exists.
bool still_running(const std::filesystem::path& pid_file) {
    pid_t pid = 0;
    std::ifstream(pid_file) >> pid;
    // Signal 0 delivers nothing and just asks whether the process exists. An unreadable file
    // leaves the id at 0, which would address the test's own process group, so it counts as not
    // running; callers therefore check first that the file is there. A killed process that has not
    // been waited for still exists, so false also means it was reaped.
    return pid > 0 && ::kill(pid, 0) == 0;
}

TEST(PageReaderProgram, AProgramPastItsWallTimeIsKilled) {
    testing::TempDir dir;
    const auto pid_file = dir / "pid";
    // The id written is the shell's, and the later exec turns that same process into sleep.
    // Without exec, sleep would be a child with an id of its own and could outlive the process
    // being checked.
    const std::string write_pid = "echo $$ > '" + pid_file.string() + "'; ";
    const struct {
        const char* name;
        std::string body;
    } cases[] = {
        {"before naming the style sheets", write_pid + "exec sleep 30"},
        {"after the style sheets came", write_pid + std::string(kNoSheets) + "exec sleep 30"},
    };
    for (const auto& c : cases) {
        // Removes the id left by the previous case, which would otherwise pass for this one's.
        std::filesystem::remove(pid_file);
        const PageReader stalling(fake_program(dir, c.body), PageReaderLimits{300ms});
        const auto started = std::chrono::steady_clock::now();
        const auto read = read_page(stalling, kFixturePage);
        // Five seconds is well below the 30 of the sleep, so a read that waited for the program to
        // end by itself would fail here.
        EXPECT_LT(std::chrono::steady_clock::now() - started, 5s) << c.name;
        ASSERT_TRUE(read.has_value()) << c.name;
        EXPECT_EQ(*read, empty_converted_page(kReaderPageUrl)) << c.name;
        ASSERT_TRUE(std::filesystem::exists(pid_file)) << c.name;
        EXPECT_FALSE(still_running(pid_file)) << c.name;
    }
}

TEST(PageReaderProgram, AProgramThatBreaksOffTheExchangeGivesTheEmptyPage) {
    testing::TempDir dir;
    ConvertedPage sound = empty_converted_page(kReaderPageUrl);
    sound.title = "Sound";
    const auto answer = dir / "sound.json";
    std::ofstream(answer) << json::to_compact(sound);
    const std::string sheet = "https://www.example.org/site.css";
    const std::string five_links =
        R"({"urls":[")" + sheet + R"(",")" + sheet + R"(",")" + sheet + R"(",")" + sheet + R"(",")" + sheet + R"("]})";
    const struct {
        const char* name;
        std::string body;
        std::vector<std::string> asked;
        std::string title;
    } cases[] = {
        {"ends without asking", "exit 0", {}, "example.org"},
        {"answers the page without asking", "cat '" + answer.string() + "'", {}, "example.org"},
        {"dies once it named the sheets", R"(echo '{"urls":[")" + sheet + R"("]}'; exit 0)", {sheet}, "example.org"},
        {"names a sheet that is not a public address",
         R"(echo '{"urls":["https://127.0.0.1/site.css"]}'; head -n 1 >/dev/null; cat ')" + answer.string() + "'",
         {},
         "Sound"},
        {"names five sheets",
         "echo '" + five_links + "'; head -n 1 >/dev/null; cat '" + answer.string() + "'",
         {},
         "Sound"},
    };
    for (const auto& c : cases) {
        const PageReader program(fake_program(dir, c.body));
        std::vector<std::string> asked;
        const auto read = read_page(program, kFixturePage, {{sheet, "body{color:#123456}"}}, nullptr, &asked);
        ASSERT_TRUE(read.has_value()) << c.name;
        EXPECT_EQ(asked, c.asked) << c.name;
        EXPECT_EQ(read->title, c.title) << c.name;
    }
}

TEST(PageReaderProgram, CancellationKillsTheProgram) {
    testing::TempDir dir;
    const auto pid_file = dir / "pid";
    const PageReader stalling(fake_program(dir, "echo $$ > '" + pid_file.string() + "'; exec sleep 30"));
    std::atomic<bool> cancel{false};
    // The delay gives the script time to write its id, which is checked at the end.
    std::thread canceller([&] {
        std::this_thread::sleep_for(200ms);
        cancel = true;
    });
    const auto started = std::chrono::steady_clock::now();
    const auto read = read_page(stalling, kFixturePage, {}, &cancel);
    // Joined before the first ASSERT: leaving the test early with the thread still joinable would
    // end the whole process, and the thread also refers to the local flag.
    canceller.join();
    EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
    ASSERT_FALSE(read.has_value());
    // Cancellation is the one outcome reported as an error here; a program that fails gives the
    // empty page instead.
    EXPECT_EQ(read.error().kind(), ErrorKind::InternetWorldLoadCancelled);
    ASSERT_TRUE(std::filesystem::exists(pid_file));
    EXPECT_FALSE(still_running(pid_file));
}

TEST(PageReaderProgram, CancellationWhileTheProgramWaitsForTheSheetsKillsIt) {
    testing::TempDir dir;
    const auto pid_file = dir / "pid";
    const std::string sheet = "https://www.example.org/site.css";
    const PageReader waiting(fake_program(
        dir, "echo $$ > '" + pid_file.string() + R"('; echo '{"urls":[")" + sheet + R"("]}'; exec sleep 30)"));
    for (const PageReader* program : {&waiting, &reader()}) {
        std::atomic<bool> cancel{false};
        std::vector<std::string> asked;
        // The load is cancelled while the sheets are being fetched; the fetch ends with what it has.
        const auto read = program->read_public_page(
            kFixturePage, kReaderPageUrl,
            [&](std::span<const std::string> urls) {
                asked.assign(urls.begin(), urls.end());
                // The flag is set inside the callback, which still returns a sheet. The sheet must
                // not carry the read on to a finished page.
                cancel = true;
                return std::vector<FetchedStyleSheet>{{sheet, "body{color:#123456}"}};
            },
            &cancel);
        EXPECT_EQ(asked, std::vector<std::string>{sheet});
        ASSERT_FALSE(read.has_value());
        EXPECT_EQ(read.error().kind(), ErrorKind::InternetWorldLoadCancelled);
    }
    ASSERT_TRUE(std::filesystem::exists(pid_file));
    EXPECT_FALSE(still_running(pid_file));
}

TEST(PageReaderProgram, SheetsThatArriveLateStillCount) {
    // The fetch of the sheets takes longer than the program's whole wall time, which runs only while
    // the program works.
    const FetchedStyleSheet sheet{"https://www.example.org/site.css", "body{background:#FFFFFF;color:#222222}"};
    // The fetch below sleeps 3.5 seconds against a limit of 3, so counting the wait as working
    // time would give the empty page without the sheet's colours.
    const PageReader program(VANTAREL_PAGE_READER, PageReaderLimits{3s});
    const auto read = program.read_public_page(
        kFixturePage, kReaderPageUrl,
        [&](std::span<const std::string>) {
            std::this_thread::sleep_for(3500ms);
            return std::vector<FetchedStyleSheet>{sheet};
        },
        nullptr);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->palette, (ElementPalette{"#FFFFFF", "#222222", "#00AA77"}));
    EXPECT_EQ(*read, convert_public_page(PageDocument::parse(kFixturePage), kReaderPageUrl, std::span(&sheet, 1)));
}

// The pages measured to defeat the tree builder, each about 1 MiB.
std::string repeated(std::string_view piece, std::size_t bytes = 1u << 20) {
    std::string out;
    // The loop stops at the first whole piece that reaches the size, so the text can run over by
    // less than one piece, which this reserve covers.
    out.reserve(bytes + piece.size());
    while (out.size() < bytes) out += piece;
    return out;
}

// The parameter is a name and a function that builds the page, so the large text is made when its
// test runs and not when the tests are registered.
class HostilePage : public ::testing::TestWithParam<std::pair<const char*, std::string (*)()>> {};

TEST_P(HostilePage, EndsWithinTheWallLimitAndTheProgramRunsOn) {
    // Built before the clock starts, so the time measured is that of the read.
    const std::string page = GetParam().second();
    const auto started = std::chrono::steady_clock::now();
    const auto read = read_page(reader(), page);
    const auto took = std::chrono::steady_clock::now() - started;
    EXPECT_LT(took, 17s);
    ASSERT_TRUE(read.has_value());
    // Holds for a converted page and for the empty one alike: the test accepts either, as long as
    // the read ends in time and keeps the media limit.
    EXPECT_FALSE(read->title.empty());
    EXPECT_LE(read->media.size(), kMaxPageMedia);
    // The next page converts as usual.
    const auto next = read_page(reader(), kFixturePage);
    // The same reader must still work after the hostile page, so nothing from that read may block
    // or spoil the next.
    ASSERT_TRUE(next.has_value());
    EXPECT_EQ(next->title, "Fixture & page");
}

// The unary plus turns each lambda into a plain function pointer, the type the parameter holds.
// The first page is 95,000 copies of the five-byte "<div>"; the others use the default size. The
// last argument uses the first member as the test's name, so it must be unique and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(MeasuredPages, HostilePage,
                         ::testing::Values(std::pair{"nested_div", +[] { return repeated("<div>", 95'000 * 5); }},
                                           std::pair{"unclosed_span", +[] { return repeated("<span>"); }},
                                           std::pair{"nested_tables", +[] { return repeated("<table><tr><td>"); }},
                                           std::pair{"misnested_formatting",
                                                     +[] { return repeated("<b><i><div></b>"); }}),
                         [](const auto& info) { return std::string(info.param.first); });

}  // namespace
}  // namespace vantarel::internet::website
