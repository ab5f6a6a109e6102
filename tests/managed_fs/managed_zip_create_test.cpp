// Packing managed folders into archives: the entries, their fixed settings, the archive's name, and the
// folders refused before any archive exists.

#include <fcntl.h>
#include <sys/stat.h>

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "managed_fs/managed_fingerprints.hpp"
#include "managed_fs/managed_zip_create.hpp"
#include "managed_fs/managed_zip_extract.hpp"
#include "managed_tree_test_support.hpp"

namespace vantarel::managed_fs {
namespace {

using namespace testing;
using vantarel::testing::TempDir;

// Reads a little-endian number by starting at its highest byte, the last one: the bytes 21 00 give
// 0x0021. The cast to an unsigned byte matters, as a negative char would otherwise set all the
// higher bits. The caller makes sure that at + count stays within the string; count is at most 8.
std::uint64_t le(const std::string& bytes, std::size_t at, int count) {
    std::uint64_t value = 0;
    for (int i = count - 1; i >= 0; --i) value = (value << 8) | static_cast<std::uint8_t>(bytes[at + i]);
    return value;
}

// The central directory as written, read straight from the bytes.
struct CentralEntry {
    std::string name;
    std::uint16_t method, time, date;
    std::uint32_t mode;
    bool zip64_extra;
};

// Walks the central directory independently of the program's own extraction, so a mistake shared
// by writer and reader cannot hide. It starts at the first central header signature and stops at
// the first record with another one, normally an end record. An archive without entries has no
// such signature and gives an empty list.
std::vector<CentralEntry> central_directory(const std::string& bytes) {
    std::vector<CentralEntry> entries;
    std::size_t at = bytes.find("PK\x01\x02");
    while (at != std::string::npos && at + 46 <= bytes.size() && bytes.compare(at, 4, "PK\x01\x02") == 0) {
        // A header has 46 fixed bytes followed by the name, the extra fields and the comment; the
        // three lengths are needed to find the next header.
        const auto name_length = le(bytes, at + 28, 2), extra_length = le(bytes, at + 30, 2);
        const auto comment_length = le(bytes, at + 32, 2);
        // The upper 16 bits of the external attributes hold the Unix mode, file type included.
        CentralEntry entry{bytes.substr(at + 46, name_length),
                           static_cast<std::uint16_t>(le(bytes, at + 10, 2)),
                           static_cast<std::uint16_t>(le(bytes, at + 12, 2)),
                           static_cast<std::uint16_t>(le(bytes, at + 14, 2)),
                           static_cast<std::uint32_t>(le(bytes, at + 38, 4) >> 16),
                           false};
        // Each extra field is a two-byte id, a two-byte size and its data, so the step is 4 plus
        // the size. The bound keeps the field's header inside the extra area. Id 0x0001 marks the
        // Zip64 field.
        for (std::size_t x = at + 46 + name_length; x + 4 <= at + 46 + name_length + extra_length;
             x += 4 + le(bytes, x + 2, 2))
            if (le(bytes, x, 2) == 0x0001) entry.zip64_extra = true;
        entries.push_back(entry);
        // For "b/" without extra fields or comment this advances 48 bytes.
        at += 46 + name_length + extra_length + comment_length;
    }
    return entries;
}

TEST(ZipCreation, EntriesComeInFolderOrderWithFixedTimesModesAndMethods) {
    TempDir root;
    write_file(root / "Photos/a.jpg", "jpeg data");
    write_file(root / "Photos/b/c.txt", "text");
    write_file(root / "Photos/B.txt", "upper case sorts first");
    ::chmod((root / "Photos/a.jpg").c_str(), 0755);
    auto archive = zip_folder_on_disk(root.path(), root / "Photos");
    ASSERT_TRUE(archive) << archive.error().log_text();
    EXPECT_EQ(archive->path, root / "Photos.zip");
    EXPECT_EQ(archive->fingerprint, managed_tree_digest(root / "Photos.zip").value());

    const auto entries = central_directory(read_file(root / "Photos.zip"));
    ASSERT_EQ(entries.size(), 4u);
    // Byte order puts "B" (0x42) before "a" (0x61). A folder comes before its contents and ends in
    // a slash.
    const std::vector<std::string> names = {"B.txt", "a.jpg", "b/", "b/c.txt"};
    for (std::size_t i = 0; i < entries.size(); ++i) {
        SCOPED_TRACE(entries[i].name);
        EXPECT_EQ(entries[i].name, names[i]);
        const bool folder = names[i].back() == '/';
        // Method 0 is stored, used for folders, which have no data; 8 is deflate.
        EXPECT_EQ(entries[i].method, folder ? 0 : 8);
        // a.jpg was set to 0755 above, so 0600 here shows that the mode on disk is not recorded.
        EXPECT_EQ(entries[i].mode, folder ? (S_IFDIR | 0700u) : (S_IFREG | 0600u));
        // The DOS date packs years since 1980, month and day: 0x21 is 0 * 512 + 1 * 32 + 1.
        EXPECT_EQ(entries[i].date, 0x21);  // 1980-01-01
        EXPECT_EQ(entries[i].time, 0);
        EXPECT_FALSE(entries[i].zip64_extra);
    }
    EXPECT_EQ(staging_leftovers(root.path()), 0u);

    // What is written is what extraction gives back.
    fs::rename(root / "Photos.zip", root / "Copy.zip");
    auto extracted = extract_zip_on_disk(root.path(), root / "Copy.zip");
    ASSERT_TRUE(extracted) << extracted.error().log_text();
    EXPECT_EQ(extracted->fingerprint, managed_tree_digest(root / "Photos").value());
}

TEST(ZipCreation, ArchiveNamesNumberAndCutAtCharacterBoundaries) {
    TempDir root;
    fs::create_directories(root / "Photos");
    // The root keeps the archives of earlier rounds, so each round finds one more name taken.
    for (const char* expected : {"Photos.zip", "Photos (1).zip", "Photos (2).zip"}) {
        auto archive = zip_folder_on_disk(root.path(), root / "Photos");
        ASSERT_TRUE(archive) << archive.error().log_text();
        EXPECT_EQ(archive->path.filename(), expected);
    }
    // An empty folder gives a valid archive with no entries.
    EXPECT_TRUE(central_directory(read_file(root / "Photos.zip")).empty());
    // With no entries the end record is the first thing in the file.
    EXPECT_EQ(read_file(root / "Photos.zip").substr(0, 4), "PK\x05\x06");

    // 240 bytes: 118 ASCII, 60 two-byte characters, two ASCII.
    const std::string long_name = std::string(118, 'x') + [] {
        std::string s;
        for (int i = 0; i < 60; ++i) s += "\xC3\xA9";
        return s;
    }() + "ab";
    ASSERT_EQ(long_name.size(), 240u);
    auto plain = zip_archive_name(long_name, 0);
    ASSERT_TRUE(plain);
    // The name stays at 240 bytes: ".zip" takes 4 and leaves 236, which is 118 ASCII bytes and 59
    // whole two-byte characters.
    EXPECT_EQ(*plain, long_name.substr(0, 236) + ".zip");
    auto numbered = zip_archive_name(long_name, 1);
    ASSERT_TRUE(numbered);
    // " (1).zip" takes 8 bytes and leaves 232: 118 plus 57 whole characters. The stem is
    // shortened, never the number or the extension.
    EXPECT_EQ(*numbered, long_name.substr(0, 232) + " (1).zip");
    // "é" would end at byte 233 of a 232-byte budget: the stem stops before it.
    auto split = zip_archive_name(std::string(231, 'x') + "\xC3\xA9z", 1);
    ASSERT_TRUE(split);
    EXPECT_EQ(*split, std::string(231, 'x') + " (1).zip");
    // Trailing dots and spaces do not count towards the stem. "..." has nothing left and is
    // refused, while "Notes. ." still leaves "Notes".
    EXPECT_EQ(outcome(zip_archive_name("...", 0)), "InvalidManagedName");
    EXPECT_EQ(zip_archive_name("Notes. .", 0).value(), "Notes.zip");
}

TEST(ZipCreation, RefusedFoldersLeaveNoArchive) {
    TempDir root;
    // The folder's own name is valid; the refusal comes from a name inside it.
    write_file(root / "Bad/name with trailing space ", "x");
    write_file(root / "Linked/a.txt", "a");
    fs::create_symlink("/etc", root / "Linked/etc");
    write_file(root / "file.txt", "x");
    const TreeSnapshot before = snapshot(root.path());
    EXPECT_EQ(outcome(zip_folder_on_disk(root.path(), root.path())), "ManagedRootProtected");
    EXPECT_EQ(outcome(zip_folder_on_disk(root.path(), root / "Bad")), "InvalidManagedName");
    EXPECT_EQ(outcome(zip_folder_on_disk(root.path(), root / "Linked")), "ManagedLinkInside: etc");
    // A regular file exists but is no folder to pack, which is reported differently from the
    // missing path in the next row.
    EXPECT_EQ(outcome(zip_folder_on_disk(root.path(), root / "file.txt")), "InvalidEntry");
    EXPECT_EQ(outcome(zip_folder_on_disk(root.path(), root / "missing")), "Io");
    EXPECT_EQ(snapshot(root.path()), before);
    EXPECT_EQ(staging_leftovers(root.path()), 0u);
}

TEST(ZipCreation, MoreThanSixtyFiveThousandEntriesGetZip64EndRecordsOnly) {
    TempDir root;
    const fs::path folder = root / "Many";
    fs::create_directories(folder);
    // 65,536 is one more than the 16-bit entry count of the ordinary end record can hold. The
    // files are empty, which keeps the archive small.
    for (int i = 0; i < 65'536; ++i) write_file(folder / std::to_string(i));
    auto archive = zip_folder_on_disk(root.path(), folder);
    ASSERT_TRUE(archive) << archive.error().log_text();
    const std::string bytes = read_file(archive->path);
    EXPECT_NE(bytes.find("PK\x06\x06"), std::string::npos);
    const auto entries = central_directory(bytes);
    ASSERT_EQ(entries.size(), 65'536u);
    // The number of entries alone calls for Zip64, while each entry's sizes and offset still fit
    // in 32 bits, so no header may carry the extra field. ASSERT stops at the first one that does
    // instead of reporting thousands.
    for (const CentralEntry& entry : entries) ASSERT_FALSE(entry.zip64_extra) << entry.name;
}

TEST(ZipCreation, AFileChangedWhileItIsReadEndsTheArchive) {
    TempDir root;
    // A sparse file large enough that deflating it takes far longer than the wait below.
    write_file(root / "Busy/big.bin");
    // Extends the empty file with a hole, so its 600 million bytes read as zeros without being
    // written out first.
    fs::resize_file(root / "Busy/big.bin", 600'000'000);
    std::thread toucher([&] {
        // Gives the packing time to open the file and start reading before its time is changed.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        // The access time is left alone and the modification time set to 12,345 seconds after the
        // epoch. The bytes stay the same, so the change has to be noticed from the file's
        // metadata.
        const struct timespec times[2] = {{0, UTIME_OMIT}, {12345, 0}};
        ::utimensat(AT_FDCWD, (root / "Busy/big.bin").c_str(), times, 0);
    });
    const std::string result = outcome(zip_folder_on_disk(root.path(), root / "Busy"));
    // The thread uses root by reference and must end before the temporary folder does; destroying
    // a thread that is still joinable would also terminate the program.
    toucher.join();
    EXPECT_EQ(result, "SourceChanged");
    EXPECT_FALSE(fs::exists(root / "Busy.zip"));
    EXPECT_EQ(staging_leftovers(root.path()), 0u);
}

}  // namespace
}  // namespace vantarel::managed_fs
