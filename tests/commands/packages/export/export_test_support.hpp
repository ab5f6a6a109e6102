/*
 * Both fixtures replace the application's dialogs, in their constructors, with a recording wrapper
 * around the same script the tests fill. An export therefore runs in a fixed order: a destination
 * is queued on the script, the command is dispatched, the wrapper notes the request and the script
 * answers it. ExportTest supplies the world being exported, while FreshWorkspace is a separate
 * workspace into which the resulting package can be imported and from which it can be exported
 * again. The free functions then inspect the written archive without going through the program's
 * own package code, so they serve as an independent check on it.
 */
#pragma once
// Worlds exported through the dispatcher the way the interface asks for them: a scripted save dialog
// that keeps what it was shown, a world holding one of every kind of element with real source folders
// and files on disk, and readers of what an export wrote (the package through the program's own reader,
// the archive's central directory byte by byte).

#include <gtest/gtest.h>
#include <zip.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "commands/boxes/sources/source_test_support.hpp"
#include "package/package_reader.hpp"
#include "platform/dialogs.hpp"
#include "support/image_bytes.hpp"
#include "support/session_registries.hpp"

namespace vantarel::testing {

// The whole error reply as JSON text, so key order and punctuation count when it is compared as a
// string. Of the four errors here this alone is retryable; the other three carry false.
inline constexpr std::string_view kSourceChanged =
    R"({"code":"conflict","message":"A source changed during export. No destination was replaced; try again when file activity has stopped.","retryable":true})";
inline constexpr std::string_view kInsideSource =
    R"({"code":"conflict","message":"Choose an export destination outside every source included in this package.","retryable":false})";
inline constexpr std::string_view kTooLarge =
    R"({"code":"unsupported","message":"This world package exceeds Vantarel's safe content limits.","retryable":false})";
inline constexpr std::string_view kUnsafe =
    R"({"code":"permission_denied","message":"Vantarel rejected an unsafe path, link, or conflicting item in this world package.","retryable":false})";
// A bare sentence rather than a JSON object, unlike the error constants above.
inline constexpr std::string_view kStandaloneNote =
    "No ZIP was needed: this .vantarel file contains a standalone world.json document for faster processing.";
inline constexpr std::string_view kGuideNote =
    "The optional AI_WORLD_BUILD_GUIDE.md was included as inert documentation.";

// Answers everything from the scripted dialogs and keeps each save dialog as it was asked for.
class SaveDialogs final : public platform::Dialogs {
public:
    explicit SaveDialogs(std::shared_ptr<platform::ScriptedDialogs> script) : script_(std::move(script)) {}
    Result<platform::DialogAnswer> message(const platform::MessageDialog& d) override { return script_->message(d); }
    bool confirm(const std::string& t, const std::string& x) override { return script_->confirm(t, x); }
    platform::PickerAnswer pick_folder(const platform::PickerDialog& d) override { return script_->pick_folder(d); }
    platform::PickerAnswer pick_file(const platform::PickerDialog& d) override { return script_->pick_file(d); }
    platform::PickerAnswer pick_save_file(const platform::PickerDialog& d) override {
        // Recorded before the script answers, so the request is kept whatever the answer turns out
        // to be. Entries stay in call order and are not cleared here.
        saves.push_back(d);
        return script_->pick_save_file(d);
    }
    std::vector<platform::PickerDialog> saves;

private:
    std::shared_ptr<platform::ScriptedDialogs> script_;
};

// One entry of an archive's central directory, as stored.
struct CentralEntry {
    std::string name;
    // The ZIP compression method number: 0 means stored, 8 means deflated.
    std::uint16_t method = 0;
    // Packed as hours, minutes and half seconds in 5, 6 and 5 bits: 12:30:10 is 12<<11 | 30<<5 |
    // 5, or 0x63C5.
    std::uint16_t dos_time = 0;
    // Packed as years since 1980, month and day in 7, 4 and 5 bits, so 1 January 1980 is 0x0021.
    std::uint16_t dos_date = 0;
    std::uint32_t mode = 0;  // the Unix mode in the high half of the external attributes
    std::uint16_t comment_length = 0;
    // The high byte of the "version made by" field; 3 stands for Unix, the case in which the mode
    // above has its Unix meaning.
    std::uint16_t made_by_system = 0;
};

inline std::string read_bytes(const std::filesystem::path& path) {
    // Binary mode keeps line endings and control bytes as they are on disk. A file that can't be
    // opened gives an empty string, not an error.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The central directory of a ZIP file read from its end record; the archive comment's length last.
inline std::vector<CentralEntry> central_directory(const std::filesystem::path& path, std::uint16_t* archive_comment) {
    const std::string bytes = read_bytes(path);
    // ZIP numbers are little-endian: bytes 34 12 read as 0x1234. The cast through uint8_t matters
    // because char may be signed, and a byte of 0x80 or more would otherwise spread ones over the
    // high half.
    const auto u16 = [&](std::size_t at) {
        return static_cast<std::uint16_t>(static_cast<std::uint8_t>(bytes[at]) |
                                          static_cast<std::uint8_t>(bytes[at + 1]) << 8);
    };
    const auto u32 = [&](std::size_t at) {
        // The upper half is widened before the shift; a uint16_t would be promoted to int, and
        // shifting a large value by 16 would not fit there.
        return static_cast<std::uint32_t>(u16(at)) | static_cast<std::uint32_t>(u16(at + 2)) << 16;
    };
    std::vector<CentralEntry> out;
    // The end record sits at the tail of the file, after all entry data, so the search runs
    // backwards. The explicit length 4 takes exactly the signature bytes.
    const std::size_t end = bytes.rfind(std::string("PK\x05\x06", 4));
    // Without an end record the result is empty and *archive_comment keeps the caller's value.
    if (end == std::string::npos) return out;
    *archive_comment = u16(end + 20);
    // The end record holds the directory's offset at +16 and its entry count at +10, so the walk
    // starts directly at the first header and never touches the local headers.
    std::size_t at = u32(end + 16);
    for (std::uint16_t i = 0, n = u16(end + 10); i < n; ++i) {
        CentralEntry e;
        e.made_by_system = static_cast<std::uint16_t>(u16(at + 4) >> 8);
        e.method = u16(at + 10);
        e.dos_time = u16(at + 12);
        e.dos_date = u16(at + 14);
        const std::uint16_t name_length = u16(at + 28), extra = u16(at + 30);
        e.comment_length = u16(at + 32);
        // For example, attributes of 0x81A40000 give 0x81A4, which is octal 100644: a regular file
        // with rw-r--r--.
        e.mode = u32(at + 38) >> 16;
        e.name = bytes.substr(at + 46, name_length);
        out.push_back(e);
        // A header is 46 fixed bytes followed by name, extra field and comment. An entry named
        // world.json with neither of the last two advances by 56; leaving out any length would
        // misread every later entry.
        at += 46 + name_length + extra + e.comment_length;
    }
    return out;
}

// The bytes of one archive entry, through libzip.
inline std::optional<std::string> entry_bytes(const std::filesystem::path& archive, const std::string& name) {
    int error = 0;
    zip_t* zip = zip_open(archive.c_str(), ZIP_RDONLY, &error);
    // Nullopt covers both an archive that won't open and a name that isn't in it. An entry that
    // exists but is empty gives an empty string instead.
    if (!zip) return std::nullopt;
    std::optional<std::string> out;
    if (zip_file_t* file = zip_fopen(zip, name.c_str(), 0)) {
        std::string bytes;
        char buffer[8192];
        zip_int64_t n;
        while ((n = zip_fread(file, buffer, sizeof buffer)) > 0) bytes.append(buffer, static_cast<std::size_t>(n));
        zip_fclose(file);
        out = std::move(bytes);
    }
    // Discard closes the archive without writing anything back, so reading leaves the file under
    // test unchanged.
    zip_discard(zip);
    return out;
}

// A second started workspace with nothing in it yet but "My room", shown once as after every start.
class FreshWorkspace final : public SourceCommandTest {
public:
    FreshWorkspace() {
        // Members are initialised before this body runs, so save_dialogs already wraps the base
        // fixture's script here.
        states.app->dialogs = save_dialogs;
        ok("get_world", R"({"roomId":")" + world_id() + R"("})");
    }
    // GoogleTest declares TestBody pure virtual; this empty override lets a test create the
    // workspace as an ordinary object beside its own fixture.
    void TestBody() override {}
    using CommandTest::ok;
    using CommandTest::rows;

    // Imports the package through the file dialog; answers the imported world's id.
    std::string import(const std::filesystem::path& package) {
        // Queued first because the command asks for the file while it is running.
        dialogs->answer_file(package);
        const auto reply = ok("choose_and_import_world_package");
        // The new id is read from bootstrap.room.id in the reply, so the import has to succeed for
        // this path to exist.
        const json::Value* room = reply.root().find("bootstrap")->find("room");
        return std::string(room->find("id")->as_string());
    }
    // Uses call rather than ok, so a refused export comes back as a reply the test can examine.
    // The room id goes into the JSON unescaped and must hold no quotes or backslashes.
    dispatch::Reply export_world(const std::string& room, const std::filesystem::path& destination, bool sources) {
        dialogs->answer_save_file(destination);
        return call("choose_and_export_world_package", R"({"roomId":")" + room +
                                                           R"(","password":null,"includeSources":)" +
                                                           (sources ? "true" : "false") + R"(,"includeGuide":false})");
    }
    storage::DatabasePool& database() { return db(); }
    const std::filesystem::path& workspace_root() const { return layout.managed_root; }

private:
    std::shared_ptr<SessionLog> sessions = record_sessions(states);
    std::shared_ptr<SaveDialogs> save_dialogs = std::make_shared<SaveDialogs>(dialogs);
};

