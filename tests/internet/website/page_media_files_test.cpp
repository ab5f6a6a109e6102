/*
 * Checks how a media file already on disk is judged from its name, size and content. The tests
 * build bytes in memory, write them to a temporary directory and hand the path with the byte count
 * to validate_downloaded_page_media. The extension picks the rule: a broken icon or a scripted svg
 * is refused with an error, while a png whose content does not match is accepted as a plain
 * download.
 */
#include "internet/website/page_media_files.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <vector>

#include "support/temp_dir.hpp"

namespace vantarel::internet::website {
namespace {

// An icon file of `count` entries, each a 4-byte image after the directory; `edit` breaks it.
std::vector<std::uint8_t> icon(std::size_t count) {
    // The count is stored low byte first, after the two zero bytes and the type 1.
    std::vector<std::uint8_t> bytes{
        0, 0, 1, 0, static_cast<std::uint8_t>(count), static_cast<std::uint8_t>(count >> 8)};
    // Images start behind the 6-byte header and the 16-byte entries: at byte 22 for one entry, at
    // 1046 for 65.
    const std::size_t images = 6 + 16 * count;
    for (std::size_t i = 0; i < count; ++i) {
        std::vector<std::uint8_t> entry(16, 0);
        // Bytes 8 to 11 of an entry hold the image length and bytes 12 to 15 its offset, both low
        // byte first, so 1046 is written as 16 04 00 00 in hexadecimal.
        entry[8] = 4;
        const std::size_t offset = images + 4 * i;
        for (int b = 0; b < 4; ++b) entry[12 + b] = static_cast<std::uint8_t>(offset >> (8 * b));
        bytes.insert(bytes.end(), entry.begin(), entry.end());
    }
    // The images are mere filler; the icons below are accepted with it, so their soundness rests
    // on the directory.
    bytes.resize(images + 4 * count, 0xAB);
    return bytes;
}

std::filesystem::path write(const testing::TempDir& dir, const std::string& name,
                            const std::vector<std::uint8_t>& bytes) {
    const auto path = dir / name;
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // before its path is returned.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
}

TEST(DownloadedPageMedia, IconsNeedASoundDirectory) {
    testing::TempDir dir;
    auto short_file = icon(1);
    // Header and entry need 22 bytes, so 21 cuts the directory itself.
    short_file.resize(21);
    auto type_two = icon(1);
    type_two[2] = 2;
    auto past_end = icon(1);
    // Index 14 is the low byte of the first entry's length; 22 + 200 reaches far past the file's
    // 26 bytes.
    past_end[8 + 6] = 200;
    auto empty_image = icon(1);
    empty_image[6 + 8] = 0;
    auto broken_65th = icon(65);
    // Entry 65 has an empty image and the file still passes, while the same damage in entry 64
    // refuses it: the check covers the first 64 entries.
    broken_65th[6 + 16 * 64 + 8] = 0;
    auto broken_64th = icon(65);
    broken_64th[6 + 16 * 63 + 8] = 0;
    struct Case {
        std::string name;
        std::vector<std::uint8_t> bytes;
        bool accepted;
    };
    const Case cases[] = {
        {"sound.ico", icon(1), true},    {"upper.ICO", icon(2), true},     {"short.ico", short_file, false},
        {"type2.ico", type_two, false},  {"past.ico", past_end, false},    {"empty.ico", empty_image, false},
        {"65th.ico", broken_65th, true}, {"64th.ico", broken_64th, false},
    };
    for (const auto& c : cases) {
        const auto path = write(dir, c.name, c.bytes);
        const auto result = validate_downloaded_page_media(path, c.bytes.size());
        if (c.accepted) {
            ASSERT_TRUE(result.has_value()) << c.name;
            EXPECT_EQ(result->media_type, "image/x-icon");
            EXPECT_EQ(result->kind, records::InternetContentKind::Image);
        } else {
            ASSERT_FALSE(result.has_value()) << c.name;
            EXPECT_EQ(result.error().kind(), ErrorKind::InvalidInternetWorldContent) << c.name;
        }
    }
}

// The script element is what gets the second file refused; its extension in capitals does not keep
// it from being checked as svg.
TEST(DownloadedPageMedia, SvgPassesTheLocalMediaChecksOrIsRefused) {
    testing::TempDir dir;
    const std::string safe =
        "<svg xmlns='http://www.w3.org/2000/svg' width='4' height='4'><rect width='4' height='4'/></svg>";
    const std::string scripted = "<svg xmlns='http://www.w3.org/2000/svg'><script>alert(1)</script></svg>";
    const auto safe_path = write(dir, "a.svg", {safe.begin(), safe.end()});
    const auto result = validate_downloaded_page_media(safe_path, safe.size());
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->media_type, "image/svg+xml");
    const auto scripted_path = write(dir, "b.SVG", {scripted.begin(), scripted.end()});
    EXPECT_FALSE(validate_downloaded_page_media(scripted_path, scripted.size()).has_value());
}

TEST(DownloadedPageMedia, OtherFilesAreJudgedByExtensionAndContent) {
    testing::TempDir dir;
    const std::vector<std::uint8_t> not_png{'n', 'o', 't', ' ', 'p', 'n', 'g'};
    const auto path = write(dir, "c.png", not_png);
    const auto result = validate_downloaded_page_media(path, not_png.size());
    ASSERT_TRUE(result.has_value());
    // A wrong content behind .png is no error, unlike with icons and svg: the file is kept, but
    // not as an image.
    EXPECT_EQ(result->kind, records::InternetContentKind::Download);
    EXPECT_EQ(result->media_type, "application/octet-stream");
}

}  // namespace
}  // namespace vantarel::internet::website
