// The process-wide log: what the logging functions, the error conversion and the failure recorder
// write through it. The handle is set once per process, so these tests share one service and clear its
// files before each test; failure-recorder tests run in forked children.

#include <gtest/gtest.h>

#include <csignal>
#include <map>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "diagnostics/error_record_writer.hpp"
#include "diagnostics/failure_recorder.hpp"
#include "diagnostics/service.hpp"
#include "error/core_error.hpp"
#include "error/error_log.hpp"
#include "error/fatal.hpp"
#include "json/parse.hpp"
#include "test_support.hpp"
#include "util/app_version.hpp"

namespace vantarel::diagnostics {
namespace {

using testing::read_lines;

// One log line as name and text pairs. When the line is not valid JSON, members stays empty and a
// test's at() throws, which fails that test.
struct ParsedLine {
    std::map<std::string, std::string> members;
    bool valid = false;
};

ParsedLine parse_line(const std::string& line) {
    ParsedLine parsed;
    auto doc = json::parse(line);
    if (!doc) return parsed;
    parsed.valid = true;
    for (const auto& m : doc->root().as_object())
        parsed.members[std::string(m.name)] = std::string(m.value.as_string());
    return parsed;
}

// Holds the one service of the process in function-level statics, built on first use, and reads
// back both of its outputs: the local file in full detail and the portable copy inside the
// workspace.
class ProcessLogTest : public ::testing::Test {
protected:
    static const testing::TempDir& folder() {
        static testing::TempDir* dir = new testing::TempDir;  // kept for the whole run, as the log handle is
        return *dir;
    }
    // "device-1" reappears as the deviceId of the records in the portable copy.
    static PortableLocation workspace() { return {folder().path() / "ws" / ".vantarel", "device-1"}; }
    static DiagnosticsService& service() {
        // The initialiser runs once per process. It creates the workspace folder before the
        // service is built, then registers the service as the process log.
        static std::shared_ptr<DiagnosticsService> shared = [] {
            std::filesystem::create_directories(folder().path() / "ws");  // the workspace folder
            auto s = std::make_shared<DiagnosticsService>(folder().path() / "data", workspace());
            set_process_diagnostics(s);
            return s;
        }();
        return *shared;
    }
    static SinkPaths local_files() { return local_sink(folder().path() / "data"); }
    // The service must exist before any test logs, so it is fetched first. remove_all does not
    // mind a missing folder, which is the case before the first record.
    void SetUp() override {
        service();
        std::filesystem::remove_all(local_files().folder);
        std::filesystem::remove_all(portable_sink(workspace())->folder);
    }
    // Records are written by a separate thread, so the flush has to come before the read, or the
    // newest lines could be missing.
    std::vector<ParsedLine> local() const {
        flush_error_records();
        std::vector<ParsedLine> out;
        for (const auto& l : read_lines(local_files().current)) out.push_back(parse_line(l));
        return out;
    }
    // Returns unparsed lines, because the tests on this copy look for text that must appear
    // nowhere in it.
    std::vector<std::string> portable_raw() const {
        flush_error_records();
        return read_lines(portable_sink(workspace())->current);
    }
};

// The first registration wins, so a later service cannot redirect records away from the files the
// other tests read.
TEST_F(ProcessLogTest, SecondServiceDoesNotReplaceTheFirst) {
    service();
    testing::TempDir other;
    set_process_diagnostics(std::make_shared<DiagnosticsService>(other.path(), std::nullopt));
    EXPECT_EQ(process_diagnostics().get(), &service());
}

TEST_F(ProcessLogTest, SessionStartRecord) {
    record_session_start(service());
    const auto lines = local();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].members.at("level"), "INFO");
    EXPECT_EQ(lines[0].members.at("origin"), kCoreOrigin);
    EXPECT_EQ(lines[0].members.at("context"), "application_start");
    EXPECT_EQ(lines[0].members.at("message"), "Vantarel diagnostic session started.");
    EXPECT_EQ(lines[0].members.at("details"), "app_version=" + std::string(util::app_version()));
    EXPECT_EQ(lines[0].members.count("backtrace"), 0u);
}