class ExportTest : public SourceCommandTest {
protected:
    ExportTest() {
        // Has to happen before any export, or the requests would go to the dialogs set by the base
        // fixture and saves would stay empty.
        states.app->dialogs = save_dialogs;
        std::filesystem::create_directories(exports);
    }

    // The password is inserted as raw JSON: the default gives a literal null, and a real one must
    // bring its own quotes, as in "\"secret\"". The room id, by contrast, is quoted here.
    static std::string export_args(const std::string& room, bool sources, bool guide,
                                   const std::string& password = "null") {
        return R"({"roomId":")" + room + R"(","password":)" + password + R"(,"includeSources":)" +
               (sources ? "true" : "false") + R"(,"includeGuide":)" + (guide ? "true" : "false") + "}";
    }
    // Exports `room` to `destination` through the save dialog.
    dispatch::Reply export_to(const std::filesystem::path& destination, bool sources = false, bool guide = false,
                              const std::string& room = "w") {
        // One answer is queued per export, just before the call that uses it. The reply is
        // returned unjudged, so this serves for expected refusals as well as successes.
        dialogs->answer_save_file(destination);
        return call("choose_and_export_world_package", export_args(room, sources, guide));
    }
    json::Document exported(const std::filesystem::path& destination, bool sources = false, bool guide = false,
                            const std::string& room = "w") {
        auto reply = export_to(destination, sources, guide, room);
        // A non-fatal check: a rejected export fails the test with the reply's text, and the JSON
        // is still parsed and returned.
        EXPECT_TRUE(reply.resolved) << reply.json;
        return parsed(reply.json);
    }

