// Starts the built program with `--serve` in a private data and Documents folder, reads its address
// line, makes one call over HTTP and stops it.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/cannot_run.hpp"
#include "support/temp_dir.hpp"
#include "support/text_patterns.hpp"

namespace {

namespace fs = std::filesystem;

// Starts from the running test binary, not the working directory: a test at `build/tests/t` looks
// for `build/src/vantarel`.
fs::path program_path() { return fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "src" / "vantarel"; }

// One request on a fresh connection; the whole answer as sent.
std::string http_exchange(int port, const std::string& request) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // A failed connection gives an empty answer, which the caller's searches for expected text
    // then report.
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return {};
    }
    (void)::write(fd, request.data(), request.size());
    std::string answer;
    char buffer[4096];
    // Reads until the other side closes, which is why both requests send `Connection: close`; on a
    // connection kept open this loop would go on waiting.
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) answer.append(buffer, static_cast<std::size_t>(n));
    ::close(fd);
    return answer;
}

TEST(ServeEndToEnd, AnswersACallOverHttpAndLogsIt) {
    const fs::path program = program_path();
    if (!fs::exists(program)) CANNOT_RUN("the program is not built: " + program.string());
    vantarel::testing::TempDir dir;
    const fs::path data = dir.path() / "data";
    const fs::path docs = dir.path() / "docs";

    int out[2];
    // Both pipe ends close in the child at exec, while the copy `dup2` puts on standard output
    // stays open. The parent closes its own write end too, or it would never see end of file if
    // the program ended early.
    ASSERT_EQ(::pipe2(out, O_CLOEXEC), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The folders are set in the child alone, leaving the test's environment as it was. If exec
    // fails, `_exit` leaves without running the test process's exit handlers.
    if (child == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        ::setenv("VANTAREL_DATA_DIR", data.c_str(), 1);
        ::setenv("VANTAREL_DOCUMENTS_DIR", docs.c_str(), 1);
        ::execl(program.c_str(), program.c_str(), "--serve", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(out[1]);
    std::string line;
    // Ends at the first newline or at end of file, so a program that stops early leaves a short
    // line that the pattern refuses.
    for (char c; ::read(out[0], &c, 1) == 1 && c != '\n';) line.push_back(c);
    ::close(out[0]);

    const auto match = vantarel::testing::match_groups(
        line, R"(^Vantarel is serving on http://127\.0\.0\.1:(\d+)/\?token=([0-9a-f]{64})$)");
    // Kept as a flag and asserted only after `waitpid`: a failing ASSERT returns at once and would
    // leave the child running.
    const bool matched = match.has_value();
    std::string answer;
    std::string link_answer;
    if (matched) {
        const int port = std::stoi((*match)[1]);
        const std::string body = R"({"origin":"frontend.ipc","context":"end_to_end","message":"hello from the test"})";
        std::ostringstream request;
        // Port and token come from the address line just read, and `Content-Length` is the body's
        // size in bytes.
        request << "POST /ipc/record_frontend_diagnostic HTTP/1.1\r\nHost: 127.0.0.1:" << port
                << "\r\nOrigin: http://127.0.0.1:" << port << "\r\nX-Vantarel-Token: " << (*match)[2]
                << "\r\nContent-Type: application/json\r\nContent-Length: " << body.size()
                << "\r\nConnection: close\r\n\r\n"
                << body;
        answer = http_exchange(port, request.str());
        // A command that needs the application's services: a refused address is answered by the command
        // itself, so the services were registered at set-up.
        const std::string link = R"({"url":"file:///etc/passwd"})";
        std::ostringstream link_request;
        link_request << "POST /ipc/open_document_link HTTP/1.1\r\nHost: 127.0.0.1:" << port
                     << "\r\nOrigin: http://127.0.0.1:" << port << "\r\nX-Vantarel-Token: " << (*match)[2]
                     << "\r\nContent-Type: application/json\r\nContent-Length: " << link.size()
                     << "\r\nConnection: close\r\n\r\n"
                     << link;
        link_answer = http_exchange(port, link_request.str());
    }
    ::kill(child, SIGTERM);
    int status = 0;
    ::waitpid(child, &status, 0);

    ASSERT_TRUE(matched) << line;
    EXPECT_NE(answer.find(" 200 "), std::string::npos) << answer;
    EXPECT_NE(answer.find(R"({"ok":null})"), std::string::npos) << answer;
    // The searched text stops after the code, so the wording of the error message is left open.
    EXPECT_NE(link_answer.find(R"({"err":{"code":"validation")"), std::string::npos) << link_answer;

    // Read once the child has been reaped, so the program is no longer writing to the log, and
    // before `dir` goes out of scope.
    std::ifstream log(data / "diagnostics" / "vantarel-errors.jsonl");
    std::stringstream text;
    text << log.rdbuf();
    EXPECT_NE(text.str().find("\"context\":\"application_start.storage_ready\""), std::string::npos);
    EXPECT_NE(text.str().find("hello from the test"), std::string::npos);
    EXPECT_TRUE(fs::exists(docs / "Vantarel" / ".vantarel" / "workspace.json"));
}

}  // namespace
