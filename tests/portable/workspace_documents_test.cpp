/*
 * Checks how workspace documents are read, published and replaced on a real file system, together
 * with the folder layout they live in, the rules for portable names and the detection of cloud
 * folders. Publishing goes through a temporary in the device's own folder under
 * .vantarel/temporary and needs a prepared layout, while replacing works on any path. One sample
 * manifest serves as the known good document, and its text shows whether a refused write left the
 * old file alone. File faults and cloud states are injected by scoped objects, which act only
 * until their block ends.
 */
#include "portable/workspace_documents.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <functional>
#include <limits>
#include <sstream>

#include "platform/file_faults.hpp"
#include "portable/portable_test_values.hpp"
#include "records/workspace/manifest.hpp"
#include "records/workspace/presence.hpp"
#include "rules/portable_paths.hpp"
#include "support/hostile_workspace.hpp"
#include "support/temp_dir.hpp"

namespace vantarel::portable {
namespace {

using testing::kDevice;
using testing::read_text;

namespace fs = std::filesystem;
namespace ws = records::workspace;
using testing::TempDir;

// Initialised by position, so the values have to follow the member order of the struct; the text
// expected in the first writing test shows the same order.
ws::WorkspaceManifest sample_manifest() {
    return ws::WorkspaceManifest{std::string(ws::kWorkspaceManifestFormat), 1, "6f1c2b9e-3d44-4a8e-b1a5-0c7d9e2f4b61",
                                 "2026-03-01T09:15:00.250Z", 1};
}

// The exact text the writer produces for the sample. It is the raw material for the hostile files
// and the yardstick for an unchanged document.
std::string manifest_text() { return *ws::to_indented_finite(sample_manifest()); }

// The entries come in no particular order, so callers use only the count or a single entry. A
// missing folder throws, which fails the test instead of looking empty.
std::vector<fs::path> entries_of(const fs::path& folder) {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(folder)) found.push_back(entry.path());
    return found;
}

// ---- reading -----------------------------------------------------------------------------------------

TEST(ReadWorkspaceDocument, AnswersEachHostileFileWithItsKind) {
    // The hostile files are tried under two caps, because the limits a document must keep depend
    // on the cap it is read with.
    for (const bool large : {false, true}) {
        const std::size_t cap = large ? kCheckpointFileCap : kSmallDocumentCap;
        for (const auto& hostile : testing::hostile_document_files(manifest_text(), cap, large)) {
            // The second round repeats only the cases with "values" in their name.
            if (large && hostile.name.find("values") == std::string::npos) continue;
            SCOPED_TRACE(hostile.name);
            TempDir dir;
            const fs::path target = dir / "workspace.json";
            hostile.plant(target);
            auto read = read_workspace_document<ws::WorkspaceManifest>(target, cap);
            // Some planted files are odd but acceptable. They carry no expected error and must
            // read back as exactly the sample.
            if (!hostile.expected) {
                ASSERT_TRUE(read) << static_cast<int>(read.error().kind());
                EXPECT_EQ(*read, sample_manifest());
            } else {
                ASSERT_FALSE(read);
                EXPECT_EQ(read.error().kind(), *hostile.expected);
            }
        }
    }
}

TEST(ReadWorkspaceDocument, ReadsAPresentPlaceholderAndRefusesAnOnlineOnlyOne) {
    TempDir dir;
    // Both files hold the same valid bytes, so only the state reported by the seam can make one of
    // them fail.
    testing::write_bytes(dir / "present.json", manifest_text());
    testing::write_bytes(dir / "online.json", manifest_text());
    // Any path other than these two gets no placeholder state. The seam stays in force until the
    // end of the test, so both reads go through it.
    ScopedCloudSeam seam({[&](const fs::path& p) -> std::optional<PlaceholderState> {
        if (p.filename() == "present.json") return PlaceholderState::Present;
        if (p.filename() == "online.json") return PlaceholderState::OnlineOnly;
        return std::nullopt;
    }});
    EXPECT_TRUE(read_workspace_document<ws::WorkspaceManifest>(dir / "present.json", kSmallDocumentCap));
    auto online = read_workspace_document<ws::WorkspaceManifest>(dir / "online.json", kSmallDocumentCap);
    ASSERT_FALSE(online);
    EXPECT_EQ(online.error().kind(), ErrorKind::CloudPlaceholderUnavailable);
}

// ---- layout ------------------------------------------------------------------------------------------

TEST(WorkspaceLayout, PreparedLayoutVerifiesAndAMissingFolderIsIoUntilPreparedAgain) {
    TempDir dir;
    ASSERT_TRUE(prepare_workspace_metadata_layout(dir.path(), kDevice));
    EXPECT_TRUE(fs::is_directory(dir / ".vantarel/device-state" / std::string(kDevice) / "sessions"));
    EXPECT_TRUE(fs::is_directory(dir / ".vantarel/recovery/imports" / std::string(kDevice)));
    // prepare creates folders and ensure only checks them, so this call passes because the work
    // was done before it.
    ASSERT_TRUE(ensure_workspace_metadata_layout(dir.path(), kDevice));

    // fs::remove throws on a folder that isn't empty, so this also relies on a fresh layout having
    // nothing in migrations.
    fs::remove(dir / ".vantarel/migrations");
    auto missing = ensure_workspace_metadata_layout(dir.path(), kDevice);
    ASSERT_FALSE(missing);
    // A folder that is simply absent is reported as Io, while one replaced by a link or a file
    // gives WorkspaceUnavailable in the next test. Callers can tell the two situations apart.
    EXPECT_EQ(missing.error().kind(), ErrorKind::Io);
    EXPECT_FALSE(fs::exists(dir / ".vantarel/migrations"));  // nothing repaired silently
    // Preparing again works over a layout that is already there and fills the gap.
    EXPECT_TRUE(prepare_workspace_metadata_layout(dir.path(), kDevice));
}

TEST(WorkspaceLayout, RefusesLinksFilesAndNonCanonicalDeviceIds) {
    struct Case {
        std::string name;
        // Receives a second folder outside the workspace, to hold whatever a link should point at.
        std::function<void(const fs::path& root, const fs::path& elsewhere)> damage;
        ErrorKind expected;
    };
    const std::vector<Case> cases = {
        {"metadata folder is a link elsewhere",
         [](const fs::path& root, const fs::path& elsewhere) {
             // The moved tree is complete, so every layout folder still exists when the link is
             // followed. A check that follows links would find nothing wrong.
             fs::rename(root / ".vantarel", elsewhere / "moved");
             fs::create_directory_symlink(elsewhere / "moved", root / ".vantarel");
         },
         ErrorKind::WorkspaceUnavailable},
        {"a layout folder is a link",
         [](const fs::path& root, const fs::path& elsewhere) {
             fs::remove_all(root / ".vantarel/assets/sha256");
             fs::create_directory(elsewhere / "assets");
             fs::create_directory_symlink(elsewhere / "assets", root / ".vantarel/assets/sha256");
         },
         ErrorKind::WorkspaceUnavailable},
        {"a folder above other layout folders is a link to a copy of them",
         [](const fs::path& root, const fs::path& elsewhere) {
             // The link sits one level above recovery/imports, which is a real folder at the other
             // end. Looking only at the last component of each path would miss it, so the folders
             // in between have to be checked as well.
             fs::rename(root / ".vantarel/recovery", elsewhere / "recovery");
             fs::create_directory_symlink(elsewhere / "recovery", root / ".vantarel/recovery");
         },
         ErrorKind::WorkspaceUnavailable},
        {"a layout folder is a file",
         [](const fs::path& root, const fs::path&) {
             fs::remove_all(root / ".vantarel/migrations");
             testing::write_bytes(root / ".vantarel/migrations", "x");
         },
         ErrorKind::WorkspaceUnavailable},
        {"a layout folder is a FIFO",
         [](const fs::path& root, const fs::path&) {
             // A plain open of a FIFO for reading waits for a writer, so a check that opened the
             // entry that way would hang here instead of failing.
             fs::remove_all(root / ".vantarel/migrations");
             ::mkfifo((root / ".vantarel/migrations").c_str(), 0600);
         },
         ErrorKind::WorkspaceUnavailable},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir root, elsewhere;
        ASSERT_TRUE(prepare_workspace_metadata_layout(root.path(), kDevice));
        c.damage(root.path(), elsewhere.path());
        auto checked = ensure_workspace_metadata_layout(root.path(), kDevice);
        ASSERT_FALSE(checked);
        EXPECT_EQ(checked.error().kind(), c.expected);
    }
    TempDir root;
    // The id becomes a folder name, so only one spelling may be accepted: upper case, braces or
    // missing hyphens would give the same device a second folder, and ".." would lead out of the
    // folder meant for devices.
    for (const std::string_view id : {"0B5C3A4E-8A51-4C4B-9F0E-2D6F1F3C7A10", "{0b5c3a4e-8a51-4c4b-9f0e-2d6f1f3c7a10}",
                                      "0b5c3a4e8a514c4b9f0e2d6f1f3c7a10", "..", "not-a-uuid"}) {
        SCOPED_TRACE(std::string(id));
        auto prepared = prepare_workspace_metadata_layout(root.path(), id);
        ASSERT_FALSE(prepared);
        EXPECT_EQ(prepared.error().kind(), ErrorKind::InvalidWorkspaceMetadata);
    }
    // The same root served all the ids, so this shows that each was refused before a single folder
    // was made.
    EXPECT_FALSE(fs::exists(root / ".vantarel"));
}

// ---- writing -----------------------------------------------------------------------------------------

TEST(WriteWorkspaceDocument, WritesTheIndentedFormAndNeverOverAnExistingDocument) {
    TempDir root;
    ASSERT_TRUE(prepare_workspace_metadata_layout(root.path(), kDevice));
    const fs::path target = root / ".vantarel/workspace.json";
    ASSERT_TRUE(write_workspace_document(root.path(), kDevice, target, sample_manifest(), kSmallDocumentCap));
    // Compared byte for byte: two-space indentation, camel-case member names and no newline at the
    // end. A change in any of these changes every document written from then on.
    EXPECT_EQ(read_text(target),
              "{\n  \"format\": \"vantarel.workspace\",\n  \"formatVersion\": 1,\n"
              "  \"workspaceId\": \"6f1c2b9e-3d44-4a8e-b1a5-0c7d9e2f4b61\",\n"
              "  \"createdAt\": \"2026-03-01T09:15:00.250Z\",\n  \"minimumReaderVersion\": 1\n}");
    const fs::path temporary = root / ".vantarel/temporary" / std::string(kDevice);
    // After a successful write nothing is left in the temporary folder.
    EXPECT_TRUE(entries_of(temporary).empty());

    ws::WorkspaceManifest other = sample_manifest();
    // The second manifest differs from the first, so an overwrite would show when the target is
    // read back.
    other.workspace_id = "11111111-2222-4333-8444-555555555555";
    auto again = write_workspace_document(root.path(), kDevice, target, other, kSmallDocumentCap);
    ASSERT_FALSE(again);
    // Any document already at the target gives this kind, and so does one that turns up just
    // before the move in the next test.
    EXPECT_EQ(again.error().kind(), ErrorKind::WorkspaceIdentityMismatch);
    EXPECT_EQ(*read_workspace_document<ws::WorkspaceManifest>(target, kSmallDocumentCap), sample_manifest());
    // The checked temporary stays behind under a name every scan skips.
    const auto left = entries_of(temporary);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_TRUE(is_partial_or_temporary_name(left[0]));
}

TEST(WriteWorkspaceDocument, ADocumentAppearingBeforeTheMoveIsKept) {
    TempDir root;
    ASSERT_TRUE(prepare_workspace_metadata_layout(root.path(), kDevice));
    const fs::path target = root / ".vantarel/workspace.json";
    // Another device's manifest arrives between the existence check and the move.
    platform::ScopedFileFault race(
        {platform::FileStep::Rename, 0, "workspace.json", 0, true, [&] { testing::write_bytes(target, "theirs"); }});
    auto written = write_workspace_document(root.path(), kDevice, target, sample_manifest(), kSmallDocumentCap);
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().kind(), ErrorKind::WorkspaceIdentityMismatch);
    // The rival isn't even a valid manifest, and it still has to survive byte for byte.
    EXPECT_EQ(read_text(target), "theirs");
}

