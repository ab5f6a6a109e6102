// The package document as a whole: its golden bytes for a small world (indented layout, canonical form
// and SHA-256 digest), the round trip through the stored layout, the manifest's reading rules, the
// extension values, and the check that keeps unreadable values out of a package.

#include "records/world/manifest.hpp"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "../package/read_support.hpp"
#include "json/parse.hpp"
#include "records/package/extension_ids.hpp"
#include "records/world/extensions.hpp"
#include "util/sha.hpp"

namespace vantarel::records::world {
namespace {

using package::ConformanceLevel;
using package::PackageContentMode;
using package::WorldProfile;
using testing::canonical;
using testing::expect_failures;
using testing::read_failure;
using testing::read_record;

// Builds a fixed, readable key by padding n with zeros to the twelve digits of the last group: 1
// gives 000000000001 (eleven zeros) and 900 gives 000000000900. An int has at most ten digits, so
// the padding count cannot wrap below zero. Callers pass non-negative numbers, since a minus sign
// would end up inside the key. The golden texts spell these keys out in full, so changing the
// pattern changes both of them and the digest.
std::string uuid(int n) {
    std::string digits = std::to_string(n);
    return "00000000-0000-4000-8000-" + std::string(12 - digits.size(), '0') + digits;
}

// Turns literal JSON into an extension value. Text that does not parse marks the test as failed
// but still returns an empty Tree, so the caller carries on instead of touching a missing
// document.
json::Tree tree(std::string_view text) {
    auto document = json::parse(text);
    EXPECT_TRUE(document) << text;
    return document ? json::Tree(std::move(document).value()) : json::Tree();
}

// One of everything a world can hold, small enough to read in the golden texts below.
WorldPackageManifest small_manifest() {
    // The body exercises string escaping: the newline, quotes and tab must come out as JSON
    // escapes, while the two bytes C3 A9, which are é in UTF-8, must pass through unescaped in
    // both written forms.
    PosterPresentationBlueprint terminal_look{"Line one\nLine \"two\"\t\xC3\xA9",
                                              {},
                                              WallPosterStyle::Neon,
                                              WallPosterFrame::None,
                                              WallPosterImageFit::Cover,
                                              WallPosterTextAlign::Center,
                                              2.0,
                                              2.4,
                                              "#101820",
                                              "#F2AA4C",
                                              "#FFFFFF",
                                              {},
                                              {}};
    // A copy, so the edits below leave terminal_look alone. Whatever is not overwritten, such as
    // the image fit and the three colours, is shared by both looks, and the golden texts repeat it
    // for each.
    PosterPresentationBlueprint mounted_look = terminal_look;
    // Clearing the body gives a present look with an absent text, which is written as "body": null
    // instead of being left out.
    mounted_look.body.reset();
    mounted_look.style = WallPosterStyle::Classic;
    mounted_look.frame = WallPosterFrame::Slim;
    mounted_look.text_align = WallPosterTextAlign::Left;
    // Whole numbers held as doubles show how the two forms differ: the stored layout writes 1.0
    // and 2.0, the canonical form writes 1 and 2.
    mounted_look.height_meters = 1.0;
    mounted_look.vertical_center_meters = 2.0;
    // Must match the key of the poster asset added further down, so that the mounted picture
    // refers to an asset the world really lists.
    mounted_look.asset_key = uuid(70);
    mounted_look.image_alt = "A cat";

    // The fields set from here on appear in the stored layout in the record's declared order,
    // whatever the order of these assignments.
    WorldBlueprint world;
    world.id = uuid(1);
    world.room_id = uuid(2);
    world.revision = 3;
    world.name = "Small room";
    world.grid_width = 12;
    world.grid_depth = 10;
    world.ceiling_color = "#C7C4BC";
    world.floor_color = "#B8B4AB";
    // North and south share one colour and west and east another, yet each is written as a member
    // of its own, so the golden texts hold four boundary colours.
    world.boundary_north_color = world.boundary_south_color = "#98A497";
    world.boundary_west_color = world.boundary_east_color = "#A89491";
    // The values are x, z and yaw in that order, so the entry point lies at z 2.5 with yaw 0. The
    // canonical form reorders them by name to x, yaw, z.
    world.entry_pose = {0.0, 2.5, 0.0};
    // A fraction, a negative whole number and a value with seventeen significant digits. The
    // canonical form must shorten -3.0 to -3 and keep every digit of the yaw.
    world.resume_pose = {1.25, -3.0, 1.5707963267948966};
    // The empty string and the empty braces in each source are not written at all: the golden
    // texts show four members per source, with no null standing in for the others.
    world.sources = {{uuid(10), "Notes", SourceKind::Directory, "", {}, SourceAvailability::Placeholder},
                     {uuid(11), "Cat.png", SourceKind::File, "", {}, SourceAvailability::Placeholder}};
    // One free-standing object and one mounted on a wall. Each refers to a source above by key,
    // and the mounted one refers to segment uuid(30) twice, as its own segment and as the single
    // segment it covers. The free one writes "mounted": null.
    world.objects = {
        {uuid(20), uuid(10), "Notes", "#2F7664", BoxSize::Wide, 3, 0, 4, 1, {}},
        {uuid(21), uuid(11), "Cat.png", "#2F7664", BoxSize::Normal, 5, 0, 5, 0,
         MountedSourceBlueprint{uuid(30), DoorSide::Positive, std::vector<std::string>{uuid(30)}, mounted_look}},
    };
    // A plain wall whose positive side has a colour of its own. Absent optional members are
    // treated in two ways here: label and the two target members are written as null, while
    // boundarySide and portalTarget are left out when empty.
    SegmentBlueprint wall{uuid(30),
                          2,
                          1,
                          PlanSegmentOrientation::Horizontal,
                          PlanSegmentKind::Wall,
                          1,
                          "#98A497",
                          "#98A497",
                          "#FFFFFF",
                          {},
                          {},
                          {},
                          {},
                          {},
                          {}};
    // The one segment with a label and a portal target. Of the five values in the deep link, the
    // two that are set, the world and the room, are written; the empty ones leave no trace in the
    // golden texts.
    SegmentBlueprint door{uuid(31),
                          6,
                          1,
                          PlanSegmentOrientation::Horizontal,
                          PlanSegmentKind::Door,
                          2,
                          "#98A497",
                          "#98A497",
                          "#98A497",
                          {},
                          "Library",
                          {},
                          {},
                          {},
                          package::WorldDeepLinkBlueprint{uuid(900), {}, uuid(901), {}, {}}};
    // The one segment with a boundary side, so it is the one that shows where boundarySide goes in
    // the stored layout: after positiveColor and before label.
    SegmentBlueprint face{uuid(32),
                          0,
                          0,
                          PlanSegmentOrientation::Horizontal,
                          PlanSegmentKind::Wall,
                          1,
                          "#98A497",
                          "#98A497",
                          "#98A497",
                          BoundaryWallSide::North,
                          {},
                          {},
                          {},
                          {},
                          {}};
    // The list order is kept in both written forms. Canonical sorting applies to the members of
    // objects and not to the elements of arrays, so keys 30, 31, 32 stay in this sequence.
    world.segments = {wall, door, face};
    world.floor_lines = {{uuid(40), 0, 5, 12, 5, "#333333"}};
    world.lights = {{uuid(50), 6, 5}};
    world.storage_containers = {{uuid(60), StorageContainerKind::Cabinet, 9, 7, 2}};
    // This poster hangs on the negative side of wall uuid(30), while the mounted object takes the
    // positive side. Its look has no asset, so assetKey and imageAlt are written as null.
    world.wall_posters = {{uuid(80),
                           uuid(30),
                           DoorSide::Negative,
                           WallPosterKind::Terminal,
                           "Shell",
                           {},
                           {},
                           {},
                           {},
                           false,
                           std::vector<std::string>{uuid(30)},
                           terminal_look}};
    // The lock refers to the door segment uuid(31). It carries the question and a flag that the
    // answer is excluded; the record has no place for the answer itself, and a later test relies
    // on the reader refusing one.
    world.door_locks = {{uuid(31), DoorSide::Positive, "Favourite colour?", 300, true}};
    const std::string digest(64, 'a');
    std::string ab;
    // Thirty-two rounds of two characters give the 64 hex digits of a SHA-256 value. The same text
    // is used for the asset's sha256 and inside its uri, so the two agree.
    for (int i = 0; i < 32; ++i) ab += "ab";
    world.poster_assets =
        std::vector<PosterAssetBlueprint>{{uuid(70), "", "assets/sha256-" + ab, "image/png", 1024, ab, 64, 48}};
    // The chunk spans the whole 12 by 10 grid and lists the key of every object, segment, floor
    // line, light, container and poster above. The four empty values after the poster keys are
    // written as null for uri, mediaType, sizeBytes and sha256. An entity added to the world
    // should be listed here too if the chunk is to stay complete.
    SpatialChunkBlueprint chunk{
        uuid(90),
        0,
        0,
        12,
        10,
        {uuid(20), uuid(21)},
        {uuid(30), uuid(31), uuid(32)},
        {uuid(40)},
        {uuid(50)},
        {uuid(60)},
        {uuid(80)},
        {},
        {},
        {},
        {},
        {{ChunkEntityKind::Object, uuid(20), 3, 4}, {ChunkEntityKind::FloorLine, uuid(40), 0, 5}}};
    world.spatial_chunks = std::vector<SpatialChunkBlueprint>{chunk};

    // The manifest sets every optional member except integrity, so the golden texts have fifteen
    // of the sixteen members. The sixteenth is covered by a test of its own further down.
    WorldPackageManifest manifest;
    manifest.format = "vantarel.world-package";
    manifest.format_version = 5;
    manifest.min_reader_version = 5;
    manifest.profiles = std::vector<WorldProfile>{WorldProfile::Archive};
    manifest.conformance_level = ConformanceLevel::Level1;
    // An empty list that is set, as opposed to one that is absent: it must be written as [] and
    // not dropped.
    manifest.required_features = std::vector<std::string>{};
    manifest.optional_features = std::vector<std::string>{"floor-material"};
    manifest.exported_at_utc_ms = 1767225600000;
    manifest.content_mode = PackageContentMode::LayoutOnly;
    // Eight values go in and five members come out. The empty description and license are written
    // as null, and the other three empty values are left out.
    manifest.metadata = package::WorldMetadataBlueprint{"Small room", {}, {}, {}, {}, "en", "Ada", {}};
    manifest.permissions = package::WorldPermissionsBlueprint{true, false, false, false, false, true};
    manifest.safety = package::WorldSafetyBlueprint{true, false, {"assets"}, false};
    // The value is a free JSON tree and not a typed record, so the manifest writes it just as it
    // was parsed here.
    manifest.extensions = std::map<std::string, json::Tree>{
        {std::string(package::kFloorMaterialExtensionId), tree(R"({"material":"wood"})")}};
    // The world is moved out, so nothing may use the local variable after this line; later changes
    // have to go through manifest.world.
    manifest.world = std::move(world);
    // The flags follow declared order: world password, door lock answers, native program targets,
    // cross-world portals. The second agrees with the door lock above, which says its answer was
    // excluded.
    manifest.omissions = {false, true, true, false};
    return manifest;
}

// The stored layout of small_manifest(): two spaces per level, declared order, LF only, nothing after the
// closing brace.
constexpr std::string_view kSmallPretty = R"j({
  "format": "vantarel.world-package",
  "formatVersion": 5,
  "minReaderVersion": 5,
  "profiles": [
    "archive"
  ],
  "conformanceLevel": "level_1",
  "requiredFeatures": [],
  "optionalFeatures": [
    "floor-material"
  ],
  "exportedAtUtcMs": 1767225600000,
  "contentMode": "layout_only",
  "metadata": {
    "title": "Small room",
    "description": null,
    "language": "en",
    "author": "Ada",
    "license": null
  },
  "permissions": {
    "localPersistence": true,
    "localFileAccess": false,
    "nativeProgramLaunch": false,
    "terminalCommands": false,
    "arbitraryJavascript": false,
    "worldNavigation": true
  },
  "safety": {
    "webSandboxRequired": true,
    "activeContentAllowed": false,
    "assetUriSchemes": [
      "assets"
    ],
    "nativeCapabilitiesFromManifest": false
  },
  "extensions": {
    "app.vantarel.floor-material": {
      "material": "wood"
    }
  },
  "world": {
    "id": "00000000-0000-4000-8000-000000000001",
    "roomId": "00000000-0000-4000-8000-000000000002",
    "revision": 3,
    "name": "Small room",
    "gridWidth": 12,
    "gridDepth": 10,
    "ceilingColor": "#C7C4BC",
    "floorColor": "#B8B4AB",
    "boundaryNorthColor": "#98A497",
    "boundarySouthColor": "#98A497",
    "boundaryWestColor": "#A89491",
    "boundaryEastColor": "#A89491",
    "entryPose": {
      "x": 0.0,
      "z": 2.5,
      "yaw": 0.0
    },
    "resumePose": {
      "x": 1.25,
      "z": -3.0,
      "yaw": 1.5707963267948966
    },
    "sources": [
      {
        "key": "00000000-0000-4000-8000-000000000010",
        "displayName": "Notes",
        "kind": "directory",
        "availability": "placeholder"
      },
      {
        "key": "00000000-0000-4000-8000-000000000011",
        "displayName": "Cat.png",
        "kind": "file",
        "availability": "placeholder"
      }
    ],
    "objects": [
      {
        "key": "00000000-0000-4000-8000-000000000020",
        "sourceKey": "00000000-0000-4000-8000-000000000010",
        "name": "Notes",
        "color": "#2F7664",
        "size": "wide",
        "gridX": 3,
        "gridY": 0,
        "gridZ": 4,
        "rotationQuarterTurns": 1,
        "mounted": null
      },
      {
        "key": "00000000-0000-4000-8000-000000000021",
        "sourceKey": "00000000-0000-4000-8000-000000000011",
        "name": "Cat.png",
        "color": "#2F7664",
        "size": "normal",
        "gridX": 5,
        "gridY": 0,
        "gridZ": 5,
        "rotationQuarterTurns": 0,
        "mounted": {
          "segmentKey": "00000000-0000-4000-8000-000000000030",
          "side": "positive",
          "coveredSegmentKeys": [
            "00000000-0000-4000-8000-000000000030"
          ],
          "presentation": {
            "body": null,
            "badge": null,
            "style": "classic",
            "frame": "slim",
            "imageFit": "cover",
            "textAlign": "left",
            "heightMeters": 1.0,
            "verticalCenterMeters": 2.0,
            "backgroundColor": "#101820",
            "textColor": "#F2AA4C",
            "accentColor": "#FFFFFF",
            "assetKey": "00000000-0000-4000-8000-000000000070",
            "imageAlt": "A cat"
          }
        }
      }
    ],
    "segments": [
      {
        "key": "00000000-0000-4000-8000-000000000030",
        "gridX": 2,
        "gridZ": 1,
        "orientation": "horizontal",
        "kind": "wall",
        "span": 1,
        "color": "#98A497",
        "negativeColor": "#98A497",
        "positiveColor": "#FFFFFF",
        "label": null,
        "portalTargetWorldName": null,
        "internetTargetUrl": null
      },
      {
        "key": "00000000-0000-4000-8000-000000000031",
        "gridX": 6,
        "gridZ": 1,
        "orientation": "horizontal",
        "kind": "door",
        "span": 2,
        "color": "#98A497",
        "negativeColor": "#98A497",
        "positiveColor": "#98A497",
        "label": "Library",
        "portalTargetWorldName": null,
        "internetTargetUrl": null,
        "portalTarget": {
          "worldId": "00000000-0000-4000-8000-000000000900",
          "roomId": "00000000-0000-4000-8000-000000000901"
        }
      },
      {
        "key": "00000000-0000-4000-8000-000000000032",
        "gridX": 0,
        "gridZ": 0,
        "orientation": "horizontal",
        "kind": "wall",
        "span": 1,
        "color": "#98A497",
        "negativeColor": "#98A497",
        "positiveColor": "#98A497",
        "boundarySide": "north",
        "label": null,
        "portalTargetWorldName": null,
        "internetTargetUrl": null
      }
    ],
    "floorLines": [
      {
        "key": "00000000-0000-4000-8000-000000000040",
        "startGridX": 0,
        "startGridZ": 5,
        "endGridX": 12,
        "endGridZ": 5,
        "color": "#333333"
      }
    ],
    "lights": [
      {
        "key": "00000000-0000-4000-8000-000000000050",
        "gridX": 6,
        "gridZ": 5
      }
    ],
    "storageContainers": [
      {
        "key": "00000000-0000-4000-8000-000000000060",
        "kind": "cabinet",
        "gridX": 9,
        "gridZ": 7,
        "rotationQuarterTurns": 2
      }
    ],
    "wallPosters": [
      {
        "key": "00000000-0000-4000-8000-000000000080",
        "segmentKey": "00000000-0000-4000-8000-000000000030",
        "side": "negative",
        "kind": "terminal",
        "title": "Shell",
        "websiteUrl": null,
        "internetTargetUrl": null,
        "requiresUserRelink": false,
        "coveredSegmentKeys": [
          "00000000-0000-4000-8000-000000000030"
        ],
        "presentation": {
          "body": "Line one\nLine \"two\"\té",
          "badge": null,
          "style": "neon",
          "frame": "none",
          "imageFit": "cover",
          "textAlign": "center",
          "heightMeters": 2.0,
          "verticalCenterMeters": 2.4,
          "backgroundColor": "#101820",
          "textColor": "#F2AA4C",
          "accentColor": "#FFFFFF",
          "assetKey": null,
          "imageAlt": null
        }
      }
    ],
    "doorLocks": [
      {
        "segmentKey": "00000000-0000-4000-8000-000000000031",
        "lockedSide": "positive",
        "question": "Favourite colour?",
        "timeoutSeconds": 300,
        "answerExcluded": true
      }
    ],
    "posterAssets": [
      {
        "key": "00000000-0000-4000-8000-000000000070",
        "uri": "assets/sha256-abababababababababababababababababababababababababababababababab",
        "mimeType": "image/png",
        "sizeBytes": 1024,
        "sha256": "abababababababababababababababababababababababababababababababab",
        "widthPixels": 64,
        "heightPixels": 48
      }
    ],
    "spatialChunks": [
      {
        "id": "00000000-0000-4000-8000-000000000090",
        "minGridX": 0,
        "minGridZ": 0,
        "maxGridX": 12,
        "maxGridZ": 10,
        "objectKeys": [
          "00000000-0000-4000-8000-000000000020",
          "00000000-0000-4000-8000-000000000021"
        ],
        "segmentKeys": [
          "00000000-0000-4000-8000-000000000030",
          "00000000-0000-4000-8000-000000000031",
          "00000000-0000-4000-8000-000000000032"
        ],
        "floorLineKeys": [
          "00000000-0000-4000-8000-000000000040"
        ],
        "lightKeys": [
          "00000000-0000-4000-8000-000000000050"
        ],
        "storageContainerKeys": [
          "00000000-0000-4000-8000-000000000060"
        ],
        "wallPosterKeys": [
          "00000000-0000-4000-8000-000000000080"
        ],
        "uri": null,
        "mediaType": null,
        "sizeBytes": null,
        "sha256": null,
        "anchors": [
          {
            "kind": "object",
            "key": "00000000-0000-4000-8000-000000000020",
            "gridX": 3,
            "gridZ": 4
          },
          {
            "kind": "floor_line",
            "key": "00000000-0000-4000-8000-000000000040",
            "gridX": 0,
            "gridZ": 5
          }
        ]
      }
    ]
  },
  "omissions": {
    "worldPasswordExcluded": false,
    "doorLockAnswersExcluded": true,
    "nativeProgramTargetsExcluded": true,
    "crossWorldPortalsRequireRelink": false
  }
})j";

