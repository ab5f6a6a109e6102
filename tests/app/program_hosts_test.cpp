// The built program's choice of host: the loopback host never loads the desktop libraries; without
// `--serve` the window opens from the desktop module where a display exists, and the program serves on
// the loopback host where none does or where the module cannot be loaded.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/desktop_program.hpp"
#include "support/temp_dir.hpp"
#include "support/text_patterns.hpp"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr std::string_view kServingLine = R"(^Vantarel is serving on http://127\.0\.0\.1:\d+/\?token=[0-9a-f]{64}$)";

// One run of the program on private data and Documents folders; ended by SIGTERM when it goes.
class ProgramRun {
public:
    // `environment`: variables to set (a value) or to remove (none) in the child.
    ProgramRun(const fs::path& program, const fs::path& home, std::vector<std::string> args,
               const std::map<std::string, std::optional<std::string>>& environment) {
        int out[2];
        int err[2];
        if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(out[1], STDOUT_FILENO);
            ::dup2(err[1], STDERR_FILENO);
            ::setenv("VANTAREL_DATA_DIR", (home / "data").c_str(), 1);
            ::setenv("VANTAREL_DOCUMENTS_DIR", (home / "docs").c_str(), 1);
            for (const auto& [name, value] : environment) {
                if (value)
                    ::setenv(name.c_str(), value->c_str(), 1);
                else
                    ::unsetenv(name.c_str());
            }
            std::vector<char*> argv{const_cast<char*>(program.c_str())};
            for (std::string& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            ::execv(program.c_str(), argv.data());
            ::_exit(127);
        }
        ::close(out[1]);
        ::close(err[1]);
        out_ = out[0];
        err_ = err[0];
    }
    ProgramRun(const ProgramRun&) = delete;
    ProgramRun& operator=(const ProgramRun&) = delete;
    ~ProgramRun() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            int status = 0;
            ::waitpid(pid_, &status, 0);
        }
        if (out_ >= 0) ::close(out_);
        if (err_ >= 0) ::close(err_);
    }

    pid_t pid() const { return pid_; }

    // The first line of the standard output; none when the program wrote none within the limit.
    std::optional<std::string> first_line(std::chrono::seconds limit = std::chrono::seconds(60)) {
        std::string line;
        const auto deadline = Clock::now() + limit;
        while (Clock::now() < deadline) {
            pollfd ready{out_, POLLIN, 0};
            if (::poll(&ready, 1, 100) <= 0) continue;
            char c = 0;
            if (::read(out_, &c, 1) != 1) return std::nullopt;
            if (c == '\n') return line;
            line.push_back(c);
        }
        return std::nullopt;
    }

    // What the program wrote to its error output so far.
    std::string error_output() {
        std::string text;
        char buffer[4096];
        for (;;) {
            pollfd ready{err_, POLLIN, 0};
            if (::poll(&ready, 1, 0) <= 0) break;
            const ssize_t n = ::read(err_, buffer, sizeof buffer);
            if (n <= 0) break;
            text.append(buffer, static_cast<std::size_t>(n));
        }
        return text;
    }

    // The shared objects the process maps now.
    std::string mapped_objects() const {
        std::ifstream maps("/proc/" + std::to_string(pid_) + "/maps");
        std::stringstream text;
        text << maps.rdbuf();
        return text.str();
    }

private:
    pid_t pid_ = -1;
    int out_ = -1;
    int err_ = -1;
};

constexpr const char* kDesktopLibraries[] = {"libgtk-3.so", "libwebkit2gtk-4.1.so", "libjavascriptcoregtk-4.1.so",
                                             "libvantarel-desktop.so"};

class ProgramHosts : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fs::exists(program_)) GTEST_SKIP() << "the program is not built: " << program_;
    }
    // No display of any kind: no X server named, and no Wayland socket where GTK looks by default.
    std::map<std::string, std::optional<std::string>> without_display() const {
        const fs::path runtime = home_.path() / "runtime";
        fs::create_directories(runtime);
        return {{"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}, {"XDG_RUNTIME_DIR", runtime.string()}};
    }

    fs::path program_ = vantarel::testing::built_program();
    vantarel::testing::TempDir home_;
};

TEST_F(ProgramHosts, TheLoopbackHostLoadsNoDesktopLibrary) {
    ProgramRun run(program_, home_.path(), {"--serve"}, {});
    const auto line = run.first_line();
    ASSERT_TRUE(line) << run.error_output();
    EXPECT_TRUE(vantarel::testing::matches_pattern(*line, kServingLine)) << *line;
    const std::string maps = run.mapped_objects();
    for (const char* library : kDesktopLibraries) EXPECT_EQ(maps.find(library), std::string::npos) << library;
}

TEST_F(ProgramHosts, WithoutADisplayTheProgramServesOnTheLoopbackHost) {
    ProgramRun run(program_, home_.path(), {}, without_display());
    const auto line = run.first_line();
    ASSERT_TRUE(line) << run.error_output();
    EXPECT_TRUE(vantarel::testing::matches_pattern(*line, kServingLine)) << *line;
    EXPECT_EQ(run.error_output(), "");
}

TEST_F(ProgramHosts, WithADisplayTheWindowOpensFromTheDesktopModule) {
    const auto xvfb = vantarel::testing::VirtualDisplay::xvfb_binary();
    if (!xvfb) GTEST_SKIP() << "Xvfb is not installed";
    vantarel::testing::VirtualDisplay display;
    ASSERT_TRUE(display.start(*xvfb));
    ProgramRun run(program_, home_.path(), {}, {{"DISPLAY", display.display()}, {"WAYLAND_DISPLAY", std::nullopt}});
    Display* x = XOpenDisplay(display.display().c_str());
    ASSERT_NE(x, nullptr);
    const bool appeared = vantarel::testing::find_top_level_window(x, "Vantarel", std::chrono::seconds(60)).has_value();
    XCloseDisplay(x);
    ASSERT_TRUE(appeared) << run.error_output();
    const std::string maps = run.mapped_objects();
    for (const char* library : kDesktopLibraries) EXPECT_NE(maps.find(library), std::string::npos) << library;
}

// A copy of the program without its module beside it (a hard link: the program finds the module beside
// the path it was started from) still starts, on the loopback host, and says why. The link is made in a
// folder beside the program, so it never crosses file systems.
TEST_F(ProgramHosts, WithoutItsDesktopModuleTheProgramSaysSoAndServes) {
    const vantarel::testing::TempDir beside(program_.parent_path());
    const fs::path alone = beside.path() / "alone";
    fs::create_directories(alone);
    std::error_code error;
    fs::create_hard_link(program_, alone / "vantarel", error);
    ASSERT_FALSE(error) << "no hard link of the program beside it: " << error.message();
    ProgramRun run(alone / "vantarel", home_.path(), {}, {{"DISPLAY", ":0"}});
    const auto line = run.first_line();
    ASSERT_TRUE(line) << run.error_output();
    EXPECT_TRUE(vantarel::testing::matches_pattern(*line, kServingLine)) << *line;
    const std::string said = run.error_output();
    EXPECT_NE(said.find("Vantarel could not load its desktop host " + (alone / "libvantarel-desktop.so").string()),
              std::string::npos)
        << said;
    EXPECT_NE(said.find("; serving on the loopback host instead\n"), std::string::npos) << said;
}

}  // namespace
