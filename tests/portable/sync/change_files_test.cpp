// Change files as another device or program may leave them: which the listing takes, which the bounded
// reader and the envelope checks refuse, and the location rule between a file's name and its envelope.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "portable/envelope_checks.hpp"
#include "portable/sync/change_files.hpp"
#include "portable/sync/payload_members.hpp"
#include "portable/workspace_documents.hpp"
#include "support/hostile_workspace.hpp"
#include "sync_test_support.hpp"
#include "util/hex.hpp"

namespace vantarel::portable::sync {
namespace {

namespace fs = std::filesystem;
namespace ws = records::workspace;
using namespace testing;
using ::vantarel::testing::hostile_device_folder_entries;
using ::vantarel::testing::hostile_device_folders;
using ::vantarel::testing::hostile_document_files;
using ::vantarel::testing::HostileEntry;
using ::vantarel::testing::HostileFile;
using ::vantarel::testing::write_bytes;

// One operation id serves all envelopes here, so that expected file names can be spelled out:
// twenty digits of sequence, a hyphen, this id and ".json".
constexpr const char* kOperation = "00112233-4455-4677-8899-aabbccddeeff";

// The digest is set last because it covers the other members. It is taken as if its own member
// were empty, so an envelope that already has one can be sealed again after a change. The result
// is dereferenced unchecked: pass only envelopes that can be digested.
ws::ChangeEnvelope sealed(ws::ChangeEnvelope envelope) {
    envelope.integrity_sha256 = util::hex_lower(util::ByteView(*envelope_integrity_digest(envelope)));
    return envelope;
}

// The baseline that the refusal tests alter, so it has to meet the checks by itself. The device's
// own vector clock entry repeats the sequence, because an envelope where the two differ is
// refused. Whoever changes the result has to seal it again.
ws::ChangeEnvelope valid_envelope(std::uint64_t sequence = 7) {
    ws::ChangeEnvelope envelope;
    envelope.format = std::string(ws::kChangeEnvelopeFormat);
    envelope.schema_version = 1;
    envelope.protocol_version = 1;
    envelope.workspace_id = kWorkspaceId;
    envelope.operation_id = kOperation;
    envelope.device_id = kDevice;
    envelope.sequence = sequence;
    envelope.lamport_clock = 3;
    envelope.vector_clock = {{kDevice, sequence}};
    envelope.created_at = "2026-12-16T15:10:24.125Z";
    envelope.mutations = {{ws::MutationKind::Tombstone, "light", "L-1", std::nullopt}};
    return sealed(envelope);
}

// The indented form is also the one the publication writes to disk.
std::string file_text(const ws::ChangeEnvelope& envelope) { return *ws::to_indented_finite(envelope); }

class ChangeFiles : public ::testing::Test {
protected:
    TempDir root;
    // Built from the path of root, which therefore has to be declared before it.
    ActiveWorkspaceLayout workspace = workspace_at(root.path());
    fs::path changes() const { return workspace.metadata_root / "changes"; }
};

TEST_F(ChangeFiles, TheListingTakesPlainJsonFilesOfCanonicalDeviceFoldersOnly) {
    const std::string name = change_file_name(7, kOperation);
    ASSERT_EQ(name, "00000000000000000007-00112233-4455-4677-8899-aabbccddeeff.json");
    // A good name and good contents are handed to the helper, and each entry gets a workspace of
    // its own, so the count of 1 or 0 speaks for that entry alone.
    for (const HostileEntry& entry : hostile_device_folder_entries(name, file_text(valid_envelope()))) {
        SCOPED_TRACE(entry.name);
        TempDir other;
        const ActiveWorkspaceLayout fresh = workspace_at(other.path());
        entry.plant(fresh.metadata_root / "changes" / kDevice);
        auto listed = list_change_files(fresh);
        // An unwanted entry is passed over, not reported: one odd entry must not fail the whole
        // call.
        ASSERT_TRUE(listed);
        EXPECT_EQ(listed->size(), entry.listed ? 1u : 0u);
    }
    for (const HostileEntry& entry :
         hostile_device_folders("aaaaaaaa-0000-4000-8000-000000000001", name, file_text(valid_envelope()))) {
        SCOPED_TRACE(entry.name);
        TempDir other;
        const ActiveWorkspaceLayout fresh = workspace_at(other.path());
        // Planted one level higher than in the first loop: here the entry takes the place of a
        // device folder, so the folder itself is judged.
        entry.plant(fresh.metadata_root / "changes");
        auto listed = list_change_files(fresh);
        ASSERT_TRUE(listed);
        EXPECT_EQ(listed->size(), entry.listed ? 1u : 0u);
    }
}

TEST_F(ChangeFiles, TheListingIsSortedAndStopsAt2048Files) {
    // The later device comes first and the files are written from 1500 down to 1, so a sorted
    // result cannot be mere creation order. Two folders of 1500 make 3000 files, 952 more than the
    // listing returns.
    const std::vector<std::string> devices = {"cccccccc-0000-4000-8000-000000000003",
                                              "aaaaaaaa-0000-4000-8000-000000000001"};
    for (const std::string& device : devices) {
        fs::create_directories(changes() / device);
        // "{}" is no envelope, yet these files are listed: contents are left to the reader and the
        // checks.
        for (int i = 1500; i >= 1; --i) write_bytes(changes() / device / change_file_name(i, kOperation), "{}");
    }
    auto listed = list_change_files(workspace);
    ASSERT_TRUE(listed);
    ASSERT_EQ(listed->size(), 2048u);
    EXPECT_TRUE(std::is_sorted(listed->begin(), listed->end()));
    auto missing = list_change_files(workspace_at(TempDir().path()));
    EXPECT_TRUE(missing || missing.error().kind() == ErrorKind::Io);
}

TEST_F(ChangeFiles, TheBoundedReaderRefusesHostileFiles) {
    const std::string valid = file_text(valid_envelope());
    for (const HostileFile& hostile : hostile_document_files(valid, kChangeFileCap)) {
        SCOPED_TRACE(hostile.name);
        TempDir folder;
        const fs::path path = folder / "change.json";
        hostile.plant(path);
        auto read = read_envelope_file_bounded(path, kChangeFileCap);
        // An empty expectation marks a file the reader has to accept. With a value, the refusal
        // must be of that very kind.
        if (!hostile.expected) {
            EXPECT_TRUE(read);
            continue;
        }
        ASSERT_FALSE(read);
        EXPECT_EQ(read.error().kind(), *hostile.expected);
    }
}

TEST_F(ChangeFiles, EnvelopeChecksRefuseWhatNoWriterWrites) {
    struct Case {
        const char* name;
        std::function<void(ws::ChangeEnvelope&)> change;
        // True puts a fresh digest on the altered envelope, so the refusal has to come from the
        // rule under test. It is false where the digest itself is the subject: sealing again would
        // write it in lower case, or make it match the changed clock.
        bool reseal;
        ErrorKind expected;
    };
    const std::vector<Case> cases = {
        {"513 mutations",
         [](ws::ChangeEnvelope& e) {
             // One more than the 512 mutations the publication packs into one envelope.
             e.mutations.assign(513, {ws::MutationKind::Tombstone, "light", "L", std::nullopt});
         },
         true, ErrorKind::InvalidWorkspaceMetadata},
        {"no mutation", [](ws::ChangeEnvelope& e) { e.mutations.clear(); }, true, ErrorKind::InvalidWorkspaceMetadata},
        {"protocol 2", [](ws::ChangeEnvelope& e) { e.protocol_version = 2; }, true,
         ErrorKind::InvalidWorkspaceMetadata},
        {"upper-case digest",
         [](ws::ChangeEnvelope& e) {
             // toupper is undefined for a negative char, hence the cast. Only letters change, so
             // the digest still means the same number and is refused for its spelling alone.
             for (char& c : e.integrity_sha256) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
         },
         false, ErrorKind::InvalidWorkspaceMetadata},
        {"own clock entry differs", [](ws::ChangeEnvelope& e) { e.vector_clock[kDevice] = 6; }, true,
         ErrorKind::InvalidWorkspaceMetadata},
        {"tombstone with payload", [](ws::ChangeEnvelope& e) { e.mutations[0].payload = json::Tree(); }, true,
         ErrorKind::InvalidWorkspaceMetadata},
        {"changed after sealing", [](ws::ChangeEnvelope& e) { e.lamport_clock = 4; }, false,
         ErrorKind::InvalidWorkspaceMetadata},
    };
    for (const Case& c : cases) {
        ws::ChangeEnvelope envelope = valid_envelope();
        c.change(envelope);
        if (c.reseal) envelope = sealed(envelope);
        // Written as another device would and read back through the file reader.
        TempDir folder;
        write_bytes(folder / "change.json", file_text(envelope));
        auto read = read_envelope_file_bounded(folder / "change.json", kChangeFileCap);
        // The bounded reader takes all of these files; it is validate_change_envelope that refuses
        // them. A successful read alone therefore says nothing about these rules.
        ASSERT_TRUE(read) << c.name;
        auto valid = validate_change_envelope(*read, kWorkspaceId);
        ASSERT_FALSE(valid) << c.name;
        EXPECT_EQ(valid.error().kind(), c.expected) << c.name;
    }
}

// Two envelopes whose integers differ only beyond 2^53 would share a digest (every number is digested as
// its nearest double): a file with such an integer anywhere is refused as corrupt, and an envelope built
// with one fails its own checks; 2^53 - 1 still reads and validates.
TEST_F(ChangeFiles, IntegersBeyondTheExactRangeAreRefused) {
    // This is 9007199254740991. One step further, doubles stop telling neighbours apart:
    // 9007199254740992 and 9007199254740993 both become 9007199254740992, so 2^53 itself is
    // already refused.
    constexpr std::uint64_t kExact = (std::uint64_t{1} << 53) - 1;
    // Makes the mutation an upsert, since a tombstone with a payload would be refused whatever its
    // number.
    const auto with_payload_number = [](ws::ChangeEnvelope& e, std::int64_t number) {
        json::Document doc;
        doc.set_root(object_of(doc, {{"id", string_in(doc, "L-1")}, {"grid_x", json::Value::integer(number)}}));
        e.mutations = {{ws::MutationKind::Upsert, "light", "L-1", json::Tree(std::move(doc))}};
    };
    // Each place avoids breaking another rule: the sequence also goes into the device's own clock
    // entry, because a mismatch would be refused with the same error kind and hide the result.
    const std::vector<std::pair<const char*, std::function<void(ws::ChangeEnvelope&, std::uint64_t)>>> places = {
        {"sequence",
         [](ws::ChangeEnvelope& e, std::uint64_t n) {
             e.sequence = n;
             e.vector_clock[kDevice] = n;
         }},
        {"lamport clock", [](ws::ChangeEnvelope& e, std::uint64_t n) { e.lamport_clock = n; }},
        {"clock counter",
         [](ws::ChangeEnvelope& e, std::uint64_t n) { e.vector_clock["ffffffff-ffff-4fff-8fff-ffffffffffff"] = n; }},
        {"payload",
         [&](ws::ChangeEnvelope& e, std::uint64_t n) { with_payload_number(e, static_cast<std::int64_t>(n)); }},
        {"negative payload",
         [&](ws::ChangeEnvelope& e, std::uint64_t n) { with_payload_number(e, -static_cast<std::int64_t>(n)); }},
    };
    for (const auto& [place, set] : places) {
        // The last good value, the first bad one and one far beyond. 2^62 has an exact double, yet
        // it is refused: the limit is on the range, not on whether one value survives the
        // conversion. It also fits the signed integer the payload cases cast to.
        for (const std::uint64_t number : {kExact, kExact + 1, std::uint64_t{1} << 62}) {
            ws::ChangeEnvelope envelope = valid_envelope();
            set(envelope, number);
            envelope = sealed(envelope);
            TempDir folder;
            write_bytes(folder / "change.json", file_text(envelope));
            auto read = read_envelope_file_bounded(folder / "change.json", kChangeFileCap);
            const auto valid = validate_change_envelope(envelope, kWorkspaceId);
            if (number == kExact) {
                ASSERT_TRUE(read) << place;
                EXPECT_TRUE(validate_change_envelope(*read, kWorkspaceId)) << place;
                EXPECT_TRUE(valid) << place;
                continue;
            }
            ASSERT_FALSE(read) << place << " " << number;
            EXPECT_EQ(read.error().kind(), ErrorKind::InvalidWorkspaceMetadata) << place << " " << number;
            // For the two payload places only the file read is held to refuse; the check of the
            // envelope in memory is asserted for the sequence and the clocks.
            if (std::string_view(place).find("payload") == std::string_view::npos) {
                ASSERT_FALSE(valid) << place << " " << number;
                EXPECT_EQ(valid.error().kind(), ErrorKind::InvalidWorkspaceMetadata) << place << " " << number;
            }
        }
    }
}

TEST_F(ChangeFiles, AFileMustLieWhereItsEnvelopeSays) {
    const ws::ChangeEnvelope envelope = valid_envelope();
    const fs::path own = changes() / kDevice;
    EXPECT_TRUE(verify_change_file_location(own / change_file_name(7, kOperation), envelope));
    // The same number and operation without the zero padding: the name has to match as text, not
    // just by its number.
    EXPECT_FALSE(verify_change_file_location(own / (std::string("7-") + kOperation + ".json"), envelope));
    EXPECT_FALSE(verify_change_file_location(
        changes() / "aaaaaaaa-0000-4000-8000-000000000001" / change_file_name(7, kOperation), envelope));
    EXPECT_FALSE(verify_change_file_location(own / change_file_name(8, kOperation), envelope));

    // With no change file at all the answer is a plain false, not an error.
    EXPECT_FALSE(*workspace_has_valid_change_file(workspace));
    write_bytes(own / change_file_name(8, kOperation), file_text(envelope));  // misnamed
    EXPECT_FALSE(*workspace_has_valid_change_file(workspace));
    // The misnamed file is still there: one well-placed envelope is enough, and a bad neighbour
    // does not spoil the answer.
    write_bytes(own / change_file_name(7, kOperation), file_text(envelope));
    EXPECT_TRUE(*workspace_has_valid_change_file(workspace));
}

}  // namespace
}  // namespace vantarel::portable::sync
