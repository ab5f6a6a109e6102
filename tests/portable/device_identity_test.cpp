// Device identity, its upgrades, and claims on a device id in a workspace, including two processes
// racing for one id and a claim interrupted before it was put in place.

#include "portable/device_identity.hpp"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <sstream>

#include "platform/file_faults.hpp"
#include "portable/portable_test_values.hpp"
#include "portable/workspace_documents.hpp"
#include "rules/canonical_text.hpp"
#include "support/hostile_workspace.hpp"
#include "support/temp_dir.hpp"

namespace vantarel::portable {
namespace {

using testing::kDevice;
using testing::kWorkspace;
using testing::read_text;

namespace fs = std::filesystem;
namespace ws = records::workspace;
using testing::TempDir;

// Exercises the two places a device identity lives: device.json in the installation's own data
// folder, and a claim file per device id inside a workspace shared by several installations.
// Loading creates, upgrades or refuses the local record; claiming then confirms the id in the
// workspace or, when another installation holds it, swaps in a fresh identity and stores that
// locally. The tests plant files directly, call one of these functions, and compare both the
// result and the bytes left on disk. The fork-based tests at the end cover a claim cut short and
// two claims made at once.
constexpr std::string_view kInstallation = "9a8b7c6d-5e4f-4a3b-8c2d-1e0f9a8b7c6d";

ws::WorkspaceManifest manifest() {
    return ws::WorkspaceManifest{std::string(ws::kWorkspaceManifestFormat), 1, std::string(kWorkspace),
                                 "2026-03-01T09:15:00.250Z", 1};
}

// A record that loads unchanged on the machine running the test, because its fingerprint is
// computed here and not fixed. Tests alter one part of it to see what that part decides.
ws::DeviceRecord device_record() {
    return ws::DeviceRecord{std::string(ws::kDeviceRecordFormat), std::string(kDevice), "2026-03-01T09:15:00.250Z",
                            std::string(kInstallation), compute_host_fingerprint()};
}

void write_record(const fs::path& file, const ws::DeviceRecord& record) {
    testing::write_bytes(file, *ws::to_indented_finite(record));
}

// Dereferences the result unchecked, so use it where the record must already exist and be
// readable.
ws::DeviceRecord stored_record(const fs::path& data) {
    return *read_workspace_document<ws::DeviceRecord>(data / "device.json", kSmallDocumentCap);
}

TEST(HostFingerprint, MatchesTheIndependentDerivation) {
    // Lines printed by tests/portable/golden/portable_refs.py.
    struct Case {
        std::optional<std::string> computer, hostname, kernel;
        std::string expected;
    };
    // The first two rows share a hash: "desk" counts the same from the kernel or from HOSTNAME,
    // and HOSTNAME wins over the kernel's "other". In the third, COMPUTERNAME wins over HOSTNAME.
    // With no name at all there is still a fingerprint. The split literal in the last row keeps
    // the "c" out of the hex escape.
    const std::vector<Case> cases = {
        {std::nullopt, std::nullopt, "desk", "sha256:d4469bd7efb59d9a6bb6528a652d13b4d2fad5ffe9df672e5da63fc2f372f10b"},
        {std::nullopt, "desk", "other", "sha256:d4469bd7efb59d9a6bb6528a652d13b4d2fad5ffe9df672e5da63fc2f372f10b"},
        {"OFFICE-PC", "desk", std::nullopt, "sha256:0955628c81b03334b9207044b1b3af80ac0c4e69b7fc435161c04a2b8757fc4f"},
        {std::nullopt, std::nullopt, std::nullopt,
         "sha256:9bf62d5be9276d17cebc84568aaa8274650e0588a9ca859092d8fb0f9fd75fe4"},
        {"R\xC3\xA9"
         "ception",
         std::nullopt, std::nullopt, "sha256:e2f6dcda4c44e258017817e6228395a398882106e1f8d84597b4cd3922003ad4"},
    };
    for (const Case& c : cases) {
        // Stands in for the process environment, so the result does not depend on variables set on
        // the test machine.
        const auto env = [&](const char* name) -> std::optional<std::string> {
            if (std::string_view(name) == "COMPUTERNAME") return c.computer;
            if (std::string_view(name) == "HOSTNAME") return c.hostname;
            return std::nullopt;
        };
        EXPECT_EQ(compute_host_fingerprint(env, [&] { return c.kernel; }), c.expected);
    }
    // With the real environment the value is unknown, but it must be stable, or each load would
    // look like a move to another computer.
    EXPECT_EQ(compute_host_fingerprint(), compute_host_fingerprint());
}

TEST(LoadOrCreateLocalDevice, CreatesOnceAndThenOnlyReads) {
    TempDir data;
    const LocalDeviceIdentity first = *load_or_create_local_device(data.path());
    const ws::DeviceRecord record = stored_record(data.path());
    EXPECT_EQ(record.device_id, first.device_id);
    EXPECT_EQ(record.installation_id, first.installation_id);
    EXPECT_EQ(record.host_fingerprint, compute_host_fingerprint());
    EXPECT_TRUE(rules::require_canonical_uuid(first.device_id));
    // Comparing the whole text also covers the creation time, which a second creation would
    // change.
    const std::string bytes = read_text(data / "device.json");
    EXPECT_EQ(*load_or_create_local_device(data.path()), first);
    EXPECT_EQ(read_text(data / "device.json"), bytes);
}

TEST(LoadOrCreateLocalDevice, UpgradesAndRenewsByTheRecordItFinds) {
    struct Case {
        std::string name;
        std::function<void(ws::DeviceRecord&)> change;
        // Whether the loaded ids should equal the planted ones; false means that a new id must
        // have replaced it.
        bool keeps_device;
        bool keeps_installation;
    };
    // A missing fingerprint or installation id renews the installation id but keeps the device id.
    // A fingerprint that is present but different means the record came from another computer, so
    // both ids are renewed.
    const std::vector<Case> cases = {
        {"unchanged", [](ws::DeviceRecord&) {}, true, true},
        {"no fingerprint", [](ws::DeviceRecord& r) { r.host_fingerprint.reset(); }, true, false},
        {"no fingerprint, no installation",
         [](ws::DeviceRecord& r) {
             r.host_fingerprint.reset();
             r.installation_id.reset();
         },
         true, false},
        {"another computer", [](ws::DeviceRecord& r) { r.host_fingerprint = "sha256:" + std::string(64, '0'); }, false,
         false},
        {"no installation", [](ws::DeviceRecord& r) { r.installation_id.reset(); }, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir data;
        ws::DeviceRecord record = device_record();
        c.change(record);
        write_record(data / "device.json", record);
        const LocalDeviceIdentity identity = *load_or_create_local_device(data.path());
        EXPECT_EQ(identity.device_id == kDevice, c.keeps_device);
        // Compares two booleans, so a case fails both when an id is lost and when it is kept
        // wrongly.
        EXPECT_EQ(identity.installation_id == kInstallation, c.keeps_installation);
        // Reading the file back shows that the upgrade was stored and not just returned; otherwise
        // the next load would make yet another installation id.
        const ws::DeviceRecord stored = stored_record(data.path());
        EXPECT_EQ(stored.device_id, identity.device_id);
        EXPECT_EQ(stored.installation_id, identity.installation_id);
        EXPECT_EQ(stored.host_fingerprint, compute_host_fingerprint());
        // The creation time belongs to the device id: it survives an installation renewal and is
        // replaced together with the device id.
        EXPECT_EQ(stored.created_at == "2026-03-01T09:15:00.250Z", c.keeps_device);
    }
}

TEST(LoadOrCreateLocalDevice, RefusesBadRecordsAndRewritesNothing) {
    struct Case {
        std::string name;
        std::function<void(ws::DeviceRecord&)> change;
        ErrorKind expected;
    };
    // Malformed ids are reported as invalid metadata, while a wrong format name or an unreadable
    // time counts as corrupt data. An upper-case id is refused, not lowered to the canonical form.
    const std::vector<Case> cases = {
        {"upper-case device id", [](ws::DeviceRecord& r) { r.device_id = "0B5C3A4E-8A51-4C4B-9F0E-2D6F1F3C7A10"; },
         ErrorKind::InvalidWorkspaceMetadata},
        {"braced installation id",
         [](ws::DeviceRecord& r) { r.installation_id = "{" + std::string(kInstallation) + "}"; },
         ErrorKind::InvalidWorkspaceMetadata},
        {"another format", [](ws::DeviceRecord& r) { r.format = "vantarel.local-device2"; }, ErrorKind::CorruptData},
        {"no time", [](ws::DeviceRecord& r) { r.created_at = "yesterday"; }, ErrorKind::CorruptData},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir data;
        ws::DeviceRecord record = device_record();
        c.change(record);
        write_record(data / "device.json", record);
        // Taken before the load, since a refused record must stay on disk exactly as found and not
        // be replaced by a new identity.
        const std::string before = read_text(data / "device.json");
        auto loaded = load_or_create_local_device(data.path());
        ASSERT_FALSE(loaded);
        EXPECT_EQ(loaded.error().kind(), c.expected);
        EXPECT_EQ(read_text(data / "device.json"), before);
    }
}

TEST(LoadOrCreateLocalDevice, AnswersEachHostileFileWithItsKind) {
    const std::string valid = *ws::to_indented_finite(device_record());
    for (const auto& hostile : testing::hostile_document_files(valid, kSmallDocumentCap)) {
        if (hostile.name == "missing") continue;  // a missing record is made
        SCOPED_TRACE(hostile.name);
        TempDir data;
        hostile.plant(data / "device.json");
        auto loaded = load_or_create_local_device(data.path());
        // No expected kind marks a file that must load despite its form, and it must yield the
        // planted id, not a newly made one.
        if (!hostile.expected) {
            ASSERT_TRUE(loaded);
            EXPECT_EQ(loaded->device_id, kDevice);
        } else {
            ASSERT_FALSE(loaded);
            EXPECT_EQ(loaded.error().kind(), *hostile.expected);
        }
    }
}

// Gives each test one installation's data folder and one workspace folder. The claim call changes
// the identity it is given, so tests that claim repeatedly pass a copy to start again from the
// same ids.
class ClaimTest : public ::testing::Test {
protected:
    ClaimTest() { fs::create_directories(root.path()); }
    LocalDeviceIdentity identity{std::string(kDevice), std::string(kInstallation)};
    TempDir data;
    TempDir root;
    fs::path claim_path(std::string_view device) const { return device_claim_path(root.path(), device); }
    // Builds a claim in this workspace for the given pair of ids; tests vary one of them or edit
    // the result before planting it.
    ws::WorkspaceDeviceClaim claim_of(std::string_view device, std::string_view installation) const {
        return ws::WorkspaceDeviceClaim{std::string(ws::kWorkspaceDeviceClaimFormat),
                                        1,
                                        std::string(kWorkspace),
                                        std::string(device),
                                        std::string(installation),
                                        "2026-03-01T09:15:00.250Z"};
    }
};

TEST_F(ClaimTest, FirstClaimIsCreatedAndThenConfirmed) {
    ASSERT_TRUE(claim_workspace_device(data.path(), root.path(), manifest(), identity));
    EXPECT_EQ(identity.device_id, kDevice);
    const auto claim = read_device_claim(claim_path(kDevice));
    ASSERT_TRUE(claim);
    // The creation time is copied from the claim itself because it can't be known beforehand; the
    // other members are compared for real.
    EXPECT_EQ(*claim,
              (ws::WorkspaceDeviceClaim{std::string(ws::kWorkspaceDeviceClaimFormat), 1, std::string(kWorkspace),
                                        std::string(kDevice), std::string(kInstallation), claim->created_at}));
    // A repeated claim by the holder succeeds without touching the file, so the original creation
    // time stays.
    const std::string bytes = read_text(claim_path(kDevice));
    ASSERT_TRUE(claim_workspace_device(data.path(), root.path(), manifest(), identity));
    EXPECT_EQ(read_text(claim_path(kDevice)), bytes);
    EXPECT_FALSE(fs::exists(data / "device.json"));  // nothing to renew
}

TEST_F(ClaimTest, AnIdHeldByAnotherInstallationIsGivenUp) {
    // The folders must exist before a claim can be planted, as no claim call has made them yet.
    ASSERT_TRUE(prepare_workspace_metadata_layout(root.path(), kDevice));
    const auto other = claim_of(kDevice, "11111111-2222-4333-8444-555555555555");
    testing::write_bytes(claim_path(kDevice), *ws::to_indented_finite(other));
    const std::string before = read_text(claim_path(kDevice));
    ASSERT_TRUE(claim_workspace_device(data.path(), root.path(), manifest(), identity));
    // Losing the device id also renews the installation id, so neither half of the old identity is
    // used again.
    EXPECT_NE(identity.device_id, kDevice);
    EXPECT_NE(identity.installation_id, kInstallation);
    // The holder's claim stays byte for byte; the newcomer gets a second claim file under its new
    // id.
    EXPECT_EQ(read_text(claim_path(kDevice)), before);
    EXPECT_EQ(read_device_claim(claim_path(identity.device_id))->installation_id, identity.installation_id);
    // The new identity must reach device.json too, or the next load would bring back the id that
    // was just given up.
    const ws::DeviceRecord stored = stored_record(data.path());
    EXPECT_EQ(stored.device_id, identity.device_id);
    EXPECT_EQ(stored.installation_id, identity.installation_id);
}

// Unlike a valid claim by another installation, which leads to a new identity, a claim that
// contradicts its own place or can't be read is an error. Renewing here would hide a damaged or
// misplaced workspace folder.
TEST_F(ClaimTest, ForeignOrBrokenClaimsAreNeverOverwritten) {
    struct Case {
        std::string name;
        std::function<void(const fs::path&)> plant;
    };
    const std::vector<Case> cases = {
        {"another workspace",
         [&](const fs::path& p) {
             auto claim = claim_of(kDevice, kInstallation);
             claim.workspace_id = "7f1c2b9e-3d44-4a8e-b1a5-0c7d9e2f4b61";
             testing::write_bytes(p, *ws::to_indented_finite(claim));
         }},
        {"another device",
         [&](const fs::path& p) {
             testing::write_bytes(
                 p, *ws::to_indented_finite(claim_of("1b5c3a4e-8a51-4c4b-9f0e-2d6f1f3c7a10", kInstallation)));
         }},
        {"a folder", [](const fs::path& p) { fs::create_directory(p); }},
        {"truncated", [&](const fs::path& p) { testing::write_bytes(p, "{\"format\": "); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own workspace, while the data folder is shared. That works because no
        // case may write device.json, which the last check confirms.
        TempDir workspace;
        ASSERT_TRUE(prepare_workspace_metadata_layout(workspace.path(), kDevice));
        const fs::path path = device_claim_path(workspace.path(), kDevice);
        c.plant(path);
        LocalDeviceIdentity mine = identity;
        auto claimed = claim_workspace_device(data.path(), workspace.path(), manifest(), mine);
        ASSERT_FALSE(claimed);
        EXPECT_EQ(claimed.error().kind(), ErrorKind::InvalidWorkspaceMetadata);
        // A failed claim must leave the caller's identity as it was, both in memory and on disk.
        EXPECT_EQ(mine, identity);
        EXPECT_FALSE(fs::exists(data / "device.json"));
    }
}

// A claim interrupted at any step (the process killed before its rename, or a failing write, flush or
// rename) never leaves a half claim under the final name, and the next attempt claims cleanly.
TEST_F(ClaimTest, AnInterruptedClaimLeavesNoHalfClaim) {
    // A real child process is needed because the interruption ends the process itself, which would
    // otherwise take the test runner with it.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The callback ends the child at the rename step, after the claim was written but before
        // it has its final name. Using _exit skips destructors, so the child doesn't remove the
        // temporary folders that the parent still uses.
        platform::ScopedFileFault crash(
            platform::FileFault{platform::FileStep::Rename, 0, "installation.json", 0, false, [] { ::_exit(0); }});
        LocalDeviceIdentity mine{std::string(kDevice), std::string(kInstallation)};
        (void)claim_workspace_device(data.path(), root.path(), manifest(), mine);
        ::_exit(3);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Status 0 means that the callback ran; 3 would mean the claim call returned without reaching
    // that rename, and the test would have proved nothing.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_FALSE(fs::exists(claim_path(kDevice)));

    for (const platform::FileStep step :
         {platform::FileStep::WriteFile, platform::FileStep::FlushFile, platform::FileStep::Rename}) {
        // Declared inside the loop so that each fault ends with its pass and the final claim runs
        // without one.
        platform::ScopedFileFault fault(platform::FileFault{step, EIO, "", 0, false, {}});
        LocalDeviceIdentity mine = identity;
        auto claimed = claim_workspace_device(data.path(), root.path(), manifest(), mine);
        ASSERT_FALSE(claimed);
        EXPECT_EQ(claimed.error().kind(), ErrorKind::Io);
        EXPECT_FALSE(fs::exists(claim_path(kDevice)));
    }
    // Runs in the same folders after the killed child and three failed attempts, so anything they
    // left behind must not block the claim or cost the device its id.
    ASSERT_TRUE(claim_workspace_device(data.path(), root.path(), manifest(), identity));
    EXPECT_EQ(identity.device_id, kDevice);
    EXPECT_EQ(read_device_claim(claim_path(kDevice))->installation_id, kInstallation);
}

// Two installations that present one device id claim the workspace at the same moment: exactly one keeps
// the id; the other takes a fresh identity with a claim of its own.
TEST(ClaimRace, TwoProcessesClaimingOneIdSettleOnOneOwner) {
    TempDir root;
    TempDir data_a;
    TempDir data_b;
    const std::string installation_a = "aaaaaaaa-0000-4000-8000-000000000001";
    const std::string installation_b = "bbbbbbbb-0000-4000-8000-000000000002";
    // A start gate: both children block on reading this pipe until the parent has forked them
    // both, which brings their claims close together in time.
    int go[2];
    ASSERT_EQ(::pipe(go), 0);
    std::vector<pid_t> children;
    // The pair holds pointers so that the folders are shared with the parent and not copied.
    for (const auto& [data, installation] : {std::pair{&data_a, installation_a}, std::pair{&data_b, installation_b}}) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(go[1]);
            char start = 0;
            // One byte releases one child. If the parent ends without writing, the read reports
            // end of file and the child leaves with 4 instead of waiting for ever.
            if (::read(go[0], &start, 1) != 1) ::_exit(4);
            LocalDeviceIdentity mine{std::string(kDevice), installation};
            auto claimed = claim_workspace_device(data->path(), root.path(), manifest(), mine);
            if (!claimed) ::_exit(2);
            // The claim changes the identity in the child's memory only, so the outcome goes back
            // to the parent through a file in that child's data folder.
            testing::write_bytes(data->path() / "identity.txt", mine.device_id + " " + mine.installation_id);
            ::_exit(0);
        }
        children.push_back(child);
    }
    ::close(go[0]);
    // Two bytes for two children; a single one would leave the second child without a start.
    ASSERT_EQ(::write(go[1], "xx", 2), 2);
    ::close(go[1]);
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status)) << status;
        // Both must succeed: losing the race is not an error, as the loser claims under a new id.
        // Status 2 would mean a refused claim.
        ASSERT_EQ(WEXITSTATUS(status), 0);
    }
    const std::string a = read_text(data_a / "identity.txt");
    const std::string b = read_text(data_b / "identity.txt");
    const std::string kept = std::string(kDevice);
    const bool a_kept = a.starts_with(kept);
    // Inequality of two booleans means exactly one is true, so both keeping the id fails, and so
    // does neither.
    EXPECT_NE(a_kept, b.starts_with(kept));
    const auto owner = read_device_claim(device_claim_path(root.path(), kDevice));
    ASSERT_TRUE(owner);
    // The claim on disk must name the same winner as the children's own reports.
    EXPECT_EQ(owner->installation_id, a_kept ? installation_a : installation_b);
    const std::string renewed = a_kept ? b : a;
    // The file holds the device id, a space, then the installation id; the part after the space is
    // compared below.
    const std::string renewed_device = renewed.substr(0, renewed.find(' '));
    const auto second = read_device_claim(device_claim_path(root.path(), renewed_device));
    ASSERT_TRUE(second);
    EXPECT_EQ(second->installation_id, renewed.substr(renewed.find(' ') + 1));
}

}  // namespace
}  // namespace vantarel::portable