TEST_F(ProcessLogTest, AFaultIsWrittenWithItsCausesAndABacktrace) {
    // Converting the error is what writes the record. The caller gets only a general message,
    // while the cause goes to the log.
    const auto record = CoreError::io(IoError::from_errno(EIO)).to_command_error();
    EXPECT_EQ(record.message, "The registered source is currently unavailable.");
    const auto lines = local();
    ASSERT_EQ(lines.size(), 1u);
    const auto& m = lines[0].members;
    EXPECT_EQ(m.at("level"), "ERROR");
    EXPECT_EQ(m.at("context"), "core_error");
    EXPECT_EQ(m.at("message"), "filesystem metadata could not be read");
    // The debug= line shows the error itself, and numbering of its causes starts at 1. EIO is
    // errno 5, hence "code: 5" and "os error 5".
    EXPECT_EQ(m.at("details"),
              "debug=Io(Os { code: 5, kind: Uncategorized, message: \"Input/output error\" })\n"
              "source[1]=Input/output error (os error 5)\n"
              "source_debug[1]=Os { code: 5, kind: Uncategorized, message: \"Input/output error\" }");
    EXPECT_FALSE(m.at("backtrace").empty());
    // The shared copy has no backtrace and flattens the details.
    const auto shared = portable_raw();
    ASSERT_EQ(shared.size(), 1u);
    EXPECT_EQ(shared[0].find("backtrace"), std::string::npos);
    EXPECT_NE(shared[0].find(R"("safeDetails":"debug=Io(Os { code: 5,)"), std::string::npos) << shared[0];
    EXPECT_NE(shared[0].find(R"("deviceId":"device-1")"), std::string::npos);
}

TEST_F(ProcessLogTest, TheBacktraceIsTheFailingThreadsNotTheWriters) {
    // This test runs on the program's main thread, whose stack starts in the C library's start routine;
    // the log's writer thread, which resolves and writes the trace, started elsewhere.
    (void)CoreError(ErrorKind::CorruptData).to_command_error();
    const auto lines = local();
    ASSERT_EQ(lines.size(), 1u);
    // A glibc symbol at the bottom of the main thread's stack. It is searched for as part of the
    // text, so surrounding frames do not matter.
    EXPECT_NE(lines[0].members.at("backtrace").find("__libc_start_main"), std::string::npos)
        << lines[0].members.at("backtrace");
}

TEST_F(ProcessLogTest, ARefusalIsOneShortRecordNamingItsKindAndCommand) {
    // The table holds functions rather than errors, so each error is made inside the loop. ENOENT
    // and ENOSPC are Io errors like the EIO above, yet they are logged as refusals: one line of
    // details and no backtrace.
    const struct {
        CoreError (*error)();
        const char* message;
        const char* details;
    } cases[] = {
        {[] { return CoreError(ErrorKind::RevisionConflict); }, "the requested object was changed by another operation",
         "kind=RevisionConflict command=move_box"},
        {[] { return CoreError(ErrorKind::EntryMissing); }, "the requested folder entry does not exist",
         "kind=EntryMissing command=move_box"},
        {[] { return CoreError::io(IoError::from_errno(ENOENT)); }, "filesystem metadata could not be read",
         R"(kind=Io command=move_box debug=Io(Os { code: 2, kind: NotFound, message: "No such file or directory" }))"},
        {[] { return CoreError::io(IoError::from_errno(ENOSPC)); }, "filesystem metadata could not be read",
         R"(kind=Io command=move_box debug=Io(Os { code: 28, kind: StorageFull, message: "No space left on device" }))"},
    };
    {
        // The command name applies until the end of this block, which is why the InvalidName
        // conversion comes after it.
        const CommandScope named("move_box");
        for (const auto& c : cases) (void)c.error().to_command_error();
    }
    // Outside a command the record names none.
    (void)CoreError(ErrorKind::InvalidName).to_command_error();
    const auto lines = local();
    // One record for each case, plus the one made outside the command. The loop below relies on
    // the records being in call order.
    ASSERT_EQ(lines.size(), std::size(cases) + 1);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& m = lines[i].members;
        EXPECT_EQ(m.at("level"), "ERROR");
        EXPECT_EQ(m.at("context"), "core_error");
        EXPECT_EQ(m.at("message"), cases[i].message);
        EXPECT_EQ(m.at("details"), cases[i].details);
        EXPECT_EQ(m.count("backtrace"), 0u);
    }
    EXPECT_EQ(lines.back().members.at("details"), "kind=InvalidName");
    // Short: a refusal's record is a few hundred bytes, where a trace alone took thousands.
    for (const auto& line : read_lines(local_files().current)) EXPECT_LE(line.size() + 1, 300u) << line;
}

// Trace::Omitted leaves out the backtrace member entirely rather than writing it empty, and the
// level remains ERROR.
TEST_F(ProcessLogTest, AMessageWithoutATraceHasNoBacktrace) {
    record_error_message("managed_sync.background", "A scan found nothing to do.", "detail=none", Trace::Omitted);
    const auto lines = local();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].members.at("level"), "ERROR");
    EXPECT_EQ(lines[0].members.count("backtrace"), 0u);
}

