// The entry keys and the placement id against golden values from an independent derivation
// (fixtures/managed_entry_keys_golden.py, run with python3; its output is pasted below).

#include <gtest/gtest.h>

#include <string>

#include "managed_fs/managed_entry_keys.hpp"
#include "util/hex.hpp"
#include "util/sha.hpp"

namespace vantarel::managed_fs {
namespace {

// Eight bytes, lowest first: 2049 is 0x0801 and becomes 01 08 followed by six zero bytes. The
// zeros are part of the value, so the result must be handled by its length and not as a C string.
std::string little_endian(std::uint64_t value) {
    std::string out;
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    return out;
}

// The sample entry behind the golden values. Changing any field that goes into a key means
// deriving those values anew.
SourceLocator letters() {
    SourceLocator locator;
    locator.display_name = "Letters";
    locator.platform = "linux";
    locator.native_locator = "/home/me/Documents/Vantarel/Letters";
    // The hash covers the platform, one zero byte and the path. The zero is added as a single
    // character, because inside the literal it would end the string. The hash does not follow the
    // path by itself, so a test that changes the path has to recompute it.
    locator.locator_hash = util::sha256(std::string("linux") + '\0' + locator.native_locator);
    locator.identity_kind = "linux_dev_ino_v1";
    // Two 64-bit numbers side by side, 16 bytes in all.
    locator.identity_value = little_endian(2049) + little_endian(131074);
    return locator;
}

std::string hex(const ManagedEntryKey& key) { return util::hex_lower(util::ByteView(key.data(), key.size())); }

TEST(ManagedEntryKeys, LabelsHaveTheirFixedLengths) {
    EXPECT_EQ(kManagedIdentityKeyLabel.size(), 33u);
    EXPECT_EQ(kManagedLocatorKeyLabel.size(), 32u);
    EXPECT_EQ(kManagedBoxPlacementLabel.size(), 34u);
}

// The same locator is derived with the flag off and on, and the flag alone changes both kinds of
// key.
TEST(ManagedEntryKeys, GoldenIdentityAndLocatorKeys) {
    const SourceLocator locator = letters();
    EXPECT_EQ(hex(derive_entry_identity_key(locator, false)),
              "2160785dee1f5560ca371e1af2eeded45291e75e0c41b7e0ad655d9e8ec3fed7");
    EXPECT_EQ(hex(derive_entry_identity_key(locator, true)),
              "7df985550c310207cbc5558063a2b52675d61212dc00ec76be4325feb96f3ecc");
    EXPECT_EQ(hex(derive_entry_locator_key(locator.locator_hash, false)),
              "3d9dbd866b57deb306b87ba29c49bdbd061be4289f80bc532a84502ea0eafbc7");
    EXPECT_EQ(hex(derive_entry_locator_key(locator.locator_hash, true)),
              "de5432564d7d0372f021f09ba17aeaaf1199004666376e37f66a844cc4cfa269");
}

TEST(ManagedEntryKeys, IdentityFollowsTheFileAndTheLocatorStandsInWithoutOne) {
    // Path and hash change as in a rename, while the identity fields stay the same, so the
    // identity key must stay the same too.
    SourceLocator renamed = letters();
    renamed.native_locator = "/home/me/Documents/Vantarel/Post";
    renamed.locator_hash = util::sha256(std::string("linux") + '\0' + renamed.native_locator);
    EXPECT_EQ(derive_entry_identity_key(renamed, true), derive_entry_identity_key(letters(), true));

    SourceLocator unreadable = letters();
    // Without an identity the key is exactly the locator key for the same hash and flag.
    unreadable.identity_kind.clear();
    unreadable.identity_value.clear();
    EXPECT_EQ(derive_entry_identity_key(unreadable, true), derive_entry_locator_key(unreadable.locator_hash, true));
    // In this fallback the key depends on the path, so a rename gives the entry a different key,
    // unlike the case with an identity above.
    unreadable.locator_hash = renamed.locator_hash;
    EXPECT_NE(derive_entry_identity_key(unreadable, true), derive_entry_locator_key(letters().locator_hash, true));
}

TEST(ManagedEntryKeys, GoldenPlacementIds) {
    constexpr std::string_view source = "0190a1b2-c3d4-4e5f-8a9b-0c1d2e3f4a01";
    constexpr std::string_view world = "0190a1b2-c3d4-7e5f-8a9b-0c1d2e3f4a02";
    auto in_workspace = derive_global_world_placement_id("0190a1b2-c3d4-4e5f-8a9b-0c1d2e3f4a5c", source, world);
    ASSERT_TRUE(in_workspace);
    // The third group starts with 5, the version digit of a name-based UUID: the same inputs
    // always give the same id.
    EXPECT_EQ(*in_workspace, "5df7a52e-4ff9-55ed-a76f-c84bbe896a4c");
    // Any written form of the namespace reads alike.
    auto braced = derive_global_world_placement_id("{0190A1B2-C3D4-4E5F-8A9B-0C1D2E3F4A5C}", source, world);
    ASSERT_TRUE(braced);
    EXPECT_EQ(*braced, *in_workspace);

    // With no workspace id the world id serves as the namespace, so the same source and world get
    // a different placement id than inside the workspace.
    auto by_world = derive_global_world_placement_id(std::nullopt, source, world);
    ASSERT_TRUE(by_world);
    EXPECT_EQ(*by_world, "909c2976-3ca1-5e79-8cd7-475bbc031d6f");
}

TEST(ManagedEntryKeys, ANamespaceThatIsNoUuidFailsByWhereItCameFrom) {
    // The world id is valid here, so the error can only come from the workspace namespace. The
    // source "s" is no UUID either, and is not what decides the error.
    auto workspace = derive_global_world_placement_id("not-a-uuid", "s", "0190a1b2-c3d4-7e5f-8a9b-0c1d2e3f4a02");
    ASSERT_FALSE(workspace);
    EXPECT_EQ(workspace.error().kind(), ErrorKind::InvalidWorkspaceMetadata);
    // Now the world id is the namespace, and a malformed one is reported as corrupt data instead
    // of bad workspace metadata.
    auto world = derive_global_world_placement_id(std::nullopt, "s", "w");
    ASSERT_FALSE(world);
    EXPECT_EQ(world.error().kind(), ErrorKind::CorruptData);
}

}  // namespace
}  // namespace vantarel::managed_fs
