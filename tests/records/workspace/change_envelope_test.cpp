/*
 * Pins the change envelope's file form, canonical form and SHA-256 digest against fixed texts,
 * then checks what the strict reader refuses. One peer document drives the golden tests: it is
 * read into an envelope, written back in both forms and hashed. The digest covers the canonical
 * text with the envelope's own digest member emptied, so a change to sorting, number format or
 * null handling shows up there. The remaining tests start from a small envelope built in memory
 * and vary one aspect at a time, ending with the vector clock's separate text form.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "records/workspace/change_envelope.hpp"
#include "test_support.hpp"

namespace vantarel::records::workspace {
namespace {

using testing::canonical;
using testing::read_ok;
using testing::refusal;
using testing::tree;
using testing::written;

// A peer's change file: members out of order, vector clock keys descending, a payload with escapes,
// floats, nested objects and names whose byte order differs from their UTF-16 order.
constexpr std::string_view kPeerFile = R"({
  "mutations": [
    {"payload": {"name": "Hall \"A\"\n", "width": 12.5, "height": 3, "tags": ["x", "\u00e9"], "b": null,
                 "z": {"k": 1e30}, "Ａ": 1, "😀": 2},
     "entityId": "r-1", "kind": "upsert", "entityKind": "room"},
    {"kind": {"tombstone": null}, "entityKind": "poster", "entityId": "p-9", "payload": null}
  ],
  "vectorClock": {"f0000000-0000-4000-8000-000000000001": 7, "a3b4c5d6-e7f8-4901-8234-56789abcdef0": 42},
  "integritySha256": "c585cbeb5e2ea83e043ebd6dca3727051edcd31f088772da968f5be7c858f926",
  "format": "vantarel.workspace-change", "schemaVersion": 1, "protocolVersion": 1,
  "workspaceId": "7f1c2a9e-3b4d-4e5f-8a6b-0c1d2e3f4a5b",
  "operationId": "0190f3a2-5b6c-7d8e-9f01-23456789abcd",
  "deviceId": "a3b4c5d6-e7f8-4901-8234-56789abcdef0",
  "sequence": 42, "lamportClock": 108, "createdAt": "2026-01-31T12:00:00.000Z"
})";

// The digest input of that envelope (its integritySha256 emptied), byte for byte.
constexpr std::string_view kGoldenDigestInput =
    R"({"createdAt":"2026-01-31T12:00:00.000Z","deviceId":"a3b4c5d6-e7f8-4901-8234-56789abcdef0",)"
    R"("format":"vantarel.workspace-change","integritySha256":"","lamportClock":108,"mutations":[)"
    R"({"entityId":"r-1","entityKind":"room","kind":"upsert","payload":{"b":null,"height":3,)"
    R"("name":"Hall \"A\"\n","tags":["x","é"],"width":12.5,"z":{"k":1e+30},"😀":2,"Ａ":1}},)"
    R"({"entityId":"p-9","entityKind":"poster","kind":"tombstone"}],)"
    R"("operationId":"0190f3a2-5b6c-7d8e-9f01-23456789abcd","protocolVersion":1,"schemaVersion":1,)"
    R"("sequence":42,"vectorClock":{"a3b4c5d6-e7f8-4901-8234-56789abcdef0":42,)"
    R"("f0000000-0000-4000-8000-000000000001":7},"workspaceId":"7f1c2a9e-3b4d-4e5f-8a6b-0c1d2e3f4a5b"})";

// The same value stands in the peer file and in the golden file. If the digest input changes on
// purpose, all of these constants have to change together.
constexpr std::string_view kGoldenDigest = "c585cbeb5e2ea83e043ebd6dca3727051edcd31f088772da968f5be7c858f926";

// The same envelope as this system writes the change file.
constexpr std::string_view kGoldenFile = R"({
  "format": "vantarel.workspace-change",
  "schemaVersion": 1,
  "protocolVersion": 1,
  "workspaceId": "7f1c2a9e-3b4d-4e5f-8a6b-0c1d2e3f4a5b",
  "operationId": "0190f3a2-5b6c-7d8e-9f01-23456789abcd",
  "deviceId": "a3b4c5d6-e7f8-4901-8234-56789abcdef0",
  "sequence": 42,
  "lamportClock": 108,
  "vectorClock": {
    "a3b4c5d6-e7f8-4901-8234-56789abcdef0": 42,
    "f0000000-0000-4000-8000-000000000001": 7
  },
  "createdAt": "2026-01-31T12:00:00.000Z",
  "mutations": [
    {
      "kind": "upsert",
      "entityKind": "room",
      "entityId": "r-1",
      "payload": {
        "b": null,
        "height": 3,
        "name": "Hall \"A\"\n",
        "tags": [
          "x",
          "é"
        ],
        "width": 12.5,
        "z": {
          "k": 1e30
        },
        "Ａ": 1,
        "😀": 2
      }
    },
    {
      "kind": "tombstone",
      "entityKind": "poster",
      "entityId": "p-9"
    }
  ],
  "integritySha256": "c585cbeb5e2ea83e043ebd6dca3727051edcd31f088772da968f5be7c858f926"
})";

// A minimal valid envelope with its digest left empty. The refusal cases search its written text
// for pieces such as `"sequence": 1`, so changing a value here can break their patterns.
ChangeEnvelope small_envelope() {
    ChangeEnvelope e;
    e.format = std::string(kChangeEnvelopeFormat);
    e.schema_version = 1;
    e.protocol_version = 1;
    e.workspace_id = "w";
    e.operation_id = "o";
    e.device_id = "d";
    e.sequence = 1;
    e.lamport_clock = 1;
    e.vector_clock = {{"d", 1}};
    e.created_at = "2026-01-31T12:00:00.000Z";
    // The payload mixes an integer, a float and a string, so round trips cover each of these
    // kinds.
    e.mutations.push_back(EntityMutation{MutationKind::Upsert, "room", "r", tree(R"({"a":[1,2.5,"x"]})")});
    return e;
}

TEST(ChangeEnvelope, GoldenCanonicalFormAndDigest) {
    ChangeEnvelope envelope = read_ok<ChangeEnvelope>(kPeerFile);
    ASSERT_EQ(envelope.mutations.size(), 2u);
    // The peer spells the tombstone as `{"tombstone": null}` and gives a null payload. Both are
    // accepted; the kind comes out as a plain string and the payload as absent.
    EXPECT_FALSE(envelope.mutations[1].payload.has_value());

    ChangeEnvelope copy = envelope;
    // A digest cannot cover its own value, so the member is emptied, not removed: the golden input
    // still contains it with an empty string.
    copy.integrity_sha256.clear();
    EXPECT_EQ(canonical(copy), kGoldenDigestInput);

    auto digest = integrity_sha256(envelope);
    ASSERT_TRUE(digest.has_value());
    EXPECT_EQ(*digest, kGoldenDigest);
    // The computed digest must also equal the one the peer stored, which shows that the peer's
    // member order and spacing have no influence.
    EXPECT_EQ(*digest, envelope.integrity_sha256);
}

TEST(ChangeEnvelope, GoldenFileForm) {
    ChangeEnvelope envelope = read_ok<ChangeEnvelope>(kPeerFile);
    // The file form keeps declared member order but sorts payload names by bytes, so "Ａ" (UTF-8
    // starting EF) precedes "😀" (F0). The canonical form sorts by UTF-16 units, where the emoji's
    // D83D comes before FF21, and the two swap places. Floats differ as well: 1e30 here, 1e+30
    // there.
    EXPECT_EQ(written(envelope), kGoldenFile);
    testing::expect_round_trip(envelope);
}

TEST(ChangeEnvelope, DigestIgnoresOnlyItsOwnMember) {
    const ChangeEnvelope base = read_ok<ChangeEnvelope>(kPeerFile);
    const std::string digest = integrity_sha256(base).value();

    ChangeEnvelope other_digest = base;
    // Another stored digest must leave the result unchanged, otherwise a reader could not
    // recompute the value and compare it.
    other_digest.integrity_sha256 = std::string(64, '0');
    EXPECT_EQ(integrity_sha256(other_digest).value(), digest);

    ChangeEnvelope reordered = base;
    // Mutations are a list, so their order is part of what is hashed, unlike the order of object
    // members.
    std::swap(reordered.mutations[0], reordered.mutations[1]);
    EXPECT_NE(integrity_sha256(reordered).value(), digest);

    ChangeEnvelope payload_changed = base;
    payload_changed.mutations[0].payload = tree(R"({"name":"Hall \"A\"\n","width":12.25})");
    EXPECT_NE(integrity_sha256(payload_changed).value(), digest);

    ChangeEnvelope sequence_changed = base;
    // From 42 to 43: a change in a single counter is enough to give another digest.
    sequence_changed.sequence = 43;
    EXPECT_NE(integrity_sha256(sequence_changed).value(), digest);
}

TEST(ChangeEnvelope, ArrayFormInDeclarationOrder) {
    // Mutations may use the array form too. This one stops after three elements, which leaves the
    // payload absent. The distinct counters 3 and 4 show that sequence and Lamport clock are not
    // swapped.
    constexpr std::string_view twelve =
        R"(["vantarel.workspace-change",1,1,"w","o","d",3,4,{"d":3},"t",[["tombstone","room","r"]],""])";
    ChangeEnvelope e = read_ok<ChangeEnvelope>(twelve);
    EXPECT_EQ(e.sequence, 3u);
    EXPECT_EQ(e.lamport_clock, 4u);
    EXPECT_EQ(e.mutations.at(0).kind, MutationKind::Tombstone);

    // Eleven elements lack just `integritySha256`. An empty digest may be given, as above, but its
    // place may not be left off.
    EXPECT_EQ(refusal<ChangeEnvelope>(R"(["vantarel.workspace-change",1,1,"w","o","d",3,4,{},"t",[]])"),
              "invalid length 11, expected struct ChangeEnvelope with 12 elements");
    EXPECT_EQ(refusal<ChangeEnvelope>(R"(["vantarel.workspace-change",1,1,"w","o","d",3,4,{},"t",[],"",1])"),
              "invalid length 13, expected fewer elements in array");
}

// Each document is the small envelope's file with one change; every one must be refused.
TEST(ChangeEnvelope, RefusesMalformedMembers) {
    const std::string good = written(small_envelope());
    // The unchanged text has to read first. Otherwise the cases below could be refused for a
    // reason unrelated to their edit.
    ASSERT_TRUE(read_strict_text<ChangeEnvelope>(good).has_value());
    // Replaces the first occurrence of a pattern. If the pattern is not found, the check reports
    // it and `replace` then throws std::out_of_range, so a stale pattern cannot pass unnoticed as
    // an unedited document.
    auto with = [&](std::string_view from, std::string_view to) {
        std::string text = good;
        const auto at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return text.replace(at, from.size(), to);
    };
    // An empty `failure` means that the document must be refused but the wording is left open. The
    // counters show the limits: -1 is below u64, and 4294967296 is 2^32, one more than a u32
    // holds. 1.0 is refused as a float although it is whole, and a kind given as a map needs
    // exactly one key whose value is null.
    const struct {
        std::string text;
        std::string_view failure;
    } cases[] = {
        {with("\"sequence\": 1", "\"sequence\": -1"), "invalid value: integer `-1`, expected u64"},
        {with("\"sequence\": 1", "\"sequence\": 1.0"), "invalid type: floating point `1.0`, expected u64"},
        {with("\"sequence\": 1", "\"sequence\": \"1\""), "invalid type: string \"1\", expected u64"},
        {with("\"schemaVersion\": 1", "\"schemaVersion\": 4294967296"),
         "invalid value: integer `4294967296`, expected u32"},
        {with("\"createdAt\": \"2026-01-31T12:00:00.000Z\"", "\"createdAt\": 1769860800000"),
         "invalid type: integer `1769860800000`, expected a string"},
        {with("\"d\": 1", "\"d\": null"), "invalid type: null, expected u64"},
        {with("\"d\": 1", "\"d\": \"1\""), "invalid type: string \"1\", expected u64"},
        {with("\"d\": 1", "\"d\": -1"), "invalid value: integer `-1`, expected u64"},
        {with("\"kind\": \"upsert\"", "\"kind\": \"Upsert\""),
         "unknown variant `Upsert`, expected `upsert` or `tombstone`"},
        {with("\"kind\": \"upsert\"", "\"kind\": {\"upsert\": 1}"), "invalid type: integer `1`, expected unit"},
        {with("\"kind\": \"upsert\"", "\"kind\": {\"upsert\": null, \"tombstone\": null}"),
         "invalid value: map, expected map with a single key"},
        {with("\"kind\": \"upsert\"", "\"kind\": 0"), "invalid type: integer `0`, expected string or map"},
        {with("\"integritySha256\": \"\"", "\"integritySha256\": \"\", \"signature\": \"\""),
         "unknown field `signature`, expected one of `format`, `schemaVersion`, `protocolVersion`, "
         "`workspaceId`, `operationId`, `deviceId`, `sequence`, `lamportClock`, `vectorClock`, `createdAt`, "
         "`mutations`, `integritySha256`"},
        {with(",\n  \"integritySha256\": \"\"", ""), "missing field `integritySha256`"},
        {with("\"entityId\": \"r\"", "\"entityId\": \"r\", \"entityId\": \"r\""), ""},
        {with("\"vectorClock\": {", "\"vectorClock\": [{"), ""},
    };
    for (const auto& c : cases) {
        const std::string failure = refusal<ChangeEnvelope>(c.text);
        EXPECT_FALSE(failure.empty()) << c.text;
        // The refusal itself was checked above; the text is compared just for cases that state
        // one.
        if (!c.failure.empty()) {
            EXPECT_EQ(failure, c.failure) << c.text;
        }
    }
}

TEST(EntityMutation, PayloadNullIsAbsentButFalsyValuesAreKept) {
    auto read = [](std::string_view text) {
        return json::read_value<EntityMutation>(tree(text).value(), json::ReadMode::Strict);
    };
    // Four ways to say "no payload": null or absent, in object and in array form. All must give
    // the same output in both writers, without a payload member.
    for (std::string_view text : {R"({"kind":"upsert","entityKind":"room","entityId":"r","payload":null})",
                                  R"({"kind":"upsert","entityKind":"room","entityId":"r"})", R"(["upsert","room","r"])",
                                  R"(["upsert","room","r",null])"}) {
        auto m = read(text);
        ASSERT_TRUE(m.has_value()) << text << m.error();
        EXPECT_FALSE(m->payload.has_value()) << text;
        EXPECT_EQ(json::to_indented(*m, json::ExponentForm::Plain).find("payload"), std::string::npos);
        EXPECT_EQ(canonical(*m), R"({"entityId":"r","entityKind":"room","kind":"upsert"})");
    }
    // Values that many languages treat as empty are still payloads. Presence is decided by null
    // alone, so 0, false, an empty string and an empty object must each survive reading and
    // writing.
    for (std::string_view payload : {"0", "false", "\"\"", "{}"}) {
        auto m = read(std::string(R"({"kind":"upsert","entityKind":"room","entityId":"r","payload":)") +
                      std::string(payload) + "}");
        ASSERT_TRUE(m.has_value()) << payload;
        ASSERT_TRUE(m->payload.has_value()) << payload;
        EXPECT_EQ(canonical(*m), std::string(R"({"entityId":"r","entityKind":"room","kind":"upsert","payload":)") +
                                     std::string(payload) + "}");
    }
    // Three or four elements are accepted, because the payload comes last and is optional. The
    // message for two still names the full count of four.
    EXPECT_EQ(read(R"(["upsert","room"])").error(), "invalid length 2, expected struct EntityMutation with 4 elements");
    EXPECT_EQ(read(R"(["upsert","room","r",1,2])").error(), "invalid length 5, expected fewer elements in array");
}

TEST(ChangeEnvelope, LargeCountersAreExactInFilesAndNearestFloatInCanonicalForm) {
    ChangeEnvelope e = small_envelope();
    e.sequence = std::numeric_limits<std::uint64_t>::max();
    // 2^53 + 1 is the first whole number that a double cannot hold. It lies halfway between two
    // doubles and rounds to the even one, 9007199254740992, which is what the canonical text
    // shows. The file keeps 9007199254740993.
    e.lamport_clock = (std::uint64_t{1} << 53) + 1;
    const std::string file = written(e);
    EXPECT_NE(file.find("\"sequence\": 18446744073709551615"), std::string::npos);
    EXPECT_NE(file.find("\"lamportClock\": 9007199254740993"), std::string::npos);
    const std::string text = canonical(e);
    EXPECT_NE(text.find("\"sequence\":18446744073709552000"), std::string::npos) << text;
    EXPECT_NE(text.find("\"lamportClock\":9007199254740992"), std::string::npos) << text;
    // Reading the file gives back the full 64-bit value, so counters must be restored from the
    // file form and not from the canonical text.
    EXPECT_EQ(read_ok<ChangeEnvelope>(file).sequence, std::numeric_limits<std::uint64_t>::max());
}

TEST(ChangeEnvelope, EmptyListsAndClock) {
    ChangeEnvelope e = small_envelope();
    e.vector_clock.clear();
    e.mutations.clear();
    const std::string file = written(e);
    // Empty containers stay on one line even in the indented form, and the members are written,
    // not left out.
    EXPECT_NE(file.find("\"vectorClock\": {},"), std::string::npos);
    EXPECT_NE(file.find("\"mutations\": [],"), std::string::npos);
    const std::string text = canonical(e);
    // `rfind` with position 0 is a starts-with test. By name, `createdAt` comes first and
    // `workspaceId` last, even with both containers empty.
    EXPECT_EQ(text.rfind("{\"createdAt\":", 0), 0u);
    EXPECT_NE(text.find("\"mutations\":[]"), std::string::npos);
    EXPECT_NE(text.find("\"vectorClock\":{}"), std::string::npos);
    EXPECT_TRUE(text.ends_with(R"("workspaceId":"w"})"));
    testing::expect_round_trip(e);
}

// A payload built in memory (not parsed) can hold a float that no document can: writing refuses it
// instead of silently turning it into null.
TEST(ChangeEnvelope, NonFinitePayloadFloatIsRefusedOnWrite) {
    ChangeEnvelope e = small_envelope();
    json::Document doc;
    // JSON has no spelling for infinity, so the value is placed in a document by hand and then
    // moved into the payload.
    doc.set_root(json::Value::floating(std::numeric_limits<double>::infinity()));
    e.mutations[0].payload = json::Tree(std::move(doc));
    auto file = to_indented_finite(e);
    ASSERT_FALSE(file.has_value());
    EXPECT_EQ(file.error(), kInvalidFloatText);
    // The digest is taken over the canonical form, so it has to fail along with it; a hash of a
    // replaced value would describe another envelope.
    EXPECT_FALSE(canonical_bytes(e).has_value());
    EXPECT_FALSE(integrity_sha256(e).has_value());
}

TEST(VectorClock, CanonicalTextRoundTrip) {
    // 2^40 is 1099511627776, too large for 32 bits yet exact as a double, so the canonical text
    // shows it unrounded. The entries are given as b, a and come out sorted.
    const VectorClock clock{{"b", 2}, {"a", std::uint64_t{1} << 40}};
    const std::string text = vector_clock_to_canonical(clock).value();
    EXPECT_EQ(text, R"({"a":1099511627776,"b":2})");
    // A trailing newline is accepted as whitespace. A repeated device key, an array and a second
    // value after the object are refused below.
    EXPECT_EQ(read_vector_clock_text(text + "\n").value(), clock);
    EXPECT_EQ(vector_clock_to_canonical({}).value(), "{}");
    EXPECT_FALSE(read_vector_clock_text(R"({"a":1,"a":2})").has_value());
    EXPECT_FALSE(read_vector_clock_text(R"([])").has_value());
    EXPECT_FALSE(read_vector_clock_text(R"({"a":1} {})").has_value());
}

}  // namespace
}  // namespace vantarel::records::workspace