// The count a dropped-records line gives for each kind: "dropped_records=7 kinds=NotFound:5,EntryMissing:2".
std::map<std::string, std::size_t> dropped_kinds(const std::string& details) {
    std::map<std::string, std::size_t> kinds;
    const std::size_t list = details.find(" kinds=");
    if (list == std::string::npos) return kinds;
    // The 7 skips " kinds=" with its leading space. In "NotFound:5" the last colon separates the
    // name from the count 5. A line without the list gives an empty map.
    std::stringstream entries(details.substr(list + 7));
    for (std::string entry; std::getline(entries, entry, ',');) {
        const std::size_t colon = entry.rfind(':');
        kinds[entry.substr(0, colon)] += std::stoul(entry.substr(colon + 1));
    }
    return kinds;
}

TEST_F(ProcessLogTest, ABurstOfRefusalsIsWrittenOrCountedNeverLost) {
    // Far more refusals than the writer's queue holds, as fast as a caller can send them.
    constexpr std::size_t kRefusals = 4 * kPendingErrorRecordLimit;
    std::vector<std::thread> callers;
    for (int t = 0; t < 4; ++t) {
        callers.emplace_back([t] {
            for (std::size_t i = 0; i < kRefusals / 4; ++i)
                (void)CoreError(t % 2 == 0 ? ErrorKind::NotFound : ErrorKind::EntryMissing).to_command_error();
        });
    }
    // All callers must be done before local() flushes, or the sums below would miss refusals still
    // to come.
    for (auto& caller : callers) caller.join();
    std::map<std::string, std::size_t> written;
    std::map<std::string, std::size_t> dropped;
    for (const auto& line : local()) {
        const std::string& details = line.members.at("details");
        if (line.members.at("context") == "core_error") {
            // Skips "kind=", so "kind=NotFound" counts under "NotFound". This works because no
            // CommandScope is active in these threads to add a command after it.
            ++written[details.substr(5)];
        } else {
            EXPECT_EQ(line.members.at("context"), "diagnostics.dropped_records");
            std::size_t total = 0;
            for (const auto& [kind, count] : dropped_kinds(details)) {
                dropped[kind] += count;
                total += count;
            }
            // The total must equal the sum of the listed kinds, such as 5 + 2 = 7. The trailing
            // space keeps 7 from matching the start of 70.
            EXPECT_TRUE(details.starts_with("dropped_records=" + std::to_string(total) + " ")) << details;
        }
    }
    // Without this lower bound, a log that dropped and counted nearly everything would still
    // satisfy the two sums below.
    EXPECT_GE(written["NotFound"] + written["EntryMissing"], kPendingErrorRecordLimit / 2);
    EXPECT_EQ(written["NotFound"] + dropped["NotFound"], kRefusals / 2);
    EXPECT_EQ(written["EntryMissing"] + dropped["EntryMissing"], kRefusals / 2);
}

// This kind is exempt from logging, so the conversion leaves neither a record nor an empty line.
TEST_F(ProcessLogTest, QuietBusyKindWritesNothing) {
    (void)CoreError(ErrorKind::LocalAccessTemporarilyUnavailable).to_command_error();
    EXPECT_TRUE(local().empty());
}

