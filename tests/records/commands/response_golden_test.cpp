// The compact text of every response record, byte for byte: member order, which members are written as
// null and which are left out when absent, and the number forms.

#include <cmath>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "json/codec.hpp"
#include "records/commands/box_records.hpp"
#include "records/commands/floor_plan.hpp"
#include "records/commands/media_records.hpp"
#include "records/commands/presence.hpp"
#include "records/commands/wall_poster.hpp"
#include "records/commands/workspace_session.hpp"
#include "records/commands/world_state.hpp"
#include "records/defaults/preferences.hpp"

namespace vantarel::records {
namespace {

// Serialises hand-filled records with json::to_compact and compares each result with text spelled
// out in the test. The fixture functions return fresh copies, so a test can change one record
// without touching the others, and the constants beside them hold the text that the unchanged
// fixture gives. Larger expected texts are glued together from those constants, so a record nested
// in another is spelled out once. A fixture and its constant therefore have to change together,
// and one such edit reaches every case that embeds the constant.
struct Golden {
    // Shown when the comparison fails, since the two long texts alone do not tell which row they
    // belong to.
    std::string_view name;
    std::string written;
    // A view that owns nothing. Many rows point it at a temporary string returned by str() or
    // with_presentation(), which lives until the end of the full expression. The rows must
    // therefore be written inside the expect_goldens() call itself; a vector of them kept in a
    // local variable first would hold dangling views.
    std::string_view expected;
};

void expect_goldens(const std::vector<Golden>& cases) {
    for (const Golden& c : cases) EXPECT_EQ(c.written, c.expected) << c.name;
}

// ---- Fixtures --------------------------------------------------------------------------------------

BoxDto box() {
    // Sets every member that kBox shows and leaves new_item_count alone, which is why that text
    // has no newItemCount key. The three grid positions are 3, 1 and 4, all different, so swapped
    // axes would change the text.
    BoxDto b;
    b.id = "b1";
    b.room_id = "w1";
    b.name = "Reports";
    b.color = "#2F7664";
    b.size = BoxSize::Wide;
    b.grid_x = 3;
    b.grid_y = 1;
    b.grid_z = 4;
    b.rotation_quarter_turns = 1;
    b.revision = 2;
    b.status = SourceStatus::PermissionDenied;
    b.source_kind = SourceKind::File;
    b.managed = true;
    return b;
}
// Adjacent raw literals join into one string, and each split falls after a comma. The text is used
// whole inside posters, bootstraps and box lists, and without its last brace where newItemCount is
// appended. Enum values appear in snake case, as PermissionDenied does in permission_denied.
constexpr std::string_view kBox =
    R"({"id":"b1","roomId":"w1","name":"Reports","color":"#2F7664","size":"wide","gridX":3,"gridY":1,"gridZ":4,)"
    R"("rotationQuarterTurns":1,"revision":2,"status":"permission_denied","sourceKind":"file","managed":true})";

// Base for the other posters, which copy it and change what differs. The members from style to
// accent_color must agree with kPosterPresentation, because every poster case takes that stretch
// of text from the constant.
WallPosterDto website_poster() {
    WallPosterDto p;
    p.id = "p1";
    p.segment_id = "s1";
    p.covered_segment_ids = {"s1", "s2"};
    p.side = DoorSide::Positive;
    p.kind = WallPosterKind::Website;
    p.title = "Docs";
    p.website_url = "https://example.org/a/b";
    p.style = WallPosterStyle::Neon;
    p.frame = WallPosterFrame::Gallery;
    p.image_fit = WallPosterImageFit::Contain;
    p.text_align = WallPosterTextAlign::Right;
    p.height_meters = 1.0;
    p.vertical_center_meters = 1.55;
    p.background_color = "#101010";
    p.text_color = "#FFFFFF";
    p.accent_color = "#FF0000";
    p.revision = 1;
    return p;
}

// Turns the website poster into one backed by a box. The media kind decides which extra member is
// filled: Pdf and Markdown get a scroll ratio, Video gets playback settings, and another kind
// would get neither.
WallPosterDto source_poster(SourceMediaKind media) {
    WallPosterDto p = website_poster();
    p.kind = WallPosterKind::Source;
    // The base poster carries a URL, so without the reset the source cases would write it where
    // their expected text has websiteUrl as null.
    p.website_url.reset();
    p.covered_segment_ids = {"s1"};
    p.source_media_kind = media;
    p.source_box = box();
    // When this member stays unset its key disappears from the text, as in the video case. Unset
    // video settings behave differently: the pdf case still writes videoSettings as null.
    if (media == SourceMediaKind::Pdf || media == SourceMediaKind::Markdown) p.document_scroll_ratio = 0.25;
    // Filled by position: volume 0.5, repeat true, autoplay false, then the ratio, which is
    // written as 16_9. The two flags differ so that swapping them would show.
    if (media == SourceMediaKind::Video)
        p.video_settings = WallPosterVideoSettings{0.5, true, false, WallPosterVideoAspectRatio::Ratio16x9};
    return p;
}

// The run of members that is the same in every poster case, lying between altText and assetId. It
// starts at a member name and ends with a comma, so the text before it must end with a comma and
// the text after it must start directly with the next member.
constexpr std::string_view kPosterPresentation =
    R"("style":"neon","frame":"gallery","imageFit":"contain","textAlign":"right","heightMeters":1.0,)"
    R"("verticalCenterMeters":1.55,"backgroundColor":"#101010","textColor":"#FFFFFF","accentColor":"#FF0000",)";

// Returns an owning string, because the joined text exists nowhere else. As a row's expected value
// it survives just long enough for the comparison in the enclosing call.
std::string with_presentation(std::string_view head, std::string_view tail) {
    return std::string(head) + std::string(kPosterPresentation) + std::string(tail);
}

// Collects the number forms in one record, as well as the plain members. entry_x is left unset to
// show its default, written as 0.0. The four boundary colours end in 1 to 4, so a mix-up of sides
// would be visible.
WorldDto world() {
    WorldDto w;
    w.id = "w1";
    w.name = "My room";
    w.grid_width = 3;
    w.grid_depth = 2;
    w.ceiling_color = "#C7C4BC";
    w.ceiling_style = CeilingStyle::WoodSlats;
    w.floor_color = "#B8B4AB";
    w.floor_material = FloorMaterial::Carpet;
    w.boundary_north_color = "#000001";
    w.boundary_south_color = "#000002";
    w.boundary_west_color = "#000003";
    w.boundary_east_color = "#000004";
    w.password_protected = true;
    // An integral value in a floating-point member keeps a fraction in the text: 10 becomes 10.0.
    // Integer members such as gridWidth are written without one.
    w.entry_z = 10;
    w.entry_yaw = -0.5;
    w.player_x = 1.25;
    // Large enough to be written with an exponent. The expected form is 1e21, with neither a plus
    // sign nor an added .0.
    w.player_z = 1e21;
    // JSON has no token for NaN, so the writer puts null here and the text stays parseable.
    w.player_yaw = std::numeric_limits<double>::quiet_NaN();
    w.revision = 7;
    // Does not fit in 32 bits, so the expected digits also show that the value is carried at full
    // width. updated_at covers the negative case with -1.
    w.created_at = 1767225600000;
    w.updated_at = -1;
    return w;
}
// Embedded in the world state, bootstrap and internet session texts as well as compared on its
// own. A member added to the world record therefore needs one edit here, at its right place in the
// order.
constexpr std::string_view kWorld =
    R"({"id":"w1","name":"My room","gridWidth":3,"gridDepth":2,"ceilingColor":"#C7C4BC","ceilingStyle":"wood_slats",)"
    R"("floorColor":"#B8B4AB","floorMaterial":"carpet","boundaryNorthColor":"#000001","boundarySouthColor":"#000002",)"
    R"("boundaryWestColor":"#000003","boundaryEastColor":"#000004","passwordProtected":true,"entryX":0.0,)"
    R"("entryZ":10.0,"entryYaw":-0.5,"playerX":1.25,"playerZ":1e21,"playerYaw":null,"revision":7,)"
    R"("createdAt":1767225600000,"updatedAt":-1})";

// Leaves label, the portal members and revision unset. On its own it ends in a null label and
// revision 0, with no portal keys at all. The negative side repeats the main colour while the
// positive side differs, which tells the two sides apart.
PlanSegmentDto door() {
    PlanSegmentDto s;
    s.id = "s9";
    s.room_id = "w1";
    s.grid_x = 99;
    s.grid_z = 85;
    s.orientation = PlanSegmentOrientation::Vertical;
    s.kind = PlanSegmentKind::Door;
    s.span = 2;
    s.color = "#98A497";
    s.negative_color = "#98A497";
    s.positive_color = "#A89491";
    return s;
}
// Stops after positiveColor, with its comma, because that is where door texts begin to differ. The
// outer wall cannot reuse it: its kind is wall, and its boundarySide comes before label.
constexpr std::string_view kDoorHead =
    R"({"id":"s9","roomId":"w1","gridX":99,"gridZ":85,"orientation":"vertical","kind":"door","span":2,)"
    R"("color":"#98A497","negativeColor":"#98A497","positiveColor":"#A89491",)";

// Changes a single graphics member, max_rendered_objects, and leaves the others at their defaults,
// so the nested object mixes a chosen value with default ones. Whole numbers given to
// floating-point members gain a fraction: 72 is written as 72.0 and brightness 1 as 1.0.
PreferencesDto preferences() {
    PreferencesDto p;
    p.language = "en";
    p.appearance_theme = AppearanceTheme::Dark;
    p.walk_speed = 8.5;
    p.keyboard_look_speed = 1.8;
    p.field_of_view = 72;
    p.sound_enabled = true;
    p.lighting_mode = LightingMode::Astronomical;
    p.light_brightness = 1;
    p.location_name = "Amsterdam";
    p.latitude = 52.3676;
    p.longitude = 4.9041;
    p.master_password_configured = true;
    p.pause_videos_out_of_view = true;
    p.pause_videos_outside_active_room = false;
    p.max_active_videos = 3;
    p.max_open_workspace_items = 32;
    p.graphics.max_rendered_objects = 5000;
    return p;
}
// The text of a default-constructed graphics record, so it pins the default values as well as the
// key order. The two limits without a value are written as null rather than left out. A changed
// default has to be edited here and again in kPreferences, which repeats these members.
constexpr std::string_view kGraphicsDefaults =
    R"({"renderDistanceChunks":3,"maxRenderedObjects":null,"frameRateLimit":null,"resolutionScalePercent":100,)"
    R"("antiAliasing":true,"maxShadowLights":4,"shadowResolution":512,"labelsEnabled":true,"postersEnabled":true,)"
    R"("transparencyEnabled":true,"decorationsEnabled":true,"floorLinesEnabled":true})";
// Spells the graphics object out instead of embedding kGraphicsDefaults, because
// maxRenderedObjects is 5000 here and null there. graphicsChosen is not set by the fixture and
// shows its default, false.
constexpr std::string_view kPreferences =
    R"({"language":"en","appearanceTheme":"dark","walkSpeed":8.5,"keyboardLookSpeed":1.8,"fieldOfView":72.0,)"
    R"("soundEnabled":true,"lightingMode":"astronomical","lightBrightness":1.0,"locationName":"Amsterdam",)"
    R"("latitude":52.3676,"longitude":4.9041,"masterPasswordConfigured":true,"pauseVideosOutOfView":true,)"
    R"("pauseVideosOutsideActiveRoom":false,"maxActiveVideos":3,"maxOpenWorkspaceItems":32,)"
    R"("graphics":{"renderDistanceChunks":3,"maxRenderedObjects":5000,"frameRateLimit":null,)"
    R"("resolutionScalePercent":100,"antiAliasing":true,"maxShadowLights":4,"shadowResolution":512,)"
    R"("labelsEnabled":true,"postersEnabled":true,"transparencyEnabled":true,"decorationsEnabled":true,)"
    R"("floorLinesEnabled":true},"graphicsChosen":false})";

// Sets just the identity and size. The five lists in kEmptyPlan are then written as empty arrays,
// while boundarySegments and cabinets have no key at all.
FloorPlanDto empty_plan() {
    FloorPlanDto f;
    f.room_id = "w1";
    f.grid_width = 3;
    f.grid_depth = 2;
    return f;
}
constexpr std::string_view kEmptyPlan =
    R"({"roomId":"w1","gridWidth":3,"gridDepth":2,"segments":[],"floorLines":[],"lights":[],"doorLocks":[],)"
    R"("wallPosters":[]})";
// Drops the closing brace so that a case can append a further member and close the object itself.
// It works for cabinets because that key comes last, after wallPosters; boundarySegments sits in
// the middle of the object and needs its text written out. The result is a view into the same
// literal, so nothing is copied.
constexpr std::string_view kEmptyPlanMembers = kEmptyPlan.substr(0, kEmptyPlan.size() - 1);

// World w1 at revision 4 with nothing open. The unset active item is written as null and the item
// list as an empty array.
WorkspaceSessionDto empty_session() {
    WorkspaceSessionDto s;
    s.world_id = "w1";
    s.revision = 4;
    return s;
}
constexpr std::string_view kEmptySession =
    R"({"worldId":"w1","activeItemId":null,"items":[],"skippedInvalidRecords":0,"revision":4})";

// Joins two to five pieces, the missing ones defaulting to empty views. Longer texts nest a second
// call as one of the pieces; the inner temporary lives until the whole expression ends, so viewing
// it here is fine. Each piece brings its own commas and brackets, since none are added.
std::string str(std::string_view a, std::string_view b = {}, std::string_view c = {}, std::string_view d = {},
                std::string_view e = {}) {
    return std::string(a) + std::string(b) + std::string(c) + std::string(d) + std::string(e);
}

// ---- Posters ---------------------------------------------------------------------------------------

TEST(ResponseGolden, WallPosterByKind) {
    // Both variants start from the website poster, so each has to change the kind and clear the
    // inherited URL before adding its own members.
    WallPosterDto internet = website_poster();
    internet.kind = WallPosterKind::InternetWorld;
    internet.website_url.reset();
    // Set without internet_target_url to show how the two differ: the unset target is written as
    // null, whereas worldUri has a key only when it holds a value.
    internet.world_uri = "urn:uuid:6f0c1a2e-0000-4000-8000-000000000001";
    WallPosterDto program = website_poster();
    program.kind = WallPosterKind::Program;
    program.website_url.reset();
    // An explicit false is still written. The website case, where the member is unset, has no
    // programLinked key, so false and unset stay distinguishable for a reader of the text.
    program.program_linked = false;
    program.body = "Line\n\"two\"\x01/é";
    program.badge = "New";
    program.alt_text = "A picture";
    program.asset_id = "a1";
    program.media_url = "vantarel-media://x";

    // Two kinds of absence meet in these rows. websiteUrl, internetTargetUrl, body, badge,
    // altText, assetId, mediaUrl and videoSettings keep their key and become null. worldUri,
    // programLinked, documentScrollRatio and sourceBox vanish when unset, so they appear just in
    // the rows whose poster sets them.
    expect_goldens({
        {"website", json::to_compact(website_poster()),
         with_presentation(R"({"id":"p1","segmentId":"s1","coveredSegmentIds":["s1","s2"],"side":"positive",)"
                           R"("kind":"website","title":"Docs","websiteUrl":"https://example.org/a/b",)"
                           R"("internetTargetUrl":null,"body":null,"badge":null,"altText":null,)",
                           R"("assetId":null,"mediaUrl":null,"sourceMediaKind":"none","videoSettings":null,)"
                           R"("revision":1})")},
        {"internet world with only a world URI", json::to_compact(internet),
         with_presentation(R"({"id":"p1","segmentId":"s1","coveredSegmentIds":["s1","s2"],"side":"positive",)"
                           R"("kind":"internet_world","title":"Docs","websiteUrl":null,"internetTargetUrl":null,)"
                           R"("worldUri":"urn:uuid:6f0c1a2e-0000-4000-8000-000000000001","body":null,"badge":null,)"
                           R"("altText":null,)",
                           R"("assetId":null,"mediaUrl":null,"sourceMediaKind":"none","videoSettings":null,)"
                           R"("revision":1})")},
        {"program, escaping only quote, backslash and controls", json::to_compact(program),
         with_presentation(R"({"id":"p1","segmentId":"s1","coveredSegmentIds":["s1","s2"],"side":"positive",)"
                           R"("kind":"program","title":"Docs","websiteUrl":null,"internetTargetUrl":null,)"
                           R"("programLinked":false,"body":"Line\n\"two\"\u0001/é","badge":"New",)"
                           R"("altText":"A picture",)",
                           R"("assetId":"a1","mediaUrl":"vantarel-media://x","sourceMediaKind":"none",)"
                           R"("videoSettings":null,"revision":1})")},
        {"source pdf", json::to_compact(source_poster(SourceMediaKind::Pdf)),
         with_presentation(R"({"id":"p1","segmentId":"s1","coveredSegmentIds":["s1"],"side":"positive",)"
                           R"("kind":"source","title":"Docs","websiteUrl":null,"internetTargetUrl":null,)"
                           R"("body":null,"badge":null,"altText":null,)",
                           str(R"("assetId":null,"mediaUrl":null,"sourceMediaKind":"pdf","documentScrollRatio":0.25,)"
                               R"("videoSettings":null,"sourceBox":)",
                               kBox, R"(,"revision":1})"))},
        {"source video", json::to_compact(source_poster(SourceMediaKind::Video)),
         with_presentation(R"({"id":"p1","segmentId":"s1","coveredSegmentIds":["s1"],"side":"positive",)"
                           R"("kind":"source","title":"Docs","websiteUrl":null,"internetTargetUrl":null,)"
                           R"("body":null,"badge":null,"altText":null,)",
                           str(R"("assetId":null,"mediaUrl":null,"sourceMediaKind":"video",)"
                               R"("videoSettings":{"volume":0.5,"repeat":true,"autoplay":false,"aspectRatio":"16_9"},)"
                               R"("sourceBox":)",
                               kBox, R"(,"revision":1})"))},
    });
}

// ---- Worlds and floor plans ------------------------------------------------------------------------

TEST(ResponseGolden, WorldAndFloorPlan) {
    // Reuses the door's position and colours with kind Wall and a side. The side adds a
    // boundarySide key between positiveColor and label, which the plain door lacks.
    PlanSegmentDto outer = door();
    outer.kind = PlanSegmentKind::Wall;
    outer.boundary_side = BoundaryWallSide::East;
    // Sets all the members a plain door leaves out, to fix their order: label, portalTargetRoomId,
    // internetTargetUrl, worldUri, then revision.
    PlanSegmentDto portal = door();
    portal.label = "Archive";
    portal.portal_target_room_id = "w2";
    portal.internet_target_url = "https://example.org/world";
    portal.world_uri = "https://example.org/world.json";
    portal.revision = 3;

    // Fills each list except the wall posters, which stay an empty array. Apart from cabinets
    // every filled list has one element, enough to fix its member order and its place in the plan.
    FloorPlanDto full = empty_plan();
    full.segments = {door()};
    // Having a boundary segment brings in the boundarySegments key, between segments and
    // floorLines. The empty plan has no such key.
    full.boundary_segments = {outer};
    // Filled by position: id, room, start 0,1, end 2,1, colour, revision. Reordering the members
    // of the struct would silently change what these numbers mean, and the expected text would
    // catch it.
    full.floor_lines = {FloorLineDto{"l1", "w1", 0, 1, 2, 1, "#FFFFFF", 1}};
    full.lights = {PlanLightDto{"c1", "w1", 100, 100, 1}};
    full.door_locks = {DoorLockDto{"s9", DoorSide::Positive, "Color of the sky?", 30, 2}};
    // An empty list that is present, as opposed to one that is unset: here the text ends in an
    // empty cabinets array, while empty_plan() gives no cabinets key. The vector type is named
    // because a bare pair of braces assigned to an optional would unset it.
    full.cabinets = std::vector<StorageContainerDto>{};
    FloorPlanDto with_cabinet = empty_plan();
    // Position 5,6 and rotation 3 are distinct, so the order of the positional members shows in
    // the text. The row appends the list to kEmptyPlanMembers.
    with_cabinet.cabinets = {{StorageContainerDto{"k1", "w1", StorageContainerKind::Box, 5, 6, 3, 1}}};

    // Segments, containers and boxes are checked alone as well as nested, so a failure of the
    // small row points to the record and not to the plan around it. The last row shows that an
    // empty segmentsUpsert is still written as an array.
    expect_goldens({
        {"world, integral floats with .0, 1e21 and NaN", json::to_compact(world()), kWorld},
        {"door without the optional members", json::to_compact(door()),
         str(kDoorHead, R"("label":null,"revision":0})")},
        {"outer wall face", json::to_compact(outer),
         str(R"({"id":"s9","roomId":"w1","gridX":99,"gridZ":85,"orientation":"vertical","kind":"wall","span":2,)"
             R"("color":"#98A497","negativeColor":"#98A497","positiveColor":"#A89491","boundarySide":"east",)"
             R"("label":null,"revision":0})")},
        {"portal door", json::to_compact(portal),
         str(kDoorHead,
             R"("label":"Archive","portalTargetRoomId":"w2","internetTargetUrl":"https://example.org/world",)"
             R"("worldUri":"https://example.org/world.json","revision":3})")},
        {"plan: no boundary segments and no cabinets list", json::to_compact(empty_plan()), kEmptyPlan},
        {"plan: everything, cabinets empty", json::to_compact(full),
         str(R"({"roomId":"w1","gridWidth":3,"gridDepth":2,"segments":[)",
             str(kDoorHead, R"("label":null,"revision":0})"),
             R"(],"boundarySegments":[{"id":"s9","roomId":"w1","gridX":99,"gridZ":85,"orientation":"vertical",)"
             R"("kind":"wall","span":2,"color":"#98A497","negativeColor":"#98A497","positiveColor":"#A89491",)"
             R"("boundarySide":"east","label":null,"revision":0}],"floorLines":[{"id":"l1","roomId":"w1",)"
             R"("startGridX":0,"startGridZ":1,"endGridX":2,"endGridZ":1,"color":"#FFFFFF","revision":1}],)",
             R"("lights":[{"id":"c1","roomId":"w1","gridX":100,"gridZ":100,"revision":1}],"doorLocks":[{"segmentId":"s9",)"
             R"("lockedSide":"positive","question":"Color of the sky?","timeoutSeconds":30,"revision":2}],)"
             R"("wallPosters":[],"cabinets":[]})")},
        {"plan with a box container", json::to_compact(with_cabinet),
         str(kEmptyPlanMembers, R"(,"cabinets":[{"id":"k1","roomId":"w1","kind":"box","gridX":5,"gridZ":6,)"
                                R"("rotationQuarterTurns":3,"revision":1}]})")},
        {"container boxes",
         json::to_compact(
             ContainerBoxesDto{{box()}, StorageContainerDto{"k1", "w1", StorageContainerKind::Cabinet, 0, 0, 0, 1}}),
         str(R"({"boxes":[)", kBox,
             R"(],"container":{"id":"k1","roomId":"w1","kind":"cabinet","gridX":0,"gridZ":0,)"
             R"("rotationQuarterTurns":0,"revision":1}})")},
        {"segment conversion", json::to_compact(SegmentConversionDto{{}, {"s1", "s2"}}),
         R"({"segmentsUpsert":[],"removedSegmentIds":["s1","s2"]})"},
    });
}

// ---- World state, start-up and switches ------------------------------------------------------------

TEST(ResponseGolden, StartupAndWorldState) {
    StartupIndexDto bare;
    // A world that cannot be loaded: the first flag is passwordProtected, the second loadable. Its
    // four unset numbers leave no gridWidth, gridDepth, createdAt or updatedAt key, so the entry
    // ends after loadable.
    bare.worlds = {WorldIndexEntryDto{"w1", "Damaged world", false, false, {}, {}, {}, {}}};
    bare.preferences = preferences();
    bare.last_opened_world_id = "w1";
    // Carries a build suffix to show that the version goes out unchanged. app_version_date is left
    // unset here and is written as an empty string, neither null nor left out.
    bare.app_version = "0.1.207+1a2b3c4d-dirty";
    // Copies the bare index so that its preferences and last opened world carry over. The notice
    // members set below have no key in the bare text, so comparing the two rows shows where each
    // one goes.
    StartupIndexDto noticed = bare;
    noticed.app_version = "0.1.207";
    noticed.app_version_date = "2026-12-31";
    noticed.worlds = {WorldIndexEntryDto{"w2", "My room", false, true, 30, 20, 5, 6}};
    // The record takes the shared constant while the expected text spells the key out, so changing
    // the constant's value makes the row fail.
    noticed.backup_warning = std::string(kBackupsUnavailableNotice);
    noticed.managed_sync = ManagedSyncConfigDto{"w1", 10, 12, 3};
    // Two conflicts and no waiting files. The two empty optionals at the end stand for waitingFor
    // and lastFailure, and neither leaves a key in the text.
    noticed.workspace =
        WorkspaceSyncStatusDto{"Shared", "Local folder", "ab12cd34",  WorkspaceSyncState::ConflictRequiresAttention, 2,
                               0,        std::nullopt,   std::nullopt};

    // A world state whose bootstrap is not set. That member is written as null, whereas the
    // equally unset backup warning has no key.
    WorldStateDto locked;
    locked.rooms = {world()};
    locked.preferences = preferences();
    locked.active_room_id = "w1";

    // rooms is not filled, so the bootstrap text opens with an empty rooms array even though a
    // single room follows it.
    BootstrapDto bootstrap;
    bootstrap.room = world();
    bootstrap.boxes = {box()};
    bootstrap.floor_plan = empty_plan();
    bootstrap.preferences = preferences();
    // Starts from the locked state, then empties the room list and adds the bootstrap. The active
    // room stays w1, and the preferences now occur twice in the text, once outside and once inside
    // the bootstrap.
    WorldStateDto open = locked;
    open.rooms.clear();
    open.bootstrap = bootstrap;
    open.backup_warning = std::string(kLegacyBackupCleanupNotice);

    // Built once because four rows embed it: the open world state, the world switch, the folder
    // world and the package import. As a named string declared before the call, it outlives every
    // view made from it. More than five pieces are needed, hence the nested str().
    const std::string bootstrap_text =
        str(R"({"rooms":[],"room":)", kWorld, R"(,"boxes":[)", kBox,
            str(R"(],"floorPlan":)", kEmptyPlan, R"(,"preferences":)", kPreferences, "}"));

    // The export row uses 18446744073709551615, the largest unsigned 64-bit value; passing through
    // a double would round it up by one. The undo rows take the locked state's text from
    // json::to_compact itself, so they check the wrapper around it, while the locked row pins the
    // inner text. An empty optional on its own is written as the bare word null, not as an empty
    // object.
    expect_goldens({
        {"start-up index without notices", json::to_compact(bare),
         str(R"({"worlds":[{"id":"w1","name":"Damaged world","passwordProtected":false,"loadable":false}],)"
             R"("preferences":)",
             kPreferences, R"(,"lastOpenedWorldId":"w1","appVersion":"0.1.207+1a2b3c4d-dirty","appVersionDate":""})")},
        {"start-up index with every notice", json::to_compact(noticed),
         str(R"({"worlds":[{"id":"w2","name":"My room","passwordProtected":false,"loadable":true,"gridWidth":30,)"
             R"("gridDepth":20,"createdAt":5,"updatedAt":6}],"preferences":)",
             kPreferences,
             R"(,"lastOpenedWorldId":"w1","appVersion":"0.1.207","appVersionDate":"2026-12-31",)"
             R"("backupWarning":"startup.automaticBackupsUnavailable",)"
             R"("managedSync":{"homeRoomId":"w1","landingGridX":10,"landingGridZ":12,"revision":3},)"
             R"("workspace":{"displayName":"Shared","provider":"Local folder","workspaceIdShort":"ab12cd34",)"
             R"("status":"conflict_requires_attention","conflictCount":2,"waitingFileCount":0}})")},
        {"world state of a protected world: bootstrap null", json::to_compact(locked),
         str(R"({"rooms":[)", kWorld, R"(],"preferences":)", kPreferences,
             R"(,"activeRoomId":"w1","bootstrap":null})")},
        {"world state with its bootstrap", json::to_compact(open),
         str(R"({"rooms":[],"preferences":)", kPreferences, R"(,"activeRoomId":"w1","bootstrap":)", bootstrap_text,
             R"(,"backupWarning":"startup.legacyWorkspaceBackupCleanupRequired"})")},
        {"world switch", json::to_compact(WorldSwitchDto{bootstrap, empty_session()}),
         str(R"({"bootstrap":)", bootstrap_text, R"(,"workspaceSession":)", kEmptySession, "}")},
        {"folder world",
         json::to_compact(FolderWorldResultDto{WorldSwitchDto{bootstrap, empty_session()}, 4, 120, 2, 0}),
         str(R"({"world":{"bootstrap":)", bootstrap_text, R"(,"workspaceSession":)", kEmptySession,
             R"(},"interiorRoomCount":4,"placedObjectCount":120,"collapsedTopLevelFolderCount":2,"skippedItemCount":0})")},
        {"package export",
         json::to_compact(PackageExportResultDto{"My room.vantarel", true, 2, 10, 3, 18446744073709551615u, {"w"}}),
         R"({"fileName":"My room.vantarel","contentIncluded":true,"sourceCount":2,"fileCount":10,"directoryCount":3,)"
         R"("contentBytes":18446744073709551615,"warnings":["w"]})"},
        {"package import", json::to_compact(PackageImportResultDto{bootstrap, empty_session(), 0, 0, 0, 0, {}}),
         str(R"({"bootstrap":)", bootstrap_text, R"(,"workspaceSession":)", kEmptySession,
             R"(,"sourceCount":0,"fileCount":0,"directoryCount":0,"contentBytes":0,"warnings":[]})")},
        {"backup", json::to_compact(WorldBackupDto{"k", "w1", "My room", -5, true, 30, 20, 9}),
         R"({"id":"k","sourceRoomId":"w1","sourceName":"My room","createdAt":-5,"passwordProtected":true,)"
         R"("gridWidth":30,"gridDepth":20,"sourceCreatedAt":9})"},
        {"backup of a world that is gone",
         json::to_compact(WorldBackupDto{"k", "w1", "My room", -5, false, 30, 20, {}}),
         R"({"id":"k","sourceRoomId":"w1","sourceName":"My room","createdAt":-5,"passwordProtected":false,)"
         R"("gridWidth":30,"gridDepth":20})"},
        {"nothing to undo", json::to_compact(UndoStatusDto{}), R"({"canUndo":false,"label":null})"},
        {"undo result", json::to_compact(UndoResultDto{"Move box", locked, {}}),
         str(R"({"label":"Move box","startup":)", json::to_compact(locked), R"(,"keptInTrash":[]})")},
        {"undo result with items left in the trash",
         json::to_compact(UndoResultDto{"Delete managed item", locked, {"a.txt"}}),
         str(R"({"label":"Delete managed item","startup":)", json::to_compact(locked), R"(,"keptInTrash":["a.txt"]})")},
        {"cancelled choice is the bare null", json::to_compact(std::optional<PackageExportResultDto>{}), "null"},
    });
}

// ---- Boxes, folders and properties -----------------------------------------------------------------

TEST(ResponseGolden, BoxesFoldersAndProperties) {
    // With 5 new items the key is added at the very end, so the expected text is kBox without its
    // brace plus the new member.
    BoxDto fresh = box();
    fresh.new_item_count = 5;
    BoxDto none = box();
    // Set to zero explicitly: the result must equal kBox, whose fixture never sets the count. Zero
    // and unset thus give the same text.
    none.new_item_count = 0;

    // A folder below the box's root, on its second page. The breadcrumbs run from the outermost
    // folder, d1, to the folder shown, d2, and the entry before the last matches parent_id.
    FolderViewDto view;
    view.box_id = "b1";
    view.directory_id = "d2";
    view.parent_id = "d1";
    view.breadcrumbs = {{"d1", "Reports"}, {"d2", "2024"}};
    // No entry count is known for this folder, so directEntryCount is written as null. The file
    // below does the same with its modification time, which covers both nullable numbers.
    view.folders = {FolderEntryDto{"d3", "Q1", std::nullopt, 1700000000000}};
    view.files = {FileEntryDto{"f1", "a.png", 12, std::nullopt, false, "data:image/png;base64,AA=="}};
    // Page 1 with a page count of 2, beside page 0 with a count of 1 in the root view, fits
    // numbering from zero.
    view.page = 1;
    view.page_count = 2;
    view.total_entry_count = 26;
    // Box and directory share one id and nothing else is set. The defaults then show: a null
    // parent, empty lists, page 0 and a page count of 1 rather than 0.
    FolderViewDto root;
    root.box_id = "b1";
    root.directory_id = "b1";

    // Positional values in these rows are mostly distinct, so a swapped pair changes the text: the
    // sync result uses 10, 4, 2, 8, 1, 0 and 99. The text document holds a real tab, while its
    // expected value is a raw literal and so contains the two-character escape. In the properties
    // row the hidden flag alone is true, between two false ones.
    expect_goldens({
        {"box with new items", json::to_compact(fresh), str(kBox.substr(0, kBox.size() - 1), R"(,"newItemCount":5})")},
        {"box with no new items leaves the key out", json::to_compact(none), kBox},
        {"unpack", json::to_compact(UnpackResultDto{{}, 3}), R"({"boxes":[],"skippedEntries":3})"},
        {"box change", json::to_compact(BoxChangeDto{{box()}, {"b0"}, 2}),
         str(R"({"boxes":[)", kBox, R"(],"removedBoxIds":["b0"],"affectedCount":2})")},
        {"removed objects", json::to_compact(RemovedObjectsDto{{"b1"}, {}, true}),
         R"({"removedBoxIds":["b1"],"removedWallPosterIds":[],"movedToTrash":true})"},
        {"folder view page", json::to_compact(view),
         R"({"boxId":"b1","directoryId":"d2","parentId":"d1","breadcrumbs":[{"id":"d1","name":"Reports"},)"
         R"({"id":"d2","name":"2024"}],"folders":[{"id":"d3","name":"Q1","directEntryCount":null,)"
         R"("modifiedAt":1700000000000}],"files":[{"id":"f1","name":"a.png","sizeBytes":12,"modifiedAt":null,)"
         R"("isLink":false,"thumbnailDataUrl":"data:image/png;base64,AA=="}],"page":1,"pageCount":2,)"
         R"("totalEntryCount":26,"managed":false})"},
        {"the box's own folder", json::to_compact(root),
         R"({"boxId":"b1","directoryId":"b1","parentId":null,"breadcrumbs":[],"folders":[],"files":[],"page":0,)"
         R"("pageCount":1,"totalEntryCount":0,"managed":false})"},
        {"text document",
         json::to_compact(TextDocumentDto{"a.json", "{}\t", TextDocumentFormat::Json, true, std::nullopt}),
         R"({"name":"a.json","content":"{}\t","format":"json","editable":true,"editSessionId":null})"},
        {"properties",
         json::to_compact(EntryPropertiesDto{"Q1", ManagedEntryKind::Directory, "File folder", std::nullopt,
                                             "Vantarel workspace/Reports", 0, 4, 1, std::nullopt, 5, 6, false, true,
                                             false}),
         R"({"name":"Q1","kind":"directory","typeName":"File folder","extension":null,)"
         R"("relativeLocation":"Vantarel workspace/Reports","sizeBytes":0,"fileCount":4,"folderCount":1,)"
         R"("createdAt":null,"modifiedAt":5,"accessedAt":6,"readOnly":false,"hidden":true,"managedRoot":false})"},
        {"created entry", json::to_compact(CreatedEntryDto{ManagedEntryKind::File, "New file 2.txt", 3}),
         R"({"kind":"file","name":"New file 2.txt","page":3})"},
        {"managed sync result",
         json::to_compact(ManagedSyncResultDto{
             ManagedSyncConfigDto{"w1", 1, 2, 3}, 10, 4, 2, 8, 1, 0, 99, true, {}, {"b9"}, {"p9"}}),
         R"({"config":{"homeRoomId":"w1","landingGridX":1,"landingGridZ":2,"revision":3},"processedEntries":10,)"
         R"("queuedEntries":4,"createdObjects":2,"preservedObjects":8,"newNestedItems":1,"skippedEntries":0,)"
         R"("scannedAt":99,"hasMore":true,"boxes":[],"removedBoxIds":["b9"],"removedWallPosterIds":["p9"]})"},
        {"source status", json::to_compact(SourceStatusEntryDto{"r1", SourceStatus::Offline}),
         R"({"referenceId":"r1","status":"offline"})"},
        {"source relation", json::to_compact(SourceRelationDto{"r1", "r2"}), R"({"parentId":"r1","childId":"r2"})"},
    });
}

// ---- Media, terminal, drops and internet worlds ----------------------------------------------------

TEST(ResponseGolden, MediaTerminalDropAndInternet) {
    // Nests a room, a floor plan, sources and chunks in one record. persistent, boxes and warnings
    // are not set, so the text shows them as false and two empty arrays.
    InternetWorldSessionDto session;
    session.session_id = "i1";
    session.world_id = "w9";
    session.source_url = "https://example.org/";
    session.profile = "website_fallback";
    session.sandboxed = true;
    session.room = world();
    session.floor_plan = empty_plan();
    session.sources = {InternetSourceDto{"o1", "e1", SourceKind::Directory}};
    // After the id come the minimum corner 0,0 and the maximum corner 16,16. The corners differ,
    // so exchanging them would show, and the same id is listed as loaded below.
    session.spatial_chunks = {SpatialChunkDto{"0:0", 0, 0, 16, 16}};
    session.loaded_chunk_ids = {"0:0"};
    session.return_portal_id = "s1";

    // Terminal and drop payloads are wrapped in their event type before writing, and every such
    // text starts with a kind. Members follow directly beside it, and an exit has none. Output
    // bytes are written as an array of numbers, not as a string. In the drop row 20 becomes 20.0,
    // as for other floating-point members, and errors nest as an object with code, message and
    // retryable.
    expect_goldens({
        {"prepared media", json::to_compact(PreparedMediaDto{"a.pdf", "application/pdf", "m1", "vantarel-media://m1"}),
         R"({"name":"a.pdf","mimeType":"application/pdf","mediaId":"m1","mediaUrl":"vantarel-media://m1"})"},
        {"poster media with a document",
         json::to_compact(
             PosterMediaDto{SourceMediaKind::Markdown, "a.md", "text/markdown", std::nullopt, std::nullopt,
                            TextDocumentDto{"a.md", "# A", TextDocumentFormat::Markdown, false, std::nullopt}}),
         R"({"kind":"markdown","name":"a.md","mimeType":"text/markdown","mediaId":null,"mediaUrl":null,)"
         R"("document":{"name":"a.md","content":"# A","format":"markdown","editable":false,"editSessionId":null}})"},
        {"no preview", json::to_compact(PreviewImageDto{}), R"({"previewDataUrl":null})"},
        {"terminal safety answer", json::to_compact(TerminalSessionDto{std::nullopt, std::nullopt, false, true}),
         R"({"sessionId":null,"shell":null,"running":false,"safetyWarningRequired":true})"},
        {"terminal output", json::to_compact(TerminalEvent{TerminalOutput{{27, 91, 50, 74}}}),
         R"({"kind":"output","data":[27,91,50,74]})"},
        {"terminal started", json::to_compact(TerminalEvent{TerminalStarted{"pwsh.exe"}}),
         R"({"kind":"started","shell":"pwsh.exe"})"},
        {"terminal exited", json::to_compact(TerminalEvent{TerminalExited{}}), R"({"kind":"exited"})"},
        {"terminal failed",
         json::to_compact(TerminalEvent{TerminalFailed{CommandError{ErrorCode::io, "Broken pipe", true}}}),
         R"({"kind":"failed","error":{"code":"io","message":"Broken pipe","retryable":true}})"},
        {"drop", json::to_compact(ExternalDropEvent{ExternalDropDropped{"d1", 10.5, 20}}),
         R"({"kind":"dropped","dropId":"d1","clientX":10.5,"clientY":20.0})"},
        {"drop rejected",
         json::to_compact(ExternalDropEvent{ExternalDropRejected{CommandError{ErrorCode::validation, "No.", false}}}),
         R"({"kind":"rejected","error":{"code":"validation","message":"No.","retryable":false}})"},
        {"internet world session", json::to_compact(session),
         str(R"({"sessionId":"i1","worldId":"w9","sourceUrl":"https://example.org/","profile":"website_fallback",)"
             R"("persistent":false,"sandboxed":true,"room":)",
             kWorld, R"(,"boxes":[],"floorPlan":)",
             str(kEmptyPlan, R"(,"sources":[{"objectId":"o1","rootEntryId":"e1","sourceKind":"directory"}],)"
                             R"("spatialChunks":[{"id":"0:0","minGridX":0,"minGridZ":0,"maxGridX":16,"maxGridZ":16}],)"
                             R"("loadedChunkIds":["0:0"],"returnPortalId":"s1","warnings":[]})"))},
        {"internet chunks", json::to_compact(InternetWorldChunksDto{"i1", {"1:0"}, {}, empty_plan(), {}}),
         str(R"({"sessionId":"i1","chunkIds":["1:0"],"boxes":[],"floorPlan":)", kEmptyPlan, R"(,"sources":[]})")},
        {"internet content",
         json::to_compact(
             InternetContentDto{"e1", "a.txt", InternetContentKind::Text, "text/plain", 3, std::nullopt, "abc"}),
         R"({"entryId":"e1","name":"a.txt","kind":"text","mimeType":"text/plain","sizeBytes":3,"mediaUrl":null,"text":"abc"})"},
        {"internet download", json::to_compact(InternetDownloadDto{"a.zip", 1}),
         R"({"fileName":"a.zip","sizeBytes":1})"},
    });
}

// ---- Sessions, presence and portable workspaces ----------------------------------------------------

WorkspaceItemDto source_box_item() {
    // Leaves the source reference, last focus time and transform unset; all three are written as
    // null. Presentation mode and the pinned flag show their defaults, overlay and false.
    WorkspaceItemDto item;
    item.id = "i1";
    item.world_id = "w1";
    item.item_kind = WorkspaceItemKind::Pdf;
    item.object_id = "o1";
    item.content_type = "application/pdf";
    item.title = "Report";
    item.lifecycle_status = WorkspaceLifecycleStatus::Suspended;
    item.last_used_at = 20;
    // The viewer state is held one level down, in state, but the text is flat: page 3, ratio 0.5
    // and zoom 120 stand next to a kind of pdf that names the type held.
    item.viewer_state.state = workspace::PdfViewerState{3, 0.5, 120};
    item.revision = 2;
    return item;
}

TEST(ResponseGolden, SessionsPresenceAndWorkspace) {
    // waitingFor, lastFailure and failure have keys just in the rows that set them, while the
    // selection row writes its unset workspaceIdShort as null. The failed pass carries the same
    // error twice, inside workspace as lastFailure and at the end as failure. The presence row
    // gives 1 and -2 to floating-point members, which become 1.0 and -2.0, while lastSeenAt stays
    // a plain 100.
    expect_goldens({
        {"empty session", json::to_compact(empty_session()), kEmptySession},
        {"item from a source box, without placement", json::to_compact(source_box_item()),
         R"({"id":"i1","worldId":"w1","itemKind":"pdf","objectId":"o1","sourceRef":null,"contentType":"application/pdf",)"
         R"("title":"Report","presentationMode":"overlay","lifecycleStatus":"suspended","pinned":false,)"
         R"("lastFocusedAt":null,"lastUsedAt":20,"transform":null,"viewerState":{"kind":"pdf","page":3,)"
         R"("scrollRatio":0.5,"zoomPercent":120},"revision":2})"},
        {"recovery draft", json::to_compact(RecoveryDraftDto{"i1", "text", std::string(64, 'a'), true, 12}),
         str(R"({"workspaceItemId":"i1","content":"text","sourceFingerprint":")", std::string(64, 'a'),
             R"(","sourceConflict":true,"updatedAt":12})")},
        {"presence list",
         json::to_compact(
             DevicePresenceListDto{{DevicePresenceEntryDto{"r1", "Laptop", "1.0.0", std::nullopt, 1, -2, 0.5,
                                                           DevicePresenceStatus::Stale, 100, "#123456"}},
                                   1}),
         R"({"devices":[{"deviceRef":"r1","deviceName":"Laptop","appVersion":"1.0.0","activeWorldId":null,"x":1.0,)"
         R"("z":-2.0,"yaw":0.5,"status":"stale","lastSeenAt":100,"avatarColor":"#123456"}],"skippedInvalidFiles":1})"},
        {"presence settings",
         json::to_compact(DevicePresenceSettingsDto{"ab12cd34", "Device ab12cd34", true, "#654321"}),
         R"({"deviceIdShort":"ab12cd34","deviceName":"Device ab12cd34","sharePresence":true,"avatarColor":"#654321"})"},
        {"portable sessions",
         json::to_compact(
             PortableSessionListDto{{PortableSessionSummaryDto{"s1", "Laptop", "w1", 3, 1, 0, 50, true}}, 0}),
         R"({"sessions":[{"sessionRef":"s1","deviceName":"Laptop","worldId":"w1","itemCount":3,)"
         R"("unavailableItemCount":1,"suspendedItemCount":0,"savedAt":50,"currentDevice":true}],"skippedInvalidFiles":0})"},
        {"sync result",
         json::to_compact(
             PortableSyncResultDto{WorkspaceSyncStatusDto{"Shared", "Local folder", "ab12cd34",
                                                          WorkspaceSyncState::WaitingForLocallyAvailableFiles, 0, 2,
                                                          std::nullopt, std::nullopt},
                                   5, 6, 7, std::nullopt}),
         R"({"workspace":{"displayName":"Shared","provider":"Local folder","workspaceIdShort":"ab12cd34",)"
         R"("status":"waiting_for_locally_available_files","conflictCount":0,"waitingFileCount":2},)"
         R"("publishedOperations":5,"appliedOperations":6,"skippedRecords":7})"},
        {"sync result waiting for a missing change",
         json::to_compact(PortableSyncResultDto{
             WorkspaceSyncStatusDto{"Shared", "Local folder", "ab12cd34", WorkspaceSyncState::ApplyingChanges, 0, 0,
                                    WorkspaceSyncWaitDto{"cccccccc-0000-4000-8000-00000000000c", "Laptop", 3, 1700},
                                    std::nullopt},
             0, 0, 1, std::nullopt}),
         R"({"workspace":{"displayName":"Shared","provider":"Local folder","workspaceIdShort":"ab12cd34",)"
         R"("status":"applying_changes","conflictCount":0,"waitingFileCount":0,"waitingFor":{)"
         R"("deviceId":"cccccccc-0000-4000-8000-00000000000c","deviceName":"Laptop","sequence":3,"since":1700}},)"
         R"("publishedOperations":0,"appliedOperations":0,"skippedRecords":1})"},
        {"failed sync pass",
         json::to_compact(PortableSyncResultDto{
             WorkspaceSyncStatusDto{"Shared", "Local folder", "ab12cd34", WorkspaceSyncState::PublishingChanges, 0, 0,
                                    std::nullopt,
                                    CommandError{ErrorCode::io, "There is not enough free disk space.", false}},
             0, 0, 0, CommandError{ErrorCode::io, "There is not enough free disk space.", false}}),
         R"({"workspace":{"displayName":"Shared","provider":"Local folder","workspaceIdShort":"ab12cd34",)"
         R"("status":"publishing_changes","conflictCount":0,"waitingFileCount":0,"lastFailure":{"code":"io",)"
         R"("message":"There is not enough free disk space.","retryable":false}},)"
         R"("publishedOperations":0,"appliedOperations":0,"skippedRecords":0,)"
         R"("failure":{"code":"io","message":"There is not enough free disk space.","retryable":false}})"},
        {"new workspace folder",
         json::to_compact(
             WorkspaceSelectionDto{"sel1", "Vantarel workspace", "Local folder", false, true, std::nullopt}),
         R"({"selectionId":"sel1","displayName":"Vantarel workspace","provider":"Local folder",)"
         R"("existingWorkspace":false,"nonEmpty":true,"workspaceIdShort":null})"},
    });
}

TEST(ResponseGolden, Preferences) {
    // The second row default-constructs the graphics record, so a new default value fails here
    // even if the writer is unchanged. The first row covers the same members nested, with one of
    // them chosen.
    expect_goldens({
        {"preferences", json::to_compact(preferences()), kPreferences},
        {"graphics defaults", json::to_compact(GraphicsPreferencesDto{}), kGraphicsDefaults},
    });
}

}  // namespace
}  // namespace vantarel::records
