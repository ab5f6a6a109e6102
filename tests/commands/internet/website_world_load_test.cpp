// A public page that publishes no world, opened through `load_internet_world` with the program's own page
// conversion (the page-reading program, the room, the media scheme and the two generated files), and the
// website commands on the session it opens.

#include <fstream>

#include "internet/website/website_fetch.hpp"
#include "internet_world_load_support.hpp"
#include "json/writer.hpp"
#include "package/package_reader.hpp"
#include "platform/dialogs.hpp"
#include "support/image_bytes.hpp"
#include "support/recording_opener.hpp"
#include "support/scheme_body.hpp"

namespace vantarel::testing {
namespace {

constexpr const char* kHtmlType = "Content-Type: text/html; charset=utf-8\r\n";

class WebsiteWorldLoad : public InternetLoadTest {
protected:
    WebsiteWorldLoad() {
        internet::InternetLoadSettings settings;
        settings.convert_website_page =
            internet::website::website_page_conversion(internet::website::WebsiteFetchServices{
                states.https, internet::website::program_page_reading(VANTAREL_PAGE_READER), kLoadMediaBase});
        service->set_load_settings(std::move(settings));
        states.app = std::make_shared<dispatch::ApplicationServices>(
            dispatch::ApplicationServices{dialogs, opener, nullptr, [] { return IoError{}; }});
    }

    // A page with a title, a heading, a picture, a document and a link to another page of the site.
    void publish_page() {
        const Bytes png = images::png(64, 48);
        server.route("/shop/photo.png",
                     answer_with(http_answer(200, std::string(png.begin(), png.end()), "Content-Type: image/png\r\n")));
        server.route("/shop/guide.pdf", answer_with(http_answer(
                                            200, "%PDF-1.4\n%\xe2\xe3\xcf\xd3\n1 0 obj<<>>endobj\ntrailer<<>>\n%%EOF\n",
                                            "Content-Type: application/pdf\r\n")));
        server.route("/shop/?p=1", answer_with(http_answer(
                                       200,
                                       "<!doctype html><html><head><title>Corner Shop</title>"
                                       "<meta name=\"description\" content=\"Fresh bread every morning\">"
                                       "<style>body{background:#102030;color:#f0f0f0}</style></head><body>"
                                       "<h1>Corner Shop</h1><section><h2>Opening hours</h2><p>Monday to Saturday, "
                                       "seven to six.</p></section><img src=\"photo.png\" alt=\"The shop front\">"
                                       "<a href=\"guide.pdf\">Guide</a> <a href=\"/about\">About us</a>"
                                       "<script>alert(1)</script></body></html>",
                                       kHtmlType)));
    }

    std::shared_ptr<platform::ScriptedDialogs> dialogs = std::make_shared<platform::ScriptedDialogs>();
    std::shared_ptr<platform::RecordingOpener> opener = std::make_shared<platform::RecordingOpener>();
};

TEST_F(WebsiteWorldLoad, APageWithoutAWorldOpensAsItsOwnRoomWithItsMediaAndBothGeneratedFiles) {
    publish_page();
    const auto view = load(site("/shop/?p=1"));
    const json::Value& root = view.root();
    const std::string session = text_of(root, "sessionId");
    EXPECT_EQ(text_of(root, "profile"), "website_fallback");
    EXPECT_NE(json::to_compact(root).find("Corner Shop"), std::string::npos);
    EXPECT_NE(json::to_compact(root).find("Opening hours"), std::string::npos);
    EXPECT_EQ(json::to_compact(root).find("alert(1)"), std::string::npos) << "nothing of a script reaches the room";

    // The picture hangs on a poster whose address the media scheme serves from the session folder.
    std::string media_url;
    const json::Value& posters = *root.find("floorPlan")->find("wallPosters");
    for (const auto& poster : posters.as_array())
        if (const auto* url = poster.find("mediaUrl"); url && url->is_string())
            media_url = std::string(url->as_string());
    ASSERT_FALSE(media_url.empty());
    // The linked document stands in a box of its own; no box has new items, so none names a count.
    bool guide_box = false;
    for (const auto& box : root.find("boxes")->as_array()) {
        guide_box |= box.find("name")->as_string() == "Guide";
        EXPECT_EQ(box.find("newItemCount"), nullptr) << json::to_compact(box);
    }
    EXPECT_TRUE(guide_box);
    ASSERT_EQ(media_url.rfind(kLoadMediaBase, 0), 0u);
    platform::SchemeRequest request{"GET", media_url, {}, {}};
    const auto served = service->serve(request);
    EXPECT_EQ(served.status, 200);
    const Bytes png = images::png(64, 48);
    EXPECT_EQ(scheme_body(served), std::string(png.begin(), png.end()));

    // The page's address opens in the browser; both generated files save through the dialog, and the
    // offline world passes the package reader.
    EXPECT_EQ(call("open_internet_website_page", R"({"sessionId":")" + session + R"("})").json, "null");
    EXPECT_EQ(opener->calls(), (std::vector<platform::RecordingOpener::Call>{
                                   {platform::RecordingOpener::Action::OpenUrl, site("/shop/?p=1")}}));
    const fs::path downloads = data / "downloads";
    fs::create_directories(downloads);
    dialogs->answer_save_file(downloads / "shop.json");
    EXPECT_EQ(call("choose_and_download_internet_website_source", R"({"sessionId":")" + session + R"("})").json,
              R"("shop.json")");
    EXPECT_GT(fs::file_size(downloads / "shop.json"), 0u);
    dialogs->answer_save_file(downloads / "shop.vantarel");
    EXPECT_EQ(call("choose_and_download_internet_website_world", R"({"sessionId":")" + session + R"("})").json,
              R"("shop.vantarel")");
    const auto package = package::load_and_validate_world_package(downloads / "shop.vantarel");
    ASSERT_TRUE(package) << package.error().log_text();
}

TEST_F(WebsiteWorldLoad, TheSamePageTwiceGivesTheSameRoomButANewSession) {
    publish_page();
    const auto first = load(site("/shop/?p=1"));
    const auto second = load(site("/shop/?p=1"));
    EXPECT_NE(text_of(first.root(), "sessionId"), text_of(second.root(), "sessionId"));
    const auto names = [](const json::Value& root) {
        std::vector<std::string> out;
        for (const auto& poster : root.find("floorPlan")->find("wallPosters")->as_array())
            out.emplace_back(poster.find("title")->as_string());
        return out;
    };
    EXPECT_EQ(names(first.root()), names(second.root()));
    EXPECT_EQ(session_folders(), 1u) << "the first session's folder goes with it";
}

}  // namespace
}  // namespace vantarel::testing
