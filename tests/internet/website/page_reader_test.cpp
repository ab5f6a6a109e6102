// Pages read through the page-reading program: the answer is the direct conversion's, a program that
// fails, stalls or answers out of bounds gives the empty page, cancellation kills it, and the measured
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

const url::Url kPageUrl = url::parse("https://www.example.org/page").value();

const PageReader& reader() {
    static const PageReader instance{VANTAREL_PAGE_READER};
    return instance;
}

const std::string kFixturePage =
    "<!doctype html><html><head><title>Fixture &amp; page</title>"
    "<meta name=description content='A small page'><meta name=theme-color content='#0A7'>"
    "<link rel=stylesheet href='/site.css'><link rel=icon href='/icon.png'></head>"
    "<body><nav><a href='/about'>About</a></nav><h1>Welcome</h1><p>First paragraph of text.</p>"
    "<img src='/photo.jpg' alt='A photo'><a href='/more'>More to read</a>"
    "<footer>Copyright the fixture</footer></body></html>";

// A stand-in program, written as a script: answers `answer` on standard output, or sleeps.
std::filesystem::path fake_program(const testing::TempDir& dir, std::string_view body,
                                   const std::string& name = "fake-reader") {
    const auto path = dir / name;
    std::ofstream(path) << "#!/bin/sh\ncat >/dev/null\n" << body << "\n";
    ::chmod(path.c_str(), 0700);
    return path;
}

TEST(PageReaderProgram, AnswersWhatTheDirectConversionGives) {
    const FetchedStyleSheet sheet{"https://www.example.org/site.css", "body{background:#FFFFFF;color:#222222}"};
    const auto read = reader().convert_public_page(kFixturePage, kPageUrl, std::span(&sheet, 1), nullptr);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(*read, convert_public_page(kFixturePage, kPageUrl, std::span(&sheet, 1)));
    EXPECT_EQ(read->title, "Fixture & page");
    EXPECT_EQ(read->palette, (ElementPalette{"#FFFFFF", "#222222", "#00AA77"}));
    EXPECT_EQ(read->footer_text, "Copyright the fixture");
    ASSERT_EQ(read->navigation_links.size(), 1u);
    EXPECT_EQ(read->content_links.size(), 1u);
    EXPECT_EQ(read->media.size(), 2u);

    const auto sheets = reader().page_stylesheet_urls(kFixturePage, kPageUrl, nullptr);
    ASSERT_TRUE(sheets.has_value());
    EXPECT_EQ(*sheets, std::vector<std::string>{"https://www.example.org/site.css"});
}

TEST(PageReaderProgram, IllFormedBytesBecomeReplacementCharacters) {
    const auto read = reader().convert_public_page("<title>Caf\xC3 \xFF</title>", kPageUrl, {}, nullptr);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->title, "Caf\xEF\xBF\xBD \xEF\xBF\xBD");
}

TEST(PageReaderProgram, FailuresGiveTheEmptyPage) {
    testing::TempDir dir;
    const ConvertedPage empty = empty_converted_page(kPageUrl);
    EXPECT_EQ(empty.title, "example.org");

    ConvertedPage bad_colour = empty;
    bad_colour.palette.text = "#abcdef";
    ConvertedPage bad_link = empty;
    bad_link.content_links.push_back({"Label", "http://www.example.org/x", empty.palette});
    ConvertedPage local_medium = empty;
    local_medium.media[0].url = "https://localhost/favicon.ico";
    ConvertedPage long_title = empty;
    long_title.title = std::string(121, 't');
    ConvertedPage many_links = empty;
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
        return fake_program(dir, "cat '" + path.string() + "'", name);
    };
    ConvertedPage sound = empty;
    sound.title = "Sound";
    const auto sound_program = answering("sound", sound);
    std::vector<Case> cases;
    cases.push_back({"missing program", dir / "no-such-program"});
    cases.push_back({"exit status", fake_program(dir, "cat '" + (dir / "sound.json").string() + "'; exit 3", "exit")});
    cases.push_back({"not json", fake_program(dir, "echo 'not json'", "not-json")});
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
        const auto read = failing.convert_public_page(kFixturePage, kPageUrl, {}, nullptr);
        ASSERT_TRUE(read.has_value()) << c.name;
        EXPECT_EQ(*read, empty) << c.name;
    }
    // A sound answer from the same stand-in passes.
    const PageReader answering_sound(sound_program);
    EXPECT_EQ(answering_sound.convert_public_page(kFixturePage, kPageUrl, {}, nullptr)->title, "Sound");
}

