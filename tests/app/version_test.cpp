// The program says what it is: `vantarel --version` prints the version the build wrote, which starts with
// the VERSION file's major.minor.patch and, for this checkout's build, names a commit of this repository.

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <string>

#include "support/test_paths.hpp"
#include "util/app_version.hpp"

namespace vantarel {
namespace {

namespace fs = std::filesystem;

fs::path program_path() { return fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "src" / "vantarel"; }

// What a command printed on its standard output, and its exit status.
std::pair<std::string, int> run(const std::string& command) {
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
    std::string out;
    std::array<char, 256> chunk{};
    while (pipe && std::fgets(chunk.data(), chunk.size(), pipe.get())) out += chunk.data();
    const int status = pipe ? ::pclose(pipe.release()) : -1;
    return {out, status};
}

TEST(Version, TheProgramPrintsTheVersionTheBuildWrote) {
    const auto [out, status] = run("'" + program_path().string() + "' --version");
    EXPECT_EQ(status, 0);
    EXPECT_EQ(out, "vantarel " + std::string(util::app_version()) + "\n");
}

TEST(Version, StartsWithTheVersionFileAndNamesACommitOfThisRepository) {
    std::ifstream file(test_paths::source_root() / "VERSION");
    std::string release;
    std::getline(file, release);
    const std::string version(util::app_version());
    ASSERT_TRUE(version == release || version.starts_with(release + "+")) << version << " against " << release;
    // The records other devices read keep at most 32 characters.
    EXPECT_LE(version.size(), 32u) << version;
    if (version == release) return;  // the release's own tag
    EXPECT_EQ(util::app_version_date().size(), 10u) << util::app_version_date();
    // git describe's forms: a tag, a tag and the commits since it, or the commit alone; "-dirty" after any.
    std::smatch commit;
    const std::regex described("\\+(?:v[0-9]+\\.[0-9]+\\.[0-9]+(?:-[0-9]+-g([0-9a-f]{8}))?|([0-9a-f]{8}))(?:-dirty)?$");
    ASSERT_TRUE(std::regex_search(version, commit, described)) << version;
    const std::string hash = commit[1].matched ? commit[1].str() : commit[2].str();
    if (hash.empty()) return;  // another release's tag
    const auto [out, status] =
        run("git -C '" + test_paths::source_root().string() + "' cat-file -t " + hash + " 2>/dev/null");
    EXPECT_EQ(out, "commit\n") << version;
}

}  // namespace
}  // namespace vantarel
