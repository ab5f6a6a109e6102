// Extracting archives into the managed root: the hostile archives refused before anything exists, the
// names and folders an accepted archive gives, and archives at the limits.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>

#include "managed_fs/managed_fingerprints.hpp"
#include "managed_fs/managed_zip_extract.hpp"
#include "managed_tree_test_support.hpp"
#include "support/raw_zip_writer.hpp"

namespace vantarel::managed_fs {
namespace {

using namespace testing;
using vantarel::testing::RawZipEntry;
using vantarel::testing::RawZipWriter;
using vantarel::testing::TempDir;

// The leaf counts as one of the components, so `components` minus one folders come before it: 65
// gives 64 times "d/" and then the leaf. Writing the test as i + 1 < components keeps a count of 0
// from wrapping around, since std::size_t is unsigned.
std::string repeat_path(std::size_t components, const std::string& leaf) {
    std::string name;
    for (std::size_t i = 0; i + 1 < components; ++i) name += "d/";
    return name + leaf;
}

// A name of exactly `bytes` bytes: 200-byte folders and a file name that fills the rest.
std::string name_of_bytes(std::size_t bytes) {
    // For 1,025 bytes the loop adds four 200-byte folders, the remainder going 1025, 825, 625,
    // 425, 225, and the file name takes the last 225 bytes. No component exceeds 240 bytes, so it
    // is the total length that is put to the test and not the 255-byte limit that common file
    // systems set on one name. The loop stops with at least 41 bytes left whenever it ran, so the
    // name never ends in a slash.
    std::string name;
    while (bytes - name.size() > 240) name += std::string(199, 'n') + "/";
    return name + std::string(bytes - name.size(), 'f');
}

// The folder "f" is only implied by the file names and never listed, so `count` is exactly the
// number of entries in the archive.
RawZipWriter many_entries(std::size_t count) {
    RawZipWriter zip;
    for (std::size_t i = 0; i < count; ++i) zip.file("f/" + std::to_string(i));
    return zip;
}

// The archive is made by a function and not stored ready-made, so the large ones are built only
// when their case runs. `expected` is compared with the text that outcome() gives for the
// extraction.
struct HostileCase {
    const char* what;
    std::function<void(const fs::path&)> write;
    const char* expected;
};

TEST(ZipExtraction, HostileArchivesAreRefusedAndLeaveTheRootAsItWas) {
    // The inner lambda copies the entry, because it runs long after the parameter of the outer one
    // has gone.
    const auto one = [](RawZipEntry entry) {
        return [entry](const fs::path& path) { RawZipWriter().add(entry).write(path); };
    };
    // A name ending in a slash becomes an entry without content, which is how a ZIP lists a
    // folder. Names must not be empty, because back() is called on each of them. The list is
    // captured by value for the same reason as above.
    const auto files = [](std::vector<std::string> names) {
        return [names](const fs::path& path) {
            RawZipWriter zip;
            for (const std::string& name : names) zip.file(name, name.back() == '/' ? "" : "x");
            zip.write(path);
        };
    };
    // The sizes disagree in both directions: six bytes of data declared as two, and three bytes
    // declared as five. Neither may be accepted, so the declared size can be neither a mere hint
    // nor a point at which to cut the data off.
    RawZipEntry longer("long.txt", "abcdef", true);
    longer.declared_size = 2;
    RawZipEntry shorter("short.txt", "abc", true);
    shorter.declared_size = 5;
    RawZipEntry bad_crc("crc.txt", "abc", true);
    bad_crc.crc = 0x12345678;
    // The content stays plain text; bit 0 of the flags is what marks a ZIP entry as encrypted.
    RawZipEntry encrypted("secret.txt", "abc");
    encrypted.flags = 1;
    // In a POSIX mode the type bits 0120000 mean a symbolic link, and the entry's data would be
    // its target.
    RawZipEntry link("link", "/etc/passwd");
    link.unix_mode = 0120777;
    // Clashes are tried in both orders, since a check made while reading entries one by one could
    // catch "x" before "x/y.txt" and miss the reverse. Folders that are only implied by a longer
    // name take part as well: "x/y.txt" and "X/z.txt" clash on x and X. The NUL name passes its
    // length, 7, because a plain literal would end at the NUL and become "a". A name the program
    // will not create gives InvalidManagedName, and one that breaks the archive's own rules gives
    // InvalidManagedArchive.
    const std::vector<HostileCase> cases = {
        {"climbing name", files({"../evil.txt"}), "InvalidManagedArchive"},
        {"climbing past the top", files({"a/../../x"}), "InvalidManagedArchive"},
        {"leading slash", files({"/abs.txt"}), "InvalidManagedArchive"},
        {"drive prefix", files({"C:x.txt"}), "InvalidManagedArchive"},
        {"backslash", files({"a\\b.txt"}), "InvalidManagedArchive"},
        {"NUL in the name", files({std::string("a\0b.txt", 7)}), "InvalidManagedArchive"},
        {"link entry", one(link), "InvalidManagedArchive"},
        {"names differing in case", files({"A.txt", "a.txt"}), "InvalidManagedArchive"},
        {"file then folder of one name", files({"x", "x/y.txt"}), "InvalidManagedArchive"},
        {"folder then file of one name", files({"x/y.txt", "x"}), "InvalidManagedArchive"},
        {"folder listed twice", files({"x/", "x/"}), "InvalidManagedArchive"},
        {"implied folder listed twice in other case", files({"x/y.txt", "x/", "X/"}), "InvalidManagedArchive"},
        {"folder listed, then implied in other case", files({"A/", "a/b.txt"}), "InvalidManagedArchive"},
        {"folder implied in two cases", files({"x/y.txt", "X/z.txt"}), "InvalidManagedArchive"},
        {"implied folder, then a file below it in other case", files({"d/e/f.txt", "D/g.txt"}),
         "InvalidManagedArchive"},
        {"1,025-byte name", files({name_of_bytes(1025)}), "InvalidManagedArchive"},
        {"65 components", files({repeat_path(65, "f.txt")}), "InvalidManagedArchive"},
        {"device name", files({"con.txt"}), "InvalidManagedName"},
        {"component ending in a dot", files({"a./b.txt"}), "InvalidManagedName"},
        {"only dots", files({"./"}), "InvalidManagedArchive"},
        {"100,001 entries", [](const fs::path& p) { many_entries(100'001).write(p); }, "ManagedOperationTooLarge"},
        {"data longer than declared", one(longer), "InvalidManagedArchive"},
        {"data shorter than declared", one(shorter), "InvalidManagedArchive"},
        {"bad checksum", one(bad_crc), "InvalidManagedArchive"},
        {"truncated", [](const fs::path& p) { RawZipWriter().file("a.txt", "abc").write(p, 40); },
         "InvalidManagedArchive"},
        {"not an archive", [](const fs::path& p) { write_file(p, "plain text, not a ZIP"); }, "InvalidManagedArchive"},
        {"encrypted", one(encrypted), "InvalidManagedArchive"},
        {"over 64 GiB declared",
         [](const fs::path& p) {
             RawZipWriter zip;
             // Sixteen entries of 0xFFFFFFFE bytes come to 32 bytes under 64 GiB, so the
             // seventeenth is needed to pass it. Each really holds one byte, which on its own
             // would be refused as shorter than declared; the expected error therefore needs the
             // declared total to be checked before any data is unpacked.
             for (int i = 0; i < 17; ++i) {
                 RawZipEntry big("big" + std::to_string(i), "x", true);
                 big.declared_size = 0xFFFFFFFE;  // 0xFFFFFFFF would announce ZIP64 sizes
                 zip.add(big);
             }
             zip.write(p);
         },
         "ManagedOperationTooLarge"},
    };
    // The archive lies outside the root, so writing it does not show up in the snapshots. Each
    // case overwrites the same file, while the root is new every time.
    TempDir outside;
    for (const HostileCase& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir root;
        // With a file already present, the comparison also notices a refusal that removes or
        // changes what was there.
        write_file(root / "keep.txt", "kept");
        const fs::path archive = outside / "hostile.zip";
        c.write(archive);
        const TreeSnapshot before = snapshot(root.path());
        EXPECT_EQ(outcome(extract_zip_on_disk(root.path(), archive)), c.expected);
        EXPECT_EQ(snapshot(root.path()), before);
        EXPECT_EQ(staging_leftovers(root.path()), 0u);
        // These two places lie outside the root, where the snapshot cannot see them: one level
        // above the archive's folder, and the absolute path taken literally.
        EXPECT_FALSE(fs::exists(outside.path().parent_path() / "evil.txt"));
        EXPECT_FALSE(fs::exists("/abs.txt"));
    }
}

TEST(ZipExtraction, WrappingFolderNamedLikeTheArchiveIsDropped) {
    TempDir root, outside;
    RawZipWriter zip;
    zip.folder("Photos/").file("Photos/a.jpg", "jpeg").file("Photos/b/c.txt", "text");
    // The same bytes are stored under two names, so any difference between the results comes from
    // the archive's name alone.
    zip.write(outside / "Photos.zip");
    zip.write(outside / "Holiday.zip");

    auto photos = extract_zip_on_disk(root.path(), outside / "Photos.zip");
    ASSERT_TRUE(photos) << photos.error().log_text();
    EXPECT_EQ(photos->path, root / "Photos");
    auto holiday = extract_zip_on_disk(root.path(), outside / "Holiday.zip");
    ASSERT_TRUE(holiday);
    // The name is taken by now, so the extraction gets a numbered folder beside the first; it
    // neither fails nor merges into it.
    auto again = extract_zip_on_disk(root.path(), outside / "Photos.zip");
    ASSERT_TRUE(again);
    EXPECT_EQ(again->path, root / "Photos (1)");
    EXPECT_EQ(snapshot(root.path()), (TreeSnapshot{
                                         {"Holiday", "dir"},
                                         {"Holiday/Photos", "dir"},
                                         {"Holiday/Photos/a.jpg", "file:jpeg"},
                                         {"Holiday/Photos/b", "dir"},
                                         {"Holiday/Photos/b/c.txt", "file:text"},
                                         {"Photos", "dir"},
                                         {"Photos/a.jpg", "file:jpeg"},
                                         {"Photos/b", "dir"},
                                         {"Photos/b/c.txt", "file:text"},
                                         {"Photos (1)", "dir"},
                                         {"Photos (1)/a.jpg", "file:jpeg"},
                                         {"Photos (1)/b", "dir"},
                                         {"Photos (1)/b/c.txt", "file:text"},
                                     }));
    // The fingerprint handed back must equal one computed afresh from the folder on disk, and it
    // still does after the later extractions.
    EXPECT_EQ(photos->fingerprint, managed_tree_digest(root / "Photos").value());
    EXPECT_EQ(staging_leftovers(root.path()), 0u);
}

TEST(ZipExtraction, AcceptedSpellingsAndLimits) {
    TempDir root, outside;
    RawZipWriter zip;
    // Listing "x/" once after a file has implied it is fine; the refused cases list it twice or in
    // another case. A "." component and a doubled slash are dropped, so "a/./b.txt" lands at
    // a/b.txt and "c//d.txt" at c/d.txt.
    zip.file("x/y.txt", "y").folder("x/").file("a/./b.txt", "b").file("c//d.txt", "d");
    // Both names sit exactly on a limit, one step below the refused 1,025 bytes and 65 components.
    zip.file(name_of_bytes(1024), "long").file(repeat_path(64, "deep.txt"), "deep");
    zip.write(outside / "report.ZIP");
    auto extracted = extract_zip_on_disk(root.path(), outside / "report.ZIP");
    ASSERT_TRUE(extracted) << extracted.error().log_text();
    EXPECT_EQ(extracted->path, root / "report");
    EXPECT_EQ(read_file(root / "report/x/y.txt"), "y");
    EXPECT_EQ(read_file(root / "report/a/b.txt"), "b");
    EXPECT_EQ(read_file(root / "report/c/d.txt"), "d");
    EXPECT_EQ(read_file(root / "report" / name_of_bytes(1024)), "long");
    EXPECT_EQ(read_file(root / "report" / repeat_path(64, "deep.txt")), "deep");
}

TEST(ZipExtraction, ArchiveNamesAndKinds) {
    TempDir root, outside;
    RawZipWriter zip;
    zip.file("a.txt", "a");
    zip.write(outside / "report.zip.bak");
    zip.write(outside / ".zip");
    zip.write(outside / "....zip");
    zip.write(outside / "local-worlds.zip");
    zip.write(outside / "a:b.zip");
    fs::create_directories(outside / "folder.zip");
    // The link leads to an archive that is itself accepted further down, so it is refused for
    // being a link and not for its content.
    fs::create_symlink(outside / "....zip", outside / "link.zip");
    EXPECT_EQ(outcome(extract_zip_on_disk(root.path(), outside / "report.zip.bak")), "UnsupportedManagedArchive");
    EXPECT_EQ(outcome(extract_zip_on_disk(root.path(), outside / ".zip")), "UnsupportedManagedArchive");
    EXPECT_EQ(outcome(extract_zip_on_disk(root.path(), outside / "folder.zip")), "InvalidManagedArchive");
    EXPECT_EQ(outcome(extract_zip_on_disk(root.path(), outside / "link.zip")), "InvalidManagedArchive");
    EXPECT_EQ(outcome(extract_zip_on_disk(root.path(), outside / "missing.zip")), "Io");
    // The program's own top-level names are never taken by an extraction.
    EXPECT_EQ(outcome(extract_zip_on_disk(root.path(), outside / "local-worlds.zip")), "ManagedRootMismatch");
    // This has to come before the accepted archives below, as it shows that none of the refusals
    // left anything behind.
    EXPECT_EQ(snapshot(root.path()), TreeSnapshot{});
    // Without its extension the name is "...", which cannot serve as a folder name, so a fixed
    // name takes its place. In the next one only the colon is replaced.
    auto dots = extract_zip_on_disk(root.path(), outside / "....zip");
    ASSERT_TRUE(dots);
    EXPECT_EQ(dots->path, root / "Extracted ZIP");
    auto colon = extract_zip_on_disk(root.path(), outside / "a:b.zip");
    ASSERT_TRUE(colon);
    EXPECT_EQ(colon->path, root / "a_b");
}

TEST(ZipExtraction, TwoHundredMegabytesOfZerosAndSixtyFiveThousandEntries) {
    TempDir root, outside;
    RawZipWriter zeros;
    zeros.zeros("zeros.bin", 200'000'000);
    zeros.write(outside / "zeros.zip");
    auto big = extract_zip_on_disk(root.path(), outside / "zeros.zip");
    ASSERT_TRUE(big) << big.error().log_text();
    EXPECT_EQ(fs::file_size(root / "zeros/zeros.bin"), 200'000'000u);

    // 65,536 is one more than the 16-bit entry count of a plain ZIP end record can hold, and still
    // below the 100,001 that is refused.
    many_entries(65'536).write(outside / "many.zip");
    auto many = extract_zip_on_disk(root.path(), outside / "many.zip");
    ASSERT_TRUE(many) << many.error().log_text();
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(root / "many/f")) ++count;
    EXPECT_EQ(count, 65'536u);
    EXPECT_EQ(staging_leftovers(root.path()), 0u);
}

TEST(ZipExtraction, AKilledExtractionLeavesItsFolderAbsentOrWhole) {
    TempDir root, outside;
    RawZipWriter zip;
    zip.zeros("zeros.bin", 200'000'000);
    zip.write(outside / "zeros.zip");
    // The delays aim at different moments of the extraction, but nothing depends on which one is
    // hit. The root is shared, so a folder finished in one round stays and is checked again in the
    // next.
    for (const int delay_ms : {20, 150, 400}) {
        SCOPED_TRACE(delay_ms);
        const pid_t child = ::fork();
        // This must return before the kill below: with -1 as the process number, kill() would
        // signal every process the user may signal.
        ASSERT_GE(child, 0);
        // The child leaves through _exit, which runs no destructors; a normal return would let its
        // copies of the TempDir objects clean up folders the parent still uses.
        if (child == 0) {
            (void)extract_zip_on_disk(root.path(), outside / "zeros.zip");
            ::_exit(0);
        }
        ::usleep(static_cast<useconds_t>(delay_ms) * 1000);
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        // The child has been waited for, so nothing writes here any more. An empty root passes,
        // and so does a complete folder; one with a short or absent zeros.bin does not.
        for (const auto& entry : fs::directory_iterator(root.path())) {
            // A killed child cannot tidy up after itself, so the program's own folder may remain
            // and is not an extraction result.
            if (entry.path().filename() == ".vantarel") continue;
            EXPECT_EQ(fs::file_size(entry.path() / "zeros.bin"), 200'000'000u) << entry.path();
        }
    }
}

}  // namespace
}  // namespace vantarel::managed_fs