// True while the process whose id the stand-in wrote to `pid_file` still exists.
bool still_running(const std::filesystem::path& pid_file) {
    pid_t pid = 0;
    std::ifstream(pid_file) >> pid;
    return pid > 0 && ::kill(pid, 0) == 0;
}

TEST(PageReaderProgram, AProgramPastItsWallTimeIsKilled) {
    testing::TempDir dir;
    const auto pid_file = dir / "pid";
    const PageReader stalling(fake_program(dir, "echo $$ > '" + pid_file.string() + "'; exec sleep 30"),
                              PageReaderLimits{300ms});
    const auto started = std::chrono::steady_clock::now();
    const auto read = stalling.convert_public_page(kFixturePage, kPageUrl, {}, nullptr);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(*read, empty_converted_page(kPageUrl));
    EXPECT_FALSE(still_running(pid_file));
    const auto sheets = stalling.page_stylesheet_urls(kFixturePage, kPageUrl, nullptr);
    ASSERT_TRUE(sheets.has_value());
    EXPECT_TRUE(sheets->empty());
}

TEST(PageReaderProgram, CancellationKillsTheProgram) {
    testing::TempDir dir;
    const auto pid_file = dir / "pid";
    const PageReader stalling(fake_program(dir, "echo $$ > '" + pid_file.string() + "'; exec sleep 30"));
    std::atomic<bool> cancel{false};
    std::thread canceller([&] {
        std::this_thread::sleep_for(200ms);
        cancel = true;
    });
    const auto started = std::chrono::steady_clock::now();
    const auto read = stalling.convert_public_page(kFixturePage, kPageUrl, {}, &cancel);
    canceller.join();
    EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
    ASSERT_FALSE(read.has_value());
    EXPECT_EQ(read.error().kind(), ErrorKind::InternetWorldLoadCancelled);
    ASSERT_TRUE(std::filesystem::exists(pid_file));
    EXPECT_FALSE(still_running(pid_file));

    const auto sheets = stalling.page_stylesheet_urls(kFixturePage, kPageUrl, &cancel);
    ASSERT_FALSE(sheets.has_value());
    EXPECT_EQ(sheets.error().kind(), ErrorKind::InternetWorldLoadCancelled);
}

// The pages measured to defeat the tree builder, each about 1 MiB.
std::string repeated(std::string_view piece, std::size_t bytes = 1u << 20) {
    std::string out;
    out.reserve(bytes + piece.size());
    while (out.size() < bytes) out += piece;
    return out;
}

class HostilePage : public ::testing::TestWithParam<std::pair<const char*, std::string (*)()>> {};

TEST_P(HostilePage, EndsWithinTheWallLimitAndTheProgramRunsOn) {
    const std::string page = GetParam().second();
    const auto started = std::chrono::steady_clock::now();
    const auto read = reader().convert_public_page(page, kPageUrl, {}, nullptr);
    const auto took = std::chrono::steady_clock::now() - started;
    EXPECT_LT(took, 17s);
    ASSERT_TRUE(read.has_value());
    EXPECT_FALSE(read->title.empty());
    EXPECT_LE(read->media.size(), kMaxPageMedia);
    // The next page converts as usual.
    const auto next = reader().convert_public_page(kFixturePage, kPageUrl, {}, nullptr);
    ASSERT_TRUE(next.has_value());
    EXPECT_EQ(next->title, "Fixture & page");
}

INSTANTIATE_TEST_SUITE_P(MeasuredPages, HostilePage,
                         ::testing::Values(std::pair{"nested_div", +[] { return repeated("<div>", 95'000 * 5); }},
                                           std::pair{"unclosed_span", +[] { return repeated("<span>"); }},
                                           std::pair{"nested_tables", +[] { return repeated("<table><tr><td>"); }},
                                           std::pair{"misnested_formatting",
                                                     +[] { return repeated("<b><i><div></b>"); }}),
                         [](const auto& info) { return std::string(info.param.first); });

}  // namespace
}  // namespace vantarel::internet::website