    // Names in the export folder, sorted.
    std::vector<std::string> names_in(const std::filesystem::path& folder) {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename().string());
        // Directory iteration has no defined order, so sorting makes the list comparable with a
        // fixed one. Subfolders are listed by name but not entered.
        std::sort(names.begin(), names.end());
        return names;
    }

    // Writes the row directly, bypassing the commands: one horizontal segment of span 1 in world
    // "w". Ids must be unique, and id and kind are spliced into the SQL as they stand.
    void add_wall(const std::string& id, int x, int z, const std::string& kind = "wall") {
        exec(
            "INSERT INTO plan_segments (id, room_id, grid_x, grid_z, orientation, kind, span, created_at, updated_at) "
            "VALUES ('" +
            id + "', 'w', " + std::to_string(x) + ", " + std::to_string(z) + ", 'horizontal', '" + kind +
            "', 1, 1, 1)");
    }
    static void write(const std::filesystem::path& path, const std::string& text) {
        std::filesystem::create_directories(path.parent_path());
        // The temporary stream is destroyed at the end of the statement, so the text is flushed
        // and the file closed before a command can read it.
        std::ofstream(path, std::ios::binary) << text;
    }

    // One of every kind of element the package carries, in the 20 x 20 world "w": walls, a door with a
    // lock and a portal, a window, 15 lights (so the world is level 2 and chunked), a floor line, a
    // cabinet, a display poster with artwork on an outer wall face, a website poster, a folder shown by
    // two boxes, and a video file mounted on a wall.
    void build_rich_world() {
        // Walls w0 to w11 fill x 0 to 11 at z 8. The window, the posters and the video below refer
        // to these ids, so they must exist first.
        for (int x = 0; x < 12; ++x) add_wall("w" + std::to_string(x), x, 8);
        exec(
            "INSERT INTO plan_segments (id, room_id, grid_x, grid_z, orientation, kind, span, created_at, updated_at) "
            "VALUES ('door', 'w', 14, 8, 'horizontal', 'door', 2, 1, 1)");
        exec("UPDATE plan_segments SET is_window = 1 WHERE id = 'w6'");
        // The second world is inserted before the door points to it, so the portal names an
        // existing row.
        exec(
            "INSERT INTO rooms (id, name, sort_order, grid_width, grid_depth, created_at, updated_at) VALUES "
            "('" +
            std::string(kOtherWorld) + "', 'Other', 10, 10, 10, 1, 1)");
        exec("UPDATE plan_segments SET portal_target_room_id = '" + std::string(kOtherWorld) + "' WHERE id = 'door'");
        for (int i = 0; i < 15; ++i)
            exec("INSERT INTO plan_lights (id, room_id, grid_x, grid_z, created_at, updated_at) VALUES ('l" +
                 std::to_string(i) + "', 'w', " + std::to_string(i) + ", 2, 1, 1)");
        exec(
            "INSERT INTO floor_lines (id, room_id, start_grid_x, start_grid_z, end_grid_x, end_grid_z, color, "
            "created_at, updated_at) VALUES ('f1', 'w', 1, 12, 6, 12, '#2563EB', 1, 1)");
        exec(
            "INSERT INTO cabinets (id, room_id, kind, grid_x, grid_z, rotation_quarter_turns, created_at, updated_at) "
            "VALUES ('c1', 'w', 'cabinet', 15, 15, 0, 1, 1)");
        // The lock call below passes this same password as its masterPassword, so it has to be set
        // beforehand.
        ok("set_master_password", R"({"newPassword":"a long master password"})");
        ok("configure_door_lock", R"({"segmentId":"door","lockedSide":"positive","question":"Who?","answer":"me",)"
                                  R"("timeoutSeconds":300,"masterPassword":"a long master password"})");

        const std::string poster =
            R"({"input":{"anchorSegmentId":"w:boundary:north:0","side":"positive","spanCells":2,"kind":"display",)"
            R"("title":"Art","style":"classic","frame":"slim","imageFit":"cover","textAlign":"center",)"
            R"("heightMeters":1.0,"verticalCenterMeters":2.0,"backgroundColor":"#172033","textColor":"#f8fafc",)"
            R"("accentColor":"#E6B84A"}})";
        // The id is assigned by the command, so it is taken from the reply and kept for the
        // artwork step and for tests.
        display_poster = std::string(ok("upsert_wall_poster", poster).root().find("id")->as_string());
        const auto art = outside / "art.png";
        const auto png = images::png(20, 10);
        write(art, std::string(png.begin(), png.end()));
        dialogs->answer_file(art);
        // Done through SQL without touching the revision column, because the artwork call right
        // after expects revision 1.
        exec("UPDATE wall_posters SET alt_text = 'A picture' WHERE id = '" + display_poster + "'");
        ok("choose_wall_poster_artwork", R"({"posterId":")" + display_poster + R"(","expectedRevision":1})");
        ok("upsert_wall_poster",
           R"({"input":{"anchorSegmentId":"w2","side":"positive","spanCells":1,"kind":"website","title":"Site",)"
           R"("websiteUrl":"https://example.com/","style":"classic","frame":"slim","imageFit":"cover",)"
           R"("textAlign":"center","heightMeters":1.0,"verticalCenterMeters":2.0,"backgroundColor":"#172033",)"
           R"("textColor":"#f8fafc","accentColor":"#E6B84A"}})");

        // A program poster: its target stays on this device.
        exec(
            "INSERT INTO wall_posters (id, segment_id, side, kind, title, created_at, updated_at) VALUES "
            "('program', 'w4', 'positive', 'program', 'Editor', 1, 1)");
        // A poster inserted by hand needs its face row written by hand too, with the same segment
        // and side as the poster.
        exec(
            "INSERT INTO wall_poster_faces (poster_owner, poster_id, segment_id, side, ordinal) VALUES "
            "('normal', 'program', 'w4', 'positive', 0)");

        photos = folder("Photos");
        write(photos / "a.txt", "alpha");
        write(photos / "sub" / "b.md", "# beta\n");
        // The three files lie at depths zero, one and two. At 70,000 bytes this one exceeds 64
        // KiB, and reading it back through the 8192-byte buffer in entry_bytes takes at least nine
        // reads.
        write(photos / "sub" / "deeper" / "c.bin", std::string(70'000, 'x'));
        photo_box = register_folder(photos, 3, 3);
        // The new box copies folder_source_id from the first box's row, so both show one source
        // and an export meets the same folder twice.
        exec(
            "INSERT INTO boxes (id, room_id, folder_source_id, color, size_preset, grid_x, grid_y, grid_z, "
            "rotation_quarter_turns, revision, created_at, updated_at) SELECT 'second', 'w', folder_source_id, "
            "'#E6B84A', 'normal', 4, 0, 4, 0, 1, 1, 1 FROM boxes WHERE id = '" +
            photo_box + "'");
        // The length 12 (4 bytes plus 8 letters) is explicit because the text starts with zero
        // bytes and would otherwise be taken as empty. The literal is split since "f" is a hex
        // digit and would be absorbed into \x18.
        const auto clip = file("clip.mp4", std::string("\0\0\0\x18"
                                                       "ftypmp42",
                                                       12));
        const std::string clip_box = register_file(clip, 6, 6);
        ok("mount_box_on_wall", R"({"boxId":")" + clip_box +
                                    R"(","segmentId":"w3","side":"positive","rotationQuarterTurns":0,"revision":1})");
    }

    static constexpr std::string_view kOtherWorld = "0f8fad5b-d9cb-469f-a165-70867728950e";
    std::shared_ptr<SessionLog> sessions = record_sessions(states);
    std::shared_ptr<SaveDialogs> save_dialogs = std::make_shared<SaveDialogs>(dialogs);
    // Kept under the fixture's own directory but apart from the source folders; the constructor
    // creates it.
    std::filesystem::path exports = dir / "exports";
    // This and the two ids below stay empty until build_rich_world has run.
    std::filesystem::path photos;
    std::string photo_box;
    std::string display_poster;
};

}  // namespace vantarel::testing
