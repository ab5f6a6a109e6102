// Opening the workspace at start-up: the first start, the registry path, the copy of the earlier
// database (interrupted too), the registry's rules, hostile registry and manifest files, display names,
// the migration marker and the sweep of this device's stale partial files.

#include "portable/workspace_registry.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <fstream>
#include <sstream>

#include "platform/file_faults.hpp"
#include "portable/portable_test_values.hpp"
#include "portable/workspace_documents.hpp"
#include "support/hostile_workspace.hpp"
#include "support/temp_dir.hpp"

namespace vantarel::portable {
namespace {

using testing::kWorkspace;
using testing::read_text;

namespace fs = std::filesystem;
namespace ws = records::workspace;
using testing::TempDir;

// The length 16 is passed because the literal holds a NUL as its sixteenth character, and the
// plain pointer constructor would stop before it. The rest is filled with 'd' up to `size`, so
// sqlite_bytes(4096) is the 16 header bytes and 4080 fillers. A size below 16 would cut the header
// itself.
std::string sqlite_bytes(std::size_t size) {
    std::string bytes("SQLite format 3\0", 16);
    bytes.resize(size, 'd');
    return bytes;
}

// Builds an entry for the platform the test runs on, with the folder's native path stored as
// hexadecimal text. Nothing here touches the disk, so `root` may name a folder that is gone or a
// relative path. The display name "Folder" is fixed and need not match the last part of `root`.
ws::RegisteredWorkspace entry(std::string id, const fs::path& root) {
    return ws::RegisteredWorkspace{std::move(id), std::string(ws::kRunningPlatform),
                                   ws::encode_native_root(root.native()), "Custom folder", "Folder"};
}

// Puts the parts together without checking them, which lets the tests write registries that break
// a rule, such as an active id with no entry. Format name and version 1 stay valid, so a refusal
// comes from what the caller passed.
ws::WorkspaceRegistry registry_of(std::vector<ws::RegisteredWorkspace> entries, std::string active) {
    return ws::WorkspaceRegistry{std::string(ws::kWorkspaceRegistryFormat), 1, std::move(active), std::move(entries)};
}

// One device's private data folder and its documents folder, both under temporary directories.
// `data` is built from `data_parent`, so that member has to stay declared first. `data` is just a
// path: a test that plants files there creates the folder beforehand, while the first-start test
// leaves that to the code under test.
struct Start {
    TempDir data_parent;
    TempDir documents;
    fs::path data = data_parent / "local";
    fs::path root() const { return documents / "Vantarel"; }
    // Each call acts as one more start of the program on the same folders. Calling it twice on one
    // Start is how the tests compare a first start with the next one.
    Result<ActiveWorkspaceLayout> open() const { return load_workspace_registry(data, documents.path()); }
};

// With neither registry nor folder present, one call has to create the managed folder, its
// manifest, this device's change folder and claim, and the registry. The second half then opens
// again to show that the ids came from disk and were not made anew.
TEST(LoadWorkspaceRegistry, FirstStartMakesTheDefaultWorkspaceAndRegistersIt) {
    Start start;
    auto layout = start.open();
    ASSERT_TRUE(layout) << static_cast<int>(layout.error().kind());
    EXPECT_EQ(layout->managed_root, start.root());
    EXPECT_EQ(layout->metadata_root, start.root() / ".vantarel");
    // The database sits in the device's local data under the workspace id, not in the managed
    // folder. Only the manifest, claim and change folders checked below belong to the managed
    // side.
    EXPECT_EQ(layout->database_path, start.data / "workspaces" / layout->workspace_id / "vantarel.sqlite3");
    EXPECT_EQ(layout->local_data_dir, start.data);
    EXPECT_EQ(layout->display_name, "Vantarel");
    EXPECT_EQ(layout->provider, "Custom folder");
    EXPECT_FALSE(layout->migrated_legacy_database);
    EXPECT_TRUE(fs::is_directory(start.root() / ".vantarel" / "changes" / layout->device_id));
    EXPECT_EQ(read_workspace_manifest(start.root())->workspace_id, layout->workspace_id);
    EXPECT_TRUE(fs::is_regular_file(device_claim_path(start.root(), layout->device_id)));

    // Reads the file back through the document reader instead of trusting the returned layout, so
    // the stored ids are shown to agree with the ones handed to the caller.
    const auto registry =
        read_workspace_document<ws::WorkspaceRegistry>(start.data / "workspace-registry.json", kSmallDocumentCap);
    ASSERT_TRUE(registry);
    EXPECT_EQ(registry->active_workspace_id, layout->workspace_id);
    ASSERT_EQ(registry->workspaces.size(), 1u);
    EXPECT_EQ(registry->workspaces[0],
              (ws::RegisteredWorkspace{layout->workspace_id, "linux", ws::encode_native_root(start.root().native()),
                                       "Custom folder", "Vantarel"}));

    // The next start takes the registry path and rewrites nothing.
    const std::string registry_bytes = read_text(start.data / "workspace-registry.json");
    // The registry bytes were captured just before this call. Comparing the whole text afterwards
    // also catches a rewrite that keeps the same meaning but changes order or spacing.
    auto again = start.open();
    ASSERT_TRUE(again);
    EXPECT_EQ(again->workspace_id, layout->workspace_id);
    EXPECT_EQ(again->device_id, layout->device_id);
    EXPECT_EQ(read_text(start.data / "workspace-registry.json"), registry_bytes);
}

// A default folder that already holds the user's files is taken over as it is: a missing manifest
// is no error, and the files in it keep their content.
TEST(LoadWorkspaceRegistry, ExistingFilesWithoutManifestBecomeAWorkspace) {
    Start start;
    fs::create_directories(start.root());
    testing::write_bytes(start.root() / "notes.txt", "mine");
    ASSERT_TRUE(start.open());
    EXPECT_EQ(read_text(start.root() / "notes.txt"), "mine");
}

// A manifest that exists but does not parse is treated differently from a missing one. Replacing
// it would give the folder a new identity, so the start fails, the broken bytes stay, and no
// registry is written that would point at the folder.
TEST(LoadWorkspaceRegistry, MalformedManifestStopsTheStartAndStays) {
    Start start;
    fs::create_directories(start.root() / ".vantarel");
    testing::write_bytes(start.root() / ".vantarel" / "workspace.json", "{\"format\": ");
    auto layout = start.open();
    ASSERT_FALSE(layout);
    EXPECT_EQ(layout.error().kind(), ErrorKind::InvalidWorkspaceMetadata);
    EXPECT_EQ(read_text(start.root() / ".vantarel" / "workspace.json"), "{\"format\": ");
    EXPECT_FALSE(fs::exists(start.data / "workspace-registry.json"));
}

// The write-ahead log can hold committed changes that are not yet in the main file, so it has to
// travel with the database. The -shm file is an index SQLite rebuilds from the log, so it is not
// copied. The originals stay in place with their content.
TEST(LoadWorkspaceRegistry, CopiesTheEarlierDatabaseWithItsLog) {
    Start start;
    fs::create_directories(start.data);
    const std::string database = sqlite_bytes(1 << 20);
    testing::write_bytes(start.data / "vantarel.sqlite3", database);
    testing::write_bytes(start.data / "vantarel.sqlite3-wal", "log");
    testing::write_bytes(start.data / "vantarel.sqlite3-shm", "shared");
    auto layout = start.open();
    ASSERT_TRUE(layout);
    EXPECT_TRUE(layout->migrated_legacy_database);
    EXPECT_EQ(read_text(layout->database_path), database);
    EXPECT_EQ(read_text(layout->database_path.string() + "-wal"), "log");
    EXPECT_FALSE(fs::exists(layout->database_path.string() + "-shm"));
    EXPECT_EQ(read_text(start.data / "vantarel.sqlite3"), database);
    EXPECT_EQ(read_text(start.data / "vantarel.sqlite3-wal"), "log");
    EXPECT_EQ(fs::directory_entry(layout->database_path.parent_path()).exists(), true);
    // The flag tells what this one start did, not what happened to the workspace in the past. The
    // second start finds the registry, copies nothing and reports false.
    EXPECT_FALSE(start.open()->migrated_legacy_database);
}

// Two ways to fail the plausibility check: a correct header in a file of 99 bytes, one less than
// SQLite's 100-byte database header, and a file of 4096 bytes whose first 16 are wrong. Size and
// header text are therefore both needed.
TEST(LoadWorkspaceRegistry, ImplausibleEarlierDatabasesStopTheStart) {
    for (const bool short_file : {true, false}) {
        SCOPED_TRACE(short_file ? "99 bytes" : "wrong header");
        Start start;
        fs::create_directories(start.data);
        testing::write_bytes(start.data / "vantarel.sqlite3", short_file ? sqlite_bytes(99) : std::string(4096, 'x'));
        auto layout = start.open();
        ASSERT_FALSE(layout);
        EXPECT_EQ(layout.error().kind(), ErrorKind::CorruptData);
        EXPECT_FALSE(fs::exists(start.data / "workspace-registry.json"));
        // The iterator throws when the directory does not exist, so this loop also depends on the
        // failed start having created "workspaces" already. A workspace folder may be left behind;
        // a database file inside it may not.
        for (const auto& folder : fs::directory_iterator(start.data / "workspaces"))
            EXPECT_FALSE(fs::exists(folder.path() / "vantarel.sqlite3"));
    }
}

// A copy interrupted between its two renames leaves no database, so the next start copies both again;
// the database never appears without its log.
TEST(LoadWorkspaceRegistry, AnInterruptedCopyIsRedoneWhole) {
    // The earlier database and its log are planted once and serve both starts, so the second start
    // can succeed only if the failed one left the originals usable.
    Start start;
    fs::create_directories(start.data);
    testing::write_bytes(start.data / "vantarel.sqlite3", sqlite_bytes(4096));
    testing::write_bytes(start.data / "vantarel.sqlite3-wal", "log");
    {
        // Makes the rename of the database file report EIO while this object lives. The inner
        // braces end its life before the second open; without them the retry would meet the same
        // fault.
        platform::ScopedFileFault fault(
            platform::FileFault{platform::FileStep::Rename, EIO, "vantarel.sqlite3", 0, false, {}});
        auto failed = start.open();
        ASSERT_FALSE(failed);
        EXPECT_EQ(failed.error().kind(), ErrorKind::Io);
    }
    for (const auto& folder : fs::directory_iterator(start.data / "workspaces"))
        EXPECT_FALSE(fs::exists(folder.path() / "vantarel.sqlite3"));
    // The missing registry is what makes the next start a first start again. Had it been written
    // before the copy finished, the next start would take the registry path and the earlier
    // database would not be copied.
    EXPECT_FALSE(fs::exists(start.data / "workspace-registry.json"));
    auto layout = start.open();
    ASSERT_TRUE(layout);
    EXPECT_TRUE(layout->migrated_legacy_database);
    EXPECT_EQ(read_text(layout->database_path), sqlite_bytes(4096));
    EXPECT_EQ(read_text(layout->database_path.string() + "-wal"), "log");
}

// Prepares a folder whose manifest carries kWorkspace, but writes no registry; each test supplies
// its own, so folder and registry can agree or disagree. The members are declared below the
// constructor yet are initialised before its body runs, and `folder` relies on `shared` being
// declared before it.
class RegisteredStart : public ::testing::Test {
protected:
    RegisteredStart() {
        fs::create_directories(start.data);
        // The two numbers are the format version and the minimum reader version. Both are 1 here;
        // the manifest tests further down raise each to 2 and expect a refusal.
        ws::WorkspaceManifest manifest{std::string(ws::kWorkspaceManifestFormat), 1, std::string(kWorkspace),
                                       "2026-03-01T09:15:00.250Z", 1};
        fs::create_directories(folder / ".vantarel");
        testing::write_bytes(folder / ".vantarel" / "workspace.json", *ws::to_indented_finite(manifest));
    }
    // Replaces the registry of the same Start, which lets one test run a whole table of registries
    // against a single fixture. Rule-breaking values are written as given, since the text is
    // produced without checking them.
    void write_registry(const ws::WorkspaceRegistry& registry) {
        testing::write_bytes(start.data / "workspace-registry.json", *ws::to_indented_finite(registry));
    }
    Start start;
    TempDir shared;
    fs::path folder = shared / "Shared";
};

// The registered folder lies outside the documents folder. Once a registry exists, the default
// folder must not be created beside it, which the last check confirms.
TEST_F(RegisteredStart, OpensTheActiveFolder) {
    write_registry(registry_of({entry(std::string(kWorkspace), folder)}, std::string(kWorkspace)));
    auto layout = start.open();
    ASSERT_TRUE(layout);
    EXPECT_EQ(layout->managed_root, folder);
    EXPECT_EQ(layout->workspace_id, kWorkspace);
    EXPECT_FALSE(fs::exists(start.root()));
}

// Runs one registry after another against the same folder and checks three things for each: the
// answer, that the registry file is unchanged, and that no default folder appears. A refused
// registry must not be repaired, nor silently replaced by a first start.
TEST_F(RegisteredStart, RegistryRulesAndFolderStates) {
    const std::string other = "7f1c2b9e-3d44-4a8e-b1a5-0c7d9e2f4b61";
    // Makes n entries with distinct ids that all point at the same folder; n must be at least 1
    // because entry 0 is changed afterwards. Since 128 of them are accepted, sharing a folder is
    // no fault, whereas sharing an id is.
    const auto many = [&](std::size_t n) {
        std::vector<ws::RegisteredWorkspace> entries;
        for (std::size_t i = 0; i < n; ++i) {
            // Adding i to a 13-digit number and dropping the leading 1 leaves twelve digits padded
            // with zeros: i = 5 gives 1000000000005 and then "000000000005", the length the last
            // group of an id needs.
            std::string digits = std::to_string(1000000000000 + i).substr(1);
            entries.push_back(entry("00000000-0000-4000-8000-" + digits, folder));
        }
        // Entry 0 takes the id held in the folder's manifest, so the active id finds an entry and
        // the folder's identity matches. Otherwise the 128-entry case would fail for a reason
        // other than the count.
        entries[0].workspace_id = std::string(kWorkspace);
        return entries;
    };
    // The registry is a function, so it is built when its case runs, and a name shows up in the
    // trace. An empty `expected` means that the start succeeds.
    struct Case {
        std::string name;
        std::function<ws::WorkspaceRegistry()> registry;
        std::optional<ErrorKind> expected;
    };
    // Limits are tested on both sides, 128 and 129 entries or 80 and 81 characters. Broken
    // registry rules answer InvalidWorkspaceMetadata, text that decodes to an unusable path
    // answers CorruptPath, and a missing folder or one with another id has a kind of its own.
    const std::vector<Case> cases = {
        {"128 entries", [&] { return registry_of(many(128), std::string(kWorkspace)); }, std::nullopt},
        {"129 entries", [&] { return registry_of(many(129), std::string(kWorkspace)); },
         ErrorKind::InvalidWorkspaceMetadata},
        {"no entries", [&] { return registry_of({}, std::string(kWorkspace)); }, ErrorKind::InvalidWorkspaceMetadata},
        {"active names no entry", [&] { return registry_of({entry(std::string(kWorkspace), folder)}, other); },
         ErrorKind::InvalidWorkspaceMetadata},
        {"repeated id",
         [&] {
             return registry_of({entry(std::string(kWorkspace), folder), entry(std::string(kWorkspace), folder)},
                                std::string(kWorkspace));
         },
         ErrorKind::InvalidWorkspaceMetadata},
        {"other platform",
         [&] {
             // The path still decodes and the folder still exists here, so the platform name alone
             // is what gets the entry refused.
             auto e = entry(std::string(kWorkspace), folder);
             e.platform = "windows";
             return registry_of({e}, std::string(kWorkspace));
         },
         ErrorKind::InvalidWorkspaceMetadata},
        {"upper-case active id",
         [&] { return registry_of({entry(std::string(kWorkspace), folder)}, "6F1C2B9E-3D44-4A8E-B1A5-0C7D9E2F4B61"); },
         ErrorKind::InvalidWorkspaceMetadata},
        {"provider of 80 characters",
         [&] {
             auto e = entry(std::string(kWorkspace), folder);
             e.provider = std::string(80, 'p');
             return registry_of({e}, std::string(kWorkspace));
         },
         std::nullopt},
        {"provider of 81 characters",
         [&] {
             auto e = entry(std::string(kWorkspace), folder);
             e.provider = std::string(81, 'p');
             return registry_of({e}, std::string(kWorkspace));
         },
         ErrorKind::InvalidWorkspaceMetadata},
        {"folder deleted",
         [&] { return registry_of({entry(std::string(kWorkspace), shared / "gone")}, std::string(kWorkspace)); },
         ErrorKind::WorkspaceUnavailable},
        {"folder of another workspace", [&] { return registry_of({entry(other, folder)}, other); },
         ErrorKind::WorkspaceIdentityMismatch},
        {"upper-case hexadecimal",
         [&] {
             auto e = entry(std::string(kWorkspace), folder);
             // An absolute path contains '/', byte 0x2f, so its hexadecimal text has at least one
             // letter and upper-casing really changes it. The bytes described stay the same; the
             // spelling is what is refused.
             for (char& ch : e.root_native_hex) ch = static_cast<char>(std::toupper(ch));
             return registry_of({e}, std::string(kWorkspace));
         },
         ErrorKind::InvalidWorkspaceMetadata},
        {"odd hexadecimal",
         [&] {
             auto e = entry(std::string(kWorkspace), folder);
             // Two digits stand for one byte, so dropping one leaves the last byte half written.
             e.root_native_hex.pop_back();
             return registry_of({e}, std::string(kWorkspace));
         },
         ErrorKind::InvalidWorkspaceMetadata},
        {"empty folder path",
         [&] {
             auto e = entry(std::string(kWorkspace), folder);
             // Empty text breaks no rule about digits or pairs. It decodes to an empty path, hence
             // the path error instead of the metadata error.
             e.root_native_hex.clear();
             return registry_of({e}, std::string(kWorkspace));
         },
         ErrorKind::CorruptPath},
        {"NUL in the path",
         [&] {
             auto e = entry(std::string(kWorkspace), folder);
             // Adds one zero byte to a path that is otherwise right. The hexadecimal stays well
             // formed, but system calls end a path at the first NUL and would open a different
             // name from the one stored.
             e.root_native_hex += "00";
             return registry_of({e}, std::string(kWorkspace));
         },
         ErrorKind::CorruptPath},
        {"path text over its cap",
         [&] {
             auto e = entry(std::string(kWorkspace), folder);
             // The count is even and every character is a hexadecimal digit, so the rules on pairs
             // and digits have no objection. Decoded, it would be a path of 32769 bytes.
             e.root_native_hex = std::string(65538, '2');
             return registry_of({e}, std::string(kWorkspace));
         },
         ErrorKind::InvalidWorkspaceMetadata},
        {"relative folder",
         [&] {
             // A relative path would be resolved against the directory the process happens to run
             // in, so the same registry could open different folders.
             auto e = entry(std::string(kWorkspace), "Shared");
             return registry_of({e}, std::string(kWorkspace));
         },
         ErrorKind::InvalidWorkspaceMetadata},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write_registry(c.registry());
        // Taken after writing and before opening, so the comparison below notices any rewrite by
        // the start, whether it succeeded or failed.
        const std::string before = read_text(start.data / "workspace-registry.json");
        auto layout = start.open();
        if (!c.expected) {
            EXPECT_TRUE(layout) << static_cast<int>(layout.error().kind());
        } else {
            // An ASSERT leaves the whole test, so the remaining cases do not run after it fails.
            // It is needed here because the next line reads the error, which a successful result
            // does not have.
            ASSERT_FALSE(layout);
            EXPECT_EQ(layout.error().kind(), *c.expected);
        }
        EXPECT_EQ(read_text(start.data / "workspace-registry.json"), before);
        EXPECT_FALSE(fs::exists(start.root()));
    }
}

// The hostile files are variations on a valid registry that points at the fixture's folder. Cases
// without an expected error can therefore open a real workspace.
TEST_F(RegisteredStart, AnswersEachHostileRegistryWithItsKind) {
    const std::string valid =
        *ws::to_indented_finite(registry_of({entry(std::string(kWorkspace), folder)}, std::string(kWorkspace)));
    for (const auto& hostile : testing::hostile_document_files(valid, kSmallDocumentCap)) {
        if (hostile.name == "missing") continue;  // no registry is a first start
        SCOPED_TRACE(hostile.name);
        // A new Start for each case keeps a planted file, or anything a start created, from
        // reaching the next case. The fixture's own folder is shared by all of them.
        Start fresh;
        fs::create_directories(fresh.data);
        hostile.plant(fresh.data / "workspace-registry.json");
        auto layout = fresh.open();
        if (!hostile.expected) {
            EXPECT_TRUE(layout);
        } else {
            ASSERT_FALSE(layout);
            EXPECT_EQ(layout.error().kind(), *hostile.expected);
            EXPECT_FALSE(fs::exists(fresh.root()));
        }
    }
}

// Adds manifest-specific cases to the common hostile ones. The "missing" case is not skipped as in
// the registry test, because reading a manifest directly has to answer for an absent file too.
TEST(ReadWorkspaceManifest, AnswersEachHostileManifestWithItsKind) {
    const ws::WorkspaceManifest manifest{std::string(ws::kWorkspaceManifestFormat), 1, std::string(kWorkspace),
                                         "2026-03-01T09:15:00.250Z", 1};
    auto cases = testing::hostile_document_files(*ws::to_indented_finite(manifest), kSmallDocumentCap);
    // Changes a copy of the valid manifest, turns it into text at once and returns a function that
    // owns that text. The returned function can therefore run later in the loop, when the changed
    // copy no longer exists.
    const auto with = [&](std::function<void(ws::WorkspaceManifest&)> change) {
        ws::WorkspaceManifest m = manifest;
        change(m);
        const std::string text = *ws::to_indented_finite(m);
        return [text](const fs::path& p) { testing::write_bytes(p, text); };
    };
    cases.push_back({"future reader version", with([](auto& m) { m.minimum_reader_version = 2; }),
                     ErrorKind::InvalidWorkspaceMetadata});
    cases.push_back(
        {"future format version", with([](auto& m) { m.format_version = 2; }), ErrorKind::InvalidWorkspaceMetadata});
    cases.push_back({"upper-case id", with([](auto& m) { m.workspace_id = "6F1C2B9E-3D44-4A8E-B1A5-0C7D9E2F4B61"; }),
                     ErrorKind::InvalidWorkspaceMetadata});
    // The creation time is read leniently: a space in place of the 'T' and no fraction of a second
    // still pass, unlike a changed id or version.
    cases.push_back(
        {"space-separated time", with([](auto& m) { m.created_at = "2026-03-01 09:15:00Z"; }), std::nullopt});
    for (const auto& hostile : cases) {
        SCOPED_TRACE(hostile.name);
        TempDir root;
        fs::create_directories(root / ".vantarel");
        hostile.plant(root / ".vantarel" / "workspace.json");
        auto read = read_workspace_manifest(root.path());
        if (!hostile.expected) {
            EXPECT_TRUE(read);
        } else {
            ASSERT_FALSE(read);
            EXPECT_EQ(read.error().kind(), *hostile.expected);
        }
    }
}

// The name comes from the last part of the path. One hundred characters are cut to 80, the longest
// provider text the registry accepts as well, and a name that is blank or absent is replaced by a
// fixed one.
TEST(WorkspaceDisplayName, KeepsEightyPrintableCharacters) {
    EXPECT_EQ(workspace_display_name("/home/u/" + std::string(100, 'n')), std::string(80, 'n'));
    EXPECT_EQ(workspace_display_name("/home/u/    "), "Vantarel workspace");
    // The literal is split because a hexadecimal escape takes every hexadecimal digit that
    // follows: "\x01b" would be the single character 0x1B. The control character becomes U+FFFD,
    // whose UTF-8 bytes are EF BF BD.
    EXPECT_EQ(workspace_display_name("/home/u/a\x01"
                                     "b"),
              "a\xEF\xBF\xBD"
              "b");
    // A trailing slash makes the path's file name empty, yet the folder's own name has to be
    // found. The root "/" in the next line has no name at all and gets the fixed one.
    EXPECT_EQ(workspace_display_name("/home/u/Shared/"), "Shared");
    EXPECT_EQ(workspace_display_name("/"), "Vantarel workspace");
    // 0xFF cannot occur in UTF-8, so a native name holding it is shown as one replacement
    // character and not passed on as invalid text.
    EXPECT_EQ(workspace_display_name("/home/u/\xFF"), "\xEF\xBF\xBD");
}

TEST(WorkspaceProvider, IsTheDetectedProviderElseCustomFolder) {
    TempDir root;
    EXPECT_EQ(workspace_provider(root.path()), "Custom folder");
    // Replaces the cloud detection until the end of the test with one that names a provider of 80
    // characters, the most a registry entry may hold. The name comes back uncut.
    ScopedCloudSeam seam(
        CloudSeam{{}, [](const fs::path&) { return std::optional<std::string>(std::string(80, 'c')); }});
    EXPECT_EQ(workspace_provider(root.path()), std::string(80, 'c'));
}

// Covers the marker's three answers: absent reads as false without an error, present and matching
// reads as true, and a marker that contradicts the layout is an error. Only the two roots and the
// workspace id are filled in, so reading and writing must manage with those.
TEST(MigrationMarker, WrittenOnceThenRead) {
    TempDir root;
    ActiveWorkspaceLayout layout;
    layout.managed_root = root.path();
    layout.metadata_root = root / ".vantarel";
    layout.workspace_id = std::string(kWorkspace);
    // Checks that the read itself succeeded; the next line looks at the value inside. Testing the
    // result alone would mistake "no marker" for "migrated".
    ASSERT_TRUE(read_v157_migration_marker(layout));
    EXPECT_FALSE(*read_v157_migration_marker(layout));
    ASSERT_TRUE(write_v157_migration_marker(layout));
    EXPECT_TRUE(*read_v157_migration_marker(layout));

    ws::V157MigrationMarker old{std::string(ws::kV157MigrationMarkerFormat), 1, std::string(kWorkspace), 45};
    // Replaces the marker written above with one that names schema version 45. It parses and names
    // the right workspace, but is refused and not taken as "not migrated".
    testing::write_bytes(root / ".vantarel" / "migrations" / "v157.json", *ws::to_indented_finite(old));
    auto read = read_v157_migration_marker(layout);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().kind(), ErrorKind::InvalidWorkspaceMetadata);
    // Now the layout changes while the marker keeps kWorkspace, so a marker belonging to another
    // workspace is refused even with the schema number at 46.
    layout.workspace_id = "7f1c2b9e-3d44-4a8e-b1a5-0c7d9e2f4b61";
    old.database_schema_version = 46;
    testing::write_bytes(root / ".vantarel" / "migrations" / "v157.json", *ws::to_indented_finite(old));
    EXPECT_FALSE(read_v157_migration_marker(layout));
}

}  // namespace
}  // namespace vantarel::portable
