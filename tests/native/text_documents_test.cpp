// Reading, restoring and saving the user's text documents.

#include "native/text_documents.hpp"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "util/uuid.hpp"

#include <fstream>
#include <iterator>
#include <string>

#include "support/temp_dir.hpp"

namespace vantarel::native {
namespace {

namespace fs = std::filesystem;

// The temporary stream is flushed and closed at the end of the statement, so a read on the next
// line sees all the bytes. Writing to an existing path truncates that file in place, which keeps
// its inode; the session tests rely on this when they change a file behind a session's back.
void write(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// Binary mode and stream-buffer iterators keep NUL bytes, CR and whitespace exactly as stored. A
// path that cannot be opened gives an empty string, the same result as an empty file.
std::string read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The verdict comes from the name, without touching the disk. An unknown, missing, empty or
// undecodable extension counts as text, and `photo.JPG` shows that the comparison ignores case.
TEST(TextDocumentNameTest, RefusesKnownBinaryExtensionsOnly) {
    struct Case {
        const char* name;
        bool text;
    };
    for (const Case c : {Case{"notes", true}, Case{"data.csv", true}, Case{"main.rs", true}, Case{"a.cpp", true},
                         Case{"photo.JPG", false}, Case{"db.sqlite3", false}, Case{"x.docx", false},
                         Case{"bad.\xFF", true}, Case{"trailing.", true}}) {
        EXPECT_EQ(is_text_document_name(c.name), c.text) << c.name;
    }
}

class TextFileTest : public ::testing::Test {
protected:
    // Cases in a loop that keep the default name overwrite the same `doc.txt`, so each read sees
    // just the bytes of its own case.
    Result<TextDocumentFile> read_bytes(const std::string& bytes, const std::string& name = "doc.txt") {
        write(dir / name, bytes);
        return read_text_document_file(dir / name);
    }
    testing::TempDir dir;
};

TEST_F(TextFileTest, DecodesByByteOrderMark) {
    struct Case {
        std::string bytes;
        TextEncoding encoding;
        std::string content;
    };
    // Strings holding NUL bytes are given an explicit length, since a plain literal would end at
    // the first NUL. In the last case the little-endian units are D83D and DE00, a surrogate pair:
    // 0x10000 + (0x3D << 10) + 0x200 = U+1F600, which is F0 9F 98 80 in UTF-8.
    for (const Case& c :
         {Case{"", TextEncoding::Utf8, ""}, Case{"h\xC3\xA9", TextEncoding::Utf8, "h\xC3\xA9"},
          Case{"\xEF\xBB\xBFhi", TextEncoding::Utf8Bom, "hi"},
          Case{std::string("\xFF\xFEh\0i\0", 6), TextEncoding::Utf16Le, "hi"},
          Case{std::string("\xFE\xFF\0h\0i", 6), TextEncoding::Utf16Be, "hi"},
          Case{std::string("\xFF\xFE\x3D\xD8\x00\xDE", 6), TextEncoding::Utf16Le, "\xF0\x9F\x98\x80"}}) {
        auto file = read_bytes(c.bytes);
        ASSERT_TRUE(file) << file.error().log_text();
        EXPECT_EQ(file->encoding, c.encoding);
        EXPECT_EQ(file->content, c.content);
        // The fingerprint covers the raw bytes, mark included, and not the decoded content. Three
        // of the cases decode to "hi", yet each has a fingerprint of its own.
        EXPECT_EQ(file->fingerprint, util::sha256(c.bytes));
    }
}

TEST_F(TextFileTest, RefusesWhatIsNotText) {
    // Every case yields the same error kind, whichever encoding it was read as. UTF-16 is not
    // guessed at: `h\0i\0` would be valid little-endian text, but without a mark it is refused.
    for (const std::string& bytes : {std::string("\xFF\xFEh\0i", 5),         // odd byte count after the mark
                                     std::string("\xFF\xFE\x00\xD8", 4),     // unpaired surrogate
                                     std::string("h\0i\0", 4),               // UTF-16 without a mark
                                     std::string("a\0b", 3),                 // NUL in UTF-8
                                     std::string("\xFE\xFF\0\0", 4),         // a decoded U+0000
                                     std::string("\xC3\x28", 2),             // ill-formed UTF-8
                                     std::string("\xEF\xBB\xBF\xFF", 4)}) {  // ill-formed after the mark
        auto file = read_bytes(bytes);
        ASSERT_FALSE(file);
        EXPECT_EQ(file.error().kind(), ErrorKind::UnsupportedTextEncoding);
    }
}

TEST_F(TextFileTest, LimitIsOneMebibyte) {
    // The limit is inclusive: 1,048,576 bytes are accepted and a single byte more is refused.
    EXPECT_TRUE(read_bytes(std::string(1'048'576, 'a')));
    auto over = read_bytes(std::string(1'048'577, 'a'));
    ASSERT_FALSE(over);
    EXPECT_EQ(over.error().kind(), ErrorKind::TextDocumentTooLarge);
}

// A link is read as the file it leads to; a folder, a FIFO (never waited on) and a link that leads
// nowhere are no file to read.
TEST_F(TextFileTest, RefusesDirectoriesSpecialFilesBrokenLinksAndBinaryNames) {
    // The folder, the pipe and the links all end in `.txt`, so the name check passes them and the
    // refusal has to come from what the path leads to.
    fs::create_directory(dir / "folder.txt");
    EXPECT_EQ(read_text_document_file(dir / "folder.txt").error().kind(), ErrorKind::InvalidFile);
    // Nothing ever opens the pipe for writing, so a plain blocking open for reading would hang the
    // test here instead of failing it.
    ASSERT_EQ(::mkfifo((dir / "pipe.txt").c_str(), 0600), 0);
    EXPECT_EQ(read_text_document_file(dir / "pipe.txt").error().kind(), ErrorKind::InvalidFile);
    write(dir / "real.txt", "x");
    fs::create_symlink(dir / "real.txt", dir / "link.txt");
    const auto linked = read_text_document_file(dir / "link.txt");
    ASSERT_TRUE(linked) << linked.error().log_text();
    EXPECT_EQ(linked->content, "x");
    fs::create_symlink(dir / "gone.txt", dir / "broken.txt");
    EXPECT_EQ(read_text_document_file(dir / "broken.txt").error().kind(), ErrorKind::InvalidFile);
    // The content is readable text, so this refusal rests on the name alone.
    write(dir / "photo.JPG", "x");
    EXPECT_EQ(read_text_document_file(dir / "photo.JPG").error().kind(), ErrorKind::UnsupportedTextDocument);
    // A path with nothing at it is an I/O error, unlike the broken link above, where a directory
    // entry exists but its target does not.
    EXPECT_EQ(read_text_document_file(dir / "missing.txt").error().kind(), ErrorKind::Io);
}

TEST_F(TextFileTest, LineEndingsAreDetectedAndNormalised) {
    struct Case {
        std::string text;
        LineEnding ending;
    };
    // The cases fit a count of breaks in which CR LF is one break of its own. Three CR LF against
    // three LF gives LF, while three against two gives CR LF. One CR LF against one CR gives CR,
    // so CR LF loses both ties. Text without a break counts as LF.
    for (const Case& c : {Case{"a", LineEnding::Lf}, Case{"a\r\nb\r\nc\r\nd\ne\nf\ng", LineEnding::Lf},
                          Case{"a\r\nb\r\nc\r\nd\ne\nf", LineEnding::CrLf}, Case{"a\rb\rc\nd", LineEnding::Cr},
                          Case{"a\r\nb\rc", LineEnding::Cr}}) {
        auto file = read_bytes(c.text);
        ASSERT_TRUE(file);
        EXPECT_EQ(file->line_ending, c.ending) << c.text;
        // Callers see LF breaks alone; `line_ending` is what carries the file's own style through
        // to a later save.
        EXPECT_EQ(file->content.find('\r'), std::string::npos);
    }
}

TEST_F(TextFileTest, NamesAndFormats) {
    struct Case {
        const char* file;
        const char* name;
        records::TextDocumentFormat format;
    };
    // A blank name falls back to "Document", and the tab, a control character, becomes U+FFFD.
    // That literal is split because `b` is a hex digit and would otherwise be read as part of the
    // `\xBD` escape. Extensions are matched without regard to case, but the name keeps its
    // spelling; `.jsonc` is plain text, not JSON.
    for (const Case c : {Case{"   ", "Document", records::TextDocumentFormat::Text},
                         Case{"a\tb.md",
                              "a\xEF\xBF\xBD"
                              "b.md",
                              records::TextDocumentFormat::Markdown},
                         Case{"x.MD", "x.MD", records::TextDocumentFormat::Markdown},
                         Case{"x.jsonc", "x.jsonc", records::TextDocumentFormat::Text},
                         Case{"x.json", "x.json", records::TextDocumentFormat::Json},
                         Case{"x.mdown", "x.mdown", records::TextDocumentFormat::Markdown}}) {
        auto file = read_bytes("x", c.file);
        ASSERT_TRUE(file) << c.file;
        EXPECT_EQ(file->name, c.name);
        EXPECT_EQ(file->format, c.format) << c.file;
    }
}

TEST(RestoreTextTest, WritesTheStyleAndMarkOfTheRead) {
    // Two bytes of mark and three 16-bit units make eight bytes; the LF comes out as the unit
    // 000D.
    EXPECT_EQ(restore_text_document_format("a\nb", TextEncoding::Utf16Be, LineEnding::Cr),
              std::string("\xFE\xFF\x00\x61\x00\x0D\x00\x62", 8));
    // The input mixes CR LF with a lone CR. Both end up as one CR LF, so an existing pair must not
    // be expanded a second time.
    EXPECT_EQ(restore_text_document_format("a\r\nb\rc", TextEncoding::Utf8Bom, LineEnding::CrLf),
              "\xEF\xBB\xBF"
              "a\r\nb\r\nc");
    EXPECT_EQ(restore_text_document_format("\xF0\x9F\x98\x80", TextEncoding::Utf16Le, LineEnding::Lf),
              std::string("\xFF\xFE\x3D\xD8\x00\xDE", 6));
}

TEST_F(TextFileTest, ReadingThenRestoringGivesTheSameBytes) {
    // Each input uses one style of break throughout, which the round trip needs: a mixed file
    // would come back in its detected style. In the UTF-16 CR LF case the bytes are 0D 00 0A 00,
    // so the pair becomes visible only after decoding.
    for (const std::string& bytes : {std::string("\xEF\xBB\xBF"
                                                 "one\r\ntwo\r\nthree"),
                                     std::string("one\ntwo\n"), std::string("one\rtwo\r"),
                                     std::string("\xFF\xFEo\0\r\0\n\0k\0", 10), std::string("\xFE\xFF\0o\0\n\0k", 8)}) {
        auto file = read_bytes(bytes);
        ASSERT_TRUE(file);
        EXPECT_EQ(restore_text_document_format(file->content, file->encoding, file->line_ending), bytes);
    }
}

class TextSessionTest : public ::testing::Test {
protected:
    TextSessionTest() {
        fs::create_directory(dir / "workspace");
        // `canonical` needs an existing path, so the folder is created first. It also resolves
        // links in the temporary path, so paths built from this root are in resolved form.
        state.managed_root = fs::canonical(dir / "workspace");
        // The lambda reads the fixture's `now` at each call, so a test ages its sessions by adding
        // to that member, with no waiting.
        state.text_sessions->now = [this] { return now; };
    }
    fs::path doc(const std::string& name, const std::string& bytes) {
        const auto path = *state.managed_root / name;
        write(path, bytes);
        return path;
    }
    // Saves under the session mutex, which is held until the return. A test that takes the mutex
    // itself therefore releases it before calling this.
    Result<records::TextDocumentDto> save(const std::string& id, const std::string& content) {
        std::lock_guard lock(state.text_sessions->mutex);
        auto saved = write_text_document(*state.text_sessions, state.managed_root, id, content);
        if (!saved) return Unexpected(std::move(saved).error());
        // This has to be an EXPECT: a fatal ASSERT returns without a value and does not compile in
        // a function that returns a result.
        EXPECT_EQ(saved->path.filename().string(), saved->document.name);
        return std::move(saved->document);
    }
    testing::TempDir dir;
    storage::LocalState state;
    std::chrono::steady_clock::time_point now{std::chrono::hours(1000)};
};

TEST_F(TextSessionTest, SavesInTheEncodingAndStyleTheFileHad) {
    for (const std::string& bytes : {std::string("\xEF\xBB\xBF"
                                                 "a\r\nb"),
                                     std::string("a\nb"),
                                     std::string("\xFF\xFE"
                                                 "a\0\r\0\n\0b\0",
                                                 10),
                                     std::string("\xFE\xFF\0a\0\r\0b", 8)}) {
        const auto path = doc("n.txt", bytes);
        auto opened = open_text_document(state, path);
        ASSERT_TRUE(opened) << opened.error().log_text();
        ASSERT_TRUE(opened->editable);
        // The content handed back has LF breaks and no mark, so the unchanged bytes below show
        // that the session supplied both the encoding and the line ending.
        auto saved = save(*opened->edit_session_id, opened->content);
        ASSERT_TRUE(saved) << saved.error().log_text();
        EXPECT_EQ(read(path), bytes);
        // A second save on the same id works only if the session has taken over the state of its
        // own first write; compared with the original read, that write would look like a foreign
        // change.
        auto edited = save(*opened->edit_session_id, "x\ny");
        ASSERT_TRUE(edited) << edited.error().log_text();
        EXPECT_EQ(edited->content, "x\ny");
        EXPECT_EQ(edited->edit_session_id, opened->edit_session_id);
        EXPECT_EQ(read(path), restore_text_document_format("x\ny", read_text_document_file(path)->encoding,
                                                           read_text_document_file(path)->line_ending));
    }
}

TEST_F(TextSessionTest, SessionIdsAreTimeOrderedLowerCaseUuidsThatALookupRefreshes) {
    const auto path = doc("n.txt", "x");
    const auto first = open_text_document(state, path);
    const auto second = open_text_document(state, path);
    ASSERT_TRUE(first && second);
    const std::string id = *first->edit_session_id;
    ASSERT_EQ(id.size(), 36u);
    // In the 8-4-4-4-12 layout index 14 is the version digit. Index 19 holds the variant, whose
    // top bits 10 allow just 8, 9, a and b.
    EXPECT_EQ(id[14], '7') << id;
    EXPECT_TRUE(id[19] == '8' || id[19] == '9' || id[19] == 'a' || id[19] == 'b') << id;
    EXPECT_EQ(id, util::Uuid::parse(id)->to_string()) << "lower case";
    EXPECT_NE(id, *second->edit_session_id) << "each opening is a session of its own";

    // A lookup (as a recovery draft does) refreshes the session; a save after it counts from there.
    now += std::chrono::seconds(7'000);
    {
        // The enclosing block ends the lock before `save` takes the same mutex.
        std::lock_guard lock(state.text_sessions->mutex);
        const auto found = lookup_edit_session(*state.text_sessions, id);
        ASSERT_TRUE(found);
        EXPECT_EQ(found->path, path);
    }
    now += std::chrono::seconds(7'200);  // exactly the lifetime since the lookup: still alive
    EXPECT_TRUE(save(id, "kept"));
    // The second session had no lookup, so its age is 7,000 + 7,200 = 14,200 seconds, while the
    // first was refreshed halfway.
    EXPECT_EQ(save(*second->edit_session_id, "late").error().kind(), ErrorKind::TextDocumentEditSessionExpired);
}

TEST_F(TextSessionTest, OutsideTheWorkspaceIsReadOnly) {
    write(dir / "outside.txt", "x");
    auto opened = open_text_document(state, dir / "outside.txt");
    ASSERT_TRUE(opened);
    // Reading still succeeds outside the managed root; what is withheld is the edit session, and
    // without its id there is nothing to save with.
    EXPECT_FALSE(opened->editable);
    EXPECT_FALSE(opened->edit_session_id);
}

TEST_F(TextSessionTest, RefusesStaleUnknownAndExpiredSessions) {
    const auto path = doc("n.md", "before");
    auto opened = open_text_document(state, path);
    ASSERT_TRUE(opened);
    const std::string id = *opened->edit_session_id;

    // A malformed id and a well-formed but unknown one are reported just like an expired session,
    // so a caller has one case to handle.
    EXPECT_EQ(save("not-a-uuid", "x").error().kind(), ErrorKind::TextDocumentEditSessionExpired);
    EXPECT_EQ(save("2f0c8f5e-4f0e-4d38-9c43-8c3b1f6a1e20", "x").error().kind(),
              ErrorKind::TextDocumentEditSessionExpired);

    write(path, "changed elsewhere");
    // A conflict leaves both the file and the session in place: the same id saves again below once
    // the bytes match.
    EXPECT_EQ(save(id, "mine").error().kind(), ErrorKind::TextDocumentSaveConflict);
    EXPECT_EQ(read(path), "changed elsewhere");

    write(path, "before");  // the same bytes again: the session's read matches once more
    now += std::chrono::seconds(7'000);
    ASSERT_TRUE(save(id, "saved"));
    now += std::chrono::seconds(7'000);  // counted from the last save
    ASSERT_TRUE(save(id, "again"));
    // One second past the 7,200-second lifetime. The two saves before it lie 14,000 seconds after
    // the opening in total, and work because each save restarts the count.
    now += std::chrono::seconds(7'201);
    EXPECT_EQ(save(id, "late").error().kind(), ErrorKind::TextDocumentEditSessionExpired);
    EXPECT_EQ(read(path), "again");
}

TEST_F(TextSessionTest, AReplacedFileWithTheSameBytesIsAConflict) {
    const auto path = doc("n.txt", "same");
    auto opened = open_text_document(state, path);
    ASSERT_TRUE(opened);
    // Written while the original still exists, so the replacement cannot reuse its inode number.
    write(*state.managed_root / "other.txt", "same");
    // The path and the bytes stay equal while the inode changes, so a fingerprint comparison alone
    // would let this save through. The session also has to recognise the file itself.
    fs::rename(*state.managed_root / "other.txt", path);
    EXPECT_EQ(save(*opened->edit_session_id, "mine").error().kind(), ErrorKind::TextDocumentSaveConflict);
    EXPECT_EQ(read(path), "same");
}

TEST_F(TextSessionTest, RefusedContentLeavesTheFileUntouched) {
    const auto path = doc("n.txt", "a\r\nb");
    auto opened = open_text_document(state, path);
    ASSERT_TRUE(opened);
    EXPECT_EQ(save(*opened->edit_session_id, std::string("a\0b", 3)).error().kind(),
              ErrorKind::InvalidTextDocumentContent);
    // 600,000 line feeds become 1,200,000 bytes of CR LF.
    EXPECT_EQ(save(*opened->edit_session_id, std::string(600'000, '\n')).error().kind(),
              ErrorKind::TextDocumentTooLarge);
    EXPECT_EQ(read(path), "a\r\nb");
    // The document must be the sole entry, so a refused save may not leave a temporary file beside
    // it.
    for (const auto& entry : fs::directory_iterator(*state.managed_root)) EXPECT_EQ(entry.path(), path);
}

TEST_F(TextSessionTest, NoWorkspaceMeansReadOnly) {
    const auto path = doc("n.txt", "x");
    auto opened = open_text_document(state, path);
    ASSERT_TRUE(opened);
    // `save` passes the fixture's root, so this test calls the writer directly with no root and
    // takes the lock itself. The session is valid, having been opened while a workspace was set;
    // the missing root alone causes the refusal.
    std::lock_guard lock(state.text_sessions->mutex);
    EXPECT_EQ(write_text_document(*state.text_sessions, std::nullopt, *opened->edit_session_id, "y").error().kind(),
              ErrorKind::ReadOnlySource);
}

TEST_F(TextSessionTest, TheOldestOf256SessionsMakesRoom) {
    const auto path = doc("n.txt", "x");
    auto first = open_text_document(state, path);
    ASSERT_TRUE(first);
    for (int i = 0; i < 256; ++i) {
        // Distinct times make the first session clearly the oldest. Only 256 seconds pass in all,
        // far below the lifetime, so its loss comes from the cap and not from expiry.
        now += std::chrono::seconds(1);
        ASSERT_TRUE(open_text_document(state, path));
    }
    EXPECT_EQ(state.text_sessions->sessions.size(), 256u);
    EXPECT_EQ(save(*first->edit_session_id, "y").error().kind(), ErrorKind::TextDocumentEditSessionExpired);
}

}  // namespace
}  // namespace vantarel::native