TEST_F(ProcessLogTest, SecretsInErrorDetailsStayOutOfTheSharedCopy) {
    // Puts a login and token in the message and a password and home path in the details, since
    // both fields reach the shared copy. Of the link, only scheme and host may survive there.
    record_error_message("open_document_link", "request to https://me:pw@host.example/p?token=1 failed",
                         "password: hunter2 at /home/me/x");
    const auto shared = portable_raw();
    ASSERT_EQ(shared.size(), 1u);
    EXPECT_EQ(shared[0].find("hunter2"), std::string::npos);
    EXPECT_EQ(shared[0].find("pw@"), std::string::npos);
    EXPECT_EQ(shared[0].find("/home/me"), std::string::npos);
    EXPECT_NE(shared[0].find("https://host.example/[redacted]"), std::string::npos);
    // The private copy keeps everything.
    EXPECT_EQ(local()[0].members.at("details"), "password: hunter2 at /home/me/x");
}

TEST_F(ProcessLogTest, InfoEventHasNoBacktraceAndIsNotCut) {
    // 9,000 characters is beyond the 8,192 at which redact_diagnostic_token cuts, so a cut in the
    // local file would show.
    record_info_event("storage.active_layout", std::string(9000, 'i'), "workspace_id=w");
    const auto lines = local();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].members.at("message").size(), 9000u);
    EXPECT_EQ(lines[0].members.count("backtrace"), 0u);
}

using FailureRecorderDeathTest = ProcessLogTest;

// EXPECT_EXIT runs its block in a child process and compares the child's exit status and stderr.
// The recorder is therefore installed only in the child, and the parent reads the record from the
// shared files, so the child must have written it before exiting.
TEST_F(FailureRecorderDeathTest, FatalIsRecordedThenEndsWithStatus101) {
    service();
    EXPECT_EXIT(
        {
            install_failure_recorder();
            install_failure_recorder();  // the second call changes nothing
            fatal("the room grid lost its walls");
        },
        ::testing::ExitedWithCode(101), "the room grid lost its walls");
    const auto lines = local();
    ASSERT_EQ(lines.size(), 1u);  // one recorder, one record
    const auto& m = lines[0].members;
    EXPECT_EQ(m.at("origin"), kFailureOrigin);
    EXPECT_EQ(m.at("context"), kFailureContext);
    EXPECT_EQ(m.at("message"), "the room grid lost its walls");
    // rfind with position 0 tests only the start of the text, so zero means the details begin with
    // "location=".
    EXPECT_EQ(m.at("details").rfind("location=", 0), 0u);
    EXPECT_NE(m.at("details").find("process_log_test.cpp:"), std::string::npos);
    EXPECT_FALSE(m.at("backtrace").empty());
}

// An exception leaving a thread's function calls std::terminate, so the join never returns. The
// failure comes from a worker thread, and its record has no source location.
TEST_F(FailureRecorderDeathTest, UncaughtExceptionIsRecorded) {
    service();
    EXPECT_EXIT(
        {
            install_failure_recorder();
            std::thread([] { throw std::runtime_error("worker gave up"); }).join();
        },
        ::testing::ExitedWithCode(101), "worker gave up");
    const auto lines = local();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].members.at("message"), "uncaught exception: worker gave up");
    EXPECT_EQ(lines[0].members.at("details"), "location=unknown");
}

// std::terminate is called with no exception in flight, so there is no text to record. The empty
// pattern accepts any stderr output.
TEST_F(FailureRecorderDeathTest, FailureWithoutTextGetsTheFixedText) {
    service();
    EXPECT_EXIT(
        {
            install_failure_recorder();
            std::terminate();
        },
        ::testing::ExitedWithCode(101), "");
    const auto lines = local();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].members.at("message"), kFailureWithoutText);
}

// The child must exit with status 101 instead of dying from the signal; ExitedWithCode would not
// accept a death by SIGILL.
TEST_F(FailureRecorderDeathTest, FatalSignalIsRecorded) {
    service();
    EXPECT_EXIT(
        {
            install_failure_recorder();
            std::raise(SIGILL);
        },
        ::testing::ExitedWithCode(101), "SIGILL");
    const auto lines = local();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].members.at("message").find("SIGILL"), std::string::npos);
}

// No recorder is installed in this child, so only the exit status and the text on stderr are
// checked, not a record.
TEST_F(FailureRecorderDeathTest, WithoutTheRecorderTheDefaultHandlingStillEnds101) {
    EXPECT_EXIT(fatal("before the log exists"), ::testing::ExitedWithCode(101), "before the log exists");
}

}  // namespace
}  // namespace vantarel::diagnostics
