/*
 * Fetches pages, style sheets and media from a local HTTPS test server and checks the room, the
 * session folder and the server's request log that result. The fixture replaces the page reader
 * with lambdas that record their input and return a page built from the fixture's own members. A
 * test therefore fills sheet_links_ and media_ and routes its paths first, then calls run() and
 * reads the read_ members. Where the reading itself matters, a test puts the page-reading program
 * in place of the lambdas. The last two tests go through convert_website_session, and the final
 * one installs the session and reads everything back through the service.
 */
#include "internet/website/website_fetch.hpp"

#include <gtest/gtest.h>

#include "internet/media_types.hpp"
#include "internet/website/reader/page_conversion.hpp"
#include "package/package_reader.hpp"
#include "support/https_test_client.hpp"
#include "support/image_bytes.hpp"
#include "support/scheme_body.hpp"
#include "support/temp_dir.hpp"

namespace vantarel::internet::website {
namespace {

using testing::answer_with;
using testing::http_answer;
namespace images = testing::images;

// One picture is shared by the tests, so what is served can be compared byte for byte with what
// the installed room hands out.
const std::string kPng = images::as_string(images::png(20, 10));
constexpr std::string_view kHtml = "text/html; charset=utf-8";

// The reader lambdas capture this and read media_ and sheet_links_ when they are called, not when
// they are set up, so a test may fill those members at any point before the fetch. The read_
// members stay empty if a test swaps in another reader or the fetch ends before the page is read.
class WebsiteFetch : public ::testing::Test {
protected:
    WebsiteFetch() {
        services_.client = std::make_shared<HttpsClient>(testing::test_client_options(resolver_));
        services_.media_base = "http://vantarel-media.localhost/";
        // The title, palette and media do not depend on the HTML, so tests can serve an empty page
        // or a run of x and still know what comes back. Style sheets are fetched by calling
        // fetch_sheets from inside the reader, which puts that step between loading the page and
        // building the room.
        services_.reader.read = [this](std::string_view html, const url::Url& url, const StyleSheetFetch& fetch_sheets,
                                       const std::atomic<bool>*) -> Result<ConvertedPage> {
            read_html_ = std::string(html);
            read_url_ = url.href();
            read_sheets_ = fetch_sheets(sheet_links_);
            ConvertedPage page;
            page.title = "Fetched";
            page.palette = page.footer_palette = {"#FFFFFF", "#000000", "#0000FF"};
            page.media = media_;
            return page;
        };
        // The name follows the type the server answers with, whatever kind the page expected. A
        // PDF sent for an image is therefore named pdf and gets as far as being saved, while
        // text/html yields no extension at all.
        services_.reader.media_extension = [](PageMediaKind, const url::Url&,
                                              std::string_view type) -> std::optional<std::string> {
            if (type == "image/png") return "png";
            if (type == "application/pdf") return "pdf";
            return std::nullopt;
        };
        services_.reader.validate_media = [](const std::filesystem::path& path, std::uint64_t size) {
            return media_type_for_extension(path, size);
        };
        // This makes the session folder but not the asset folder inside it. That one is left to
        // the fetch, which takes no media when it finds the folder already there.
        std::filesystem::create_directory(folder_);
    }

    std::string at(std::string_view path) const { return server_.url("site.test", path); }
    void serve(const std::string& path, std::string_view body, std::string_view type) {
        server_.route(path, answer_with(http_answer(200, body, "Content-Type: " + std::string(type) + "\r\n")));
    }
    // The page is loaded from the test server's address, while the https address beside it is the
    // one the room is labelled with. The two differ, which lets a test tell which of them ended up
    // in a field.
    Result<WebsiteFallbackWorld> run() {
        return fetch_website_page(services_, *url::parse(at("/page")), "https://site.test/page", folder_, cancel_);
    }
    // Despite its parameter's name this looks for the text anywhere in a request, and counts a
    // request once however often the text occurs. Give it a whole path with its extension, since
    // "/page" would also count a request for "/page.html".
    std::size_t requests_for(std::string_view prefix) const {
        std::size_t n = 0;
        for (const auto& r : server_.requests()) n += r.find(std::string(prefix)) != std::string::npos;
        return n;
    }

