// The three properties commands through the dispatcher: what each measures, where it says the item
// lies, and every refusal.

#include <gtest/gtest.h>

#include <filesystem>

#include "managed_fs/folder_entry_registry.hpp"
#include "startup_test_fixture.hpp"
#include "use_cases/folder_views.hpp"

namespace vantarel::testing {
namespace {

namespace fs = std::filesystem;

// Checks the three properties commands by running them on real folders and comparing each answer
// with one line of text. A test writes files under outside() or root(), registers boxes for them
// with box_for, then calls ok for an answer or refusal for an exact error. summary flattens the
// answer, so a single comparison covers its members. status_of reads the stored source status back
// from the database, which shows whether a command recorded anything before it answered or
// refused.
class PropertiesTest : public StartupCommandTest {
protected:
    static std::string box_args(const std::string& box) { return "{\"boxId\":\"" + box + "\"}"; }
    static std::string entry_args(const std::string& box, const std::string& entry, const std::string& kind) {
        return "{\"boxId\":\"" + box + "\",\"entryId\":\"" + entry + "\",\"kind\":\"" + kind + "\"}";
    }
    // The record's members that do not depend on the clock, in wire order.
    static std::string summary(const json::Document& record) {
        const json::Value& r = record.root();
        // An absent member and a null one give different words, so a member dropped from the
        // answer cannot pass for a null. Whatever is not null, text or a boolean is read as an
        // unsigned number.
        const auto text = [&](const char* key) {
            const json::Value* v = r.find(key);
            if (!v) return std::string("<absent>");
            if (v->is_null()) return std::string("null");
            if (v->is_string()) return std::string(v->as_string());
            if (v->is_bool()) return std::string(v->as_bool() ? "true" : "false");
            return std::to_string(v->as_uint());
        };
        std::string out;
        // This list fixes the order of the text, so the comparison checks values and not the order
        // of members in the answer. A bar is put in only once out holds something, which keeps it
        // from starting with one.
        for (const char* key : {"name", "kind", "typeName", "extension", "relativeLocation", "sizeBytes", "fileCount",
                                "folderCount", "readOnly", "hidden", "managedRoot"})
            out += std::string(out.empty() ? "" : "|") + text(key);
        return out;
    }
    // The status belongs to the folder source and not to the box, hence the join. The id is pasted
    // straight into the SQL, so pass only ids that a test made itself.
    std::string status_of(const std::string& box) {
        return one("SELECT f.status FROM boxes b JOIN folder_sources f ON f.id = b.folder_source_id WHERE b.id = '" +
                   box + "'");
    }
    // Reads through managed_root, so it must not be called after a test has reset that member;
    // build the paths first.
    fs::path root() { return *state->managed_root; }
};

TEST_F(PropertiesTest, ExternalFolderIsMeasuredLenientlyAsAnExternalSource) {
    const fs::path project = outside() / "Project";
    write_file(project / "a.txt", 3);
    write_file(project / "sub" / "b.md", 5);
    // The link points at the folder that holds the project itself, so following it would count the
    // same files again.
    fs::create_directory_symlink(outside(), project / "link");  // never entered outside the managed root
    const std::string box = box_for(project, false);
    // A status other than the expected one is stored first, so that "available" at the end can
    // only come from the command.
    exec("UPDATE folder_sources SET status = 'offline'");

    const auto record = ok("get_source_box_properties", box_args(box));
    // 3 + 5 gives 8 bytes, a.txt and b.md are the 2 files, and sub is the 1 folder. The link is in
    // none of the counts.
    EXPECT_EQ(summary(record), "Project|directory|File folder|null|External source|8|2|1|false|false|false");
    // The time changes from run to run, so only its type is checked.
    EXPECT_TRUE(record.root().find("modifiedAt")->is_integer());
    EXPECT_EQ(status_of(box), "available");  // the source check recorded what it found
}

// The extension runs from the last dot and keeps its letter case, while the type name puts it in
// capitals: notes.Md gives ".Md" and "MD file", and archive.tar.gz gives only ".gz". A dot at the
// very start begins no extension, so .gitignore is a plain "File".
TEST_F(PropertiesTest, FileNamesGiveTypeNameAndExtension) {
    struct Case {
        const char* file;
        const char* type_name;
        const char* extension;
    };
    for (const Case& c :
         {Case{"report.pdf", "PDF file", ".pdf"}, Case{"notes.Md", "MD file", ".Md"}, Case{"README", "File", "null"},
          Case{".gitignore", "File", "null"}, Case{"archive.tar.gz", "GZ file", ".gz"}}) {
        SCOPED_TRACE(c.file);
        write_file(outside() / c.file, 10);
        const auto record = ok("get_source_box_properties", box_args(box_for(outside() / c.file, true)));
        // A leading dot is what makes a file hidden here, so among the cases only .gitignore
        // expects true.
        const bool hidden = c.file[0] == '.';
        EXPECT_EQ(summary(record), std::string(c.file) + "|file|" + c.type_name + "|" + c.extension +
                                       "|External source|10|0|0|false|" + (hidden ? "true" : "false") + "|false");
    }
}

// The location is the path of the containing folder below the workspace, joined with backslashes,
// without the item's own name. An item directly in the root gives the workspace name alone.
TEST_F(PropertiesTest, ManagedItemsGiveTheirWorkspaceLocation) {
    write_file(root() / "Projects" / "2024" / "plan.txt", 4);
    write_file(root() / "Projects" / "2024" / "deep" / "x.bin", 6);
    write_file(root() / "notes.md", 2);
    const std::string folder = box_for(root() / "Projects" / "2024", false, true);
    const std::string file = box_for(root() / "notes.md", true, true);

    // For a managed box both commands must give the same record, so each expectation runs under
    // both names.
    for (const char* command : {"get_source_box_properties", "get_managed_box_properties"}) {
        SCOPED_TRACE(command);
        // plan.txt and deep/x.bin give 4 + 6 = 10 bytes in 2 files, and deep is the 1 folder. The
        // box folder does not count itself.
        EXPECT_EQ(summary(ok(command, box_args(folder))),
                  "2024|directory|File folder|null|Vantarel workspace\\Projects|10|2|1|false|false|false");
        EXPECT_EQ(summary(ok(command, box_args(file))),
                  "notes.md|file|MD file|.md|Vantarel workspace|2|0|0|false|false|false");
    }
}

TEST_F(PropertiesTest, ManagedRootItselfIsDocuments) {
    const std::string box = box_for(root(), false, true);
    const auto record = ok("get_managed_box_properties", box_args(box));
    // The name of the root folder and its total size are not fixed, so the text is checked in
    // pieces: the name before the first bar, the fixed middle, and the end.
    const std::string text = summary(record);
    EXPECT_EQ(text.substr(0, text.find('|')), root().filename().string());
    EXPECT_NE(text.find("|File folder|null|Documents|"), std::string::npos) << text;
    // managedRoot is the last key in summary, so the last five characters hold its value together
    // with the bar before it.
    EXPECT_EQ(text.substr(text.size() - 5), "|true");
    // The whole workspace is counted, its metadata folder included.
    EXPECT_GT(record.root().find("folderCount")->as_uint(), 0u);
}

TEST_F(PropertiesTest, ManagedTreesRefuseLinksAnywhere) {
    const fs::path folder = root() / "Linked";
    write_file(folder / "inner" / "a.txt", 1);
    // The link lies one level down, so the refusal shows that the walk looks into subfolders and
    // not just at the top of the box. An external folder with a link is measured instead, as
    // ExternalFolderIsMeasuredLenientlyAsAnExternalSource shows.
    fs::create_symlink(outside(), folder / "inner" / "escape");
    const std::string box = box_for(folder, false, true);
    // The refusal names the link, by its path in the box.
    const std::string named =
        error_record("permission_denied",
                     "This item holds a symbolic link, and Vantarel does not follow links: inner/escape", false);
    EXPECT_EQ(refusal("get_managed_box_properties", box_args(box)), named);
    EXPECT_EQ(refusal("get_source_box_properties", box_args(box)), named);
}

TEST_F(PropertiesTest, BoxCommandsRefuseWhatTheyCannotMeasure) {
    write_file(outside() / "x.txt", 1);
    const std::string external = box_for(outside() / "x.txt", true);
    write_file(root() / "m.txt", 1);
    const std::string managed = box_for(root() / "m.txt", true, true);
    // A well-formed id with no row behind it, so the refusal is about the missing box and not
    // about the form of the argument.
    const std::string missing = "{\"boxId\":\"0190a1b2-0000-7000-8000-00000000dead\"}";

    EXPECT_EQ(refusal("get_source_box_properties", missing), kNotFound);
    EXPECT_EQ(refusal("get_managed_box_properties", missing), kNotFound);
    // The managed command turns down an external box, although the file exists and could be
    // measured by the source command.
    EXPECT_EQ(refusal("get_managed_box_properties", box_args(external)), kReadOnlySource);

    // The root goes away only after the earlier refusals, which are judged with a workspace
    // present. The status is set to offline next so that the later "available" proves the check
    // ran.
    state->managed_root.reset();
    exec("UPDATE folder_sources SET status = 'offline'");
    EXPECT_EQ(refusal("get_source_box_properties", box_args(managed)), kManagedRootRequired);
    EXPECT_EQ(status_of(managed), "available");  // refused after the source check ran
    EXPECT_EQ(refusal("get_managed_box_properties", box_args(managed)), kManagedRootRequired);
}

TEST_F(PropertiesTest, MissingSourceIsReportedAndRecorded) {
    const fs::path gone = outside() / "Gone";
    write_file(gone / "a.txt", 1);
    const std::string box = box_for(gone, false);
    // The folder must exist while box_for registers it, and is removed afterwards.
    fs::remove_all(gone);
    EXPECT_EQ(refusal("get_source_box_properties", box_args(box)),
              error_record("source_missing", "The registered source no longer exists at this location.", false));
    EXPECT_EQ(status_of(box), "missing");
}

// The managed command reports a vanished folder as an io error and leaves the status alone. The
// source command in MissingSourceIsReportedAndRecorded answers source_missing and stores
// "missing".
TEST_F(PropertiesTest, DeletedManagedFolderFailsInTheMeasurementWithoutRecording) {
    const fs::path folder = root() / "Temporary";
    write_file(folder / "a.txt", 1);
    const std::string box = box_for(folder, false, true);
    fs::remove_all(folder);
    EXPECT_EQ(refusal("get_managed_box_properties", box_args(box)),
              error_record("io", "The registered source is currently unavailable.", true));
    EXPECT_EQ(status_of(box), "available");
}

TEST_F(PropertiesTest, EntriesOfAManagedFolderBoxResolveThroughTheRegistry) {
    const fs::path folder = root() / "Box";
    write_file(folder / "inside" / "report.pdf", 7);
    write_file(folder / "inside" / "more" / "a", 1);
    const std::string box = box_for(folder, false, true);
    auto& registry = *states.folder_views->entries;
    // Registering gives back an id, and the command is then called with that id, the box and the
    // kind instead of a path.
    const std::string file = managed_fs::register_folder_entry(registry, box, managed_fs::FolderEntryKind::File,
                                                               folder / "inside" / "report.pdf");
    const std::string directory =
        managed_fs::register_folder_entry(registry, box, managed_fs::FolderEntryKind::Directory, folder / "inside");

    EXPECT_EQ(summary(ok("get_managed_entry_properties", entry_args(box, file, "file"))),
              "report.pdf|file|PDF file|.pdf|Vantarel workspace\\Box\\inside|7|0|0|false|false|false");
    // report.pdf and more/a give 7 + 1 = 8 bytes in 2 files, and more is the 1 folder.
    EXPECT_EQ(summary(ok("get_managed_entry_properties", entry_args(box, directory, "directory"))),
              "inside|directory|File folder|null|Vantarel workspace\\Box|8|2|1|false|false|false");

    // An id counts only together with the kind and the box it was registered under. The other box
    // covers the whole root, so the file does lie inside it, yet the id is still refused there.
    EXPECT_EQ(refusal("get_managed_entry_properties", entry_args(box, file, "directory")), kInvalidEntry);
    const std::string other = box_for(root(), false, true);
    EXPECT_EQ(refusal("get_managed_entry_properties", entry_args(other, file, "file")), kInvalidEntry);
    // Once the registry is emptied the same arguments give kEntryMissing, which keeps an unknown
    // id apart from a known id used wrongly.
    storage::clear_folder_entry_registry(*state);
    EXPECT_EQ(refusal("get_managed_entry_properties", entry_args(box, file, "file")), kEntryMissing);
}

TEST_F(PropertiesTest, EntryCommandRefusesBoxesThatAreNotManagedFolders) {
    write_file(root() / "m.txt", 1);
    const std::string managed_file = box_for(root() / "m.txt", true, true);
    const std::string external = box_for(outside(), false);
    const std::string folder = box_for(root(), false, true);
    // This id is never registered. The first three refusals are therefore about the box, and only
    // a managed folder box gets as far as kEntryMissing.
    const std::string any = "0190a1b2-0000-4000-8000-000000000001";

    EXPECT_EQ(refusal("get_managed_entry_properties", entry_args(managed_file, any, "file")), kReadOnlySource);
    EXPECT_EQ(refusal("get_managed_entry_properties", entry_args(external, any, "file")), kReadOnlySource);
    EXPECT_EQ(refusal("get_managed_entry_properties", entry_args("0190a1b2-0000-7000-8000-00000000dead", any, "file")),
              kNotFound);
    EXPECT_EQ(refusal("get_managed_entry_properties", entry_args(folder, any, "file")), kEntryMissing);
    // A kind of neither name is refused with the argument named, before anything is read.
    const std::string bad_kind = refusal("get_managed_entry_properties", entry_args(folder, any, "link"));
    EXPECT_NE(bad_kind.find("kind"), std::string::npos) << bad_kind;
    state->managed_root.reset();
    // Without a managed root the entry command answers kReadOnlySource, where the box commands
    // answer kManagedRootRequired.
    EXPECT_EQ(refusal("get_managed_entry_properties", entry_args(folder, any, "file")), kReadOnlySource);
}

}  // namespace
}  // namespace vantarel::testing