// Its canonical form: members sorted by name, numbers in ECMAScript form, no whitespace.
constexpr std::string_view kSmallCanonical =
    R"j({"conformanceLevel":"level_1","contentMode":"layout_only","exportedAtUtcMs":1767225600000,"extensions":{"app.v)j"
    R"j(antarel.floor-material":{"material":"wood"}},"format":"vantarel.world-package","formatVersion":5,"metadata":{")j"
    R"j(author":"Ada","description":null,"language":"en","license":null,"title":"Small room"},"minReaderVersion":5,"om)j"
    R"j(issions":{"crossWorldPortalsRequireRelink":false,"doorLockAnswersExcluded":true,"nativeProgramTargetsExcluded")j"
    R"j(:true,"worldPasswordExcluded":false},"optionalFeatures":["floor-material"],"permissions":{"arbitraryJavascript)j"
    R"j(":false,"localFileAccess":false,"localPersistence":true,"nativeProgramLaunch":false,"terminalCommands":false,")j"
    R"j(worldNavigation":true},"profiles":["archive"],"requiredFeatures":[],"safety":{"activeContentAllowed":false,"as)j"
    R"j(setUriSchemes":["assets"],"nativeCapabilitiesFromManifest":false,"webSandboxRequired":true},"world":{"boundary)j"
    R"j(EastColor":"#A89491","boundaryNorthColor":"#98A497","boundarySouthColor":"#98A497","boundaryWestColor":"#A8949)j"
    R"j(1","ceilingColor":"#C7C4BC","doorLocks":[{"answerExcluded":true,"lockedSide":"positive","question":"Favourite )j"
    R"j(colour?","segmentKey":"00000000-0000-4000-8000-000000000031","timeoutSeconds":300}],"entryPose":{"x":0,"yaw":0)j"
    R"j(,"z":2.5},"floorColor":"#B8B4AB","floorLines":[{"color":"#333333","endGridX":12,"endGridZ":5,"key":"00000000-0)j"
    R"j(000-4000-8000-000000000040","startGridX":0,"startGridZ":5}],"gridDepth":10,"gridWidth":12,"id":"00000000-0000-)j"
    R"j(4000-8000-000000000001","lights":[{"gridX":6,"gridZ":5,"key":"00000000-0000-4000-8000-000000000050"}],"name":")j"
    R"j(Small room","objects":[{"color":"#2F7664","gridX":3,"gridY":0,"gridZ":4,"key":"00000000-0000-4000-8000-0000000)j"
    R"j(00020","mounted":null,"name":"Notes","rotationQuarterTurns":1,"size":"wide","sourceKey":"00000000-0000-4000-80)j"
    R"j(00-000000000010"},{"color":"#2F7664","gridX":5,"gridY":0,"gridZ":5,"key":"00000000-0000-4000-8000-000000000021)j"
    R"j(","mounted":{"coveredSegmentKeys":["00000000-0000-4000-8000-000000000030"],"presentation":{"accentColor":"#FFF)j"
    R"j(FFF","assetKey":"00000000-0000-4000-8000-000000000070","backgroundColor":"#101820","badge":null,"body":null,"f)j"
    R"j(rame":"slim","heightMeters":1,"imageAlt":"A cat","imageFit":"cover","style":"classic","textAlign":"left","text)j"
    R"j(Color":"#F2AA4C","verticalCenterMeters":2},"segmentKey":"00000000-0000-4000-8000-000000000030","side":"positiv)j"
    R"j(e"},"name":"Cat.png","rotationQuarterTurns":0,"size":"normal","sourceKey":"00000000-0000-4000-8000-00000000001)j"
    R"j(1"}],"posterAssets":[{"heightPixels":48,"key":"00000000-0000-4000-8000-000000000070","mimeType":"image/png","s)j"
    R"j(ha256":"abababababababababababababababababababababababababababababababab","sizeBytes":1024,"uri":"assets/sha25)j"
    R"j(6-abababababababababababababababababababababababababababababababab","widthPixels":64}],"resumePose":{"x":1.25,)j"
    R"j("yaw":1.5707963267948966,"z":-3},"revision":3,"roomId":"00000000-0000-4000-8000-000000000002","segments":[{"co)j"
    R"j(lor":"#98A497","gridX":2,"gridZ":1,"internetTargetUrl":null,"key":"00000000-0000-4000-8000-000000000030","kind)j"
    R"j(":"wall","label":null,"negativeColor":"#98A497","orientation":"horizontal","portalTargetWorldName":null,"posit)j"
    R"j(iveColor":"#FFFFFF","span":1},{"color":"#98A497","gridX":6,"gridZ":1,"internetTargetUrl":null,"key":"00000000-)j"
    R"j(0000-4000-8000-000000000031","kind":"door","label":"Library","negativeColor":"#98A497","orientation":"horizont)j"
    R"j(al","portalTarget":{"roomId":"00000000-0000-4000-8000-000000000901","worldId":"00000000-0000-4000-8000-0000000)j"
    R"j(00900"},"portalTargetWorldName":null,"positiveColor":"#98A497","span":2},{"boundarySide":"north","color":"#98A)j"
    R"j(497","gridX":0,"gridZ":0,"internetTargetUrl":null,"key":"00000000-0000-4000-8000-000000000032","kind":"wall",")j"
    R"j(label":null,"negativeColor":"#98A497","orientation":"horizontal","portalTargetWorldName":null,"positiveColor":)j"
    R"j("#98A497","span":1}],"sources":[{"availability":"placeholder","displayName":"Notes","key":"00000000-0000-4000-)j"
    R"j(8000-000000000010","kind":"directory"},{"availability":"placeholder","displayName":"Cat.png","key":"00000000-0)j"
    R"j(000-4000-8000-000000000011","kind":"file"}],"spatialChunks":[{"anchors":[{"gridX":3,"gridZ":4,"key":"00000000-)j"
    R"j(0000-4000-8000-000000000020","kind":"object"},{"gridX":0,"gridZ":5,"key":"00000000-0000-4000-8000-000000000040)j"
    R"j(","kind":"floor_line"}],"floorLineKeys":["00000000-0000-4000-8000-000000000040"],"id":"00000000-0000-4000-8000)j"
    R"j(-000000000090","lightKeys":["00000000-0000-4000-8000-000000000050"],"maxGridX":12,"maxGridZ":10,"mediaType":nu)j"
    R"j(ll,"minGridX":0,"minGridZ":0,"objectKeys":["00000000-0000-4000-8000-000000000020","00000000-0000-4000-8000-000)j"
    R"j(000000021"],"segmentKeys":["00000000-0000-4000-8000-000000000030","00000000-0000-4000-8000-000000000031","0000)j"
    R"j(0000-0000-4000-8000-000000000032"],"sha256":null,"sizeBytes":null,"storageContainerKeys":["00000000-0000-4000-)j"
    R"j(8000-000000000060"],"uri":null,"wallPosterKeys":["00000000-0000-4000-8000-000000000080"]}],"storageContainers")j"
    R"j(:[{"gridX":9,"gridZ":7,"key":"00000000-0000-4000-8000-000000000060","kind":"cabinet","rotationQuarterTurns":2})j"
    R"j(],"wallPosters":[{"coveredSegmentKeys":["00000000-0000-4000-8000-000000000030"],"internetTargetUrl":null,"key")j"
    R"j(:"00000000-0000-4000-8000-000000000080","kind":"terminal","presentation":{"accentColor":"#FFFFFF","assetKey":n)j"
    R"j(ull,"backgroundColor":"#101820","badge":null,"body":"Line one\nLine \"two\"\té","frame":"none","heightMeters":)j"
    R"j(2,"imageAlt":null,"imageFit":"cover","style":"neon","textAlign":"center","textColor":"#F2AA4C","verticalCenter)j"
    R"j(Meters":2.4},"requiresUserRelink":false,"segmentKey":"00000000-0000-4000-8000-000000000030","side":"negative",)j"
    R"j("title":"Shell","websiteUrl":null}]}})j";

