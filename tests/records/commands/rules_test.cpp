// The rules the records carry besides their wire form: the generated outer wall, the start-up index entry
// of a stored world, folder-view paging and thumbnails, and the list orders.

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "json/codec.hpp"
#include "records/commands/floor_plan.hpp"
#include "records/commands/folder_view.hpp"
#include "records/commands/presence.hpp"
#include "records/commands/world_state.hpp"

namespace vantarel::records {
namespace {

// ---- The outer wall --------------------------------------------------------------------------------

TEST(BoundarySegments, ThreeByTwoWorldInSideThenIndexOrder) {
    WorldDto w;
    w.id = "w1";
    w.grid_width = 3;
    w.grid_depth = 2;
    w.boundary_north_color = "#000001";
    w.boundary_south_color = "#000002";
    w.boundary_west_color = "#000003";
    w.boundary_east_color = "#000004";
    const auto segments = boundary_segments(w);

    // A 3 by 2 world has 2 * 3 + 2 * 2 = 10 pieces. North and south step along x, west and east
    // along z; south sits at z = 2, the depth, and east at x = 3, the width, one past the last
    // cell.
    std::vector<std::string> seen;
    for (const auto& s : segments)
        seen.push_back(s.id + "@" + std::to_string(s.grid_x) + "," + std::to_string(s.grid_z) + " " +
                       std::string(json::wire_name(s.orientation)) + " " + s.color);
    EXPECT_EQ(seen, (std::vector<std::string>{
                        "w1:boundary:north:0@0,0 horizontal #000001",
                        "w1:boundary:north:1@1,0 horizontal #000001",
                        "w1:boundary:north:2@2,0 horizontal #000001",
                        "w1:boundary:south:0@0,2 horizontal #000002",
                        "w1:boundary:south:1@1,2 horizontal #000002",
                        "w1:boundary:south:2@2,2 horizontal #000002",
                        "w1:boundary:west:0@0,0 vertical #000003",
                        "w1:boundary:west:1@0,1 vertical #000003",
                        "w1:boundary:east:0@3,0 vertical #000004",
                        "w1:boundary:east:1@3,1 vertical #000004",
                    }));
    // The full text pins what the lines above leave out: the world's identifier becomes roomId,
    // the side's colour fills three members, and the absent label is written as null.
    EXPECT_EQ(json::to_compact(segments.back()),
              R"({"id":"w1:boundary:east:1","roomId":"w1","gridX":3,"gridZ":1,"orientation":"vertical","kind":"wall",)"
              R"("span":1,"color":"#000004","negativeColor":"#000004","positiveColor":"#000004",)"
              R"("boundarySide":"east","label":null,"revision":1})");
}

TEST(BoundarySegments, EmptyOrNegativeSizeGivesNoSegments) {
    EXPECT_TRUE(boundary_segments(BoundaryWorld{"w", 0, 0, "", "", "", ""}).empty());
    EXPECT_TRUE(boundary_segments(BoundaryWorld{"w", -3, -1, "", "", "", ""}).empty());
    // Four sides of 200 give 800 pieces, so no corner piece is shared. Indexes start at 0, which
    // makes 199 the last on a side.
    EXPECT_EQ(boundary_segments(BoundaryWorld{"w", 200, 200, "", "", "", ""}).size(), 800u);
    EXPECT_EQ(boundary_segment_id("w", BoundaryWallSide::South, 199), "w:boundary:south:199");
}

// ---- The start-up index ----------------------------------------------------------------------------

constexpr std::string_view kUuid = "6f0c1a2e-5b7d-4c1e-9a3f-0123456789ab";

StoredWorldMetadata stored(std::optional<std::string> name, std::optional<std::string> salt = std::nullopt,
                           std::optional<std::string> hash = std::nullopt) {
    // Fields not set here keep their defaults, so most rows below expect empty size and times.
    // nullopt stands for a stored null; a value that could not be read is marked apart, through
    // `readable`.
    StoredWorldMetadata m;
    m.id.value = std::string(kUuid);
    m.name.value = std::move(name);
    m.password_salt.value = std::move(salt);
    m.password_hash.value = std::move(hash);
    return m;
}

TEST(WorldIndex, EntryDerivation) {
    struct Case {
        std::string_view what;
        StoredWorldMetadata metadata;
        // The values run in this order: identifier, name, password flag, sound flag, width, depth,
        // created, updated.
        WorldIndexEntryDto expected;
    };
    const std::string id(kUuid);
    StoredWorldMetadata unreadable_name = stored("x");
    unreadable_name.name.readable = false;
    // The password flag follows the hash alone: an unreadable hash gives false, an unreadable salt
    // leaves it true. The sound flag needs both or neither, so it is false in both rows.
    StoredWorldMetadata unreadable_hash = stored("Room", "salt", "hash");
    unreadable_hash.password_hash.readable = false;
    StoredWorldMetadata unreadable_salt = stored("Room", "salt", "hash");
    unreadable_salt.password_salt.readable = false;
    // An identifier that is no UUID still gives an entry, marked not sound. The accepted spellings
    // below come back exactly as stored, with their braces, prefix or upper case.
    StoredWorldMetadata not_uuid = stored("Room");
    not_uuid.id.value = "world-1";
    StoredWorldMetadata urn = stored("Room");
    urn.id.value = "urn:uuid:" + id;
    StoredWorldMetadata braced = stored("Room");
    braced.id.value = "{" + id + "}";
    StoredWorldMetadata plain = stored("Room");
    plain.id.value = "6f0c1a2e5b7d4c1e9a3f0123456789AB";
    StoredWorldMetadata with_facts = stored("Room");
    with_facts.grid_width.value = 30;
    with_facts.grid_depth.value = 20;
    with_facts.created_at.value = 5;
    with_facts.updated_at.value = -6;
    // Starts from the good facts and spoils all four: width unreadable, depth 0, creation time
    // unreadable, update time null. They come out empty, yet the entry stays sound, because size
    // and times do not decide whether a world is damaged.
    StoredWorldMetadata bad_facts = with_facts;
    bad_facts.grid_width.readable = false;
    bad_facts.grid_depth.value = 0;
    bad_facts.created_at.readable = false;
    bad_facts.updated_at.value.reset();

    // A bad name is replaced by "Damaged world" and clears the sound flag, while a bad password
    // pair or identifier clears the flag but keeps the name. Trimming comes before the empty test,
    // so three blanks count as no name.
    const Case cases[] = {
        {"sound, name trimmed", stored("  My room \t"), {id, "My room", false, true, {}, {}, {}, {}}},
        {"protected", stored("Vault", "salt", "hash"), {id, "Vault", true, true, {}, {}, {}, {}}},
        {"empty after trimming", stored("   "), {id, "Damaged world", false, false, {}, {}, {}, {}}},
        {"null name", stored(std::nullopt), {id, "Damaged world", false, false, {}, {}, {}, {}}},
        {"unreadable name", unreadable_name, {id, "Damaged world", false, false, {}, {}, {}, {}}},
        {"control character", stored("Ro\x07om"), {id, "Damaged world", false, false, {}, {}, {}, {}}},
        {"81 characters", stored(std::string(81, 'a')), {id, "Damaged world", false, false, {}, {}, {}, {}}},
        {"80 characters of two bytes each",
         stored([] {
             // 80 characters of two bytes make 160 bytes and still pass, while 81 plain letters
             // fail, so the limit of 80 counts characters, not bytes.
             std::string s;
             for (int i = 0; i < 80; ++i) s += "\xC3\xA9";
             return s;
         }()),
         {id,
          [] {
              std::string s;
              for (int i = 0; i < 80; ++i) s += "\xC3\xA9";
              return s;
          }(),
          false,
          true,
          {},
          {},
          {},
          {}}},
        {"salt without hash", stored("Room", "salt"), {id, "Room", false, false, {}, {}, {}, {}}},
        {"hash without salt", stored("Room", std::nullopt, "hash"), {id, "Room", true, false, {}, {}, {}, {}}},
        {"hash unreadable", unreadable_hash, {id, "Room", false, false, {}, {}, {}, {}}},
        {"salt unreadable", unreadable_salt, {id, "Room", true, false, {}, {}, {}, {}}},
        {"identifier not a UUID", not_uuid, {"world-1", "Room", false, false, {}, {}, {}, {}}},
        {"urn form", urn, {"urn:uuid:" + id, "Room", false, true, {}, {}, {}, {}}},
        {"braced form", braced, {"{" + id + "}", "Room", false, true, {}, {}, {}, {}}},
        {"plain 32 digits", plain, {"6f0c1a2e5b7d4c1e9a3f0123456789AB", "Room", false, true, {}, {}, {}, {}}},
        {"size and times", with_facts, {id, "Room", false, true, 30, 20, 5, -6}},
        {"size unreadable or not a size, times unreadable", bad_facts, {id, "Room", false, true, {}, {}, {}, {}}},
    };
    for (const Case& c : cases) {
        auto entry = world_index_entry(c.metadata);
        ASSERT_TRUE(entry) << c.what;
        EXPECT_EQ(*entry, c.expected) << c.what;
    }
}

TEST(WorldIndex, AnUnreadableOrNullIdentifierSkipsTheEntry) {
    // A missing identifier gives no entry at all, whereas a malformed one still does. The name is
    // good in both cases, so the identifier alone causes the skip.
    StoredWorldMetadata unreadable = stored("Room");
    unreadable.id.readable = false;
    StoredWorldMetadata null_id = stored("Room");
    null_id.id.value.reset();
    EXPECT_FALSE(world_index_entry(unreadable));
    EXPECT_FALSE(world_index_entry(null_id));
}

TEST(WorldIndex, UuidForms) {
    // In order: empty, one digit short in the last group, an underscore for the last hyphen, a
    // letter beyond f, an unclosed brace, a prefix with nothing after it, and "uuid:" without the
    // leading "urn:".
    for (std::string_view bad : {"", "6f0c1a2e-5b7d-4c1e-9a3f-0123456789a", "6f0c1a2e-5b7d-4c1e-9a3f_0123456789ab",
                                 "6f0c1a2e-5b7d-4c1e-9a3f-0123456789ag", "{6f0c1a2e-5b7d-4c1e-9a3f-0123456789ab",
                                 "urn:uuid:", "uuid:6f0c1a2e-5b7d-4c1e-9a3f-0123456789ab"})
        EXPECT_FALSE(reads_as_uuid(bad)) << bad;
}

// ---- Folder views ----------------------------------------------------------------------------------

TEST(FolderView, Paging) {
    struct Case {
        std::uint64_t total;
        std::uint32_t requested;
        FolderPageWindow expected;
    };
    // The window holds page, page count, first entry and an exclusive end. A page takes 24
    // entries, and a request past the last page is clamped: 100 entries give 5 pages, so the
    // largest 32-bit request lands on page 4 with entries 96 to 99. An empty folder still has one
    // page, with nothing in it.
    const Case cases[] = {
        {0, 0, {0, 1, 0, 0}},    {0, 5, {0, 1, 0, 0}},    {24, 0, {0, 1, 0, 24}},
        {24, 1, {0, 1, 0, 24}},  {25, 0, {0, 2, 0, 24}},  {25, 7, {1, 2, 24, 25}},
        {48, 1, {1, 2, 24, 48}}, {49, 2, {2, 3, 48, 49}}, {100, 4294967295u, {4, 5, 96, 100}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(folder_page_window(c.total, c.requested), c.expected) << c.total << " entries, page " << c.requested;
}

namespace {
// The names in folder-view order, all of one kind.
std::vector<std::string> ordered_names(const std::vector<std::string>& names, bool files = true) {
    std::vector<FolderEntryOrderItem> items;
    for (const auto& name : names) items.push_back({files, name});
    std::vector<std::string> out;
    for (const std::size_t i : folder_entry_order(items)) out.push_back(names[i]);
    return out;
}
}  // namespace

TEST(FolderView, EntryOrder) {
    // Digits compare as bytes, so "10" precedes "9"; "a.txt" precedes "alpha" because '.' is below
    // 'l'; "Zeta" precedes "zeta2" as the shorter prefix. The accented name starts with byte C3
    // and comes last.
    std::vector<std::string> names = {
        "b", "B", "a.txt", "A.txt", "_x", "Zeta", "zeta2", "alpha", "Alpha", "\xC3\xA9t\xC3\xA9", "10", "9"};
    names = ordered_names(names);
    // Bytes of the lower-cased names: '_' (0x5F) before every lower-case letter, though after 'Z'; names
    // equal in lower case by their raw bytes, upper case first.
    EXPECT_EQ(names, (std::vector<std::string>{"10", "9", "_x", "A.txt", "a.txt", "Alpha", "alpha", "B", "b", "Zeta",
                                               "zeta2", "\xC3\xA9t\xC3\xA9"}));
}

TEST(FolderView, EntryOrderLowercasesBeyondAscii) {
    // "Ézra" lower-cases to "ézra", which follows "éa"; comparing raw bytes would put É (C3 89) first.
    std::vector<std::string> names = {"\xC3\x89zra",
                                      "\xC3\xA9"
                                      "a",
                                      "\xC3\xA9zra"};
    // The literal is split because a hex escape takes in the hex digits that follow, and "a" is
    // one. The two names that are equal in lower case fall back to raw bytes, C3 89 before C3 A9.
    EXPECT_EQ(ordered_names(names), (std::vector<std::string>{"\xC3\xA9"
                                                              "a",
                                                              "\xC3\x89zra", "\xC3\xA9zra"}));
}

TEST(FolderView, FoldersComeFirst) {
    const std::vector<FolderEntryOrderItem> items = {
        {true, "a.txt"}, {false, "zeta"}, {true, "B.txt"}, {false, "Alpha"}};
    // The result lists positions in the input: 3 and 1 are the folders Alpha and zeta, 0 and 2 the
    // files a.txt and B.txt. Names are ordered within a kind.
    EXPECT_EQ(folder_entry_order(items), (std::vector<std::size_t>{3, 1, 0, 2}));
}

// ---- List orders -----------------------------------------------------------------------------------

TEST(ListOrders, DevicePresence) {
    auto device = [](std::string ref, DevicePresenceStatus status, std::int64_t seen) {
        DevicePresenceEntryDto d;
        d.device_ref = std::move(ref);
        d.status = status;
        d.last_seen_at = seen;
        return d;
    };
    // The input is the exact reverse of the expected order. Status ranks first, so r5 comes last
    // although it was seen latest, at 900. Among the active devices the later sighting wins, 30
    // before 20, and the tie between r1 and r2 is settled by device_ref, since std::sort does not
    // keep the order of equals.
    std::vector<DevicePresenceEntryDto> devices = {
        device("r5", DevicePresenceStatus::Offline, 900), device("r4", DevicePresenceStatus::Stale, 10),
        device("r3", DevicePresenceStatus::Away, 50),     device("r2", DevicePresenceStatus::Active, 20),
        device("r1", DevicePresenceStatus::Active, 20),   device("r0", DevicePresenceStatus::Active, 30),
    };
    std::sort(devices.begin(), devices.end(), presence_listed_before);
    std::string refs;
    for (const auto& d : devices) refs += d.device_ref;
    EXPECT_EQ(refs, "r0r1r2r3r4r5");
}

TEST(ListOrders, PortableSessions) {
    auto session = [](std::string ref, std::int64_t saved) {
        PortableSessionSummaryDto s;
        s.session_ref = std::move(ref);
        s.saved_at = saved;
        return s;
    };
    // The latest save comes first, so b at 1 is last. The three saved at 7 are ordered by
    // session_ref as unsigned bytes: 5A, 61, C3. Signed bytes would put the accented letter first.
    std::vector<PortableSessionSummaryDto> sessions = {session("b", 1), session("\xC3\xA9", 7), session("a", 7),
                                                       session("Z", 7)};
    std::sort(sessions.begin(), sessions.end(), session_listed_before);
    std::string refs;
    for (const auto& s : sessions) refs += s.session_ref + "|";
    EXPECT_EQ(refs, "Z|a|\xC3\xA9|b|");  // ascending bytes, a byte of 0x80 or more after ASCII
}

}  // namespace
}  // namespace vantarel::records
