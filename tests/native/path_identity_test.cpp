// File identities: read from the file system, written into and read back from stored locators.

#include "native/path_identity.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>

#include "support/temp_dir.hpp"

namespace vantarel::native {
namespace {

namespace fs = std::filesystem;

std::string text(const std::vector<std::uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

TEST(PathIdentityTest, FollowsAnItemThroughARename) {
    testing::TempDir dir;
    std::ofstream(dir / "a.txt") << "x";
    fs::create_directory(dir / "folder");
    const auto before = read_file_identity(dir / "a.txt");
    ASSERT_TRUE(before);
    fs::rename(dir / "a.txt", dir / "folder" / "b.txt");
    EXPECT_EQ(read_file_identity(dir / "folder" / "b.txt"), before);
    EXPECT_NE(read_file_identity(dir / "folder"), before);
    EXPECT_FALSE(read_file_identity(dir / "missing"));
}

TEST(PathIdentityTest, StoredValuesRoundTripAndOtherShapesDecodeToNothing) {
    FileIdentity windows{std::string(kWindowsFileIdentityKind), 0x0102030405060708, {}};
    for (std::size_t i = 0; i < 16; ++i) windows.file_id[i] = static_cast<std::uint8_t>(0xA0 + i);
    const auto value = text(encode_file_identity(windows));
    ASSERT_EQ(value.size(), 24u);
    EXPECT_EQ(static_cast<unsigned char>(value[0]), 0x08);  // little-endian serial first
    EXPECT_EQ(static_cast<unsigned char>(value[8]), 0xA0);
    EXPECT_EQ(decode_file_identity(std::string(kWindowsFileIdentityKind), value), windows);

    testing::TempDir dir;
    const auto linux_identity = read_file_identity(dir.path());
    ASSERT_TRUE(linux_identity);
    EXPECT_EQ(decode_file_identity(linux_identity->kind, text(encode_file_identity(*linux_identity))), linux_identity);

    EXPECT_FALSE(decode_file_identity(std::string(kWindowsFileIdentityKind), value.substr(0, 23)));
    EXPECT_FALSE(decode_file_identity(std::string(kWindowsFileIdentityKind), value + "x"));
    EXPECT_FALSE(decode_file_identity(std::string("windows_creation_time"), value.substr(0, 8)));
    EXPECT_FALSE(decode_file_identity(std::nullopt, value));
    EXPECT_FALSE(decode_file_identity(std::string(kWindowsFileIdentityKind), std::nullopt));
}

TEST(PathIdentityTest, DriveLettersInPlainAndVerbatimForm) {
    EXPECT_EQ(drive_letter_prefix(u"c:\\Users\\x"), 'C');
    EXPECT_EQ(drive_letter_prefix(u"\\\\?\\c:\\Users\\x"), 'C');
    EXPECT_FALSE(drive_letter_prefix(u"\\\\server\\share\\x"));
    EXPECT_FALSE(drive_letter_prefix(u"\\\\.\\C:"));
    EXPECT_FALSE(drive_letter_prefix(u"relative\\x"));
    EXPECT_FALSE(drive_letter_prefix(u"/home/x"));
    EXPECT_FALSE(fixed_drive_letter(u"C:\\x").fixed);  // no drive types on this platform
    EXPECT_EQ(fixed_drive_letter(u"C:\\x").letter, 'C');
}

TEST(PathIdentityTest, CountsHardLinks) {
    testing::TempDir dir;
    std::ofstream(dir / "a") << "x";
    fs::create_hard_link(dir / "a", dir / "b");
    const int fd = ::open((dir / "a").c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(*read_link_count(fd), 2u);
    ::close(fd);
}

}  // namespace
}  // namespace vantarel::native
