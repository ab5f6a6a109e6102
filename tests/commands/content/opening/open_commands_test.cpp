// Opening and revealing items and the source location dialog, called as the interface calls them: the
// desktop is asked only after the source check passed, and every refusal says why.

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#include "commands/content/opening/open_commands.hpp"
#include "managed_fs/folder_entry_registry.hpp"
#include "platform/dialogs.hpp"
#include "support/command_test_support.hpp"
#include "support/recording_opener.hpp"
#include "use_cases/folder_views.hpp"

namespace vantarel::testing {
namespace {
namespace fs = std::filesystem;
using managed_fs::FolderEntryKind;
using platform::RecordingOpener;

constexpr std::string_view kNotFound = "This object no longer exists.";
constexpr std::string_view kEntryMissing = "This item no longer exists. Refresh the folder view.";
// Used for an identifier that is registered, but for another box or for the other kind of entry.
// An identifier that is not registered at all gets kEntryMissing.
constexpr std::string_view kInvalidEntry = "This folder location is no longer valid. Open the box again.";
constexpr std::string_view kNoProgram = "No program on this system opens this type of file.";
constexpr std::string_view kOutside = "This item is outside the registered folder and will not be opened.";

class OpenCommandsTest : public CommandTest {
protected:
    // The dialogs and the opener are shared with the command states, so a test can script answers
    // and read calls after the commands have run. The boxes are looked up, not created: the
    // database already has a directory source and a file source.
    OpenCommandsTest() {
        states.app = std::make_shared<dispatch::ApplicationServices>(
            dispatch::ApplicationServices{dialogs, opener, nullptr, [] { return IoError{}; }});
        folder_box =
            one("SELECT b.id FROM boxes b JOIN folder_sources f ON f.id = b.folder_source_id "
                "WHERE f.source_kind = 'directory' AND f.display_name <> 'Vantarel' LIMIT 1");
        file_box =
            one("SELECT b.id FROM boxes b JOIN folder_sources f ON f.id = b.folder_source_id "
                "WHERE f.source_kind = 'file' LIMIT 1");
        folder = source_path(folder_box);
        file = source_path(file_box);
    }
    fs::path source_path(const std::string& box) {
        // The locator is cast to text in the query so that it arrives as a string to build the
        // path from.
        return fs::path(
            one("SELECT CAST(f.locator_native AS TEXT) FROM boxes b JOIN folder_sources f "
                "ON f.id = b.folder_source_id WHERE b.id = '" +
                box + "'"));
    }
    // Registers whatever it is given, with no check here that the path lies in the box's folder or
    // that the box exists. The tests use this to plant outside links and entries of a foreign box.
    std::string entry(const std::string& box, FolderEntryKind kind, const fs::path& path) {
        return managed_fs::register_folder_entry(*states.folder_views->entries, box, kind, path);
    }
    // Keeps the targets in call order and drops the action, so a test that cares whether a path
    // was opened or revealed looks at calls() itself.
    std::vector<std::string> opened() {
        std::vector<std::string> out;
        for (const auto& c : opener->calls()) out.push_back(c.target);
        return out;
    }
    // Builds a JSON object of string members. Keys and values go through the JSON writer, so
    // quotes and line breaks in a label arrive escaped.
    static std::string args(std::initializer_list<std::pair<std::string, std::string>> members) {
        std::string out = "{";
        for (const auto& [key, value] : members) {
            // At size 1 there is only the opening brace, so each member but the first gets a comma
            // in front: id a and title t give {"id":"a","title":"t"}.
            if (out.size() > 1) out += ',';
            out += json::to_compact(key) + ":" + json::to_compact(value);
        }
        return out + "}";
    }