    std::shared_ptr<testing::ScriptedResolver> resolver_ = std::make_shared<testing::ScriptedResolver>();
    testing::HttpsTestServer server_;
    WebsiteFetchServices services_;
    testing::TempDir dir_;
    // This is built from dir_, so dir_ has to stay declared above it.
    std::filesystem::path folder_ = dir_ / "session";
    std::atomic<bool> cancel_{false};
    std::vector<std::string> sheet_links_;
    std::vector<PageMedia> media_;
    std::string read_html_, read_url_;
    std::vector<FetchedStyleSheet> read_sheets_;
};

TEST_F(WebsiteFetch, OnlyHtmlPagesWithinTheLimitAreConverted) {
    // The size limit is inclusive: 1,048,576 bytes, exactly 1 MiB, is converted and one byte more
    // is refused. Plain text is refused for its type although its 100 bytes are far below the
    // limit.
    const struct {
        std::string type;
        std::size_t size;
        std::optional<ErrorKind> failure;
    } cases[] = {
        {"text/html; charset=utf-8", 100, std::nullopt},
        {"application/xhtml+xml", 100, std::nullopt},
        {"text/plain", 100, ErrorKind::InvalidInternetWorldContent},
        {"text/html", 1'048'576, std::nullopt},
        {"text/html", 1'048'577, ErrorKind::WorldPackageTooLarge},
    };
    for (const auto& c : cases) {
        // Files written by the case before are cleared, so every case starts with an empty session
        // folder.
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directory(folder_);
        serve("/page", std::string(c.size, 'x'), c.type);
        auto world = run();
        if (c.failure) {
            ASSERT_FALSE(world) << c.type << " " << c.size;
            EXPECT_EQ(world.error().kind(), *c.failure);
        } else {
            ASSERT_TRUE(world) << c.type << " " << c.size << " " << world.error().debug_form();
            // The reader must get the whole body, which matters most for the case that sits
            // exactly on the limit.
            EXPECT_EQ(read_html_.size(), c.size);
            EXPECT_EQ(world->view.room.name, "Fetched");
        }
    }
}

TEST_F(WebsiteFetch, StyleSheetsThatAreNotCssTextAreLeftOut) {
    serve("/page", "<html></html>", kHtml);
    serve("/a.css", "body { color: red }", "text/css; charset=utf-8");
    serve("/b.css", "p {}", "text/plain");
    // Neither byte can occur in UTF-8, so this sheet is dropped for its content although its
    // declared type is right.
    serve("/c.css", "\xff\xfe", "text/css");
    server_.route("/moved.css",
                  answer_with("HTTP/1.1 301 X\r\nConnection: close\r\nLocation: /a.css\r\nContent-Length: 0\r\n\r\n"));
    // The first three are left out: a wrong type, bytes that are not text and a path without a
    // route. The last two both end at /a.css, one by redirect and one directly, and are kept as
    // two sheets, so a failed sheet does not end the load and a repeated address is not merged.
    sheet_links_ = {at("/b.css"), at("/c.css"), at("/missing.css"), at("/moved.css"), at("/a.css")};
    ASSERT_TRUE(run());
    ASSERT_EQ(read_sheets_.size(), 2u);
    EXPECT_EQ(read_sheets_[0].url, at("/a.css"));  // the sheet's address after its redirect
    EXPECT_EQ(read_sheets_[0].text, "body { color: red }");
    // Relative links have to resolve against the address that was fetched, so the reader is given
    // that one and not the https label.
    EXPECT_EQ(read_url_, at("/page"));
}

// Through the page-reading program: one run names the sheet, waits while it is fetched here, and reads
// the page with it.
constexpr std::string_view kStyledPage =
    "<html><head><title>Styled</title><link rel=stylesheet href='/site.css'></head>"
    "<body><h1>Welcome</h1><p>Some text of the page.</p></body></html>";

TEST_F(WebsiteFetch, TheProgramReadsThePageWithTheSheetItLinks) {
    services_.reader = program_page_reading(VANTAREL_PAGE_READER);
    serve("/page", kStyledPage, kHtml);
    const std::string css = "body{background:#102030;color:#F0E0D0}";
    serve("/site.css", css, "text/css");
    auto world = run();
    ASSERT_TRUE(world) << world.error().debug_form();
    // The page is fetched and its sheet named, fetched and applied with a single request for the
    // sheet.
    EXPECT_EQ(requests_for("/site.css"), 1u);
    // The same page and sheet are converted directly in this process to get the expected colours,
    // so the test does not repeat the conversion's own colour rules.
    const FetchedStyleSheet sheet{at("/site.css"), css};
    const auto direct =
        convert_public_page(PageDocument::parse(kStyledPage), *url::parse(at("/page")), std::span(&sheet, 1));
    // Without this check the comparison below could pass with two default palettes. The colour
    // comes from the sheet, so it shows that the sheet took part.
    EXPECT_EQ(direct.palette.background, "#102030");
    ASSERT_FALSE(direct.sections.empty());
    const auto& posters = world->view.floor_plan.wall_posters;
    const auto welcome =
        std::find_if(posters.begin(), posters.end(), [](const auto& p) { return p.title == "Welcome"; });
    ASSERT_NE(welcome, posters.end());
    EXPECT_EQ(welcome->background_color, direct.sections[0].palette.background);
    EXPECT_EQ(welcome->text_color, direct.sections[0].palette.text);
}

TEST_F(WebsiteFetch, CancellationWhileTheSheetsAreFetchedEndsTheLoad) {
    services_.reader = program_page_reading(VANTAREL_PAGE_READER);
    serve("/page", kStyledPage, kHtml);
    // The flag goes up while the sheet is being answered, after the program has asked for it and
    // before the page can be read with it.
    server_.route("/site.css", [this](testing::ServerExchange& exchange) {
        cancel_ = true;
        exchange.write(http_answer(200, "body{color:#123456}", "Content-Type: text/css\r\n"));
    });
    auto world = run();
    ASSERT_FALSE(world);
    EXPECT_EQ(world.error().kind(), ErrorKind::InternetWorldLoadCancelled);
    // The asset folder was not even created, so the load ended before the media step.
    EXPECT_FALSE(std::filesystem::exists(folder_ / kAssetFolderName));
}

TEST_F(WebsiteFetch, MediaAreSavedUnderTheirListPositionAndChecked) {
    serve("/page", "<html></html>", kHtml);
    serve("/shown.png", kPng, "image/png");
    serve("/fake.png", "%PDF-1.4\n%%EOF\n", "application/pdf");
    serve("/doc.pdf", "%PDF-1.4\n1 0 obj\n<<>>\nendobj\ntrailer\n<<>>\n%%EOF\n", "application/pdf");
    serve("/page.html", "<p>", "text/html");
    // Positions count from zero and a medium that fails keeps its number. The missing picture uses
    // up 00, so the one that is saved becomes asset-01 and the PDF sent for an image would have
    // been asset-02.
    media_ = {{at("/gone.png"), "Gone", std::nullopt, PageMediaKind::Image},
              {at("/shown.png"), "Shown", "A picture", PageMediaKind::Image},
              {at("/fake.png"), "Fake", std::nullopt, PageMediaKind::Image},
              {at("/page.html"), "No extension", std::nullopt, PageMediaKind::Document}};
    auto world = run();
    ASSERT_TRUE(world) << world.error().debug_form();
    const auto assets = folder_ / "website-assets";
    EXPECT_TRUE(std::filesystem::is_regular_file(assets / "asset-01.png"));
    // The PDF fetched for an image was saved, found to be a PDF and removed again.
    EXPECT_FALSE(std::filesystem::exists(assets / "asset-02.pdf"));
    // One entry in the folder means that the failed download and the file without an extension
    // left nothing behind either.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(assets), {}), 1);
    ASSERT_EQ(world->assets.size(), 1u);
    const auto& asset = world->assets.begin()->second;
    EXPECT_TRUE(asset.image);
    EXPECT_EQ(asset.file_name, "asset-01.png");
    EXPECT_EQ(asset.media_type, "image/png");
    const auto& posters = world->view.floor_plan.wall_posters;
    const auto image =
        std::find_if(posters.begin(), posters.end(), [](const auto& p) { return p.badge == "PAGE IMAGE"; });
    ASSERT_NE(image, posters.end());
    EXPECT_EQ(image->alt_text, "A picture");
    EXPECT_EQ(image->media_url, "http://vantarel-media.localhost/" + world->view.session_id + "/" + asset.asset_id);
}

TEST_F(WebsiteFetch, SavedMediaShareOneBudget) {
    serve("/page", "<html></html>", kHtml);
    // Every medium is given the same extension, so size alone decides which ones are kept.
    services_.reader.media_extension = [](PageMediaKind, const url::Url&,
                                          std::string_view) -> std::optional<std::string> { return "mp4"; };
    // The budget works out at 96 MiB: 32 + 32 + 16 makes 80, 17 more would make 97 and is refused,
    // and 16 more makes exactly 96.
    constexpr std::size_t kMiB = 1 << 20;
    // 32 + 32 + 16 saved; 17 is over the 16 MiB left; 16 fills the budget; nothing more is fetched.
    const std::size_t sizes[] = {32 * kMiB, 32 * kMiB, 16 * kMiB, 17 * kMiB, 16 * kMiB, 1 * kMiB};
    for (std::size_t i = 0; i < std::size(sizes); ++i) {
        std::string video(sizes[i], '\0');
        // This marks the file as an MP4 container. Eight bytes replace eight, so the file keeps
        // the exact size the sums depend on.
        video.replace(4, 8, "ftypisom");
        const std::string path = "/v" + std::to_string(i) + ".mp4";
        serve(path, video, "video/mp4");
        media_.push_back({at(path), "Video " + std::to_string(i), std::nullopt, PageMediaKind::Video});
    }
    auto world = run();
    ASSERT_TRUE(world) << world.error().debug_form();
    // The names are sorted because the assets need not come out of their map in download order.
    std::vector<std::string> saved;
    for (const auto& [id, asset] : world->assets) saved.push_back(asset.file_name);
    std::sort(saved.begin(), saved.end());
    EXPECT_EQ(saved, (std::vector<std::string>{"asset-00.mp4", "asset-01.mp4", "asset-02.mp4", "asset-04.mp4"}));
    // The video that is too large is still asked for, because there was budget left when its turn
    // came. The last one is not requested even though it is just 1 MiB.
    EXPECT_EQ(requests_for("/v3.mp4"), 1u);
    EXPECT_EQ(requests_for("/v5.mp4"), 0u);
    EXPECT_EQ(world->view.boxes.size(), 5u);  // the portal and four videos
}

TEST_F(WebsiteFetch, AnExistingAssetFolderMeansNoMediaButStillARoom) {
    serve("/page", "<html></html>", kHtml);
    serve("/shown.png", kPng, "image/png");
    media_ = {{at("/shown.png"), "Shown", std::nullopt, PageMediaKind::Image}};
    // Saving into a folder that is already there could mix old files with new ones, and the fetch
    // answers this by requesting no media while the room is still built and written.
    std::filesystem::create_directory(folder_ / "website-assets");
    auto world = run();
    ASSERT_TRUE(world);
    EXPECT_EQ(requests_for("/shown.png"), 0u);
    EXPECT_TRUE(world->assets.empty());
    EXPECT_TRUE(std::filesystem::exists(folder_ / "generated-website-world.vantarel"));
}

TEST_F(WebsiteFetch, CancellationStopsTheFetchAtTheNextCheck) {
    serve("/page", "<html></html>", kHtml);
    // Cancelling from inside the first picture's answer makes the moment certain: one request is
    // under way and the next has not begun.
    server_.route("/a.png", [this](testing::ServerExchange& exchange) {
        cancel_ = true;
        exchange.write(http_answer(200, kPng, "Content-Type: image/png\r\n"));
    });
    serve("/b.png", kPng, "image/png");
    media_ = {{at("/a.png"), "A", std::nullopt, PageMediaKind::Image},
              {at("/b.png"), "B", std::nullopt, PageMediaKind::Image}};
    auto world = run();
    ASSERT_FALSE(world);
    EXPECT_EQ(world.error().kind(), ErrorKind::InternetWorldLoadCancelled);
    EXPECT_EQ(requests_for("/b.png"), 0u);

    // The second run starts with the flag already up, and must report the same error as a load
    // cancelled halfway.
    cancel_ = true;
    world = run();
    ASSERT_FALSE(world);
    EXPECT_EQ(world.error().kind(), ErrorKind::InternetWorldLoadCancelled);
}

TEST_F(WebsiteFetch, TheSessionRegistersEveryMedium) {
    serve("/page", "<html></html>", kHtml);
    serve("/shown.png", kPng, "image/png");
    serve("/doc.pdf", "%PDF-1.4\n1 0 obj\n<<>>\nendobj\ntrailer\n<<>>\n%%EOF\n", "application/pdf");
    media_ = {{at("/shown.png"), "Shown", std::nullopt, PageMediaKind::Image},
              {at("/doc.pdf"), "Paper", std::nullopt, PageMediaKind::Document}};
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    // The label address comes first here and the address to fetch second, the reverse of
    // fetch_website_page.
    auto converted =
        convert_website_session(services_, "https://site.test/page", *url::parse(at("/page")), folder_, cancel);
    ASSERT_TRUE(converted) << converted.error().debug_form();
    const auto& session = converted->session;
    EXPECT_EQ(session.session_id, converted->view.session_id);
    EXPECT_EQ(session.package_role, "website_fallback");
    EXPECT_EQ(session.page_url, at("/page"));
    // Both media are registered as entries, but the picture hangs on the wall as a poster, so just
    // the paper adds a box.
    ASSERT_EQ(session.entries.size(), 2u);
    ASSERT_EQ(converted->view.boxes.size(), 2u);  // the portal and the paper
    // Box 0 is the return portal, so the paper is box 1. The links must agree in both directions:
    // object_roots leads from the box to its entry, and the entry's object_id leads back to the
    // box.
    const auto& paper_box = converted->view.boxes[1].id;
    const auto& root = session.object_roots.at(paper_box);
    EXPECT_EQ(session.entries.at(root).content_kind, records::InternetContentKind::Pdf);
    EXPECT_EQ(session.entries.at(root).object_id, paper_box);
    EXPECT_EQ(converted->view.source_url, "https://site.test/page");
    EXPECT_EQ(session.website_source_file, folder_ / "generated-world.json");
}

TEST_F(WebsiteFetch, TheInstalledRoomServesItsPicturesFilesAndPackage) {
    serve("/page", "<html></html>", kHtml);
    serve("/shown.png", kPng, "image/png");
    serve("/doc.pdf", "%PDF-1.4\n1 0 obj\n<<>>\nendobj\ntrailer\n<<>>\n%%EOF\n", "application/pdf");
    media_ = {{at("/shown.png"), "Shown", std::nullopt, PageMediaKind::Image},
              {at("/doc.pdf"), "Paper", std::nullopt, PageMediaKind::Document}};
    testing::TempDir data;
    const auto service = prepare_internet_session_root(data.path(), util::LocalAccessGate::create(),
                                                       MediaSite{"http://vantarel-media.localhost/", ""});
    auto folder = service->create_session_folder();
    ASSERT_TRUE(folder);
    auto converted = convert_website_session(services_, "https://site.test/page", *url::parse(at("/page")),
                                             folder->path(), std::make_shared<std::atomic<bool>>(false));
    ASSERT_TRUE(converted) << converted.error().debug_form();
    const auto view = converted->view;
    // The session takes over the folder before it is itself moved into the service. After the next
    // line neither folder nor converted->session may be used, so the checks below read the copied
    // view.
    converted->session.session_folder = std::move(*folder);
    ASSERT_TRUE(service->install_internet_session(std::move(converted->session), std::nullopt));

    const auto& posters = view.floor_plan.wall_posters;
    const auto image =
        std::find_if(posters.begin(), posters.end(), [](const auto& p) { return p.badge == "PAGE IMAGE"; });
    ASSERT_NE(image, posters.end());
    // The poster's own address is requested as it stands, which shows that the address in the view
    // and the one the service answers are the same.
    const auto answer = service->serve({"GET", *image->media_url, {}, {}});
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(testing::scheme_body(answer), kPng);

    const auto& paper = view.sources.at(0);
    auto content = service->internet_content_of_entry(view.session_id, paper.object_id, paper.root_entry_id);
    ASSERT_TRUE(content) << content.error().debug_form();
    EXPECT_EQ(content->kind, records::InternetContentKind::Pdf);

    // The downloads go to a folder of their own, so the package checked below is the saved copy
    // and not the session's file.
    testing::TempDir saved;
    auto world = service->save_website_file_download(view.session_id, WebsiteFile::World, saved / "room.vantarel");
    ASSERT_TRUE(world) << world.error().debug_form();
    EXPECT_TRUE(package::load_and_validate_world_package(saved / "room.vantarel"));
    EXPECT_TRUE(service->save_website_file_download(view.session_id, WebsiteFile::Source, saved / "room.json"));
}

}  // namespace
}  // namespace vantarel::internet::website
