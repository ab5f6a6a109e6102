/*
 * Derives portable ids from paths and checks which paths get one, what the id depends on, and
 * which inputs are refused. The derivation can fail, succeed without an id, or succeed with one,
 * and the tests keep these outcomes apart. A path outside the workspace is a success without an
 * id, while a malformed workspace id or an undecodable name is an error.
 */
#include "storage/sync_state/portable_source_id.hpp"

#include <gtest/gtest.h>

#include "util/uuid.hpp"

namespace vantarel::storage {
namespace {

constexpr std::string_view kWorkspace = "0190a1b2-c3d4-4e5f-8a9b-0c1d2e3f4a5c";

// Turns a failed derivation into nullopt too, but only after EXPECT_TRUE has recorded it, so a
// test that expects no id cannot pass on an error.
std::optional<PortableSourceId> derive(std::string_view path) {
    auto id = derive_portable_source_id(kWorkspace, "/home/u/Work", path);
    EXPECT_TRUE(id) << id.error().debug_form();
    return id ? *id : std::nullopt;
}

TEST(PortableSourceId, OnlyPathsBelowTheWorkspaceOutsideItsLocalWorldsHaveOne) {
    for (const char* path : {"/home/u/Work", "/home/u/Work/", "/home/u/Workshop/a", "/home/u/other/a", "/",
                             "/home/u/Work/local-worlds/x", "/home/u/Work/Local-Worlds", "/home/u/Work/LOCAL-WORLDS/y/z"}) {
        SCOPED_TRACE(path);
        EXPECT_FALSE(derive(path).has_value());
    }
    // The exclusion needs local-worlds as the whole first component: local-worlds2 only begins
    // with it, and in x/local-worlds it comes second.
    for (const char* path : {"/home/u/Work/a", "/home/u/Work/local-worlds2/a", "/home/u/Work/x/local-worlds"}) {
        SCOPED_TRACE(path);
        EXPECT_TRUE(derive(path).has_value());
    }
}

TEST(PortableSourceId, TheSameRelativePathGivesTheSameNameBasedId) {
    const auto a = derive("/home/u/Work/Docs/a.txt");
    ASSERT_TRUE(a);
    const auto parsed = util::Uuid::parse_canonical(a->id);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->version(), 5u);
    // Another device keeps the workspace elsewhere: same id, same key.
    auto elsewhere = derive_portable_source_id(kWorkspace, "/mnt/sync/Work", "/mnt/sync/Work/Docs/a.txt");
    ASSERT_TRUE(elsewhere && *elsewhere);
    EXPECT_EQ((*elsewhere)->id, a->id);
    EXPECT_EQ((*elsewhere)->relative_path_key, a->relative_path_key);
    // Letter case, another component split or another workspace give another id.
    for (const auto& other : {derive("/home/u/Work/Docs/A.txt"), derive("/home/u/Work/Docs/a.txt/b"),
                              derive("/home/u/Work/Docs")}) {
        ASSERT_TRUE(other);
        EXPECT_NE(other->id, a->id);
    }
    auto other_workspace =
        derive_portable_source_id("0190a1b2-c3d4-4e5f-8a9b-0c1d2e3f4a5d", "/home/u/Work", "/home/u/Work/Docs/a.txt");
    ASSERT_TRUE(other_workspace && *other_workspace);
    EXPECT_NE((*other_workspace)->id, a->id);
}

TEST(PortableSourceId, RefusesABadWorkspaceIdAndNamesThatCannotTravel) {
    for (std::string_view id : {"", "not-a-uuid", "0190A1B2-C3D4-4E5F-8A9B-0C1D2E3F4A5C"}) {
        auto refused = derive_portable_source_id(id, "/home/u/Work", "/home/u/Work/a");
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error().kind(), ErrorKind::InvalidWorkspaceMetadata);
    }
    // 0xFF occurs in no UTF-8 text, so the name is refused instead of yielding an empty success.
    auto unportable = derive_portable_source_id(kWorkspace, "/home/u/Work", "/home/u/Work/bad\xff");
    ASSERT_FALSE(unportable);
    EXPECT_EQ(unportable.error().kind(), ErrorKind::CorruptPath);
}

}  // namespace
}  // namespace vantarel::storage