TEST(WriteWorkspaceDocument, OverTheCapWritesNothing) {
    TempDir root;
    ASSERT_TRUE(prepare_workspace_metadata_layout(root.path(), kDevice));
    const fs::path target = root / ".vantarel/workspace.json";
    // A cap of 40 bytes is far less than the sample needs, so the same manifest that was written
    // above is now too large.
    auto written = write_workspace_document(root.path(), kDevice, target, sample_manifest(), 40);
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().kind(), ErrorKind::PortableWorkspaceLimitExceeded);
    EXPECT_FALSE(fs::exists(target));
    EXPECT_TRUE(entries_of(root / ".vantarel/temporary" / std::string(kDevice)).empty());
}

// What no document may be: larger than the cap the program writes its kind with, or holding a float that
// would be written as null, which no float member reads back. Neither writer leaves anything behind, and
// the replacing one keeps the document it would have replaced.
TEST(WriteWorkspaceDocument, ADocumentOverItsCapOrHoldingANonFiniteFloatIsNeverWritten) {
    ws::WorkspaceManifest large = sample_manifest();
    // The id alone is as long as the cap, so with its quotes and the other members the document is
    // certain to exceed it.
    large.workspace_id = std::string(kSmallDocumentCap, 'a');
    ws::PresenceRecord not_finite;
    not_finite.yaw = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        // The two writers take different arguments: publishing needs the root and the device to
        // find its temporary folder, replacing only the target.
        std::function<Result<void>(const fs::path& root, const fs::path& target)> publish;
        std::function<Result<void>(const fs::path& target)> replace;
        // Two expected kinds, because the writers don't always agree: for the yaw that is not a
        // number one reports InvalidWorkspaceMetadata and the other CorruptData.
        ErrorKind published_kind;
        ErrorKind replaced_kind;
    };
    const std::vector<Case> cases = {
        {"a manifest over the small documents' cap",
         [&](const fs::path& root, const fs::path& target) {
             return write_workspace_document(root, kDevice, target, large, kSmallDocumentCap);
         },
         [&](const fs::path& target) { return replace_document_file(target, large, kSmallDocumentCap); },
         ErrorKind::PortableWorkspaceLimitExceeded, ErrorKind::PortableWorkspaceLimitExceeded},
        {"a presence record whose yaw is not a number",
         [&](const fs::path& root, const fs::path& target) {
             return write_workspace_document(root, kDevice, target, not_finite, kSmallDocumentCap);
         },
         [&](const fs::path& target) { return replace_document_file(target, not_finite, kSmallDocumentCap); },
         ErrorKind::InvalidWorkspaceMetadata, ErrorKind::CorruptData},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir root;
        ASSERT_TRUE(prepare_workspace_metadata_layout(root.path(), kDevice));
        const fs::path target = root / ".vantarel/document.json";
        // Publishing comes first, while the target doesn't exist. With a document already in place
        // the write would be refused for that reason instead.
        auto published = c.publish(root.path(), target);
        ASSERT_FALSE(published);
        EXPECT_EQ(published.error().kind(), c.published_kind);
        EXPECT_FALSE(fs::exists(target));
        EXPECT_TRUE(entries_of(root / ".vantarel/temporary" / std::string(kDevice)).empty());

        // Gives the refused replacement something to lose; the comparison with manifest_text()
        // then shows that not one byte of it changed.
        ASSERT_TRUE(replace_document_file(target, sample_manifest(), kSmallDocumentCap));
        auto replaced = c.replace(target);
        ASSERT_FALSE(replaced);
        EXPECT_EQ(replaced.error().kind(), c.replaced_kind);
        EXPECT_EQ(read_text(target), manifest_text());
    }
}

