/*
 * Sends `record_frontend_diagnostic` through the dispatcher and reads the log it leaves on disk.
 * The fixture points the diagnostics service at a temporary folder, `call` returns the command's
 * reply, and `log` returns the text of the current log file, so a test can check both the answer
 * and the record. The tests cover a plain record, the cutting of long text, refused arguments and
 * a log that cannot be written.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "diagnostics/service.hpp"
#include "dispatch/dispatch_test_support.hpp"
#include "support/temp_dir.hpp"

namespace vantarel::dispatch::testing {
namespace {

class FrontendDiagnosticTest : public DispatchTest {
protected:
    FrontendDiagnosticTest() {
        states.diagnostics = std::make_shared<diagnostics::DiagnosticsService>(folder_.path(), std::nullopt);
    }
    // The tasks finish writing before the folder goes.
    ~FrontendDiagnosticTest() override { pool.join(); }
    // A log file that was never created reads as an empty string, the same as an empty one.
    std::string log() const {
        std::ifstream in(diagnostics::local_sink(folder_.path()).current, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Members are destroyed after the destructor's body but before the base class, so the
    // inherited pool has to be joined in that body while the folder still exists.
    vantarel::testing::TempDir folder_;
};

TEST_F(FrontendDiagnosticTest, WritesOneErrorRecordWithTheInterfacesOrigin) {
    EXPECT_EQ(call("record_frontend_diagnostic",
                   R"({"origin":"frontend.ipc","context":"move_box","message":"failed","details":"code=io"})"),
              resolved("null"));
    const std::string text = log();
    EXPECT_NE(
        text.find(
            R"("level":"ERROR","origin":"frontend.ipc","context":"move_box","message":"failed","details":"code=io")"),
        std::string::npos)
        << text;
    EXPECT_EQ(text.find("backtrace"), std::string::npos);
    // Each record ends in one newline, so one newline means one record.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1);
}

TEST_F(FrontendDiagnosticTest, LongMessageIsCutAndAnOriginAtTheLimitIsKept) {
    const std::string origin(160, 'o');
    const std::string message(10000, 'm');
    EXPECT_EQ(call("record_frontend_diagnostic",
                   R"({"origin":")" + origin + R"(","context":"c","message":")" + message + R"("})"),
              resolved("null"));
    const std::string text = log();
    // 160 bytes of origin come back whole.
    EXPECT_NE(text.find(R"("origin":")" + origin + R"(")"), std::string::npos);
    // Of the 10000 bytes 8192 stay and 1808 go; the marker is added after the 8192, not counted
    // within them.
    EXPECT_NE(text.find(R"("message":")" + std::string(8192, 'm') + R"(...[truncated]")"), std::string::npos);
}

TEST_F(FrontendDiagnosticTest, MissingContextWritesNothing) {
    EXPECT_EQ(call("record_frontend_diagnostic", R"({"origin":"o","message":"m"})"),
              rejected(text_value("invalid args `context` for command `record_frontend_diagnostic`: command "
                                  "record_frontend_diagnostic missing required key context")));
    EXPECT_EQ(call("record_frontend_diagnostic", R"({"origin":"o","context":"c","message":"m","details":3})"),
              rejected(text_value("invalid args `details` for command `record_frontend_diagnostic`: invalid type: "
                                  "integer `3`, expected a string")));
    // Covers both refused calls: the arguments are checked before anything is written.
    EXPECT_EQ(log(), "");
}

TEST_F(FrontendDiagnosticTest, ReportsBesideAnInternetWorldAndWhenTheLogCannotBeWritten) {
    remote->slot = InternetSessionSlot::Open;
    EXPECT_EQ(call("record_frontend_diagnostic", R"({"origin":"o","context":"c","message":"m"})"), resolved("null"));
    // Has to be read here, since the log is replaced by a folder below.
    EXPECT_NE(log().find(R"("context":"c")"), std::string::npos);

    // A log that cannot be written (a folder stands where the file goes) does not fail the report.
    const auto current = diagnostics::local_sink(folder_.path()).current;
    // The file from the first report must go first, as no folder can be created below a regular
    // file.
    std::filesystem::remove(current);
    std::filesystem::create_directories(current / "in-the-way");
    EXPECT_EQ(call("record_frontend_diagnostic", R"({"origin":"o","context":"c","message":"m"})"), resolved("null"));
}

}  // namespace
}  // namespace vantarel::dispatch::testing