// The digest covers the canonical bytes and not the stored layout. A change to small_manifest()
// means renewing all three constants together: the indented text, the canonical text and this
// value.
constexpr std::string_view kSmallDigest = "4f309b494e95fd156f8b6cea7822ec96448e99cdfea9cda840796b07f6d0a992";

// Compares the whole text, so a changed member order, indent, number form or final newline fails
// here even where the document would still read back to the same record.
TEST(PackageDocument, SmallWorldHasItsGoldenIndentedBytes) {
    EXPECT_EQ(small_manifest().to_pretty_json(), kSmallPretty);
}

// The bytes are compared before the digest, so a failure shows which text differs. A digest
// mismatch alone would say no more than that something changed.
TEST(PackageDocument, SmallWorldHasItsGoldenCanonicalBytesAndDigest) {
    const std::string bytes = small_manifest().canonical_bytes().value();
    EXPECT_EQ(bytes, kSmallCanonical);
    EXPECT_EQ(util::sha256_hex(bytes), kSmallDigest);
}

// Takes the record through both written forms and back. Comparing records shows that nothing was
// lost in reading; comparing canonical bytes shows that the copy would also get the same digest.
TEST(PackageDocument, StoredLayoutReadsBackToTheSameRecordAndCanonicalBytes) {
    const WorldPackageManifest original = small_manifest();
    auto read = WorldPackageManifest::from_json_bytes(original.to_pretty_json());
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(*read, original);
    EXPECT_EQ(read->canonical_bytes().value(), original.canonical_bytes().value());
    // The canonical form is a valid document too, and reads to the same record.
    auto from_canonical = WorldPackageManifest::from_json_bytes(original.canonical_bytes().value());
    ASSERT_TRUE(from_canonical) << from_canonical.error();
    EXPECT_EQ(*from_canonical, original);
}

