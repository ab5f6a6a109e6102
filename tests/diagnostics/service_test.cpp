/*
 * Drives a DiagnosticsService against a temporary folder and reads back the JSON lines it appends
 * to two sinks, a local log and a portable copy inside a workspace. Most tests use one fixture
 * that works out the expected paths itself, call record(), and compare whole lines, line counts or
 * exact file sizes. The rotation tests first measure one line, then pad a file so that the next
 * line lands on or just past the limit. Others break a folder, a device id or a line on disk to
 * show which sink carries on, and the last ones cover text limits and threads.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <thread>

#include "diagnostics/service.hpp"
#include "json/parse.hpp"
#include "support/text_patterns.hpp"
#include "test_support.hpp"
#include "util/app_version.hpp"

namespace vantarel::diagnostics {
namespace {

using testing::read_file;
using testing::read_lines;
using testing::TempDir;

// A match is 24 characters long, such as 2026-12-30T10:20:30.456Z. The golden-line test slices
// that many out of both sinks: the local value starts at 18, after {"timestamp_utc":" and the
// portable one at 17, after {"timestampUtc":" which is one character shorter.
constexpr std::string_view kTimestamp = R"(\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}\.\d{3}Z)";

// The line with its timestamp replaced, so whole lines can be compared.
std::string without_timestamp(const std::string& line) {
    return vantarel::testing::replace_pattern(line, kTimestamp, "T");
}

// Lists the member names of one JSON line. A line that does not parse is a non-fatal failure here,
// because ASSERT needs a function that returns void; the empty list then makes the caller's count
// fail as well.
std::vector<std::string> keys_of(const std::string& line) {
    auto doc = json::parse(line);
    EXPECT_TRUE(doc.has_value()) << line;
    std::vector<std::string> keys;
    if (!doc) return keys;
    for (const auto& member : doc->root().as_object()) keys.emplace_back(member.name);
    return keys;
}

// Gives each test its own folder, service and expected paths. The constructor body runs after the
// members are built, so the service is made while even the workspace folder is missing. Only that
// folder is then created; data and metadata stay absent so that tests can see what record() makes.
struct ServiceTest : ::testing::Test {
    ServiceTest() { std::filesystem::create_directories(dir.path() / "workspace"); }
    // Must stay the first member: the paths and the service below are initialized from it in
    // declaration order, and it is destroyed after them.
    TempDir dir;
    std::filesystem::path data = dir.path() / "data";
    std::filesystem::path metadata = dir.path() / "workspace" / ".vantarel";
    DiagnosticsService service{data, PortableLocation{metadata, "0190a000-1111-7000-8000-000000000001"}};

    // Where the files go: the layout other tools and the next device read.
    std::filesystem::path local_folder() const { return data / "diagnostics"; }
    std::filesystem::path local_current() const { return local_folder() / "vantarel-errors.jsonl"; }
    std::filesystem::path local_previous() const { return local_folder() / "vantarel-errors.previous.jsonl"; }
    std::filesystem::path portable_folder() const {
        return metadata / "device-state" / "0190a000-1111-7000-8000-000000000001" / "diagnostics";
    }
    std::filesystem::path portable_current() const { return portable_folder() / "vantarel-errors.jsonl"; }
    std::filesystem::path portable_previous() const { return portable_folder() / "vantarel-errors.previous.jsonl"; }
};

TEST_F(ServiceTest, PathsFollowTheLayoutAndNothingIsCreatedUpFront) {
    // These two checks run before the first record() call, so they prove that constructing the
    // service touches neither tree.
    EXPECT_FALSE(std::filesystem::exists(data));
    EXPECT_FALSE(std::filesystem::exists(metadata));
    ASSERT_TRUE(service.record(Level::Info, "core", "a", "m", std::nullopt, std::nullopt));
    EXPECT_EQ(read_lines(local_current()).size(), 1u);
    EXPECT_EQ(read_lines(portable_current()).size(), 1u);
}

TEST_F(ServiceTest, LocalAndPortableLinesHaveTheirMembersInOrder) {
    ASSERT_TRUE(service.record(Level::Error, "core", "core_error", "could not read /home/me/a.txt",
                               "debug=Io\nsource[1]=x", "0: main\n"));
    const auto local = read_lines(local_current());
    ASSERT_EQ(local.size(), 1u);
    // The seven are timestamp, level, origin, context, message, details and backtrace.
    EXPECT_EQ(keys_of(local[0]).size(), 7u);  // valid JSON; the golden text below fixes the order
    EXPECT_EQ(
        without_timestamp(local[0]),
        R"({"timestamp_utc":"T","level":"ERROR","origin":"core","context":"core_error","message":"could not read )"
        R"(/home/me/a.txt","details":"debug=Io\nsource[1]=x","backtrace":"0: main\n"})");

    // The portable line differs on purpose from the local one: its names are in camel case, it
    // adds the app version and device id, the path in the message is redacted, the line break in
    // the details becomes a space, and the backtrace is left out.
    const auto portable = read_lines(portable_current());
    ASSERT_EQ(portable.size(), 1u);
    EXPECT_EQ(without_timestamp(portable[0]),
              R"({"timestampUtc":"T","appVersion":")" + std::string(util::app_version()) +
                  R"(","level":"ERROR","origin":"core","context":"core_error",)"
                  R"("message":"could not read [redacted-path]","safeDetails":"debug=Io source[1]=x",)"
                  R"("deviceId":"0190a000-1111-7000-8000-000000000001"})");
    // Both copies carry the same moment.
    EXPECT_EQ(local[0].substr(18, 24), portable[0].substr(17, 24));
    // read_lines drops an unterminated tail without a word, so the size check above would miss
    // stray bytes after the line. This one shows that the file ends with the line's own newline.
    EXPECT_EQ(read_file(local_current()).back(), '\n');
}

// An absent text and an empty one must stay distinguishable: nullopt leaves the member out, which
// gives five members instead of seven, while "" writes the member with an empty value. Both sinks
// keep this rule.
TEST_F(ServiceTest, AbsentAndEmptyDetails) {
    ASSERT_TRUE(service.record(Level::Info, "core", "a", "m", std::nullopt, std::nullopt));
    ASSERT_TRUE(service.record(Level::Info, "core", "b", "m", "", std::nullopt));
    const auto local = read_lines(local_current());
    const auto portable = read_lines(portable_current());
    EXPECT_EQ(keys_of(local[0]).size(), 5u);
    EXPECT_EQ(local[0].find("details"), std::string::npos);
    EXPECT_NE(local[1].find(R"("details":"")"), std::string::npos);
    EXPECT_EQ(portable[0].find("safeDetails"), std::string::npos);
    EXPECT_NE(portable[1].find(R"("safeDetails":"")"), std::string::npos);
}

TEST_F(ServiceTest, IllFormedTextStillGivesValidJsonLines) {
    ASSERT_TRUE(service.record(Level::Error, "core", "c", "bad \xFF byte \x01", std::nullopt, std::nullopt));
    const auto local = read_lines(local_current());
    EXPECT_TRUE(json::parse(local[0]).has_value()) << local[0];
    EXPECT_NE(local[0].find("bad \xEF\xBF\xBD byte \\u0001"), std::string::npos) << local[0];
}

// The size of one line this service writes for `message` in the given sink.
std::uint64_t line_size(const std::filesystem::path& file, DiagnosticsService& service, const std::string& message) {
    // Starting without the file makes its size equal to one line. Timestamps have a fixed width,
    // so a later record with the same message has the same size. The file is removed again
    // afterwards, but its folder stays, and fill_to needs that folder to exist.
    std::filesystem::remove(file);
    EXPECT_TRUE(service.record(Level::Info, "core", "rotation", message, std::nullopt, std::nullopt));
    const auto size = std::filesystem::file_size(file);
    std::filesystem::remove(file);
    return size;
}

// A file of `size` bytes whose last line is whole, as the service leaves its files.
void fill_to(const std::filesystem::path& file, std::uint64_t size) {
    // Builds the size in three steps: three bytes of text, zero padding up to one byte short, then
    // a closing newline. For a size of 10 the file goes from 3 to 9 to 10 bytes. The size must be
    // at least 1, or the subtraction wraps.
    std::filesystem::remove(file);
    { std::ofstream(file, std::ios::binary) << std::string("{}\n"); }
    std::filesystem::resize_file(file, size - 1);
    // Without this newline the padding would count as a line cut short, and the service would take
    // it back before its next record, which would spoil the size.
    std::ofstream(file, std::ios::binary | std::ios::app) << '\n';
}

// One step around the limit: how far the old file plus the new line lies from it, in bytes, and
// whether that must rotate the file.
struct RotationCase {
    std::int64_t sum_minus_limit;
    bool rotates;
};

TEST_F(ServiceTest, LocalFileRotatesOnlyPastFiveMebibytes) {
    const std::string message(40, 'm');
    const std::uint64_t line = line_size(local_current(), service, message);
    for (const RotationCase c : {RotationCase{-1, false}, RotationCase{0, false}, RotationCase{1, true}}) {
        SCOPED_TRACE(c.sum_minus_limit);
        // With a line of 200 bytes, the case -1 gives 5,242,679 bytes before and 5,242,879 after,
        // one short of the limit. The cast turns -1 into a huge unsigned value, but unsigned
        // arithmetic wraps, so the sum still comes out one lower.
        const std::uint64_t before = 5'242'880 - line + static_cast<std::uint64_t>(c.sum_minus_limit);
        fill_to(local_current(), before);
        // Clears what an earlier round may have left, so that the file's existence below speaks
        // for this round alone.
        std::filesystem::remove(local_previous());
        ASSERT_TRUE(service.record(Level::Info, "core", "rotation", message, std::nullopt, std::nullopt));
        if (c.rotates) {
            // The old file moves over whole and without the new line, which starts the fresh file
            // by itself. A sum equal to the limit still fits; one byte more rotates.
            EXPECT_EQ(std::filesystem::file_size(local_previous()), before);
            EXPECT_EQ(std::filesystem::file_size(local_current()), line);
        } else {
            EXPECT_FALSE(std::filesystem::exists(local_previous()));
            EXPECT_EQ(std::filesystem::file_size(local_current()), before + line);
        }
    }
}

TEST_F(ServiceTest, PortableFileRotatesPastOneMebibyteWhileTheLocalOneGrows) {
    const std::string message(40, 'p');
    const std::uint64_t line = line_size(portable_current(), service, message);
    // The order of the cases matters: the previous file is not removed between rounds, so the case
    // that must not rotate has to run first.
    for (const RotationCase c : {RotationCase{0, false}, RotationCase{1, true}}) {
        SCOPED_TRACE(c.sum_minus_limit);
        const std::uint64_t before = 1'048'576 - line + static_cast<std::uint64_t>(c.sum_minus_limit);
        fill_to(portable_current(), before);
        // The local file gets the same size, so the same record takes it to about one mebibyte
        // too. It must simply grow there, which shows that the two sinks have separate limits.
        fill_to(local_current(), before);
        ASSERT_TRUE(service.record(Level::Info, "core", "rotation", message, std::nullopt, std::nullopt));
        EXPECT_EQ(std::filesystem::exists(portable_previous()), c.rotates);
        EXPECT_EQ(std::filesystem::file_size(portable_current()), c.rotates ? line : before + line);
        EXPECT_GT(std::filesystem::file_size(local_current()), before);  // no local rotation
        EXPECT_FALSE(std::filesystem::exists(local_previous()));
    }
}

TEST_F(ServiceTest, RotationReplacesAnOlderPreviousFile) {
    std::filesystem::create_directories(local_folder());
    { std::ofstream(local_previous()) << "old generation\n"; }
    // The file already sits exactly at the limit, so a line of any length goes past it and forces
    // a rotation onto the existing previous file.
    fill_to(local_current(), 5'242'880);
    ASSERT_TRUE(service.record(Level::Info, "core", "r", "m", std::nullopt, std::nullopt));
    EXPECT_EQ(std::filesystem::file_size(local_previous()), 5'242'880u);
    EXPECT_EQ(read_lines(local_current()).size(), 1u);
}

// A process killed while it wrote a line leaves it cut short; the next record takes it back first, so
// every line reads, in the current file and in the one it rotates into.
TEST_F(ServiceTest, ALineCutShortByAKilledProcessIsTakenBackBeforeTheNextRecord) {
    ASSERT_TRUE(service.record(Level::Info, "core", "a", "first", std::nullopt, std::nullopt));
    { std::ofstream(local_current(), std::ios::binary | std::ios::app) << R"({"timestamp":"2026-12-30T)"; }
    ASSERT_TRUE(service.record(Level::Info, "core", "b", "second", std::nullopt, std::nullopt));
    // Had the fragment stayed, the second record would have been glued to it: there would still be
    // two lines, but the last would not parse.
    const auto lines = read_lines(local_current());
    ASSERT_EQ(lines.size(), 2u);
    for (const auto& line : lines) EXPECT_TRUE(json::parse(line).has_value()) << line;
    EXPECT_NE(lines[1].find("second"), std::string::npos);

    // Second half: the cut tail now lies beyond a file that is exactly full. The previous file
    // must come out at 5,242,880 bytes, without the 6000 extra ones, so the tail is removed before
    // the file is rotated away.
    fill_to(local_current(), 5'242'880);
    { std::ofstream(local_current(), std::ios::binary | std::ios::app) << std::string(6000, 'x'); }
    ASSERT_TRUE(service.record(Level::Info, "core", "c", "third", std::nullopt, std::nullopt));
    EXPECT_EQ(std::filesystem::file_size(local_previous()), 5'242'880u);
    EXPECT_EQ(read_lines(local_current()).size(), 1u);
}

TEST_F(ServiceTest, ALineLongerThanTheLimitIsWrittenAloneIntoAFreshFile) {
    ASSERT_TRUE(service.record(Level::Info, "core", "a", "first", std::nullopt, std::nullopt));
    // The message alone is as long as the limit, so its line is too long even for an empty file.
    // The service does not refuse or cut it: it rotates the first line away, then writes the long
    // one and lets the file exceed the limit.
    const std::string huge(5'242'880, 'h');
    ASSERT_TRUE(service.record(Level::Info, "core", "b", huge, std::nullopt, std::nullopt));
    EXPECT_EQ(read_lines(local_current()).size(), 1u);
    EXPECT_GT(std::filesystem::file_size(local_current()), 5'242'880u);
    EXPECT_NE(read_file(local_previous()).find("first"), std::string::npos);
}

TEST_F(ServiceTest, DeletedFoldersAreRecreated) {
    ASSERT_TRUE(service.record(Level::Info, "core", "a", "m", std::nullopt, std::nullopt));
    // Removes the folders that the service made itself but leaves the workspace and its metadata
    // folder, unlike the next test. One line per file afterwards shows that the record went into
    // new files.
    std::filesystem::remove_all(data / "diagnostics");
    std::filesystem::remove_all(metadata / "device-state");
    ASSERT_TRUE(service.record(Level::Info, "core", "b", "m", std::nullopt, std::nullopt));
    EXPECT_EQ(read_lines(local_current()).size(), 1u);
    EXPECT_EQ(read_lines(portable_current()).size(), 1u);
}

// A workspace folder deleted, or on a drive that went away, is not made again for a log line: the local
// log still gets it, and the portable copy resumes once the folder is back.
TEST_F(ServiceTest, AWorkspaceFolderThatWentAwayGetsNoCopyAndIsNotMadeAgain) {
    ASSERT_TRUE(service.record(Level::Info, "core", "a", "m", std::nullopt, std::nullopt));
    std::filesystem::rename(dir.path() / "workspace", dir.path() / "away");
    ASSERT_TRUE(service.record(Level::Info, "core", "b", "m", std::nullopt, std::nullopt));
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "workspace"));
    EXPECT_EQ(read_lines(local_current()).size(), 2u);
    std::filesystem::rename(dir.path() / "away", dir.path() / "workspace");
    ASSERT_TRUE(service.record(Level::Info, "core", "c", "m", std::nullopt, std::nullopt));
    // The two portable lines are the first and the third record. The one written while the folder
    // was away is in the local log only and is not copied later.
    EXPECT_EQ(read_lines(portable_current()).size(), 2u);
}

TEST_F(ServiceTest, LocalFolderIsPrivate) {
    ASSERT_TRUE(service.record(Level::Info, "core", "a", "m", std::nullopt, std::nullopt));
    struct stat st {};
    ASSERT_EQ(::stat(local_folder().c_str(), &st), 0);
    // The folder's mode must be exactly 0700. For the file it is enough that group and others have
    // no rights, so the owner's bits are left open.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat(local_current().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0077, 0u);
}

TEST_F(ServiceTest, UnwritableWorkspaceSkipsOnlyThePortableCopy) {
    // A file where the device-state folder belongs cannot be written through, even by root.
    std::filesystem::create_directories(metadata);
    { std::ofstream(metadata / "device-state") << "not a folder"; }
    // The call still succeeds, so a failure of the portable sink is not reported to the caller.
    ASSERT_TRUE(service.record(Level::Info, "core", "a", "m", std::nullopt, std::nullopt));
    EXPECT_EQ(read_lines(local_current()).size(), 1u);
}

// The local sink decides: when it fails, record() returns that error and the portable copy is not
// written either, although its folder could be made. So the portable log gets no entry that the
// local one lacks.
TEST_F(ServiceTest, UnwritableLocalFolderReportsAndLosesTheRecordInBothSinks) {
    std::filesystem::create_directories(data);
    { std::ofstream(data / "diagnostics") << "not a folder"; }
    auto result = service.record(Level::Info, "core", "a", "m", std::nullopt, std::nullopt);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().kind(), IoKind::NotADirectory);
    EXPECT_FALSE(std::filesystem::exists(portable_current()));
    // The entry functions never pass the failure on.
    record_error_entry(service, "core", "c", "m", std::nullopt, std::nullopt);
}

TEST(ServicePortable, DeviceIdThatIsNotOnePlainNameLeavesThePortableCopyOut) {
    TempDir dir;
    // The id becomes one folder name in the portable path, so anything that is empty, a dot name
    // or contains a slash is refused. Joined as it stands, "../../escape" would climb from
    // meta/device-state to the folder "escape" beside "meta", which is why that path is checked
    // too. The local record succeeds for each of them.
    for (const char* id : {"", ".", "..", "../../escape", "a/b"}) {
        DiagnosticsService service(dir.path() / "data", PortableLocation{dir.path() / "meta", id});
        ASSERT_TRUE(service.record(Level::Info, "core", "a", "m", std::nullopt, std::nullopt)) << id;
        EXPECT_FALSE(std::filesystem::exists(dir.path() / "meta")) << id;
        EXPECT_FALSE(std::filesystem::exists(dir.path() / "escape")) << id;
    }
    DiagnosticsService no_workspace(dir.path() / "data", std::nullopt);
    ASSERT_TRUE(no_workspace.record(Level::Info, "core", "a", "m", std::nullopt, std::nullopt));
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "meta"));
}

TEST(Truncation, LimitsCountCharactersAndMarkTheCut) {
    EXPECT_EQ(truncate_for_log(std::string(8192, 'a'), kMessageLimit), std::string(8192, 'a'));
    // The marker comes on top of the limit, so a cut text is longer than 8192 characters. A text
    // of exactly 8192 stays untouched.
    EXPECT_EQ(truncate_for_log(std::string(8193, 'a'), kMessageLimit), std::string(8192, 'a') + "...[truncated]");
    // A two-byte character at the cut is kept or dropped whole.
    const std::string text = std::string(159, 'o') + "\xC3\xA9\xC3\xA9";
    // The text has 161 characters in 163 bytes, and the limit is 160 characters. The 159 letters
    // and the first two-byte character are kept, 161 bytes in all; counting bytes would have split
    // that character.
    EXPECT_EQ(truncate_for_log(text, kOriginLimit), std::string(159, 'o') + "\xC3\xA9...[truncated]");
}

TEST_F(ServiceTest, ErrorEntryCutsEachTextWhileRecordWritesItWhole) {
    // Each text is one character past its own limit: 160 for the origin, 8192 for the message,
    // 32768 for the details and 65536 for the backtrace. The limits belong to record_error_entry;
    // record() itself does not cut, as the second line shows.
    const std::string long_message(8193, 'x');
    record_error_entry(service, std::string(161, 'o'), "ctx", long_message, std::string(32769, 'd'),
                       std::string(65537, 'b'));
    ASSERT_TRUE(service.record(Level::Error, "core", "ctx", long_message, std::nullopt, std::nullopt));
    const auto lines = read_lines(local_current());
    ASSERT_EQ(lines.size(), 2u);
    auto doc = json::parse(lines[0]);
    ASSERT_TRUE(doc);
    const auto& root = doc->root();
    EXPECT_EQ(root.find("level")->as_string(), "ERROR");
    EXPECT_EQ(root.find("origin")->as_string(), std::string(160, 'o') + "...[truncated]");
    EXPECT_EQ(root.find("message")->as_string(), std::string(8192, 'x') + "...[truncated]");
    EXPECT_EQ(root.find("details")->as_string(), std::string(32768, 'd') + "...[truncated]");
    EXPECT_EQ(root.find("backtrace")->as_string(), std::string(65536, 'b') + "...[truncated]");
    auto whole = json::parse(lines[1]);
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->root().find("message")->as_string(), long_message);
}

TEST_F(ServiceTest, ConcurrentWritersNeverInterleave) {
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        // The index is captured by value because the loop goes on changing it. Thread 0 writes
        // lines of 'a' and thread 7 lines of 'h', so a line's text tells which thread wrote it.
        threads.emplace_back([this, t] {
            for (int i = 0; i < 50; ++i)
                (void)service.record(Level::Info, "core", "thread", std::string(500, static_cast<char>('a' + t)),
                                     std::nullopt, std::nullopt);
        });
    }
    // The files are read only after all writers have ended. The 400 lines come to a few hundred
    // kilobytes, below even the portable limit, so no rotation takes lines out of the counts.
    for (auto& th : threads) th.join();
    const auto local = read_lines(local_current());
    const auto portable = read_lines(portable_current());
    ASSERT_EQ(local.size(), 400u);
    ASSERT_EQ(portable.size(), 400u);
    for (std::size_t i = 0; i < local.size(); ++i) {
        auto a = json::parse(local[i]);
        auto b = json::parse(portable[i]);
        ASSERT_TRUE(a && b);
        // Same order in both sinks.
        EXPECT_EQ(a->root().find("message")->as_string(), b->root().find("message")->as_string());
    }
}

}  // namespace
}  // namespace vantarel::diagnostics
