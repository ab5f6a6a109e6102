/*
 * Checks the splitting of a NUL-separated command line and a real restart of this test program.
 * The restart test forks; the child sets a variable naming a probe file and restarts, and the new
 * copy sees that variable during static initialisation, writes its arguments there and exits. The
 * parent then compares the file with its own command line.
 */
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/restart.hpp"
#include "platform_test_support.hpp"

namespace vantarel::platform {
namespace {

constexpr const char* kProbeVariable = "VANTAREL_RESTART_PROBE";
constexpr int kRestartedStatus = 42;

std::string own_command_line() {
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// When this program is the restarted copy, it records its arguments and ends before any test runs.
const bool restarted_copy = [] {
    if (const char* probe = std::getenv(kProbeVariable)) {
        std::ofstream(probe, std::ios::binary) << own_command_line();
        std::_Exit(kRestartedStatus);
    }
    return false;
}();

TEST(Restart, SplitsTheCommandLine) {
    using V = std::vector<std::string>;
    // The explicit length, 13, counts the NULs; without it the view would end after "prog".
    EXPECT_EQ(split_command_line(std::string_view("prog\0--a\0b c\0", 13)), (V{"prog", "--a", "b c"}));
    // Two NULs in a row mean an empty argument, which must be kept.
    EXPECT_EQ(split_command_line(std::string_view("prog\0\0x\0", 8)), (V{"prog", "", "x"}));
    EXPECT_EQ(split_command_line("prog"), (V{"prog"}));
    EXPECT_TRUE(split_command_line("").empty());
}

TEST(Restart, RunsTheSameProgramWithTheSameArguments) {
    ASSERT_FALSE(restarted_copy);
    testing::TempDir dir;
    std::string probe = (dir.path() / "arguments").string();
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::setenv(kProbeVariable, probe.c_str(), 1);
        // Reaching the next line means the restart failed; status 1 then differs from 42, and the
        // child runs no further tests.
        restart_application();
        std::_Exit(1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), kRestartedStatus);
    std::ifstream in(probe, std::ios::binary);
    std::ostringstream recorded;
    recorded << in.rdbuf();
    EXPECT_EQ(recorded.str(), own_command_line());
}

}  // namespace
}  // namespace vantarel::platform