TEST(WriteWorkspaceDocument, AFailedStepNeverLeavesAHalfDocumentUnderTheFinalName) {
    using platform::FileStep;
    // One run for each step of a write, in the order create, write, flush, move, flush the folder,
    // each in a fresh workspace.
    for (const FileStep step :
         {FileStep::CreateFile, FileStep::WriteFile, FileStep::FlushFile, FileStep::Rename, FileStep::FlushFolder}) {
        SCOPED_TRACE(static_cast<int>(step));
        TempDir root;
        ASSERT_TRUE(prepare_workspace_metadata_layout(root.path(), kDevice));
        const fs::path target = root / ".vantarel/workspace.json";
        {
            // The inner block ends the fault before the target is inspected, so the checks that
            // follow run on an undisturbed file system.
            platform::ScopedFileFault fault({step, EIO});
            auto written = write_workspace_document(root.path(), kDevice, target, sample_manifest(), kSmallDocumentCap);
            ASSERT_FALSE(written);
            EXPECT_EQ(written.error().kind(), ErrorKind::Io);
        }
        // Either nothing under the final name or the whole document (a failed folder flush comes after
        // the move).
        if (fs::exists(target)) {
            EXPECT_EQ(*read_workspace_document<ws::WorkspaceManifest>(target, kSmallDocumentCap), sample_manifest());
        } else {
            // No file at the target is fine for a failure up to the move. Once the folder flush is
            // reached the move has happened, so there the document must exist.
            EXPECT_NE(step, FileStep::FlushFolder);
        }
    }
}

