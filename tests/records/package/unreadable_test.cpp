/*
 * Checks that the search for unwritable text reports where the first bad value sits, using JSON
 * member names.
 */
#include "records/package/unreadable.hpp"

#include <limits>

#include <gtest/gtest.h>

#include "records/package/integrity.hpp"
#include "records/package/metadata.hpp"

namespace vantarel::records::package {
namespace {

TEST(Unreadable, NamesThePathOfTheFirstBadText) {
    WorldMetadataBlueprint metadata{"ok", {}, {}, WorldDeepLinkBlueprint{"w", {}, "bad\xFF", {}, {}}, {}, "en", {}, {}};
    // Byte 0xFF cannot occur in UTF-8. The path uses `derivedFrom.roomId`, not the C++ field
    // names.
    EXPECT_EQ(first_unreadable_value(metadata), (UnreadableValue{"derivedFrom.roomId", "text that is not UTF-8"}));
    metadata.derived_from->room_id.reset();
    EXPECT_EQ(first_unreadable_value(metadata), std::nullopt);
}

TEST(Unreadable, ListsAreIndexed) {
    // Only the second entry is bad, so the zero-based index must be 1.
    SnapshotIntegrityBlueprint block{"a", "c", "d", {{"u", "m", 1, "s"}, {"u\xC0", "m", 1, "s"}}, "r", {}};
    EXPECT_EQ(first_unreadable_value(block), (UnreadableValue{"files[1].uri", "text that is not UTF-8"}));
}

}  // namespace
}  // namespace vantarel::records::package
