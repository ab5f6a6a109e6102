#include "records/world/enums.hpp"

#include <gtest/gtest.h>

#include "../package/read_support.hpp"
#include "records/world/extensions.hpp"

namespace vantarel::records::world {
namespace {

using testing::expect_failures;
using testing::read_record;

constexpr std::string_view kMaterials = "`solid`, `concrete`, `wood`, `tiles`, `carpet`, `rubber`, `grass`";

TEST(Enumerations, StringAndSingleMemberObjectFormsRead) {
    EXPECT_EQ(read_record<FloorMaterial>(R"("wood")"), FloorMaterial::Wood);
    EXPECT_EQ(read_record<FloorMaterial>(R"({"wood":null})"), FloorMaterial::Wood);
    EXPECT_EQ(read_record<WallPosterFrame>(R"("none")"), WallPosterFrame::None);
    EXPECT_EQ(read_record<WallPosterKind>(R"("terminal")"), WallPosterKind::Terminal);
    EXPECT_EQ(read_record<WallPosterKind>(R"("source")"), WallPosterKind::Source);
    EXPECT_EQ(read_record<StorageContainerKind>(R"({"cabinet":null})"), StorageContainerKind::Cabinet);
    EXPECT_EQ(read_record<ChunkEntityKind>(R"("floor_line")"), ChunkEntityKind::FloorLine);
    EXPECT_EQ(read_record<ChunkEntityKind>(R"("wall_poster")"), ChunkEntityKind::WallPoster);
    EXPECT_EQ(read_record<CeilingStyle>(R"("office_grid")"), CeilingStyle::OfficeGrid);
    EXPECT_EQ(read_record<WallPosterVideoAspectRatio>(R"("16_9")"), WallPosterVideoAspectRatio::Ratio16x9);
}

TEST(Enumerations, Refusals) {
    const std::string unknown = "unknown variant `Wood`, expected one of " + std::string(kMaterials);
    const std::string spaced = "unknown variant ` wood`, expected one of " + std::string(kMaterials);
    const std::string trailing = "unknown variant `wood `, expected one of " + std::string(kMaterials);
    const std::string bogus = "unknown variant `bogus`, expected one of " + std::string(kMaterials);
    expect_failures<FloorMaterial>({
        {R"("Wood")", unknown},
        {R"(" wood")", spaced},
        {R"("wood ")", trailing},
        {R"({"wood":0})", "invalid type: integer `0`, expected unit"},
        {R"({"wood":false})", "invalid type: boolean `false`, expected unit"},
        {R"({"wood":{}})", "invalid type: map, expected unit"},
        {R"({"wood":"x"})", "invalid type: string \"x\", expected unit"},
        {R"({})", "invalid value: map, expected map with a single key"},
        // The name is looked at before the value.
        {R"({"bogus":1})", bogus},
        {R"(0)", "invalid type: integer `0`, expected string or map"},
        {R"(true)", "invalid type: boolean `true`, expected string or map"},
        {R"(["wood"])", "invalid type: sequence, expected string or map"},
        {R"(null)", "invalid type: null, expected string or map"},
    });
    expect_failures<WallPosterFrame>({
        {R"({"none":null,"slim":null})", "invalid value: map, expected map with a single key"},
    });
    expect_failures<ChunkEntityKind>({
        {R"("floorLine")",
         "unknown variant `floorLine`, expected one of `object`, `segment`, `floor_line`, `light`, "
         "`storage_container`, `wall_poster`"},
    });
    expect_failures<SourceAvailability>({
        {R"("Placeholder")", "unknown variant `Placeholder`, expected `included` or `placeholder`"},
    });
    expect_failures<WallPosterKind>({
        {R"("internet-world")",
         "unknown variant `internet-world`, expected one of `website`, `internet_world`, "
         "`terminal`, `program`, `display`, `source`"},
    });
    expect_failures<BoxSize>({
        {R"(1)", "invalid type: integer `1`, expected string or map"},
    });
}

TEST(Enumerations, WrittenAsThePlainWireName) {
    EXPECT_EQ(json::to_compact(WallPosterFrame::None), R"("none")");
    EXPECT_EQ(json::to_compact(WallPosterKind::InternetWorld), R"("internet_world")");
    EXPECT_EQ(json::to_compact(CeilingStyle::IndustrialConcrete), R"("industrial_concrete")");
    EXPECT_EQ(json::to_compact(ChunkEntityKind::StorageContainer), R"("storage_container")");
    EXPECT_EQ(json::to_compact(WallPosterVideoAspectRatio::Ratio21x9), R"("21_9")");
    EXPECT_EQ(json::to_compact(BoundaryWallSide::East), R"("east")");
}

}  // namespace
}  // namespace vantarel::records::world