TEST(ReplaceDocumentFile, ReplacesWholeAndAFailureKeepsTheOldDocument) {
    using platform::FileStep;
    TempDir dir;
    // The folder "nested" doesn't exist yet, so the first replacement has to create it. It also
    // has no earlier document to replace, which is not an error.
    const fs::path target = dir / "nested/registry.json";
    ASSERT_TRUE(replace_document_file(target, sample_manifest(), kSmallDocumentCap));
    ws::WorkspaceManifest second = sample_manifest();
    second.created_at = "2026-04-01T00:00:00.000Z";
    // Unlike write_workspace_document, this takes the place of an existing document without
    // complaint.
    ASSERT_TRUE(replace_document_file(target, second, kSmallDocumentCap));
    EXPECT_EQ(*read_workspace_document<ws::WorkspaceManifest>(target, kSmallDocumentCap), second);

    // FlushFolder is not among these steps: a flush after the move fails when the new document is
    // already in place, so the old one could no longer be kept.
    for (const FileStep step : {FileStep::CreateFile, FileStep::WriteFile, FileStep::FlushFile, FileStep::Rename}) {
        SCOPED_TRACE(static_cast<int>(step));
        // A full disk gives the same Io kind as the EIO used in the test before, so callers don't
        // see the error number in the kind.
        platform::ScopedFileFault fault({step, ENOSPC});
        auto written = replace_document_file(target, sample_manifest(), kSmallDocumentCap);
        ASSERT_FALSE(written);
        EXPECT_EQ(written.error().kind(), ErrorKind::Io);
    }
    EXPECT_EQ(*read_workspace_document<ws::WorkspaceManifest>(target, kSmallDocumentCap), second);
    // The count is taken after all four failures, so a temporary left by any one of them would
    // show.
    EXPECT_EQ(entries_of(target.parent_path()).size(), 1u);  // no temporary left beside it

    auto over = replace_document_file(target, sample_manifest(), 10);
    ASSERT_FALSE(over);
    EXPECT_EQ(over.error().kind(), ErrorKind::PortableWorkspaceLimitExceeded);
}

