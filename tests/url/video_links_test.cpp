#include "url/video_links.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace vantarel::url {
namespace {

constexpr const char* kId = "dQw4w9WgXcQ";

struct LinkCase {
    std::string link;
    std::optional<std::string> expected;
};

TEST(VideoLinks, RecognisesTheIdentifierALinkPointsTo) {
    const std::string id = kId;
    const std::optional<std::string> none;
    const std::vector<LinkCase> cases = {
        // Short links: one segment; query and fragment do not matter.
        {"  https://youtu.be/" + id + "  ", id},
        {"https://youtu.be/" + id + "?t=42", id},
        {"https://www.youtu.be/" + id + "#x", id},
        {"https://youtu.be/" + id + "/", none},
        {"https://youtu.be/", none},
        {"https://youtu.be", none},
        {"https://youtu.be/" + id + "/extra", none},
        // Watch pages: the first `v` pair wins wherever it stands.
        {"https://www.youtube.com/watch?v=" + id + "&list=x", id},
        {"https://www.youtube.com/watch?list=x&v=" + id, id},
        {"https://www.youtube.com/watch?v=" + id + "&v=aaaaaaaaaaa", id},
        {"https://www.youtube.com/watch?v=" + id + "X", none},
        {"https://www.youtube.com/watch?v=" + id + "X&v=" + id, none},
        {"https://www.youtube.com/watch/?v=" + id, none},
        {"https://www.youtube.com/watch", none},
        {"https://www.youtube.com/watch?list=x", none},
        {"https://youtube.com/watch?v=abc%2Ddefghij", "abc-defghij"},
        {"https://youtube.com/watch?v=abc+defghij", none},
        // Path forms.
        {"https://m.youtube.com/shorts/" + id, id},
        {"https://music.youtube.com/embed/" + id, id},
        {"https://youtube.com/live/" + id, id},
        {"https://youtube.com/Shorts/" + id, none},
        {"https://youtube.com/shorts/" + id + "/extra", none},
        {"https://youtube.com/embed/abc%2Ddefghi", none},
        {"https://youtube.com/other/" + id, none},
        // The no-cookie domain embeds only.
        {"https://www.youtube-nocookie.com/embed/" + id, id},
        {"https://youtube-nocookie.com/shorts/" + id, none},
        {"https://youtube-nocookie.com/watch?v=" + id, none},
        // Scheme, credentials, ports and hosts.
        {"HTTPS://WWW.YOUTUBE.COM/watch?v=" + id, id},
        {"http://youtu.be/" + id, id},
        {"https://youtu.be:443/" + id, id},
        {"http://youtu.be:80/" + id, id},
        {"https://youtu.be:8443/" + id, none},
        {"http://youtu.be:443/" + id, none},
        {"ftp://youtu.be/" + id, none},
        {"https://user@youtu.be/" + id, none},
        {"https://user:pw@youtu.be/" + id, none},
        {"https://gaming.youtube.com/watch?v=" + id, none},
        {"https://youtube.com.evil.example/watch?v=" + id, none},
        {"https://evilyoutu.be/" + id, none},
        {"youtu.be/" + id, none},
        {"", none},
    };
    for (const LinkCase& c : cases) EXPECT_EQ(parse_youtube_video_url(c.link), c.expected) << c.link;
}

TEST(VideoLinks, IdentifierRule) {
    EXPECT_TRUE(is_video_id("abcdefghijk"));
    EXPECT_TRUE(is_video_id("A_b-9_____-"));
    for (const char* bad : {"abcdefghij", "abcdefghijkl", "abcdefgh.jk", "abcdefg%2Dk", "", "abcdefghij\xC3\xA9"}) {
        EXPECT_FALSE(is_video_id(bad)) << bad;
    }
}

TEST(VideoLinks, PathFormNeedsExactlyTheFormAndAnIdentifier) {
    auto address = parse(std::string("https://youtube.com/embed/") + kId);
    ASSERT_TRUE(address);
    EXPECT_EQ(video_id_from_path_form(*address, "embed"), std::optional<std::string>(kId));
    EXPECT_EQ(video_id_from_path_form(*address, "live"), std::nullopt);
    auto opaque = parse(std::string("mailto:embed/") + kId);
    ASSERT_TRUE(opaque);
    EXPECT_EQ(video_id_from_path_form(*opaque, "embed"), std::nullopt);
}

TEST(VideoLinks, ThumbnailAddress) {
    auto thumbnail = video_thumbnail_url(kId);
    ASSERT_TRUE(thumbnail);
    EXPECT_EQ(thumbnail->href(), std::string("https://i.ytimg.com/vi/") + kId + "/hqdefault.jpg");
    EXPECT_EQ(video_thumbnail_url("abcdefghij"), std::nullopt);
    EXPECT_EQ(video_thumbnail_url("abcdefghij/"), std::nullopt);
}

}  // namespace
}  // namespace vantarel::url
