// Preparing local files for streaming, called as the interface calls the commands.

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "managed_fs/folder_entry_registry.hpp"
#include "native/local_media.hpp"
#include "native/media_fixtures.hpp"
#include "storage/registration/source_registration.hpp"
#include "support/command_test_support.hpp"
#include "use_cases/folder_views.hpp"
#include "util/uuid.hpp"

namespace vantarel::commands {
namespace {

// Prepares PDFs and wall poster media, then asks for the returned address to see whether it really
// streams. The fixture puts one media registry into the command states and keeps a pointer to it:
// a prepare command finds the file behind a box, folder entry, workspace item or poster and
// registers it there, and stream_status serves the address from the same registry. Workspace items
// and posters are inserted with SQL, so their rows have to agree with the ids of boxes and sources
// registered earlier. After refusals the tests look at the registration count and the stored
// source status as well.
class MediaCommandsTest : public testing::CommandTest {
protected:
    MediaCommandsTest() {
        // The registry gets the same local access gate that the command states hold, so both sides
        // see a hold taken by a test.
        media = std::make_shared<native::LocalMediaRegistry>(
            states.local_access, native::MediaSite{"http://vantarel-source.localhost/", ""});
        states.media = media;
        // create_directory makes one level only, so it relies on the fixture's own directory being
        // there already.
        std::filesystem::create_directory(files);
    }