// Puts the extremes of each number type through the stored layout: the lowest 64-bit signed value,
// the highest unsigned one, doubles that need an exponent, and a double without a short decimal
// form.
TEST(PackageDocument, RoundTripKeepsEveryNumberFormExactly) {
    WorldPackageManifest manifest = small_manifest();
    manifest.exported_at_utc_ms = std::numeric_limits<std::int64_t>::min();
    manifest.world.revision = std::numeric_limits<std::uint64_t>::max();
    // 1e16 and 2.5e-6 are written with exponents, and -0.0 must keep its sign through the text.
    manifest.world.entry_pose = {1e16, 2.5e-6, -0.0};
    // 0.1 + 0.2 is the double 0.30000000000000004, so a writer that rounded to fewer digits would
    // read back a different value and fail the comparison.
    manifest.world.resume_pose = {0.1 + 0.2, 1e-300, 123456789012345.6};
    (*manifest.world.poster_assets)[0].size_bytes = 9007199254740993u;
    // The stored layout is used on purpose. The canonical form rounds large integers to the
    // nearest double, so 9007199254740993 would not survive it.
    auto read = WorldPackageManifest::from_json_bytes(manifest.to_pretty_json());
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(*read, manifest);
    // -0.0 and 0.0 compare equal, so comparing the two records cannot show a lost minus sign. The
    // sign bit has to be tested by itself.
    EXPECT_TRUE(std::signbit(read->world.entry_pose.yaw));
    EXPECT_EQ(read->canonical_bytes().value(), manifest.canonical_bytes().value());
}

// Checks the number form on a single pose. A whole double keeps its .0, a large exponent carries a
// plus sign as in 1e+16, and small values change to an exponent somewhere between 0.00001, written
// out in full, and 2.5e-6.
TEST(PackageDocument, IndentedNumbersFollowThePackageForm) {
    const std::string text = json::to_indented(PoseBlueprint{12.0, 1e16, 2.5e-6}, json::ExponentForm::Signed);
    EXPECT_EQ(text, "{\n  \"x\": 12.0,\n  \"z\": 1e+16,\n  \"yaw\": 2.5e-6\n}");
    EXPECT_EQ(json::to_indented(PoseBlueprint{0.0, -0.0, 0.00001}, json::ExponentForm::Signed),
              "{\n  \"x\": 0.0,\n  \"z\": -0.0,\n  \"yaw\": 0.00001\n}");
    // The size is the largest unsigned 64-bit value. It must appear digit for digit, which it
    // could not if the writer passed it through a double or a signed integer.
    const PosterAssetBlueprint asset{"a", "", {}, "image/png", 18446744073709551615u, "s", 1, 1};
    EXPECT_NE(json::to_indented(asset, json::ExponentForm::Signed).find("\"sizeBytes\": 18446744073709551615,"),
              std::string::npos);
}

// ---- The manifest's own reading rules ----

constexpr std::string_view kMinimalWorld =
    R"({"name":"W","gridWidth":1,"gridDepth":1,"ceilingColor":"#1","floorColor":"#2","boundaryNorthColor":"#3",)"
    R"("boundarySouthColor":"#4","boundaryWestColor":"#5","boundaryEastColor":"#6","entryPose":[0,0,0],)"
    R"("resumePose":[0,0,0],"sources":[],"objects":[],"segments":[],"floorLines":[],"lights":[],)"
    R"("storageContainers":[],"wallPosters":[],"doorLocks":[]})";