// ---- names and providers -----------------------------------------------------------------------------

TEST(PortableNames, ValidatesComponentsAsEveryDeviceMustHoldThem) {
    // Windows device names are refused on every platform, in any case, and judged by the part
    // before the first dot: "con.txt" gives con, and "Nul .tar.gz" gives nul once the space is
    // dropped. The whole part must match, so CONSOLE and COM0 pass. A trailing dot or space is
    // refused because Windows drops it, and the name would come back changed.
    const std::vector<std::pair<std::string, bool>> cases = {
        {"report.final.docx", true},
        {"Ünïcode name", true},
        {"CONSOLE.txt", true},
        {"COM0", true},
        {"CON", false},
        {"con.txt", false},
        {"lpt9", false},
        {"Nul .tar.gz", false},
        {"COM1", false},
        {"name.", false},
        {"name ", false},
        {"a:b", false},
        {"a/b", false},
        {"a\\b", false},
        {"", false},
        {".", false},
        {"..", false},
        {std::string("a\0b", 3), false},
        {"tab\there", false},
        {"c1\xC2\x85", false},
        {"q?", false},
        {"pipe|", false},
        {"star*", false},
        {"\"q\"", false},
    };
    for (const auto& [name, valid] : cases) {
        SCOPED_TRACE(name);
        auto checked = rules::validate_portable_name_component(name);
        // Compares both ways, so a valid name that is refused fails the test just as an invalid
        // one that is let through.
        EXPECT_EQ(checked.has_value(), valid);
        if (!checked) {
            EXPECT_EQ(checked.error().kind(), ErrorKind::InvalidManagedName);
        }
    }
}