    // Answers the path so that a file can be written and registered in one expression.
    std::filesystem::path write(const std::string& name, const std::string& bytes) {
        const auto path = files / name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    // A box standing for `path` in the default world; answers the box and its source.
    storage::RegisteredBox box_for(const std::filesystem::path& path, records::SourceKind kind) {
        // No managed root is given and the source is marked as not managed, so these boxes stand
        // for files outside a workspace. A failed registration is reported, and the test goes on
        // with empty ids.
        auto box = storage::register_folder_source(std::nullopt, db(),
                                                   storage::SourceRegistration{path, world_id(), kind, false, {}, {}});
        EXPECT_TRUE(box) << box.error().debug_form();
        return box.value_or(storage::RegisteredBox{});
    }
    // Reads the stored row, which shows what a command recorded even when it answered with an
    // error.
    std::string source_status(const std::string& source_id) {
        return one("SELECT status FROM folder_sources WHERE id = '" + source_id + "'");
    }
    static std::string code(const json::Document& error) {
        const json::Value* c = error.root().find("code");
        // An error may be an object with a "code" or a bare string. The string is taken as the
        // code itself, and anything else gives an empty one.
        return c ? std::string(c->as_string()) : error.root().is_string() ? std::string(error.root().as_string()) : "";
    }
    static std::string text(const json::Document& doc, std::string_view member) {
        const json::Value* v = doc.root().find(member);
        return v && v->is_string() ? std::string(v->as_string()) : std::string("<missing>");
    }
    // GET of a prepared media address through the scheme handler.
    int stream_status(const std::string& media_url) {
        return media->serve(platform::SchemeRequest{"GET", media_url, {}, {}}).status;
    }
    // Inserts a wall segment and a poster on it, and answers the poster's id. Without a label the
    // override is stored as NULL, and the name shown is then the file's.
    std::string poster_for(const storage::RegisteredBox& box, std::optional<std::string> label = {}) {
        const std::string segment = util::Uuid::new_v7().to_string();
        const std::string poster = util::Uuid::new_v7().to_string();
        // Each poster on a wall of its own.
        const std::string cell = std::to_string(++walls_made_);
        exec(
            "INSERT INTO plan_segments (id, room_id, grid_x, grid_z, orientation, kind, created_at, updated_at) "
            "VALUES ('" +
            segment + "', '" + world_id() + "', " + cell + ", 3, 'horizontal', 'wall', 1, 1)");
        // The box_id is a fresh UUID that no registered box has, so the poster can lead to its
        // file only through folder_source_id. The label is pasted between single quotes and must
        // not contain one.
        exec(
            "INSERT INTO source_wall_posters (id, segment_id, side, box_id, folder_source_id, label_override, color, "
            "size_preset, last_grid_x, last_grid_y, last_grid_z, box_revision, created_at, updated_at) VALUES ('" +
            poster + "', '" + segment + "', 'positive', '" + util::Uuid::new_v7().to_string() + "', '" + box.source_id +
            "', " + (label ? "'" + *label + "'" : "NULL") + ", '#E6B84A', 'normal', 3, 0, 3, 1, 1, 1)");
        return poster;
    }

    int walls_made_ = 0;
    std::shared_ptr<native::LocalMediaRegistry> media;
    // dir belongs to the base class, which is built before this member, so it can be used in the
    // initializer. The constructor body then creates the directory.
    std::filesystem::path files = dir.path() / "files";
};

TEST_F(MediaCommandsTest, SourcePdfIsRegisteredAndStreams) {
    // The extension is in capitals on purpose: the file still counts as a PDF, and the name comes
    // back as it is spelled on disk.
    const auto box = box_for(write("Report.PDF", "%PDF-1.7\nbody"), records::SourceKind::File);
    auto prepared = ok("prepare_source_pdf", R"({"id":")" + box.box_id + R"("})");
    EXPECT_EQ(text(prepared, "name"), "Report.PDF");
    EXPECT_EQ(text(prepared, "mimeType"), "application/pdf");
    const std::string id = text(prepared, "mediaId");
    EXPECT_TRUE(util::Uuid::parse_canonical(id));
    EXPECT_EQ(text(prepared, "mediaUrl"), "http://vantarel-source.localhost/" + id);
    EXPECT_EQ(stream_status(text(prepared, "mediaUrl")), 200);
    // Preparing also checks the source and stores the result in its row.
    EXPECT_EQ(source_status(box.source_id), "available");

    // A second preparation is a registration of its own; releasing one leaves the other.
    auto again = ok("prepare_source_pdf", R"({"id":")" + box.box_id + R"("})");
    EXPECT_NE(text(again, "mediaId"), id);
    ok("release_source_media", R"({"mediaId":")" + id + R"("})");
    EXPECT_EQ(stream_status(text(prepared, "mediaUrl")), 404);
    EXPECT_EQ(stream_status(text(again, "mediaUrl")), 200);
}

TEST_F(MediaCommandsTest, SourcePdfRefusals) {
    const auto folder = box_for(files, records::SourceKind::Directory);
    EXPECT_EQ(code(err("prepare_source_pdf", R"({"id":")" + folder.box_id + R"("})")), "unsupported");
    EXPECT_EQ(source_status(folder.source_id), "available");  // checked and recorded first

    // The extension is right, but the content stops before the dash and version that the accepted
    // files here have, as in "%PDF-1.7". The name alone is not enough.
    const auto fake = box_for(write("fake.pdf", "%PDF"), records::SourceKind::File);
    EXPECT_EQ(code(err("prepare_source_pdf", R"({"id":")" + fake.box_id + R"("})")), "unsupported");
    const auto image = box_for(write("photo.png", "\x89PNG"), records::SourceKind::File);
    EXPECT_EQ(code(err("prepare_source_pdf", R"({"id":")" + image.box_id + R"("})")), "unsupported");
    EXPECT_EQ(code(err("prepare_source_pdf", R"({"id":"no-such-box"})")), "not_found");

    const auto gone = box_for(write("gone.pdf", "%PDF-1.7"), records::SourceKind::File);
    // The file goes away after the box was registered, so it is the prepare command that discovers
    // the loss and has to store "missing".
    std::filesystem::remove(files / "gone.pdf");
    err("prepare_source_pdf", R"({"id":")" + gone.box_id + R"("})");
    EXPECT_EQ(source_status(gone.source_id), "missing");
    // None of the refusals above may leave a registration behind.
    EXPECT_EQ(media->registration_count(), 0u);
}

TEST_F(MediaCommandsTest, EveryPreparationStopsWhileTheGateIsHeldExclusively) {
    const auto box = box_for(write("a.pdf", "%PDF-1.7"), records::SourceKind::File);
    // The hold lasts until the end of the test, so the commands have to refuse at once. One that
    // waited for the gate would never return.
    const util::LocalAccessHold exclusive = states.local_access->exclusive();
    // Three of the four commands get made-up ids. They still answer with the maintenance message,
    // which shows that the gate is tried before anything is looked up.
    for (const auto& [command, args] :
         std::vector<std::pair<std::string, std::string>>{{"prepare_source_pdf", R"({"id":")" + box.box_id + R"("})"},
                                                          {"prepare_folder_pdf", R"({"boxId":"b","fileId":"f"})"},
                                                          {"prepare_workspace_pdf", R"({"itemId":"i"})"},
                                                          {"prepare_wall_poster_media", R"({"posterId":"p"})"}}) {
        auto refused = err(command, args);
        EXPECT_EQ(text(refused, "message"), "Vantarel is briefly finishing trusted local workspace maintenance.")
            << command;
    }
    EXPECT_EQ(media->registration_count(), 0u);
}

TEST_F(MediaCommandsTest, FolderPdfNeedsAnIdentifierOfTheBoxsFolderView) {
    const auto folder = box_for(files, records::SourceKind::Directory);
    const auto inside = write("inside.pdf", "%PDF-1.4");
    // Puts the entry straight into the registry that the folder views use, which gives an
    // identifier without asking for a view first.
    const std::string file_id = managed_fs::register_folder_entry(*states.folder_views->entries, folder.box_id,
                                                                  managed_fs::FolderEntryKind::File, inside);
    auto prepared = ok("prepare_folder_pdf", R"({"boxId":")" + folder.box_id + R"(","fileId":")" + file_id + R"("})");
    EXPECT_EQ(text(prepared, "name"), "inside.pdf");
    EXPECT_EQ(stream_status(text(prepared, "mediaUrl")), 200);

    auto unknown = err("prepare_folder_pdf", R"({"boxId":")" + folder.box_id + R"(","fileId":"unknown"})");
    EXPECT_EQ(text(unknown, "message"), "This item no longer exists. Refresh the folder view.");
    // The identifier is a real one, but this box stands for a single file. The answer is about the
    // box, so its kind is checked before the identifier.
    const auto file_box = box_for(write("single.pdf", "%PDF-1.4"), records::SourceKind::File);
    auto not_folder =
        err("prepare_folder_pdf", R"({"boxId":")" + file_box.box_id + R"(","fileId":")" + file_id + R"("})");
    EXPECT_EQ(text(not_folder, "message"), "Choose an existing, readable folder.");
}

// Viewer states as workspace items store them. The "kind" inside has to match the item's own kind
// for the row to be a consistent one.
constexpr const char* kPdfViewer = R"({"kind":"pdf","page":1,"scrollRatio":0,"zoomPercent":100})";
constexpr const char* kTextViewer =
    R"({"kind":"text","viewMode":"source","scrollRatio":0,"zoomPercent":100,"dirty":false})";

TEST_F(MediaCommandsTest, WorkspacePdfFollowsTheItemToItsFile) {
    const auto box = box_for(write("book.pdf", "%PDF-1.5"), records::SourceKind::File);
    // Inserts an open item for the same box with a viewer state that fits its kind. The content
    // type is application/pdf for both kinds.
    auto item = [&](const std::string& kind) {
        const std::string id = util::Uuid::new_v7().to_string();
        exec(
            "INSERT INTO workspace_items (id, room_id, item_kind, object_id, content_type, title, presentation_mode, "
            "lifecycle_status, last_used_at, viewer_state_json, created_at, updated_at) VALUES ('" +
            id + "', '" + world_id() + "', '" + kind + "', '" + box.box_id +
            "', 'application/pdf', 't', 'overlay', 'open', 1, '" + (kind == "pdf" ? kPdfViewer : kTextViewer) +
            "', 1, 1)");
        return id;
    };
    auto prepared = ok("prepare_workspace_pdf", R"({"itemId":")" + item("pdf") + R"("})");
    EXPECT_EQ(text(prepared, "name"), "book.pdf");
    EXPECT_EQ(stream_status(text(prepared, "mediaUrl")), 200);

    // The box, the file and the content type are those of the item that worked, and the viewer
    // state fits the text kind, so it is the item's kind that gets it refused.
    auto wrong_kind = err("prepare_workspace_pdf", R"({"itemId":")" + item("text") + R"("})");
    EXPECT_EQ(text(wrong_kind, "message"), "This workspace item contains invalid or unsupported session state.");
    EXPECT_EQ(code(err("prepare_workspace_pdf", R"({"itemId":"missing"})")), "not_found");
}

TEST_F(MediaCommandsTest, WorkspacePdfInsideAFolderStaysInsideIt) {
    const auto folder = box_for(files, records::SourceKind::Directory);
    write("chapter.pdf", "%PDF-1.5");
    // Here the item's object is the folder's box, and a separate reference row names the file by
    // its path relative to that folder. The reference is inserted first because the item carries
    // its id. The cast stores the path as bytes rather than text.
    auto item_with_ref = [&](const std::string& relative) {
        const std::string ref = util::Uuid::new_v7().to_string();
        const std::string id = util::Uuid::new_v7().to_string();
        exec("INSERT INTO workspace_source_refs (id, box_id, platform, relative_locator_native, created_at) VALUES ('" +
             ref + "', '" + folder.box_id + "', 'linux', CAST('" + relative + "' AS BLOB), 1)");
        exec(
            "INSERT INTO workspace_items (id, room_id, item_kind, object_id, source_ref, content_type, title, "
            "presentation_mode, lifecycle_status, last_used_at, viewer_state_json, created_at, updated_at) VALUES ('" +
            id + "', '" + world_id() + "', 'pdf', '" + folder.box_id + "', '" + ref +
            "', 'application/pdf', 't', 'overlay', 'open', 1, '" + std::string(kPdfViewer) + "', 1, 1)");
        return id;
    };
    auto prepared = ok("prepare_workspace_pdf", R"({"itemId":")" + item_with_ref("chapter.pdf") + R"("})");
    // The name is that of the file, not the item's title, which is just "t".
    EXPECT_EQ(text(prepared, "name"), "chapter.pdf");
    // The target does not exist yet, and the answer is about invalid state rather than a missing
    // file: a path that climbs with ".." is refused for its form.
    auto climbing = err("prepare_workspace_pdf", R"({"itemId":")" + item_with_ref("../outside.pdf") + R"("})");
    EXPECT_EQ(text(climbing, "message"), "This workspace item contains invalid or unsupported session state.");
    std::ofstream(dir.path() / "outside.pdf") << "%PDF-1.5";
    // The relative path of this one is plain and stays in the folder, and the PDF it leads to
    // exists. Only following the link shows that it ends outside, and that gets its own message.
    std::filesystem::create_symlink(dir.path() / "outside.pdf", files / "escape.pdf");
    auto escaping = err("prepare_workspace_pdf", R"({"itemId":")" + item_with_ref("escape.pdf") + R"("})");
    EXPECT_EQ(text(escaping, "message"), "This item is outside the registered folder and will not be opened.");
}

TEST_F(MediaCommandsTest, PosterMediaByKind) {
    const auto png = box_for(write("photo.png", testing::media::png(2, 2)), records::SourceKind::File);
    auto image = ok("prepare_wall_poster_media", R"({"posterId":")" + poster_for(png, "Holiday") + R"("})");
    EXPECT_EQ(text(image, "kind"), "image");
    // The label override wins over the file name photo.png.
    EXPECT_EQ(text(image, "name"), "Holiday");
    EXPECT_EQ(text(image, "mimeType"), "image/png");
    EXPECT_EQ(stream_status(text(image, "mediaUrl")), 200);
    EXPECT_TRUE(image.root().find("document")->is_null());

    // This poster has no label, so the name falls back to the file's.
    const auto notes = box_for(write("notes.md", "# Title\n"), records::SourceKind::File);
    auto markdown = ok("prepare_wall_poster_media", R"({"posterId":")" + poster_for(notes) + R"("})");
    EXPECT_EQ(text(markdown, "kind"), "markdown");
    EXPECT_EQ(text(markdown, "name"), "notes.md");
    EXPECT_EQ(text(markdown, "mimeType"), "text/markdown; charset=utf-8");
    // Markdown travels inside the reply as "document", so there is no address to stream and
    // nothing to register or release.
    EXPECT_TRUE(markdown.root().find("mediaId")->is_null());
    EXPECT_TRUE(markdown.root().find("mediaUrl")->is_null());
    ASSERT_TRUE(markdown.root().find("document")->is_object());
    EXPECT_EQ(media->registration_count(), 1u);  // only the image

    const auto folder = box_for(files, records::SourceKind::Directory);
    EXPECT_EQ(code(err("prepare_wall_poster_media", R"({"posterId":")" + poster_for(folder) + R"("})")), "unsupported");
    auto missing = err("prepare_wall_poster_media", R"({"posterId":"missing"})");
    EXPECT_EQ(text(missing, "message"), "This wall poster no longer exists.");
}

}  // namespace
}  // namespace vantarel::commands
