// What an imported world keeps of its package: identities, links, metadata and poster artwork, each
// as the rows the import writes inside its transaction.

#include "storage/package_import/imported_world_standard.hpp"
#include "storage/world_rows/world_rows.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <functional>

#include "storage/database/database.hpp"
#include "storage_test_support.hpp"
#include "support/image_bytes.hpp"
#include "support/temp_dir.hpp"
#include "util/sha.hpp"

namespace vantarel::storage {
namespace {
using namespace testing;
namespace images = vantarel::testing::images;
using records::world::PosterAssetBlueprint;
using records::world::PosterPresentationBlueprint;
using records::world::WorldPackageManifest;

// SQLite's hex() writes the letters of its digits in upper case, so the digest text is raised to
// the same case before the two are compared.
std::string upper(std::string text) {
    // std::toupper is defined for EOF and the values of unsigned char; where char is signed, a
    // negative one passed on directly would be undefined behaviour.
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// Gives each test a database of its own with world w1, its wall s0 and the poster p0 on that wall,
// which the tests below refer to by id.
class WorldStandardRows : public ::testing::Test {
protected:
    void SetUp() override {
        pool = fresh_database(dir);
        exec_ok(*pool, R"sql(
INSERT INTO rooms (id, name, grid_width, grid_depth, created_at, updated_at) VALUES ('w1', 'One', 20, 20, 1, 1);
INSERT INTO plan_segments (id, room_id, grid_x, grid_z, orientation, kind, created_at, updated_at)
    VALUES ('s0', 'w1', 0, 0, 'horizontal', 'wall', 1, 1);
INSERT INTO wall_posters (id, segment_id, side, kind, title, created_at, updated_at)
    VALUES ('p0', 's0', 'negative', 'display', 'D', 1, 1);
)sql");
    }
    template <class F>
    auto on_connection(F&& work) {
        // Each call is a transaction of its own, and the next call sees the rows it wrote; the
        // clash and replace checks below depend on that.
        return run_in_immediate_transaction(*pool, [&](Connection& c) { return work(c); });
    }

    // A world declaring one PNG asset "a1" of the given declared size, carried as `carried`.
    struct Artwork {
        records::world::WorldBlueprint world;
        std::map<std::string, std::string> bytes;
        PosterPresentationBlueprint presentation;
    };
    // The key "a1" ties three places together: the declaration in the world, the map of carried
    // bytes and the presentation that asks for the artwork. Size and digest are computed from the
    // bytes and so agree with them, while width and height are whatever the caller states and have
    // to match the image for the import to accept it.
    static Artwork artwork(const std::string& carried, std::uint32_t width, std::uint32_t height) {
        Artwork a;
        PosterAssetBlueprint asset;
        asset.key = "a1";
        asset.mime_type = "image/png";
        asset.size_bytes = carried.size();
        asset.sha256 = util::sha256_hex(carried);
        asset.width_pixels = width;
        asset.height_pixels = height;
        a.world.poster_assets = std::vector{asset};
        a.bytes["a1"] = carried;
        a.presentation.asset_key = "a1";
        return a;
    }
    // There are three outcomes: an error when the artwork is refused, an empty optional when the
    // presentation names no asset, and otherwise the id of the stored row. The 77 is the time that
    // ends up in both created_at and updated_at.
    Result<std::optional<std::string>> import_art(const Artwork& a) {
        return on_connection([&](Connection& c) {
            return import_poster_assets(c, PosterOwner::Normal, "p0", a.presentation, a.world, a.bytes, 77);
        });
    }

    // Members are destroyed in reverse order, so the directory stands before the pool in order to
    // outlive this handle to the database inside it.
    vantarel::testing::TempDir dir;
    PoolHandle pool;
};

TEST_F(WorldStandardRows, IdentitiesAndLinksAreOneRowEachAndKeysStayUniquePerKind) {
    ASSERT_TRUE(on_connection([](Connection& c) {
        return write_world_standard_identity(c, "w1", "world", "w1", "U", ExistingStandardRow::Refuse);
    }));
    ASSERT_TRUE(on_connection([](Connection& c) {
        return write_world_standard_identity(c, "w1", "segment", "s0", "k", ExistingStandardRow::Refuse);
    }));
    ASSERT_TRUE(on_connection([](Connection& c) {
        return write_world_uri_link(c, "w1", "segment", "s0", "urn:uuid:U", ExistingStandardRow::Refuse);
    }));
    // Sorting by kind puts "segment" before "world", the reverse of the order in which the two
    // rows were written.
    EXPECT_EQ(rows(*pool,
                   "SELECT world_id, entity_kind, entity_id, standard_id FROM world_standard_identities "
                   "ORDER BY entity_kind"),
              (std::vector<std::string>{"w1|segment|s0|k", "w1|world|w1|U"}));
    EXPECT_EQ(rows(*pool, "SELECT world_id, entity_kind, entity_id, link_kind, target_uri FROM world_standard_links"),
              std::vector<std::string>{"w1|segment|s0|world_uri|urn:uuid:U"});
    // This is the first use of k2 for a light, so it succeeds. The fixture stores no light l1,
    // which shows that the write does not ask for such a row.
    const auto repeated = on_connection([](Connection& c) {
        return write_world_standard_identity(c, "w1", "light", "l1", "k2", ExistingStandardRow::Refuse);
    });
    EXPECT_TRUE(repeated);
    // World, kind and key are the same as before but the entity is another one, so this fails on
    // the uniqueness of the key and not on l2 having an identity already.
    const auto clash = on_connection([](Connection& c) {
        return write_world_standard_identity(c, "w1", "light", "l2", "k2", ExistingStandardRow::Refuse);
    });
    ASSERT_FALSE(clash);
    EXPECT_EQ(clash.error().kind(), ErrorKind::Database);

    // What another device's change does with the same keys: the rows are replaced, not added.
    ASSERT_TRUE(on_connection([](Connection& c) {
        // s0 already holds "k" from above. With Replace the new key takes its place, and the query
        // below finds the single value k3 for s0.
        return write_world_standard_identity(c, "w1", "segment", "s0", "k3", ExistingStandardRow::Replace);
    }));
    ASSERT_TRUE(on_connection([](Connection& c) {
        return write_world_uri_link(c, "w1", "segment", "s0", "urn:uuid:V", ExistingStandardRow::Replace);
    }));
    EXPECT_EQ(rows(*pool, "SELECT standard_id FROM world_standard_identities WHERE entity_id = 's0'"),
              std::vector<std::string>{"k3"});
    EXPECT_EQ(rows(*pool, "SELECT target_uri FROM world_standard_links"), std::vector<std::string>{"urn:uuid:V"});
    // The target differs from the stored one, yet Refuse still fails: what is taken is the
    // world_uri link of s0, not the address.
    const auto taken = on_connection([](Connection& c) {
        return write_world_uri_link(c, "w1", "segment", "s0", "urn:uuid:W", ExistingStandardRow::Refuse);
    });
    ASSERT_FALSE(taken);
    EXPECT_EQ(taken.error().kind(), ErrorKind::Database);
}

TEST_F(WorldStandardRows, MetadataRowFollowsTheManifest) {
    struct Case {
        const char* name;
        std::function<void(WorldPackageManifest&)> shape;
        std::string row;
    };
    // Fields of the deep link left at nullopt vanish from the JSON, so "abc" and "r" become a
    // worldId and a roomId and nothing else. A manifest with an untouched revision gives 1.
    // UINT64_MAX is 18446744073709551615, more than SQLite's signed 64-bit integer can hold, and
    // is stored as the largest value that fits, 9223372036854775807.
    const std::vector<Case> cases = {
        {"no integrity, no revision", [](WorldPackageManifest&) {}, "NULL|NULL|NULL|1|5|5"},
        {"everything",
         [](WorldPackageManifest& m) {
             m.metadata->canonical_url = "https://example.com/w";
             m.metadata->derived_from =
                 records::package::WorldDeepLinkBlueprint{"abc", std::nullopt, "r", std::nullopt, std::nullopt};
             m.integrity.emplace();
             m.integrity->root_digest = "ff00";
             m.world.revision = 7;
         },
         "https://example.com/w|{\"worldId\":\"abc\",\"roomId\":\"r\"}|ff00|7|5|5"},
        {"revision past 64 bits signed", [](WorldPackageManifest& m) { m.world.revision = UINT64_MAX; },
         "NULL|NULL|NULL|9223372036854775807|5|5"},
    };
    for (const auto& c : cases) {
        // The cases share one database and one world, so the row of the previous case has to go
        // before the next is written and read back.
        exec_ok(*pool, "DELETE FROM world_standard_metadata");
        WorldPackageManifest m;
        // The metadata has to exist even when it is empty: a manifest without it is refused, as
        // the end of this test checks, and the second case writes through it.
        m.metadata.emplace();
        c.shape(m);
        ASSERT_TRUE(on_connection([&](Connection& conn) { return import_world_standard_metadata(conn, "w1", m, 5); }))
            << c.name;
        EXPECT_EQ(one(*pool,
                      "SELECT canonical_url, derived_from_json, imported_snapshot_digest, imported_revision, "
                      "created_at, updated_at FROM world_standard_metadata"),
                  c.row)
            << c.name;
    }
    const WorldPackageManifest without;
    const auto refused =
        on_connection([&](Connection& c) { return import_world_standard_metadata(c, "w1", without, 5); });
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind(), ErrorKind::InvalidWorldPackage);
}

TEST_F(WorldStandardRows, ArtworkMatchingItsDeclarationIsStoredOnce) {
    const std::string png = images::as_string(images::png(640, 480));
    const auto stored = import_art(artwork(png, 640, 480));
    ASSERT_TRUE(stored) << stored.error().log_text();
    ASSERT_TRUE(stored->has_value());
    // The byte count is expected twice, once as the recorded size_bytes and once as the length of
    // the stored blob. The id in front is the one the import returned.
    EXPECT_EQ(one(*pool,
                  "SELECT id, poster_owner, poster_id, mime_type, size_bytes, hex(digest), width, height, "
                  "length(bytes), created_at, updated_at FROM poster_assets"),
              **stored + "|normal|p0|image/png|" + std::to_string(png.size()) + "|" + upper(util::sha256_hex(png)) +
                  "|640|480|" + std::to_string(png.size()) + "|77|77");
    // The asset is still declared and carried; without a key in the presentation the import
    // succeeds but has no id to give.
    Artwork none = artwork(png, 640, 480);
    none.presentation.asset_key.reset();
    const auto nothing = import_art(none);
    ASSERT_TRUE(nothing);
    EXPECT_FALSE(nothing->has_value());
}

TEST_F(WorldStandardRows, ArtworkThatDisagreesWithItsDeclarationIsRefused) {
    const std::string png = images::as_string(images::png(641, 480));
    struct Case {
        const char* name;
        std::function<void(Artwork&)> shape;
    };
    const std::vector<Case> cases = {
        {"641 pixels wide, declared 640", [](Artwork& a) { a.world.poster_assets->at(0).width_pixels = 640; }},
        {"declared taller", [](Artwork& a) { a.world.poster_assets->at(0).height_pixels = 481; }},
        {"another type", [](Artwork& a) { a.world.poster_assets->at(0).mime_type = "image/webp"; }},
        {"another size", [](Artwork& a) { a.world.poster_assets->at(0).size_bytes += 1; }},
        {"another digest", [](Artwork& a) { a.world.poster_assets->at(0).sha256 = std::string(64, '0'); }},
        {"not declared", [](Artwork& a) { a.world.poster_assets->at(0).key = "a2"; }},
        {"no assets declared", [](Artwork& a) { a.world.poster_assets.reset(); }},
        {"not carried", [](Artwork& a) { a.bytes.clear(); }},
        {"not an image", [](Artwork& a) { a.bytes["a1"] = "not an image"; }},
    };
    for (const auto& c : cases) {
        // Every case starts from artwork that agrees with its 641 x 480 declaration, so the
        // refusal comes from what the case itself changes. In the first, the image stays 641 wide
        // while the declaration drops to 640.
        Artwork a = artwork(png, 641, 480);
        c.shape(a);
        const auto refused = import_art(a);
        ASSERT_FALSE(refused) << c.name;
        EXPECT_EQ(refused.error().kind(), ErrorKind::InvalidWorldPackage) << c.name;
    }
    // None of the refusals above may leave a row behind.
    EXPECT_EQ(one(*pool, "SELECT COUNT(*) FROM poster_assets"), "0");
}

}  // namespace
}  // namespace vantarel::storage