TEST(PortableNames, PartialAndTemporaryNamesAreNeverDocuments) {
    // The ending .partial counts, and so does a whole folder called temporary anywhere in the
    // path. The two names below merely contain those words and must stay visible, or real
    // documents would be skipped.
    EXPECT_TRUE(is_partial_or_temporary_name("changes/x/0001.partial"));
    EXPECT_TRUE(is_partial_or_temporary_name(".vantarel/temporary/abc/file.json"));
    EXPECT_FALSE(is_partial_or_temporary_name("changes/partial.json"));
    EXPECT_FALSE(is_partial_or_temporary_name("changes/temporary.json"));
}

TEST(CloudProvider, NoneOutsideEverySyncRootAndNamesAreTrimmedAndCut) {
    TempDir dir;
    // Asked before any seam is set, so this is the answer of the real detection for an ordinary
    // temporary folder.
    EXPECT_FALSE(detect_cloud_sync_provider(dir.path()));
    // Trimming has to come before cutting: 104 characters become 100 and then 80. Cut first, the
    // two leading spaces would use up part of the 80 and leave only 78 letters.
    std::string name = "  " + std::string(100, 'p') + "  ";
    // The lambda captures the name by reference, so assigning to it below changes what the same
    // seam reports.
    ScopedCloudSeam seam({{}, [&](const fs::path&) { return std::optional<std::string>(name); }});
    EXPECT_EQ(detect_cloud_sync_provider(dir.path()), std::string(80, 'p'));
    name = " \t ";
    // A name of nothing but white space is empty once trimmed and counts as no provider.
    EXPECT_FALSE(detect_cloud_sync_provider(dir.path()));
}

}  // namespace
}  // namespace vantarel::portable
