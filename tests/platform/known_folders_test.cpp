/*
 * Checks how the data and documents folders are found from environment variables, an account
 * lookup and the desktop's `user-dirs.dirs` file. Each test passes in its own environment table
 * and account lookup, so the settings of the machine running it do not matter, and real folders
 * are made under a temporary home. Finding the data folder also creates it, so those tests look at
 * modes on disk as well as at the path. Failures come in two kinds: no usable location, or a
 * location that could not be prepared, which carries the underlying I/O error.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/file_faults.hpp"
#include "platform/host_name.hpp"
#include "platform/known_folders_linux.hpp"
#include "platform_test_support.hpp"

namespace vantarel::platform {
namespace {

using testing::table_environment;
using testing::TempDir;
using testing::write_file;
namespace fs = std::filesystem;

// Stands for an account without a home folder, so that only the environment table can supply one.
std::optional<fs::path> no_account_home() { return std::nullopt; }

struct LocateCase {
    const char* name;
    std::map<std::string, std::string> env;  // "~" in a value stands for the test's home
    const char* data_dir;                    // expected, relative to home when it starts with "~"
};

// Only a leading "~" is replaced: with home /tmp/t, "~/xdg" becomes "/tmp/t/xdg", while "rel/xdg"
// and the empty string pass through unchanged, as the cases for ignored values need.
std::string expand(const std::string& value, const fs::path& home) {
    if (value.starts_with("~")) return home.string() + value.substr(1);
    return value;
}

TEST(KnownFolders, LocalDataDirResolution) {
    // The order is override, then XDG_DATA_HOME, then HOME. The override is taken as the whole
    // path, whereas the other two get the program's own folder name appended.
    const LocateCase cases[] = {
        {"default below home", {{"HOME", "~"}}, "~/.local/share/vantarel"},
        {"XDG_DATA_HOME", {{"HOME", "~"}, {"XDG_DATA_HOME", "~/xdg"}}, "~/xdg/vantarel"},
        {"relative XDG_DATA_HOME is ignored", {{"HOME", "~"}, {"XDG_DATA_HOME", "rel/xdg"}}, "~/.local/share/vantarel"},
        {"empty XDG_DATA_HOME is ignored", {{"HOME", "~"}, {"XDG_DATA_HOME", ""}}, "~/.local/share/vantarel"},
        {"override wins", {{"HOME", "~"}, {"XDG_DATA_HOME", "~/xdg"}, {"VANTAREL_DATA_DIR", "~/over"}}, "~/over"},
        {"empty override is unset", {{"HOME", "~"}, {"VANTAREL_DATA_DIR", ""}}, "~/.local/share/vantarel"},
        {"override needs no home", {{"VANTAREL_DATA_DIR", "~/over"}}, "~/over"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir home;
        std::map<std::string, std::string> env;
        for (const auto& [k, v] : c.env) env[k] = expand(v, home.path());
        LinuxKnownFolders folders(table_environment(env), no_account_home);
        auto dir = folders.local_data_dir();
        ASSERT_TRUE(dir.has_value()) << dir.error().detail;
        EXPECT_EQ(*dir, fs::path(expand(c.data_dir, home.path())));
        struct stat st {};
        ASSERT_EQ(::stat(dir->c_str(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        // The mask 07777 takes in the set-id and sticky bits too, so the folder must have exactly
        // owner access and nothing more.
        EXPECT_EQ(st.st_mode & 07777, 0700u);
    }
}

TEST(KnownFolders, MissingParentsAreCreatedPrivateEvenUnderATightUmask) {
    TempDir home;
    // This umask strips every bit from a new folder: 0700 & ~0777 is 0. The expected 0700 can
    // therefore only come from setting the mode explicitly after creation. The old umask returns
    // before the first assertion, since a failing ASSERT leaves the test at once and would carry
    // the umask into later tests.
    mode_t previous = ::umask(0777);
    LinuxKnownFolders folders(table_environment({{"HOME", home.path().string()}}), no_account_home);
    auto dir = folders.local_data_dir();
    ::umask(previous);
    ASSERT_TRUE(dir.has_value()) << dir.error().detail;
    for (const fs::path& p : {home.path() / ".local", home.path() / ".local/share", *dir}) {
        struct stat st {};
        ASSERT_EQ(::stat(p.c_str(), &st), 0) << p;
        EXPECT_EQ(st.st_mode & 07777, 0700u) << p;
    }
}

TEST(KnownFolders, ExistingDataDirIsAcceptedUnchanged) {
    TempDir home;
    fs::path dir = home.path() / "data";
    fs::create_directory(dir);
    ::chmod(dir.c_str(), 0750);
    write_file(dir / "keep.txt", "kept");
    LinuxKnownFolders folders(table_environment({{"VANTAREL_DATA_DIR", dir.string()}}), no_account_home);
    auto result = folders.local_data_dir();
    ASSERT_TRUE(result.has_value());
    struct stat st {};
    ASSERT_EQ(::stat(dir.c_str(), &st), 0);
    // 0750 differs from the 0700 given to new folders, so tightening an existing folder would show
    // here.
    EXPECT_EQ(st.st_mode & 07777, 0750u);
    EXPECT_TRUE(fs::exists(dir / "keep.txt"));
}

TEST(KnownFolders, LocateFailures) {
    struct Case {
        const char* name;
        std::map<std::string, std::string> env;
    } const cases[] = {
        {"no home at all", {}},
        {"relative HOME and no account home", {{"HOME", "relative"}}},
        {"relative override", {{"HOME", "/home/x"}, {"VANTAREL_DATA_DIR", "data"}}},
    };
    // The last case has a usable HOME and still fails: a relative override is an error and does
    // not fall back, unlike a relative XDG_DATA_HOME, which is skipped.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LinuxKnownFolders folders(table_environment(c.env), no_account_home);
        auto dir = folders.local_data_dir();
        ASSERT_FALSE(dir.has_value());
        EXPECT_EQ(dir.error().failure, KnownFolderFailure::CouldNotLocate);
    }
}

TEST(KnownFolders, AccountHomeIsUsedWhenHomeIsUnset) {
    TempDir home;
    // The lookup captures `home` by reference, so `home` must outlive `folders`; declaring it
    // first ensures that.
    LinuxKnownFolders folders(table_environment({}), [&] { return std::optional<fs::path>(home.path()); });
    auto dir = folders.local_data_dir();
    ASSERT_TRUE(dir.has_value());
    EXPECT_EQ(*dir, home.path() / ".local/share/vantarel");
}

TEST(KnownFolders, PrepareFailureWhenAFileIsInTheWay) {
    TempDir home;
    write_file(home.path() / "blocker", "not a folder");
    // The file stands once as the data folder itself and once as its parent. Both must report the
    // same cause.
    for (const fs::path& target : {home.path() / "blocker", home.path() / "blocker" / "data"}) {
        SCOPED_TRACE(target.string());
        LinuxKnownFolders folders(table_environment({{"VANTAREL_DATA_DIR", target.string()}}), no_account_home);
        auto dir = folders.local_data_dir();
        ASSERT_FALSE(dir.has_value());
        EXPECT_EQ(dir.error().failure, KnownFolderFailure::CouldNotPrepare);
        ASSERT_TRUE(dir.error().cause.has_value());
        EXPECT_EQ(dir.error().cause->kind(), IoKind::NotADirectory);
    }
}

TEST(KnownFolders, PrepareFailureUnderAnUnwritableParent) {
    TempDir home;
    fs::path locked = home.path() / "locked";
    fs::create_directory(locked);
    // The data folder cannot be made inside `locked`, as when it denies writing.
    ScopedFileFault denied({FileStep::CreateFolder, EACCES, "vantarel"});
    LinuxKnownFolders folders(table_environment({{"XDG_DATA_HOME", locked.string()}, {"HOME", "/nonexistent"}}),
                              no_account_home);
    auto dir = folders.local_data_dir();
    ASSERT_FALSE(dir.has_value());
    EXPECT_EQ(dir.error().failure, KnownFolderFailure::CouldNotPrepare);
    ASSERT_TRUE(dir.error().cause.has_value());
    EXPECT_EQ(dir.error().cause->kind(), IoKind::PermissionDenied);
}

// An entry counts only if it is quoted, terminated and either absolute or starting with $HOME as a
// whole word. Anything else is skipped and the result falls back to Documents below home, so a
// malformed file is not an error. Only the resulting path is compared; the test does not look at
// whether that folder exists.
TEST(KnownFolders, DocumentsResolution) {
    struct Case {
        const char* name;
        const char* user_dirs;  // null: no file
        bool config_home;       // file in $XDG_CONFIG_HOME instead of ~/.config
        const char* expected;   // "~" stands for home
    } const cases[] = {
        {"missing file falls back", nullptr, false, "~/Documents"},
        {"home-relative entry", "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n", false, "~/Dokumente"},
        {"absolute entry", "XDG_DOCUMENTS_DIR=\"/srv/docs/\"\n", false, "/srv/docs"},
        {"escaped quote and spaces",
         "# comment\n  XDG_DOCUMENTS_DIR = \"$HOME/My \\\"Docs\\\"\"\nXDG_MUSIC_DIR=\"$HOME/Music\"\n", false,
         "~/My \"Docs\""},
        {"bare $HOME is the home folder", "XDG_DOCUMENTS_DIR=\"$HOME\"\n", false, "~"},
        {"last assignment wins", "XDG_DOCUMENTS_DIR=\"$HOME/a\"\nXDG_DOCUMENTS_DIR=\"$HOME/b\"\n", false, "~/b"},
        {"relative value is ignored", "XDG_DOCUMENTS_DIR=\"docs\"\n", false, "~/Documents"},
        {"unquoted value is ignored", "XDG_DOCUMENTS_DIR=$HOME/docs\n", false, "~/Documents"},
        {"unterminated value is ignored", "XDG_DOCUMENTS_DIR=\"$HOME/docs\n", false, "~/Documents"},
        {"$HOMEX is not $HOME", "XDG_DOCUMENTS_DIR=\"$HOMEX/docs\"\n", false, "~/Documents"},
        {"commented entry is ignored", "#XDG_DOCUMENTS_DIR=\"$HOME/docs\"\n", false, "~/Documents"},
        {"shell code is not run", "XDG_DOCUMENTS_DIR=\"$(touch /tmp/x)\"\n", false, "~/Documents"},
        {"CRLF line ends", "XDG_DOCUMENTS_DIR=\"$HOME/crlf\"\r\n", false, "~/crlf"},
        {"file in XDG_CONFIG_HOME", "XDG_DOCUMENTS_DIR=\"$HOME/cfg\"\n", true, "~/cfg"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir home;
        std::map<std::string, std::string> env{{"HOME", home.path().string()}};
        fs::path config = home.path() / ".config";
        if (c.config_home) {
            config = home.path() / "elsewhere";
            env["XDG_CONFIG_HOME"] = config.string();
            // A file in the default place must then be ignored.
            fs::create_directories(home.path() / ".config");
            write_file(home.path() / ".config/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/wrong\"\n");
        }
        // Without file contents even the configuration folder is left out, so the fallback must
        // cope with both being absent.
        if (c.user_dirs != nullptr) {
            fs::create_directories(config);
            write_file(config / "user-dirs.dirs", c.user_dirs);
        }
        LinuxKnownFolders folders(table_environment(env), no_account_home);
        auto dir = folders.documents_dir();
        ASSERT_TRUE(dir.has_value()) << dir.error().detail;
        // Path comparison goes by component, and a trailing slash adds an empty one. "/srv/docs/"
        // must therefore have lost its slash to equal "/srv/docs".
        EXPECT_EQ(*dir, fs::path(expand(c.expected, home.path())));
    }
}

TEST(KnownFolders, DocumentsOverrideAndLocateFailure) {
    LinuxKnownFolders with_override(table_environment({{"VANTAREL_DOCUMENTS_DIR", "/data/docs"}}), no_account_home);
    auto dir = with_override.documents_dir();
    ASSERT_TRUE(dir.has_value());
    EXPECT_EQ(*dir, fs::path("/data/docs"));

    // The first element spells out the map type so that the second braced list can convert to it.
    // That second case shows that a relative documents override fails even though HOME is set.
    for (auto env : {std::map<std::string, std::string>{}, {{"VANTAREL_DOCUMENTS_DIR", "docs"}, {"HOME", "/h"}}}) {
        LinuxKnownFolders folders(table_environment(env), no_account_home);
        auto failed = folders.documents_dir();
        ASSERT_FALSE(failed.has_value());
        EXPECT_EQ(failed.error().failure, KnownFolderFailure::CouldNotLocate);
    }
}

TEST(HostName, TheKernelsHostNameIsReadable) {
    auto name = kernel_host_name();
    ASSERT_TRUE(name.has_value());
    // The name depends on the machine, so only its presence can be checked.
    EXPECT_FALSE(name->empty());
}

}  // namespace
}  // namespace vantarel::platform