    // Both objects are made by member initializers, which run before the constructor body that
    // hands them to the command states.
    std::shared_ptr<platform::ScriptedDialogs> dialogs = std::make_shared<platform::ScriptedDialogs>();
    std::shared_ptr<RecordingOpener> opener = std::make_shared<RecordingOpener>();
    std::string folder_box, file_box;
    fs::path folder, file;
};

TEST_F(OpenCommandsTest, SourcesOpenAsThemselvesAndRevealTheirFolder) {
    ASSERT_TRUE(fs::is_directory(folder));
    ASSERT_TRUE(fs::is_regular_file(file));
    EXPECT_EQ(call("open_source", args({{"id", folder_box}})).json, "null");
    EXPECT_EQ(call("open_source", args({{"id", file_box}})).json, "null");
    EXPECT_EQ(call("open_source_in_explorer", args({{"id", folder_box}})).json, "null");
    EXPECT_EQ(call("open_source_in_explorer", args({{"id", file_box}})).json, "null");
    using A = RecordingOpener::Action;
    // A folder is opened in either case. A file is opened by open_source but revealed by
    // open_source_in_explorer, and the opener is given the file's own path for both.
    EXPECT_EQ(opener->calls(), (std::vector<RecordingOpener::Call>{{A::OpenPath, folder.string()},
                                                                   {A::OpenPath, file.string()},
                                                                   {A::OpenPath, folder.string()},
                                                                   {A::RevealPath, file.string()}}));
}

TEST_F(OpenCommandsTest, AMissingSourceIsRecordedAndTheDesktopNeverAsked) {
    fs::remove(file);
    EXPECT_EQ(error_message("open_source", args({{"id", file_box}})),
              "The registered source no longer exists at this location.");
    // The command failed, yet what it found is stored in the source's row.
    EXPECT_EQ(one("SELECT f.status FROM boxes b JOIN folder_sources f ON f.id = b.folder_source_id "
                  "WHERE b.id = '" +
                  file_box + "'"),
              "missing");
    EXPECT_TRUE(opened().empty());
}

TEST_F(OpenCommandsTest, ADesktopRefusalIsLoggedAndAnsweredByTheSourceKind) {
    storage::testing::LogWatch log;
    // The failure stays in force for both calls below. The two messages differ only because one
    // source is a file and the other a folder.
    opener->fail_with(IoError::from_errno(EIO));
    EXPECT_EQ(error_message("open_source", args({{"id", file_box}})),
              "The system could not open the file with its default program.");
    EXPECT_EQ(error_message("open_source", args({{"id", folder_box}})), "The file manager could not open the folder.");
    // One record for each refused call, in order, so the first is the file's.
    const auto records = log.with_context("open_source");
    ASSERT_EQ(records.size(), 2u);
    EXPECT_NE(records[0].line.find("source_error="), std::string::npos) << records[0].line;
}

// xdg-open that exits with an error status has opened nothing: for a file that means no program on this
// system opens it; the command says so and logs the status. Revealing a file falls back to opening its
// folder, and says the folder could not be opened when that fails too.
TEST_F(OpenCommandsTest, ADesktopThatAnswersWithAnErrorStatusIsAFailure) {
    const fs::path beach = folder / "beach.png";
    storage::testing::write_text(beach, "not really a picture");
    const std::string beach_id = entry(folder_box, FolderEntryKind::File, beach);
    struct Case {
        std::string command, arguments;
        std::string_view message;
    };
    // The message depends on what the desktop was last asked to open, not on the command's name:
    // opening a file blames the missing program, while opening a folder or revealing a file ends
    // with the file manager.
    const std::vector<Case> cases = {
        {"open_file", args({{"boxId", folder_box}, {"fileId", beach_id}}), kNoProgram},
        {"open_source", args({{"id", file_box}}), kNoProgram},
        {"open_source", args({{"id", folder_box}}), "The file manager could not open the folder."},
        {"open_source_in_explorer", args({{"id", file_box}}), "The file manager could not open the folder."},
        {"reveal_file", args({{"boxId", folder_box}, {"fileId", beach_id}}),
         "The file manager could not open the folder."},
    };
    // The same cases run with status 3 and then with 0, so it is the exit status alone that turns
    // them from failures into successes.
    for (const int status : {3, 0}) {
        // From here the commands use the xdg-open code with a desktop that answers with the given
        // status, and the fixture's recording opener sees no more calls.
        states.app->opener =
            std::make_shared<platform::XdgOpener>(std::make_shared<platform::DesktopAnswering>(status));
        for (const Case& c : cases) {
            SCOPED_TRACE(c.command + " " + c.arguments + " status " + std::to_string(status));
            // A watch for each case, so that the single record expected below is the one from this
            // command.
            storage::testing::LogWatch log;
            if (status == 0) {
                EXPECT_EQ(call(c.command, c.arguments).json, "null");
                continue;
            }
            EXPECT_EQ(error_message(c.command, c.arguments), c.message);
            const auto records = log.with_context(c.command);
            ASSERT_EQ(records.size(), 1u);
            EXPECT_NE(records[0].line.find("exited with status 3"), std::string::npos) << records[0].line;
        }
    }
}

TEST_F(OpenCommandsTest, EveryCommandRefusesAnUnknownBox) {
    for (const auto& [command, arguments] : std::vector<std::pair<std::string, std::string>>{
             {"open_source", args({{"id", "nope"}})},
             {"open_source_in_explorer", args({{"id", "nope"}})},
             {"open_file", args({{"boxId", "nope"}, {"fileId", "x"}})},
             {"reveal_file", args({{"boxId", "nope"}, {"fileId", "x"}})},
             {"open_directory_in_explorer", args({{"boxId", "nope"}, {"directoryId", "x"}})},
             {"show_source_location",
              args({{"id", "nope"}, {"title", "t"}, {"copyLabel", "c"}, {"closeLabel", "x"}})}}) {
        // The entry ids are unknown as well, but the answer is about the box, so the box is looked
        // up first.
        EXPECT_EQ(error_message(command, arguments), kNotFound) << command;
    }
    EXPECT_TRUE(dialogs->shown().empty());
}

TEST_F(OpenCommandsTest, FileAndDirectoryEntriesResolveOnlyForTheirBoxAndKind) {
    const fs::path inner = folder / "inner";
    fs::create_directories(inner);
    storage::testing::write_text(inner / "note.txt", "hello");
    fs::create_symlink(file, inner / "outside-link");  // points out of the box's folder
    // Leads to a file inside the box's folder, so opening it is allowed.
    fs::create_symlink(inner / "note.txt", inner / "in-link");
    // Leads to a folder inside the box, and is refused all the same: a directory entry that is a
    // link is not accepted, wherever it points.
    fs::create_symlink(inner, folder / "dir-link");

    const std::string note = entry(folder_box, FolderEntryKind::File, inner / "note.txt");
    const std::string dir = entry(folder_box, FolderEntryKind::Directory, inner);
    const std::string outside = entry(folder_box, FolderEntryKind::File, inner / "outside-link");
    const std::string in_link = entry(folder_box, FolderEntryKind::File, inner / "in-link");
    const std::string dir_link = entry(folder_box, FolderEntryKind::Directory, folder / "dir-link");
    // The same file as note, registered for a different box. Only the box differs, so the refusal
    // below must come from that.
    const std::string foreign = entry("another-box", FolderEntryKind::File, inner / "note.txt");

    EXPECT_EQ(call("open_file", args({{"boxId", folder_box}, {"fileId", note}})).json, "null");
    EXPECT_EQ(call("open_file", args({{"boxId", folder_box}, {"fileId", in_link}})).json, "null");
    EXPECT_EQ(call("open_directory_in_explorer", args({{"boxId", folder_box}, {"directoryId", dir}})).json, "null");
    EXPECT_EQ(call("reveal_file", args({{"boxId", folder_box}, {"fileId", note}})).json, "null");
    // The second call went through in-link, yet the opener was given note.txt: links are resolved
    // before the desktop is asked.
    EXPECT_EQ(opened(), (std::vector<std::string>{(inner / "note.txt").string(), (inner / "note.txt").string(),
                                                  inner.string(), (inner / "note.txt").string()}));
    EXPECT_EQ(opener->calls().back().action, RecordingOpener::Action::RevealPath);

    struct Case {
        std::string command, key, id;
        std::string_view message;
    };
    // Three reasons in turn: an id that is not registered, one registered for the other kind or
    // another box, and a file entry whose link leads out of the folder.
    for (const Case& c :
         std::vector<Case>{{"open_file", "fileId", "not-registered", kEntryMissing},
                           {"reveal_file", "fileId", dir, kInvalidEntry},
                           {"reveal_file", "fileId", outside, kOutside},
                           {"open_file", "fileId", dir, kInvalidEntry},
                           {"open_file", "fileId", foreign, kInvalidEntry},
                           {"open_file", "fileId", outside, kOutside},
                           {"open_directory_in_explorer", "directoryId", note, kInvalidEntry},
                           {"open_directory_in_explorer", "directoryId", dir_link, kInvalidEntry},
                           {"open_directory_in_explorer", "directoryId", "not-registered", kEntryMissing}}) {
        EXPECT_EQ(error_message(c.command, args({{"boxId", folder_box}, {c.key, c.id}})), c.message)
            << c.command << " " << c.id;
    }
    // A file source has no entries.
    EXPECT_EQ(error_message("open_file", args({{"boxId", file_box}, {"fileId", note}})),
              "Choose an existing, readable folder.");
    // Clearing the registry makes ids that worked above unknown, so the answer is that the item is
    // gone and not that the location is invalid.
    storage::clear_folder_entry_registry(*state);
    EXPECT_EQ(error_message("open_file", args({{"boxId", folder_box}, {"fileId", note}})), kEntryMissing);
}

TEST_F(OpenCommandsTest, TheLocationDialogCopiesOnlyWhenAsked) {
    // Each text needs a different repair: the title is over 80 characters, the copy label has a
    // line break, and the close label is blank.
    const std::string arguments = args({{"id", file_box},
                                        {"title", std::string(100, 'T')},
                                        {"copyLabel", "Kopieer\nvolledig pad"},
                                        {"closeLabel", "   "}});
    dialogs->answer_message(platform::DialogAnswer::Cancelled);
    // Cancelling is no error. The command answers false, and the clipboard stays unset.
    EXPECT_EQ(call("show_source_location", arguments).json, "false");
    EXPECT_FALSE(host.fake_window.clipboard);

    dialogs->answer_message(platform::DialogAnswer::Ok);
    EXPECT_EQ(call("show_source_location", arguments).json, "true");
    EXPECT_EQ(host.fake_window.clipboard, file.string());

    const auto shown = dialogs->shown();
    ASSERT_EQ(shown.size(), 2u);
    // 100 characters are cut to 80. Below, the line break is dropped without a space in its place,
    // and the blank label is replaced by "Close".
    EXPECT_EQ(shown[1].title, std::string(80, 'T'));
    EXPECT_EQ(shown[1].text, file.string());
    EXPECT_EQ(shown[1].ok_label, "Kopieervolledig pad");
    EXPECT_EQ(shown[1].cancel_label, "Close");

    // A page that draws the dialog copies the path itself in the user's click; the host's clipboard is not
    // asked again.
    host.fake_window.clipboard.reset();
    dialogs->answer_message(platform::DialogAnswer::Copied);
    EXPECT_EQ(call("show_source_location", arguments).json, "true");
    EXPECT_FALSE(host.fake_window.clipboard);
}

TEST_F(OpenCommandsTest, TheClipboardIsTriedEightTimes) {
    const std::string arguments = args({{"id", file_box}, {"title", ""}, {"copyLabel", ""}, {"closeLabel", ""}});
    // Seven refusals and then a success: the eighth attempt is the last one allowed, and it is
    // enough.
    host.fake_window.clipboard_refusals = 7;
    dialogs->answer_message(platform::DialogAnswer::Ok);
    EXPECT_EQ(call("show_source_location", arguments).json, "true");
    EXPECT_EQ(host.fake_window.clipboard_attempts, 8);

    host.fake_window.clipboard.reset();
    host.fake_window.clipboard_attempts = 0;
    // With eight refusals every attempt is used up. The count of 8 below shows that there is no
    // ninth.
    host.fake_window.clipboard_refusals = 8;
    dialogs->answer_message(platform::DialogAnswer::Ok);
    EXPECT_EQ(error_message("show_source_location", arguments),
              "Vantarel could not copy the full path to the clipboard.");
    EXPECT_EQ(host.fake_window.clipboard_attempts, 8);
    EXPECT_FALSE(host.fake_window.clipboard);
    // The title was given as an empty string, so the default is shown.
    EXPECT_EQ(dialogs->shown().back().title, "Vantarel");
}

TEST(DialogTexts, TitlesAndLabelsAreCleanedCutAndDefaulted) {
    struct Case {
        std::string text;
        std::size_t max;
        std::string expected;
    };
    // Control characters are removed, and a text that is empty or blank after that gives the
    // default. Spaces around other text are kept. The cut counts characters: three two-byte
    // letters with a limit of 2 leave two letters, which is 4 bytes.
    for (const Case& c : std::vector<Case>{
             {"", 80, "Vantarel"},
             {"   \t", 80, "Vantarel"},
             {"  Pad  ", 80, "  Pad  "},
             {"a\nb", 80, "ab"},
             {"\xC2\x85x", 80, "x"},  // U+0085 is a control character
             {std::string(50, 'x'), 40, std::string(40, 'x')},
             {"\xC3\xA9\xC3\xA9\xC3\xA9", 2, "\xC3\xA9\xC3\xA9"},  // characters, not bytes
         }) {
        EXPECT_EQ(platform::dialog_text_or_default(c.text, c.max, "Vantarel"), c.expected) << c.text;
    }
}

TEST(SourceLocationText, ExtendedLengthPrefixesComeOff) {
    // The prefix comes off only where an ordinary path remains: before a drive letter with a colon
    // and backslash, and before UNC, where two backslashes take its place. A volume name, or a C
    // without a colon, stays as stored. The byte FF is not valid UTF-8 and is shown as U+FFFD,
    // which is EF BF BD.
    for (const auto& [stored, shown] :
         std::vector<std::pair<std::string, std::string>>{{R"(\\?\C:\Users\a)", R"(C:\Users\a)"},
                                                          {R"(\\?\UNC\server\share\x)", R"(\\server\share\x)"},
                                                          {R"(\\?\Volume{1234}\x)", R"(\\?\Volume{1234}\x)"},
                                                          {R"(\\?\C)", R"(\\?\C)"},
                                                          {"/home/a/b", "/home/a/b"},
                                                          {"/home/\xFF", "/home/\xEF\xBF\xBD"}}) {
        EXPECT_EQ(commands::source_location_text(stored), shown) << stored;
    }
}

}  // namespace
}  // namespace vantarel::testing
