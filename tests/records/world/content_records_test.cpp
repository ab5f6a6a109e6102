// Reading the world content records: the presence rules, the refusals and their precedence (present
// members in name order first, then the first absent required member in declared order), and the members
// each record writes when a member is absent.

#include <gtest/gtest.h>

#include "../package/read_support.hpp"
#include "records/world/blueprint.hpp"

namespace vantarel::records::world {
namespace {

using testing::canonical;
using testing::expect_failures;
using testing::read_failure;
using testing::read_record;

// `object` with `members` added before its closing brace.
std::string plus(std::string_view object, std::string_view members) {
    std::string text(object.substr(0, object.size() - 1));
    if (text.size() > 1) text += ',';
    text += members;
    text += '}';
    return text;
}

// ---- Sources, objects, mounted sources ----

constexpr std::string_view kSource = R"({"key":"k","displayName":"D","kind":"file"})";
constexpr std::string_view kObject =
    R"({"key":"o","sourceKey":"k","name":"N","color":"#000000","size":"normal","gridX":1,"gridY":0,"gridZ":2,"rotationQuarterTurns":0})";

TEST(Sources, AbsentMembersReadAsEmptyOrNoneAndAreLeftOut) {
    const auto source = read_record<SourceBlueprint>(plus(kSource, R"("uri":null,"availability":null)"));
    EXPECT_EQ(source, (SourceBlueprint{"k", "D", SourceKind::File, "", {}, {}}));
    EXPECT_EQ(canonical(source), R"({"displayName":"D","key":"k","kind":"file"})");
    EXPECT_EQ(read_record<SourceBlueprint>(R"(["k","D","directory"])"),
              (SourceBlueprint{"k", "D", SourceKind::Directory, "", {}, {}}));

    const auto present = read_record<SourceBlueprint>(plus(kSource, R"("uri":"","availability":"placeholder")"));
    EXPECT_EQ(present.uri, std::optional<std::string>(""));
    EXPECT_EQ(present.availability, SourceAvailability::Placeholder);
    EXPECT_EQ(
        canonical(SourceBlueprint{"k", "D", SourceKind::File, "a/b", "content/x", SourceAvailability::Included}),
        R"({"archivePath":"a/b","availability":"included","displayName":"D","key":"k","kind":"file","uri":"content/x"})");
}

TEST(Sources, Refusals) {
    expect_failures<SourceBlueprint>({
        {plus(kSource, R"("archivePath":null)"), "invalid type: null, expected a string"},
        {R"({"key":"k","displayName":"D","kind":null})", "invalid type: null, expected string or map"},
        {R"({"key":"k","displayName":"D","kind":"Directory"})",
         "unknown variant `Directory`, expected `directory` or `file`"},
        {R"({"key":"k","displayName":"D"})", "missing field `kind`"},
        {R"("k")", "invalid type: string \"k\", expected struct SourceBlueprint"},
        {R"(["k","D"])", "invalid length 2, expected struct SourceBlueprint with 6 elements"},
    });
}

TEST(SourceObjects, MountedIsWrittenAsNullOnTheFloor) {
    const auto object = read_record<SourceObjectBlueprint>(kObject);
    EXPECT_FALSE(object.mounted.has_value());
    EXPECT_EQ(canonical(object), R"({"color":"#000000","gridX":1,"gridY":0,"gridZ":2,"key":"o","mounted":null,)"
                                 R"("name":"N","rotationQuarterTurns":0,"size":"normal","sourceKey":"k"})");
    EXPECT_EQ(read_record<SourceObjectBlueprint>(plus(kObject, R"("mounted":null)")), object);
    // Ranges belong to the package validation.
    const auto odd = read_record<SourceObjectBlueprint>(R"(["o","k","N","#000000","high",-5,-1,2147483647,7,null])");
    EXPECT_EQ(odd.grid_y, -1);
    EXPECT_EQ(odd.rotation_quarter_turns, 7);
}

TEST(SourceObjects, Refusals) {
    const std::string names =
        "`key`, `sourceKey`, `name`, `color`, `size`, `gridX`, `gridY`, `gridZ`, "
        "`rotationQuarterTurns`, `mounted`";
    expect_failures<SourceObjectBlueprint>({
        {R"({"key":"o","gridX":1.0})", "invalid type: floating point `1.0`, expected i32"},
        {R"({"key":"o","gridZ":2147483648})", "invalid value: integer `2147483648`, expected i32"},
        {R"({"key":"o","gridZ":-2147483649})", "invalid value: integer `-2147483649`, expected i32"},
        {plus(kObject, R"("mounted":{})"), "missing field `segmentKey`"},
        // An undeclared member fails before the missing `key` is sought.
        {R"({"sourceKey":"k","Sourcekey":"k"})", "unknown field `Sourcekey`, expected one of " + names},
        {R"({"color":5})", "invalid type: integer `5`, expected a string"},
        {R"({"name":6,"color":5})", "invalid type: integer `5`, expected a string"},
        {R"({"key":"o","sourceKey":"k","color":"#000000","gridX":1,"gridY":0,"gridZ":2,"rotationQuarterTurns":0})",
         "missing field `name`"},
        {R"(["o","k","N","#000000","normal",1,0,2,0])",
         "invalid length 9, expected struct SourceObjectBlueprint with 10 elements"},
    });
}

TEST(MountedSources, CoveredKeysKeepEmptyApartFromNone) {
    const auto empty =
        read_record<MountedSourceBlueprint>(R"({"segmentKey":"s","side":"positive","coveredSegmentKeys":[]})");
    ASSERT_TRUE(empty.covered_segment_keys.has_value());
    EXPECT_TRUE(empty.covered_segment_keys->empty());
    EXPECT_EQ(canonical(empty), R"({"coveredSegmentKeys":[],"segmentKey":"s","side":"positive"})");

    const auto none =
        read_record<MountedSourceBlueprint>(R"({"segmentKey":"s","side":"positive","coveredSegmentKeys":null})");
    EXPECT_FALSE(none.covered_segment_keys.has_value());
    EXPECT_EQ(canonical(none), R"({"segmentKey":"s","side":"positive"})");
    EXPECT_EQ(read_record<MountedSourceBlueprint>(R"(["s","positive"])"), none);

    expect_failures<MountedSourceBlueprint>({
        {R"({"segmentKey":"s","side":"positive","coveredSegmentKeys":["a",1]})",
         "invalid type: integer `1`, expected a string"},
        {R"({"segmentKey":"s","side":"positive","coveredSegmentKeys":"a"})",
         "invalid type: string \"a\", expected a sequence"},
        {R"({"segmentKey":"s","side":null})", "invalid type: null, expected string or map"},
        {R"(["s"])", "invalid length 1, expected struct MountedSourceBlueprint with 4 elements"},
    });
}

// ---- Segments, floor lines, lights, door locks, storage containers ----

constexpr std::string_view kSegment =
    R"({"key":"s","gridX":0,"gridZ":0,"orientation":"horizontal","kind":"wall","span":1,"color":"#111111","negativeColor":"#222222","positiveColor":"#333333"})";

TEST(Segments, RequiredMembersAloneWriteTheThreeNullMembers) {
    const auto segment = read_record<SegmentBlueprint>(plus(kSegment, R"("boundarySide":null,"portalTarget":null)"));
    EXPECT_FALSE(segment.boundary_side || segment.label || segment.portal_target_world_name ||
                 segment.internet_target_url || segment.portal_uri || segment.portal_target);
    EXPECT_EQ(
        canonical(segment),
        R"({"color":"#111111","gridX":0,"gridZ":0,"internetTargetUrl":null,"key":"s","kind":"wall","label":null,)"
        R"("negativeColor":"#222222","orientation":"horizontal","portalTargetWorldName":null,"positiveColor":"#333333","span":1})");
}

TEST(Segments, FullSegmentIsCanonicalInNameOrder) {
    const auto segment = read_record<SegmentBlueprint>(plus(
        kSegment, R"("boundarySide":"north","label":"","portalTargetWorldName":"W","internetTargetUrl":"https://x/",)"
                  R"("portalUri":"urn:uuid:1","portalTarget":{"worldId":"w"})"));
    EXPECT_EQ(segment.boundary_side, BoundaryWallSide::North);
    EXPECT_EQ(segment.label, std::optional<std::string>(""));
    EXPECT_EQ(
        canonical(segment),
        R"({"boundarySide":"north","color":"#111111","gridX":0,"gridZ":0,"internetTargetUrl":"https://x/","key":"s",)"
        R"("kind":"wall","label":"","negativeColor":"#222222","orientation":"horizontal","portalTarget":{"worldId":"w"},)"
        R"("portalTargetWorldName":"W","portalUri":"urn:uuid:1","positiveColor":"#333333","span":1})");
}

TEST(Segments, PositionalFormNeedsTwelveElements) {
    const auto twelve =
        read_record<SegmentBlueprint>(R"(["s",0,0,"vertical",{"door":null},2,"#1","#2","#3",null,"Hall",null])");
    EXPECT_EQ(twelve.kind, PlanSegmentKind::Door);
    EXPECT_EQ(twelve.label, std::optional<std::string>("Hall"));
    EXPECT_FALSE(twelve.internet_target_url || twelve.portal_uri || twelve.portal_target);
    EXPECT_EQ(read_failure<SegmentBlueprint>(R"(["s",0,0,"vertical","door",2,"#1","#2","#3",null,"Hall"])"),
              "invalid length 11, expected struct SegmentBlueprint with 15 elements");
}

TEST(Segments, Refusals) {
    const std::string names =
        "`key`, `gridX`, `gridZ`, `orientation`, `kind`, `span`, `color`, `negativeColor`, "
        "`positiveColor`, `boundarySide`, `label`, `portalTargetWorldName`, `internetTargetUrl`, "
        "`portalUri`, `portalTarget`";
    expect_failures<SegmentBlueprint>({
        {plus(kSegment, R"("boundarySide":"North")"),
         "unknown variant `North`, expected one of `north`, `south`, `west`, `east`"},
        {plus(kSegment, R"("label":5)"), "invalid type: integer `5`, expected a string"},
        {plus(kSegment, R"("portalTarget":"w")"), "invalid type: string \"w\", expected struct WorldDeepLinkBlueprint"},
        {R"({"negativeColor":null})", "invalid type: null, expected a string"},
        {R"({"span":2.0})", "invalid type: floating point `2.0`, expected i32"},
        {R"({"gridX":-0})", "invalid type: floating point `-0.0`, expected i32"},
        {R"({"span":2147483648})", "invalid value: integer `2147483648`, expected i32"},
        {plus(kSegment, R"("websiteUrl":"x")"), "unknown field `websiteUrl`, expected one of " + names},
        {plus(kSegment, R"("Label":"x")"), "unknown field `Label`, expected one of " + names},
        {R"({"span":null,"color":null})", "invalid type: null, expected a string"},
        {R"({"kind":5})", "invalid type: integer `5`, expected string or map"},
        {R"({"kind":"Door"})", "unknown variant `Door`, expected one of `wall`, `door`, `window`"},
        {R"({"kind":{"door":1}})", "invalid type: integer `1`, expected unit"},
        {R"({"gridX":-1})", "missing field `key`"},
    });
}

TEST(FloorLinesAndLights, ReadAsGivenAndRefuseUndeclaredMembers) {
    const auto line = read_record<FloorLineBlueprint>(
        R"({"key":"f","startGridX":0,"startGridZ":0,"endGridX":0,"endGridZ":0,"color":"#444444"})");
    EXPECT_EQ(canonical(line),
              R"({"color":"#444444","endGridX":0,"endGridZ":0,"key":"f","startGridX":0,"startGridZ":0})");
    EXPECT_EQ(read_record<LightBlueprint>(R"({"key":"l","gridX":200,"gridZ":200})"), (LightBlueprint{"l", 200, 200}));

    expect_failures<LightBlueprint>({
        {R"({"key":"l","gridX":1,"gridY":1,"gridZ":1})",
         "unknown field `gridY`, expected one of `key`, `gridX`, `gridZ`"},
        {R"("l")", "invalid type: string \"l\", expected struct LightBlueprint"},
        {R"(["l",1])", "invalid length 2, expected struct LightBlueprint with 3 elements"},
    });
    expect_failures<FloorLineBlueprint>({
        {R"({"key":"f","startGridX":0,"startGridZ":0,"endGridX":0,"endGridZ":0})", "missing field `color`"},
    });
}

constexpr std::string_view kLock =
    R"({"segmentKey":"d","lockedSide":"positive","question":"Q?","timeoutSeconds":300,"answerExcluded":true})";

TEST(DoorLocks, ALockCarryingItsAnswerFailsToRead) {
    const std::string names = "`segmentKey`, `lockedSide`, `question`, `timeoutSeconds`, `answerExcluded`";
    expect_failures<DoorLockBlueprint>({
        {plus(kLock, R"("answer":"blue")"), "unknown field `answer`, expected one of " + names},
        {plus(kLock, R"("answerHash":"00")"), "unknown field `answerHash`, expected one of " + names},
        {R"({"answer":"blue","answerExcluded":true,"lockedSide":"positive","question":"Q?","segmentKey":"d","timeoutSeconds":300})",
         "unknown field `answer`, expected one of " + names},
    });
}

TEST(DoorLocks, ValuesAreTheValidationsConcernTypesAreNot) {
    EXPECT_FALSE(
        read_record<DoorLockBlueprint>(
            R"({"segmentKey":"d","lockedSide":"negative","question":"","timeoutSeconds":0,"answerExcluded":false})")
            .answer_excluded);
    EXPECT_EQ(read_record<DoorLockBlueprint>(R"(["d","positive","Q?",86400,true])").timeout_seconds, 86400);
    EXPECT_EQ(
        canonical(read_record<DoorLockBlueprint>(kLock)),
        R"({"answerExcluded":true,"lockedSide":"positive","question":"Q?","segmentKey":"d","timeoutSeconds":300})");
    expect_failures<DoorLockBlueprint>({
        {R"({"answerExcluded":1})", "invalid type: integer `1`, expected a boolean"},
        {R"({"answerExcluded":"true"})", "invalid type: string \"true\", expected a boolean"},
        {R"({"timeoutSeconds":30.5})", "invalid type: floating point `30.5`, expected i32"},
        {R"({"segmentKey":"d","lockedSide":"positive","timeoutSeconds":300})", "missing field `question`"},
    });
}

TEST(StorageContainers, ReadInBothFormsAndRefuseFloats) {
    EXPECT_EQ(read_record<StorageContainerBlueprint>(R"(["c",{"cabinet":null},1,2,3])"),
              (StorageContainerBlueprint{"c", StorageContainerKind::Cabinet, 1, 2, 3}));
    expect_failures<StorageContainerBlueprint>({
        {R"("c")", "invalid type: string \"c\", expected struct StorageContainerBlueprint"},
        {R"({"kind":{"cabinet":true}})", "invalid type: boolean `true`, expected unit"},
        {R"({"rotationQuarterTurns":1.0})", "invalid type: floating point `1.0`, expected i32"},
    });
}

// ---- Posters, presentations, assets ----

constexpr std::string_view kPoster =
    R"({"key":"p","segmentKey":"s","side":"negative","kind":"terminal","title":"T","requiresUserRelink":false})";
constexpr std::string_view kPresentation =
    R"({"style":"classic","frame":"none","imageFit":"contain","textAlign":"right","heightMeters":2,"verticalCenterMeters":2.5,"backgroundColor":"#000000","textColor":"#111111","accentColor":"#222222"})";

TEST(Posters, TerminalPosterWritesNullAddressesAndNothingElseAbsent) {
    const auto poster = read_record<PosterBlueprint>(plus(kPoster, R"("worldTarget":null,"presentation":null)"));
    EXPECT_FALSE(poster.website_url || poster.internet_target_url || poster.world_uri || poster.world_target ||
                 poster.covered_segment_keys || poster.presentation);
    EXPECT_EQ(canonical(poster), R"({"internetTargetUrl":null,"key":"p","kind":"terminal","requiresUserRelink":false,)"
                                 R"("segmentKey":"s","side":"negative","title":"T","websiteUrl":null})");
    EXPECT_EQ(read_record<PosterBlueprint>(R"(["p","s","negative","terminal","T",null,null,null,null,false])"), poster);
}

TEST(Posters, FullPosterIsCanonicalInNameOrder) {
    const auto poster = read_record<PosterBlueprint>(
        plus(kPoster, R"("websiteUrl":"https://w/","internetTargetUrl":"https://i/","worldUri":"urn:uuid:1",)"
                      R"("worldTarget":{"worldId":"w"},"coveredSegmentKeys":["a","a",""],"presentation":)" +
                          std::string(kPresentation)));
    EXPECT_EQ(poster.covered_segment_keys, (std::vector<std::string>{"a", "a", ""}));
    const std::string text = canonical(poster);
    EXPECT_EQ(text.substr(0, 22), R"({"coveredSegmentKeys":)");
    EXPECT_EQ(text.substr(text.size() - 24), R"("worldUri":"urn:uuid:1"})");
}

TEST(Posters, Refusals) {
    const std::string names =
        "`key`, `segmentKey`, `side`, `kind`, `title`, `websiteUrl`, `internetTargetUrl`, "
        "`worldUri`, `worldTarget`, `requiresUserRelink`, `coveredSegmentKeys`, `presentation`";
    expect_failures<PosterBlueprint>({
        {R"({"key":"p","segmentKey":"s","side":"negative","kind":"terminal","title":"T"})",
         "missing field `requiresUserRelink`"},
        {R"({"key":"p","requiresUserRelink":null})", "invalid type: null, expected a boolean"},
        {R"({"requiresUserRelink":1})", "invalid type: integer `1`, expected a boolean"},
        {plus(kPoster, R"("Title":"T")"), "unknown field `Title`, expected one of " + names},
        {R"({"segmentKey":"s","side":"negative","kind":"terminal","requiresUserRelink":false})", "missing field `key`"},
        {plus(kPoster, R"("coveredSegmentKeys":["a",2])"), "invalid type: integer `2`, expected a string"},
        {plus(kPoster, R"("coveredSegmentKeys":"a")"), "invalid type: string \"a\", expected a sequence"},
        {plus(kPoster, R"("presentation":{"style":"classic"})"), "missing field `frame`"},
        {R"(["p","s","negative","terminal","T",null,null,null,null])",
         "invalid length 9, expected struct PosterBlueprint with 12 elements"},
    });
}

TEST(Presentations, OptionalTextsAreWrittenAsNullAndHeightsAsNumbers) {
    const auto presentation = read_record<PosterPresentationBlueprint>(kPresentation);
    EXPECT_EQ(presentation.height_meters, 2.0);
    EXPECT_EQ(canonical(presentation),
              R"({"accentColor":"#222222","assetKey":null,"backgroundColor":"#000000","badge":null,"body":null,)"
              R"("frame":"none","heightMeters":2,"imageAlt":null,"imageFit":"contain","style":"classic",)"
              R"("textAlign":"right","textColor":"#111111","verticalCenterMeters":2.5})");
    EXPECT_EQ(read_record<PosterPresentationBlueprint>(canonical(presentation)), presentation);
}

TEST(Presentations, Refusals) {
    expect_failures<PosterPresentationBlueprint>({
        {R"({"heightMeters":"2"})", "invalid type: string \"2\", expected f64"},
        {R"({"heightMeters":null})", "invalid type: null, expected f64"},
        {R"({"textColor":5})", "invalid type: integer `5`, expected a string"},
        {R"({"body":1,"badge":2})", "invalid type: integer `2`, expected a string"},
        {R"([null,null,"classic","none","cover","left",1,2,"#0","#1","#2",null])",
         "invalid length 12, expected struct PosterPresentationBlueprint with 13 elements"},
    });
}

constexpr std::string_view kAsset =
    R"({"key":"a","mimeType":"image/png","sizeBytes":0,"sha256":"s","widthPixels":4294967295,"heightPixels":0})";

TEST(PosterAssets, EmptyArchivePathIsLeftOut) {
    const auto asset = read_record<PosterAssetBlueprint>(plus(kAsset, R"("uri":"assets/sha256-s")"));
    EXPECT_EQ(asset.archive_path, "");
    EXPECT_EQ(asset.width_pixels, 4294967295u);
    EXPECT_EQ(canonical(asset), R"({"heightPixels":0,"key":"a","mimeType":"image/png","sha256":"s","sizeBytes":0,)"
                                R"("uri":"assets/sha256-s","widthPixels":4294967295})");
    EXPECT_EQ(canonical(read_record<PosterAssetBlueprint>(plus(kAsset, R"("archivePath":"art/a.png")"))).substr(0, 27),
              R"({"archivePath":"art/a.png",)");
}

TEST(PosterAssets, Refusals) {
    expect_failures<PosterAssetBlueprint>({
        {plus(kAsset, R"("archivePath":null)"), "invalid type: null, expected a string"},
        {R"({"widthPixels":4294967296})", "invalid value: integer `4294967296`, expected u32"},
        {R"({"widthPixels":-1})", "invalid value: integer `-1`, expected u32"},
        {R"({"heightPixels":1.0})", "invalid type: floating point `1.0`, expected u32"},
        {R"({"sizeBytes":-5})", "invalid value: integer `-5`, expected u64"},
        {R"(["a","","u","image/png",1,"s",1])",
         "invalid length 7, expected struct PosterAssetBlueprint with 8 elements"},
    });
}

// ---- Spatial chunks and anchors ----

constexpr std::string_view kChunk =
    R"({"id":"c","minGridX":4,"minGridZ":0,"maxGridX":2,"maxGridZ":8,"objectKeys":[],"segmentKeys":[],"floorLineKeys":[],"lightKeys":[],"storageContainerKeys":[],"wallPosterKeys":[]})";

TEST(SpatialChunks, AbsentExternalMembersAreWrittenAsNullAndAnchorsAsEmpty) {
    const auto chunk = read_record<SpatialChunkBlueprint>(kChunk);
    EXPECT_TRUE(chunk.anchors.empty());
    EXPECT_FALSE(chunk.uri || chunk.media_type || chunk.size_bytes || chunk.sha256);
    EXPECT_EQ(canonical(chunk),
              R"({"anchors":[],"floorLineKeys":[],"id":"c","lightKeys":[],"maxGridX":2,"maxGridZ":8,"mediaType":null,)"
              R"("minGridX":4,"minGridZ":0,"objectKeys":[],"segmentKeys":[],"sha256":null,"sizeBytes":null,)"
              R"("storageContainerKeys":[],"uri":null,"wallPosterKeys":[]})");
    EXPECT_EQ(read_record<SpatialChunkBlueprint>(
                  plus(kChunk, R"("uri":null,"mediaType":null,"sizeBytes":null,"sha256":null)")),
              chunk);
    EXPECT_EQ(read_record<SpatialChunkBlueprint>(R"(["c",4,0,2,8,[],[],[],[],[],[]])"), chunk);

    const auto only_uri = read_record<SpatialChunkBlueprint>(plus(kChunk, R"("uri":"chunks/x.json","sizeBytes":0)"));
    EXPECT_EQ(only_uri.uri, std::optional<std::string>("chunks/x.json"));
    EXPECT_EQ(only_uri.size_bytes, std::optional<std::uint64_t>(0));
    EXPECT_FALSE(only_uri.media_type || only_uri.sha256);
}

TEST(SpatialChunks, Refusals) {
    expect_failures<SpatialChunkBlueprint>({
        {plus(kChunk, R"("anchors":null)"), "invalid type: null, expected a sequence"},
        {plus(kChunk, R"("sizeBytes":-1)"), "invalid value: integer `-1`, expected u64"},
        {plus(kChunk, R"("sizeBytes":1.5)"), "invalid type: floating point `1.5`, expected u64"},
        {R"({"id":"c","minGridX":0,"minGridZ":0,"maxGridX":1,"maxGridZ":1,"segmentKeys":[],"floorLineKeys":[],)"
         R"("lightKeys":[],"storageContainerKeys":[],"wallPosterKeys":[]})",
         "missing field `objectKeys`"},
        {plus(kChunk, R"("anchors":[{"kind":null,"key":"k","gridX":0,"gridZ":0}])"),
         "invalid type: null, expected string or map"},
        {R"(["c",4,0,2,8,[],[],[],[],[]])",
         "invalid length 10, expected struct SpatialChunkBlueprint with 16 elements"},
    });
    expect_failures<ChunkAnchorBlueprint>({
        {R"({"kind":"floorLine","key":"k","gridX":0,"gridZ":0})",
         "unknown variant `floorLine`, expected one of `object`, `segment`, `floor_line`, `light`, `storage_container`, "
         "`wall_poster`"},
        {R"({"kind":"light","key":"k","gridX":2147483648,"gridZ":0})",
         "invalid value: integer `2147483648`, expected i32"},
        {R"(["light","k",0])", "invalid length 3, expected struct ChunkAnchorBlueprint with 4 elements"},
    });
    EXPECT_EQ(read_record<ChunkAnchorBlueprint>(R"({"kind":"floor_line","key":"k","gridX":0,"gridZ":-2147483648})"),
              (ChunkAnchorBlueprint{ChunkEntityKind::FloorLine, "k", 0, -2147483647 - 1}));
    EXPECT_EQ(canonical(ChunkAnchorBlueprint{ChunkEntityKind::WallPoster, "k", 1, 2}),
              R"({"gridX":1,"gridZ":2,"key":"k","kind":"wall_poster"})");
}

// ---- The world and its poses ----

constexpr std::string_view kWorld =
    R"({"name":"W","gridWidth":20,"gridDepth":10,"ceilingColor":"#1","floorColor":"#2","boundaryNorthColor":"#3",)"
    R"("boundarySouthColor":"#4","boundaryWestColor":"#5","boundaryEastColor":"#6","entryPose":{"x":1,"z":-2,"yaw":0},)"
    R"("resumePose":[0.5,0.25,-1.5],"sources":[],"objects":[],"segments":[],"floorLines":[],"lights":[],)"
    R"("storageContainers":[],"wallPosters":[],"doorLocks":[]})";

TEST(Worlds, RequiredMembersAloneReadAndWriteNineteenMembers) {
    const auto world = read_record<WorldBlueprint>(kWorld);
    EXPECT_FALSE(world.id || world.room_id || world.revision || world.poster_assets || world.spatial_chunks);
    EXPECT_EQ(world.entry_pose, (PoseBlueprint{1.0, -2.0, 0.0}));
    EXPECT_EQ(
        canonical(world),
        R"({"boundaryEastColor":"#6","boundaryNorthColor":"#3","boundarySouthColor":"#4","boundaryWestColor":"#5",)"
        R"("ceilingColor":"#1","doorLocks":[],"entryPose":{"x":1,"yaw":0,"z":-2},"floorColor":"#2","floorLines":[],)"
        R"("gridDepth":10,"gridWidth":20,"lights":[],"name":"W","objects":[],"resumePose":{"x":0.5,"yaw":-1.5,"z":0.25},)"
        R"("segments":[],"sources":[],"storageContainers":[],"wallPosters":[]})");
}

TEST(Worlds, OptionalListsKeepEmptyApartFromNone) {
    const auto empty =
        read_record<WorldBlueprint>(plus(kWorld, R"("posterAssets":[],"spatialChunks":null,"revision":null)"));
    ASSERT_TRUE(empty.poster_assets.has_value());
    EXPECT_TRUE(empty.poster_assets->empty());
    EXPECT_FALSE(empty.spatial_chunks.has_value());
    EXPECT_FALSE(empty.revision.has_value());
    EXPECT_NE(canonical(empty).find(R"("posterAssets":[])"), std::string::npos);
    EXPECT_EQ(canonical(empty).find("spatialChunks"), std::string::npos);

    EXPECT_EQ(read_record<WorldBlueprint>(plus(kWorld, R"("revision":18446744073709551615)")).revision,
              std::optional<std::uint64_t>(18446744073709551615u));
    EXPECT_EQ(read_record<WorldBlueprint>(plus(kWorld, R"("revision":0)")).revision, std::optional<std::uint64_t>(0));
}

TEST(Worlds, GridSizesReadAcrossTheWholeSignedRange) {
    for (std::string_view width : {"2147483647", "-2147483648", "0"}) {
        std::string text(kWorld);
        text.replace(text.find("\"gridWidth\":20"), 14, "\"gridWidth\":" + std::string(width));
        EXPECT_EQ(read_failure<WorldBlueprint>(text), "") << width;
    }
}

TEST(Worlds, Refusals) {
    const std::string names =
        "`id`, `roomId`, `revision`, `name`, `gridWidth`, `gridDepth`, `ceilingColor`, `floorColor`, "
        "`boundaryNorthColor`, `boundarySouthColor`, `boundaryWestColor`, `boundaryEastColor`, `entryPose`, "
        "`resumePose`, `sources`, `objects`, `segments`, `floorLines`, `lights`, `storageContainers`, `wallPosters`, "
        "`doorLocks`, `posterAssets`, `spatialChunks`";
    expect_failures<WorldBlueprint>({
        {plus(kWorld, R"("revision":-1)"), "invalid value: integer `-1`, expected u64"},
        {plus(kWorld, R"("revision":1.5)"), "invalid type: floating point `1.5`, expected u64"},
        {R"({"gridWidth":2147483648})", "invalid value: integer `2147483648`, expected i32"},
        {R"({"gridWidth":20.0})", "invalid type: floating point `20.0`, expected i32"},
        {R"({"name":null})", "invalid type: null, expected a string"},
        {R"({"sources":null})", "invalid type: null, expected a sequence"},
        {R"({"sources":{}})", "invalid type: map, expected a sequence"},
        {plus(kWorld, R"("ceilingStyle":"smooth")"), "unknown field `ceilingStyle`, expected one of " + names},
        {plus(kWorld, R"("floorMaterial":"wood")"), "unknown field `floorMaterial`, expected one of " + names},
        {R"({"Name":"W"})", "unknown field `Name`, expected one of " + names},
        {R"({"gridWidth":1})", "missing field `name`"},
        {R"({"lights":5})", "invalid type: integer `5`, expected a sequence"},
        {R"({"name":5,"lights":6})", "invalid type: integer `6`, expected a sequence"},
        {R"("W")", "invalid type: string \"W\", expected struct WorldBlueprint"},
        {R"({"entryPose":null})", "invalid type: null, expected struct PoseBlueprint"},
        {R"({"entryPose":{"x":1,"z":2}})", "missing field `yaw`"},
        {R"({"entryPose":{"x":1,"y":0,"z":2,"yaw":0}})", "unknown field `y`, expected one of `x`, `z`, `yaw`"},
        {R"({"entryPose":{"x":"1","z":2,"yaw":0}})", "invalid type: string \"1\", expected f64"},
        // A faulty element ends the whole read with its own failure, no index added.
        {R"({"lights":[{"key":"a","gridX":0,"gridZ":0},{"key":"b","gridX":0,"gridZ":0},{"key":"c","gridX":0}]})",
         "missing field `gridZ`"},
        {R"({"lights":[null]})", "invalid type: null, expected struct LightBlueprint"},
    });
}

TEST(Worlds, PositionalFormMayStopAfterTheDoorLocks) {
    const std::string head =
        R"([null,null,null,"W",20,10,"#1","#2","#3","#4","#5","#6",[0,0,0],[0,0,0],[],[],[],[],[],[],[])";
    const auto world = read_record<WorldBlueprint>(head + ",[]]");
    EXPECT_EQ(world.name, "W");
    EXPECT_FALSE(world.poster_assets || world.spatial_chunks);
    EXPECT_EQ(read_failure<WorldBlueprint>(head + "]"),
              "invalid length 21, expected struct WorldBlueprint with 24 elements");
    EXPECT_EQ(read_failure<WorldBlueprint>(head + ",[],[],[],1]"),
              "invalid length 25, expected fewer elements in array");
}

TEST(Worlds, AHundredThousandLightsReadWhole) {
    std::string text(kWorld);
    std::string lights = "\"lights\":[";
    for (int i = 0; i < 100000; ++i) {
        if (i) lights += ',';
        lights += R"({"key":"l","gridX":1,"gridZ":2})";
    }
    lights += ']';
    text.replace(text.find("\"lights\":[]"), 11, lights);
    EXPECT_EQ(read_record<WorldBlueprint>(text).lights.size(), 100000u);
}

}  // namespace
}  // namespace vantarel::records::world