// The four flags in positional form, in declared order. Records can be read from an array as well
// as from an object, which keeps these test documents short; the poses in the minimal world do the
// same.
constexpr std::string_view kOmissions = "[false,false,false,false]";

// A document of the six required members, with `members` added.
std::string document_with(std::string_view members) {
    // The extra members are pasted in after omissions without any check, so callers can add
    // unknown, repeated or wrongly typed ones. They pass neither a leading nor a trailing comma.
    // The numbers and strings here are also search targets: several tests replace exact pieces
    // such as "formatVersion":5, so spacing and spelling must stay as they are.
    std::string text = R"({"format":"vantarel.world-package","formatVersion":5,"exportedAtUtcMs":0,)"
                       R"("contentMode":"layout_only","world":)" +
                       std::string(kMinimalWorld) + R"(,"omissions":)" + std::string(kOmissions);
    if (!members.empty()) text += "," + std::string(members);
    return text + "}";
}

// An empty result means that the document was read. Tests compare with "" to say that a document
// is accepted.
std::string read_document_failure(std::string_view text) {
    auto read = WorldPackageManifest::from_json_bytes(text);
    return read ? std::string() : read.error();
}

// For documents that are expected to read. A failure is recorded with the reader's message, and a
// default manifest is returned so that the calling test can finish its other checks.
WorldPackageManifest read_document(std::string_view text) {
    auto read = WorldPackageManifest::from_json_bytes(text);
    EXPECT_TRUE(read) << read.error();
    return read ? std::move(read).value() : WorldPackageManifest{};
}

// The member names of a document's top-level object.
std::vector<std::string> top_level_names(std::string_view text) {
    // The names are copied into strings because the parsed document they come from is destroyed on
    // return. Text that does not parse, or whose root is not an object, gives an empty list.
    auto document = json::parse(text);
    EXPECT_TRUE(document) << text;
    std::vector<std::string> names;
    if (document && document->root().is_object())
        for (const json::Member& m : document->root().as_object()) names.emplace_back(m.name);
    return names;
}

// Passes two optional members as null and expects them to count as absent: they are not set on the
// record and do not come back when it is written.
TEST(Manifest, SixRequiredMembersAloneAreAllThatIsWritten) {
    const auto manifest = read_document(document_with(R"("minReaderVersion":null,"extensions":null)"));
    EXPECT_FALSE(manifest.min_reader_version || manifest.profiles || manifest.conformance_level ||
                 manifest.required_features || manifest.optional_features || manifest.metadata ||
                 manifest.permissions || manifest.safety || manifest.extensions || manifest.integrity);
    // In name order, since the list is compared with the names found in the canonical text.
    const std::vector<std::string> six{"contentMode",   "exportedAtUtcMs", "format",
                                       "formatVersion", "omissions",       "world"};
    EXPECT_EQ(top_level_names(manifest.canonical_bytes().value()), six);
    EXPECT_TRUE(manifest.canonical_bytes().value().starts_with(
        R"({"contentMode":"layout_only","exportedAtUtcMs":0,"format":)"));

    const std::string pretty = manifest.to_pretty_json();
    // The stored layout starts in declared order, format first, whereas the canonical text above
    // starts with contentMode.
    EXPECT_TRUE(
        pretty.starts_with("{\n  \"format\": \"vantarel.world-package\",\n  \"formatVersion\": 5,\n  "
                           "\"exportedAtUtcMs\": 0,\n  \"contentMode\": \"layout_only\",\n  \"world\": {\n"))
        << pretty;
    // Matching the very end shows that omissions comes last and that no newline follows the
    // closing brace. It also shows that flags read from an array are written back as named
    // members.
    EXPECT_TRUE(
        pretty.ends_with("\n  },\n  \"omissions\": {\n    \"worldPasswordExcluded\": false,\n"
                         "    \"doorLockAnswersExcluded\": false,\n    \"nativeProgramTargetsExcluded\": false,\n"
                         "    \"crossWorldPortalsRequireRelink\": false\n  }\n}"))
        << pretty;
    // Absent manifest members, and the world's absent id, room and revision, are left out and not
    // written as null. The check depends on the minimal world having empty lists, because a
    // segment or a poster would bring null members such as label with it.
    EXPECT_EQ(pretty.find("null"), std::string::npos);
}

// Adds integrity, the one member small_manifest() leaves unset, so that all sixteen are present at
// once.
TEST(Manifest, AllSixteenMembersAreCanonicalInNameOrder) {
    WorldPackageManifest manifest = small_manifest();
    manifest.integrity = package::SnapshotIntegrityBlueprint{"sha-256", "JCS-RFC8785",        std::string(64, '0'),
                                                             {},        std::string(64, '1'), {}};
    const std::string text = manifest.canonical_bytes().value();
    // Works as a cursor: each search starts just past the previous match, so a name that appears
    // earlier than it should is not found and the test stops there.
    std::size_t at = 0;
    for (std::string_view name :
         {"conformanceLevel", "contentMode", "exportedAtUtcMs", "extensions", "format", "formatVersion", "integrity",
          "metadata", "minReaderVersion", "omissions", "optionalFeatures", "permissions", "profiles",
          "requiredFeatures", "safety", "world"}) {
        // The quotes and the colon are part of the search, so that format cannot match at
        // formatVersion.
        const std::size_t next = text.find("\"" + std::string(name) + "\":", at);
        ASSERT_NE(next, std::string::npos) << name;
        at = next + 1;
    }
    // The search above proves the order but would not notice an extra member, so the count is
    // checked as well.
    EXPECT_EQ(top_level_names(text).size(), 16u);
    // The earlier round trips have no integrity member; this one takes it through the stored
    // layout too.
    auto read = WorldPackageManifest::from_json_bytes(manifest.to_pretty_json());
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(*read, manifest);
}

// Presence and content are separate facts here. An empty list or map must be read as set, and it
// must be written again in both forms, unlike the nulls in the test before.
TEST(Manifest, EmptyListsAndMapsArePresentUnlikeAbsentOnes) {
    const auto manifest = read_document(document_with(R"("requiredFeatures":[],"profiles":[],"extensions":{})"));
    ASSERT_TRUE(manifest.required_features && manifest.profiles && manifest.extensions);
    EXPECT_TRUE(manifest.required_features->empty() && manifest.profiles->empty() && manifest.extensions->empty());
    const std::string canonical_text = manifest.canonical_bytes().value();
    EXPECT_NE(canonical_text.find(R"("extensions":{},)"), std::string::npos);
    // The two members are neighbours in the canonical text because no name between them is present
    // in this document. Setting another optional member that sorts between them would break the
    // match.
    EXPECT_NE(canonical_text.find(R"("profiles":[],"requiredFeatures":[],)"), std::string::npos);
    const std::string pretty = manifest.to_pretty_json();
    // An empty list or map stays on one line as [] or {}, without a line break inside.
    EXPECT_NE(pretty.find("\n  \"profiles\": [],\n  \"requiredFeatures\": [],\n"), std::string::npos);
    EXPECT_NE(pretty.find("\n  \"extensions\": {},\n"), std::string::npos);
}

// Profiles are a list and not a set, so a repeated value is kept. An enum value can be given as a
// plain string or as an object with one member whose value is null, so {"level_2":null} means the
// same as "level_2".
TEST(Manifest, ProfilesKeepRepeatsAndEnumObjectFormsRead) {
    const auto manifest =
        read_document(document_with(R"("profiles":["web","web"],"conformanceLevel":{"level_2":null})"));
    EXPECT_EQ(manifest.profiles, (std::vector<WorldProfile>{WorldProfile::Web, WorldProfile::Web}));
    EXPECT_EQ(manifest.conformance_level, ConformanceLevel::Level2);
    std::string text = document_with("");
    // Replaces 13 characters, the eleven letters of layout_only and its two quotes, so the object
    // form stands where the string was.
    text.replace(text.find(R"("layout_only")"), 13, R"({"with_sources":null})");
    EXPECT_EQ(read_document(text).content_mode, PackageContentMode::WithSources);
}

// Extension values may be any JSON, here an array and an object. The input has its names out of
// order and é as an escape, and both must be normalised when written.
TEST(Manifest, ExtensionValuesAreKeptAsParsedAndSortedCanonically) {
    const auto manifest = read_document(
        document_with(R"("extensions":{"z.any":[3,{"b":1,"a":null}],"A.first":{"y":true,"x":"\u00e9"}})"));
    ASSERT_TRUE(manifest.extensions);
    EXPECT_EQ(manifest.extensions->size(), 2u);
    EXPECT_NE(manifest.canonical_bytes().value().find(
                  R"("extensions":{"A.first":{"x":"é","y":true},"z.any":[3,{"a":null,"b":1}]})"),
              std::string::npos);
    // The stored layout has x before y as well, although the input gave y first. Declared order
    // applies to the manifest's own members and not to what is inside an extension.
    EXPECT_NE(manifest.to_pretty_json().find("  \"extensions\": {\n    \"A.first\": {\n      \"x\": \"é\",\n"
                                             "      \"y\": true\n    },\n    \"z.any\": [\n      3,\n      {\n"),
              std::string::npos);
}

// Canonical numbers follow the ECMAScript rule that every number is a double. 9007199254740993 is
// 2^53 + 1, which no double can hold, so it is written as 9007199254740992. The record itself
// keeps the exact integer. Two manifests that differ by just this one unit therefore have the same
// canonical bytes.
TEST(Manifest, CanonicalIntegersPassThroughTheNearestDouble) {
    std::string text = document_with("");
    // The 19 characters are the whole member "exportedAtUtcMs":0, that is 17 for the quoted name,
    // the colon and the zero.
    text.replace(text.find(R"("exportedAtUtcMs":0)"), 19, R"("exportedAtUtcMs":9007199254740993)");
    const auto manifest = read_document(text);
    EXPECT_EQ(manifest.exported_at_utc_ms, 9007199254740993);
    EXPECT_NE(manifest.canonical_bytes().value().find(R"("exportedAtUtcMs":9007199254740992,)"), std::string::npos);
}

// Both documents hold the same values, but the second has another member order, extra blanks and a
// final line break. Equal canonical bytes are what allow a digest to identify the content and not
// its layout.
TEST(Manifest, DocumentsDifferingInOrderAndSpacingShareTheirCanonicalBytes) {
    const auto a = read_document(document_with(R"("metadata":{"title":"T","language":"en"})"));
    const auto b = read_document(
        "\n{ \"metadata\" : { \"language\" : \"en\", \"title\" : \"T\" },\n\t\"omissions\": " +
        std::string(kOmissions) + R"(, "world": )" + std::string(kMinimalWorld) +
        R"(, "contentMode": "layout_only", "exportedAtUtcMs": 0, "formatVersion": 5, "format": "vantarel.world-package" } )"
        "\r\n");
    EXPECT_EQ(a.canonical_bytes().value(), b.canonical_bytes().value());
}

TEST(Manifest, Refusals) {
    // The list in the unknown-field message follows declared order, not name order, and has all
    // sixteen members, including the optional ones.
    const std::string names =
        "`format`, `formatVersion`, `minReaderVersion`, `profiles`, `conformanceLevel`, "
        "`requiredFeatures`, `optionalFeatures`, `exportedAtUtcMs`, `contentMode`, `metadata`, "
        "`permissions`, `safety`, `extensions`, `integrity`, `world`, `omissions`";
    struct Case {
        std::string text;
        std::string failure;
    };
    // Changes the first occurrence in a fresh document. The piece searched for must be present: if
    // it is not, find returns npos and replace throws std::out_of_range, which ends the test.
    auto replaced = [](std::string_view from, std::string_view to) {
        std::string text = document_with("");
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    // The numbers sit just outside their types: 4294967296 is 2^32, one past u32, and
    // 9223372036854775808 is 2^63, one past i64. 5.0 is refused because its form is a float, even
    // though its value is whole. In the duplicate case format is missing as well, but the parser
    // reports the repeated member before any record is read. The last cases show that neither text
    // after the document nor a byte order mark before it is accepted.
    const std::vector<Case> cases{
        {replaced(R"("formatVersion":5)", R"("formatVersion":5.0)"),
         "invalid type: floating point `5.0`, expected u32"},
        {replaced(R"("formatVersion":5)", R"("formatVersion":-1)"), "invalid value: integer `-1`, expected u32"},
        {replaced(R"("formatVersion":5)", R"("formatVersion":4294967296)"),
         "invalid value: integer `4294967296`, expected u32"},
        {replaced(R"("formatVersion":5)", R"("formatVersion":"5")"), "invalid type: string \"5\", expected u32"},
        {replaced(R"("exportedAtUtcMs":0)", R"("exportedAtUtcMs":9223372036854775808)"),
         "invalid value: integer `9223372036854775808`, expected i64"},
        {replaced(R"("exportedAtUtcMs":0)", R"("exportedAtUtcMs":null)"), "invalid type: null, expected i64"},
        {document_with(R"("Format":"x")"), "unknown field `Format`, expected one of " + names},
        {document_with(R"("title":"x")"), "unknown field `title`, expected one of " + names},
        {replaced(R"("format":"vantarel.world-package",)", ""), "missing field `format`"},
        {replaced(R"("format":"vantarel.world-package",)", R"("contentMode":"with_sources",)"),
         "duplicate JSON object member \"contentMode\""},
        {replaced(R"("contentMode":"layout_only")", R"("contentMode":{"with_sources":1})"),
         "invalid type: integer `1`, expected unit"},
        {replaced(R"("contentMode":"layout_only")", R"("contentMode":{"with_sources":null,"layout_only":null})"),
         "invalid value: map, expected map with a single key"},
        {document_with(R"("profiles":["archive",7])"), "invalid type: integer `7`, expected string or map"},
        {document_with(R"("extensions":[])"), "invalid type: sequence, expected a map"},
        {document_with(R"("requiredFeatures":["a",null])"), "invalid type: null, expected a string"},
        {R"("world.json")", "invalid type: string \"world.json\", expected struct WorldPackageManifest"},
        {document_with("") + " x", "trailing characters"},
        {document_with("") + " {}", "trailing characters"},
        {"\xEF\xBB\xBF" + document_with(""), "expected value"},
    };
    for (const Case& c : cases) {
        // Parser failures carry " at line L column C"; record failures carry no position.
        const std::string failure = read_document_failure(c.text);
        const bool from_parser = failure.find(" at line ") != std::string::npos;
        // When there is no position, find returns npos and substr keeps the whole message, so both
        // kinds of failure go through the same comparison.
        EXPECT_EQ(failure.substr(0, failure.find(" at line ")), c.failure) << c.text;
        // Also checks where the failure came from. Repeated members, trailing characters and a bad
        // start are the parser's to report, with a position; everything else must come from the
        // record reader, without one.
        EXPECT_EQ(from_parser, c.failure.starts_with("duplicate") || c.failure.starts_with("trailing") ||
                                   c.failure.starts_with("expected value"))
            << failure;
    }
    // White space and line breaks after the closing brace are allowed, in contrast to the trailing
    // characters refused above.
    EXPECT_EQ(read_document_failure(document_with("") + "\n   \r\n"), "");
}

// Fixes which failure is reported when a document has several. Values that are there are read in
// name order, and missing members are looked for after that.
TEST(Manifest, PresentMembersAreReadBeforeAbsentOnesAreSought) {
    // No `format` or `omissions`: the first absent required member in declared order is reported.
    std::string text = document_with("");
    // 34 characters is the whole format member with its comma, so what remains is still valid
    // JSON.
    text.replace(text.find(R"("format":"vantarel.world-package",)"), 34, "");
    // Here the comma comes before the name: 13 characters for ,"omissions": and then the length of
    // the value.
    text.replace(text.find(R"(,"omissions":)"), 13 + kOmissions.size(), "");
    EXPECT_EQ(read_document_failure(text), "missing field `format`");
    // No `format`, but a bad `contentMode`: the member read fails first.
    text.replace(text.find(R"("layout_only")"), 13, R"("With_sources")");
    EXPECT_EQ(read_document_failure(text), "unknown variant `With_sources`, expected `layout_only` or `with_sources`");
    // Both `contentMode` and `world` bad: `contentMode` sorts first.
    text.replace(text.find(R"("world":)"), 8, R"("world":5,"unused":)");
    EXPECT_EQ(read_document_failure(text), "unknown variant `With_sources`, expected `layout_only` or `with_sources`");
}

// Builds the array form of a manifest from the first count values, in declared order, with null
// for each optional member. The world is at index 14 and the omissions at index 15. The
// seventeenth value exists to make the array one too long, so count may be at most 17.
std::string positional_manifest(int count) {
    const std::string values[] = {R"("vantarel.world-package")",
                                  "5",
                                  "null",
                                  "null",
                                  "null",
                                  "null",
                                  "null",
                                  "0",
                                  R"("layout_only")",
                                  "null",
                                  "null",
                                  "null",
                                  "null",
                                  "null",
                                  std::string(kMinimalWorld),
                                  std::string(kOmissions),
                                  "null"};
    std::string text = "[";
    for (int i = 0; i < count; ++i) text += (i ? "," : "") + values[i];
    return text + "]";
}

// Sixteen positional values must give the same record as the named form. With fifteen, the
// omissions at index 15 are missing, which happens to give the number 15. With seventeen, a
// different message reports the surplus.
TEST(Manifest, PositionalFormReadsSixteenValues) {
    EXPECT_EQ(read_document(positional_manifest(16)), read_document(document_with("")));
    EXPECT_EQ(read_document_failure(positional_manifest(15)),
              "invalid length 15, expected struct WorldPackageManifest with 16 elements");
    EXPECT_EQ(read_document_failure(positional_manifest(17)), "invalid length 17, expected fewer elements in array");
}

// The number names the first required member the array lacks (`world`), not the array's length.
TEST(Manifest, ShortPositionalFormNamesTheFirstMissingRequiredMember) {
    // Ten values end with metadata at index 9. Indexes 10 to 13 are optional and may be missing,
    // so the first gap that matters is the world at index 14, and 14 is the number reported.
    EXPECT_EQ(read_document_failure(positional_manifest(10)),
              "invalid length 14, expected struct WorldPackageManifest with 16 elements");
}

// A lock that carries its answer makes the entire manifest unreadable; the extra member is not
// quietly dropped. This keeps a package that contains an answer from being taken in as a normal
// one.
TEST(Manifest, ADoorLockCarryingItsAnswerFailsTheWholeDocument) {
    WorldPackageManifest manifest = small_manifest();
    std::string text = manifest.to_pretty_json();
    const std::string lock = "\"answerExcluded\": true";
    // The search text starts with a quote, so it finds the member in the lock and not
    // doorLockAnswersExcluded in the omissions. The answer is then added as the next member of the
    // same lock.
    text.replace(text.find(lock), lock.size(), lock + ",\n        \"answer\": \"blue\"");
    EXPECT_EQ(read_document_failure(text),
              "unknown field `answer`, expected one of `segmentKey`, `lockedSide`, "
              "`question`, `timeoutSeconds`, `answerExcluded`");
}

// ---- Chunk documents ----

constexpr std::string_view kChunkDocument =
    R"({"format":"anything","formatVersion":4294967295,"worldId":"w","roomId":"r","chunkId":"c","objects":[],)"
    R"("segments":[],"floorLines":[],"lights":[],"storageContainers":[],"wallPosters":[]})";

// The format text "anything" and the highest u32 value are both accepted, so reading a chunk
// document checks types and not whether format and version are ones it knows. White space after
// the document is allowed.
TEST(ChunkDocuments, ReadFromBytesAndRoundTripCanonically) {
    auto read = WorldChunkDocument::from_json_bytes(std::string(kChunkDocument) + "\n  \t");
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(read->format_version, 4294967295u);

    const WorldPackageManifest manifest = small_manifest();
    // Copies the entity lists of the small world into a chunk document, so the round trip covers
    // real objects, segments and posters and not just empty lists. The world and room ids are
    // optional in the manifest; small_manifest() sets both, so they can be dereferenced here.
    WorldChunkDocument document{std::string(kChunkDocumentFormat),
                                5,
                                *manifest.world.id,
                                *manifest.world.room_id,
                                uuid(90),
                                manifest.world.objects,
                                manifest.world.segments,
                                manifest.world.floor_lines,
                                manifest.world.lights,
                                manifest.world.storage_containers,
                                manifest.world.wall_posters};
    auto back = WorldChunkDocument::from_json_bytes(document.canonical_bytes());
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(*back, document);
}

TEST(ChunkDocuments, Refusals) {
    // A chunk document has a member list of its own. It has no sources or door locks, and the
    // cases below check that both are refused by name.
    const std::string names =
        "`format`, `formatVersion`, `worldId`, `roomId`, `chunkId`, `objects`, `segments`, "
        "`floorLines`, `lights`, `storageContainers`, `wallPosters`";
    // As in the manifest test, the piece to replace must occur in the text, or replace throws.
    auto replaced = [](std::string_view from, std::string_view to) {
        std::string text(kChunkDocument);
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    struct Case {
        std::string text;
        std::string failure;
    };
    // Unlike optional manifest members, a list here may not be null. A failure inside an object is
    // passed on unchanged, without saying which object it was. In [1,2] the first value is already
    // of the wrong type, so that is reported and the short length is not. With ten values the last
    // member, wallPosters at index 10, is missing.
    const std::vector<Case> cases{
        {replaced("4294967295", "-1"), "invalid value: integer `-1`, expected u32"},
        {replaced("4294967295", "4294967296"), "invalid value: integer `4294967296`, expected u32"},
        {replaced("4294967295", "5.0"), "invalid type: floating point `5.0`, expected u32"},
        {replaced(R"(,"wallPosters":[])", ""), "missing field `wallPosters`"},
        {replaced(R"("lights":[])", R"("lights":null)"), "invalid type: null, expected a sequence"},
        {replaced(R"("objects":[])", R"("objects":[],"sources":[])"),
         "unknown field `sources`, expected one of " + names},
        {replaced(R"("objects":[])", R"("objects":[],"doorLocks":[])"),
         "unknown field `doorLocks`, expected one of " + names},
        {replaced(R"("objects":[])", R"("objects":[{"sourceKey":"k"}])"), "missing field `key`"},
        {R"([1,2])", "invalid type: integer `1`, expected a string"},
        {R"(["f",5,"w","r","c",[],[],[],[],[]])",
         "invalid length 10, expected struct WorldChunkDocument with 11 elements"},
    };
    // The error is read after ASSERT_FALSE, which leaves the test if a document was accepted after
    // all, because there would be no error to look at.
    for (const Case& c : cases) {
        auto read = WorldChunkDocument::from_json_bytes(c.text);
        ASSERT_FALSE(read) << c.text;
        EXPECT_EQ(read.error(), c.failure) << c.text;
    }
    // Just the start of the message is compared, so the expected text does not depend on the
    // length of the document, which decides the column.
    for (std::string_view tail : {" []", "x"}) {
        auto read = WorldChunkDocument::from_json_bytes(std::string(kChunkDocument) + std::string(tail));
        ASSERT_FALSE(read);
        EXPECT_TRUE(read.error().starts_with("trailing characters at line 1 column ")) << read.error();
    }
    // Both values are the same, and the repeat is refused all the same: the parser objects to the
    // name and does not compare values.
    auto repeated = WorldChunkDocument::from_json_bytes(replaced(R"("roomId":"r")", R"("roomId":"r","roomId":"r")"));
    ASSERT_FALSE(repeated);
    EXPECT_TRUE(repeated.error().starts_with("duplicate JSON object member \"roomId\" at line 1 column "))
        << repeated.error();
}

// ---- Extensions ----

TEST(Extensions, ValuesBuiltByTheirWritersReadBack) {
    // Writing an extension gives a result that may hold an error, so each value is checked before
    // use. The compact text fixes the member and variant names that appear in a package.
    auto floor = FloorMaterialExtension{FloorMaterial::Concrete}.to_json_value();
    ASSERT_TRUE(floor) << floor.error();
    EXPECT_EQ(json::to_compact(floor->value()), R"({"material":"concrete"})");
    EXPECT_EQ(FloorMaterialExtension::from_json_object(floor->value()).value(),
              FloorMaterialExtension{FloorMaterial::Concrete});

    auto ceiling = CeilingStyleExtension{CeilingStyle::IndustrialConcrete}.to_json_value();
    ASSERT_TRUE(ceiling) << ceiling.error();
    EXPECT_EQ(json::to_compact(ceiling->value()), R"({"style":"industrial_concrete"})");

    // Two videos with different volumes, flags and aspect ratios, so that mixing up the two flags
    // or the two keys would make the comparison below fail.
    const WallMediaExtension media{{{uuid(21), {0.35, true, false, WallPosterVideoAspectRatio::Ratio4x3}},
                                    {uuid(20), {1.0, false, true, WallPosterVideoAspectRatio::Source}}}};
    auto value = media.to_json_value();
    ASSERT_TRUE(value) << value.error();
    EXPECT_EQ(WallMediaExtension::from_json_object(value->value()).value(), media);

    // Puts the value made by the writer in place of the wood entry, which shows that a built tree
    // and a parsed one are interchangeable inside a manifest.
    WorldPackageManifest manifest = small_manifest();
    (*manifest.extensions)[std::string(package::kFloorMaterialExtensionId)] = *floor;
    EXPECT_NE(manifest.canonical_bytes().value().find(
                  R"("extensions":{"app.vantarel.floor-material":{"material":"concrete"}})"),
              std::string::npos);
}

// JSON has no form for NaN or infinity. Building the value fails with an error here, whereas the
// indented writer turns such a float into null, as a later test shows.
TEST(Extensions, AVolumeThatIsNotFiniteCannotBecomeAValue) {
    const WallMediaExtension media{{{"k", {std::nan(""), true, true, WallPosterVideoAspectRatio::Source}}}};
    auto value = media.to_json_value();
    ASSERT_FALSE(value);
    EXPECT_EQ(value.error(), "invalid float value");
    const WallPosterVideoSettings endless{std::numeric_limits<double>::infinity(), false, false,
                                          WallPosterVideoAspectRatio::Source};
    // The extra parentheses are needed: the preprocessor does not treat braces as grouping, so the
    // comma inside them would split the expression into two macro arguments.
    EXPECT_FALSE((WallMediaExtension{{{"k", endless}}}.to_json_value()));
}

TEST(Extensions, Refusals) {
    const std::string materials = "`solid`, `concrete`, `wood`, `tiles`, `carpet`, `rubber`, `grass`";
    // Runs any of the three readers on a piece of JSON and returns its message, or "" if the
    // record was read. Text that does not parse returns the parser's message, so a mistyped case
    // cannot pass for an accepted one.
    auto failure = [](auto reader, std::string_view text) {
        auto value = json::parse(text);
        if (!value) return value.error().text();
        auto record = reader(value->root());
        return record ? std::string() : record.error();
    };
    // Each lambda gives the reader a plain callable form, so that one helper can serve three
    // different record types.
    const auto floor = [](const json::Value& v) { return FloorMaterialExtension::from_json_object(v); };
    const auto ceiling = [](const json::Value& v) { return CeilingStyleExtension::from_json_object(v); };
    const auto media = [](const json::Value& v) { return WallMediaExtension::from_json_object(v); };

    EXPECT_EQ(failure(floor, R"({"material":"wood"})"), "");
    // The object form of an enum value works inside extensions just as it does in the manifest.
    EXPECT_EQ(failure(floor, R"({"material":{"wood":null}})"), "");
    EXPECT_EQ(failure(floor, R"({"material":"Wood"})"), "unknown variant `Wood`, expected one of " + materials);
    EXPECT_EQ(failure(floor, R"({"material":null})"), "invalid type: null, expected string or map");
    EXPECT_EQ(failure(floor, R"("wood")"), "invalid type: string \"wood\", expected struct FloorMaterialExtension");
    // The positional form is accepted too: the single element is the material. The empty array in
    // the next check fails because that one element is missing.
    EXPECT_EQ(failure(floor, R"(["wood"])"), "");
    EXPECT_EQ(failure(floor, R"([])"), "invalid length 0, expected struct FloorMaterialExtension with 1 element");
    // An unknown member is refused here. With one known name the message says expected `style`,
    // without the words "one of".
    EXPECT_EQ(failure(ceiling, R"({"style":"smooth","extra":1})"), "unknown field `extra`, expected `style`");
    EXPECT_EQ(failure(ceiling, R"({})"), "missing field `style`");
    // An empty map is a valid list of videos, but the map itself must be there: null and an array
    // are both refused.
    EXPECT_EQ(failure(media, R"({"videos":{}})"), "");
    EXPECT_EQ(failure(media, R"({"videos":null})"), "invalid type: null, expected a map");
    EXPECT_EQ(failure(media, R"({"videos":[]})"), "invalid type: sequence, expected a map");
    // The settings of a single video ignore a member they do not know, in contrast to the
    // extension around them. The volume also shows that an integer is accepted where a float is
    // expected.
    EXPECT_EQ(
        failure(media, R"({"videos":{"k":{"volume":1,"repeat":true,"autoplay":false,"aspectRatio":"16_9","x":1}}})"),
        "");
    EXPECT_EQ(failure(media, R"({"videos":{"k":{"volume":1,"repeat":true,"autoplay":false}}})"),
              "missing field `aspectRatio`");
    // A number given as text is not converted; the volume must be a JSON number.
    EXPECT_EQ(
        failure(media, R"({"videos":{"k":{"volume":"1","repeat":true,"autoplay":false,"aspectRatio":"source"}}})"),
        "invalid type: string \"1\", expected f64");
}

// ---- Values the readers would refuse ----

TEST(UnreadableValues, TheSmallWorldHasNone) { EXPECT_EQ(first_unreadable_value(small_manifest()), std::nullopt); }

// The check returns the path of the value and the reason, written with the JSON member names and
// list indexes, so that the bad value can be found in the document.
TEST(UnreadableValues, AFloatThatIsNotFiniteIsFoundBeforeItIsWritten) {
    WorldPackageManifest manifest = small_manifest();
    manifest.world.wall_posters[0].presentation->height_meters = std::numeric_limits<double>::infinity();
    EXPECT_EQ(
        first_unreadable_value(manifest),
        (package::UnreadableValue{"world.wallPosters[0].presentation.heightMeters", "a float that is not finite"}));
    // Written anyway, the document cannot be read back: this is why the export asks first.
    EXPECT_EQ(read_document_failure(manifest.to_pretty_json()), "invalid type: null, expected f64");

    // The infinite poster height is still in place, so the manifest now has two bad values. The
    // entry pose is the one reported, because the check stops at the first it meets and the poses
    // come before the posters.
    manifest.world.entry_pose.x = std::nan("");
    EXPECT_EQ(first_unreadable_value(manifest)->path, "world.entryPose.x");
}

TEST(UnreadableValues, TextThatIsNotUtf8IsFoundInRecordsAndExtensionTrees) {
    WorldPackageManifest manifest = small_manifest();
    // The byte FF cannot occur in UTF-8. The list already has one key, so the new one is at index
    // 1, which is the index expected in the path.
    manifest.world.objects[1].mounted->covered_segment_keys->push_back("bad\xFF");
    EXPECT_EQ(first_unreadable_value(manifest),
              (package::UnreadableValue{"world.objects[1].mounted.coveredSegmentKeys[1]", "text that is not UTF-8"}));
    // Tests that the written document is refused, without fixing the message.
    EXPECT_FALSE(read_document_failure(manifest.to_pretty_json()).empty());

    // Starts again from a clean manifest; otherwise the bad key in the object would still be there
    // to be reported.
    manifest = small_manifest();
    // C3 opens a two-byte character and the second byte is missing. Here the map's key is at fault
    // and not its value, so the path stops at extensions and does not repeat the unreadable name.
    manifest.extensions->emplace("bad\xC3", tree("{}"));
    EXPECT_EQ(first_unreadable_value(manifest), (package::UnreadableValue{"extensions", "text that is not UTF-8"}));
    // The canonical writer refuses the key by itself and returns an error, which is why
    // canonical_bytes() of a manifest gives a result to be checked and not a bare string.
    auto bytes = manifest.canonical_bytes();
    ASSERT_FALSE(bytes);
    EXPECT_EQ(bytes.error(), "invalid UTF-8 key");

    WorldChunkDocument chunk;
    // The first light is valid, so the expected index 1 shows that the check goes through the
    // whole list. Chunk documents are covered by the same check as manifests, with paths that
    // start at their own members.
    chunk.lights = {{"ok", 0, 0}, {"\xC3", 0, 0}};
    EXPECT_EQ(first_unreadable_value(chunk), (package::UnreadableValue{"lights[1].key", "text that is not UTF-8"}));
}

}  // namespace
}  // namespace vantarel::records::world
