/*
 * Pins the text and retry decisions that storage failures produce, from a raw errno up to the
 * finished message. The first tests check the building blocks: errno to kind, kind to name and
 * description, and path to displayable name. The later ones build whole error records and compare
 * the user message, log line and debug form character by character, so a wording change in the
 * implementation has to be made here too. Records are built with a fixed reference wherever exact
 * text is compared; one test lets the reference be generated.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "error/io_error.hpp"
#include "error/storage_error.hpp"

namespace vantarel {
namespace {

// Passed in place of a generated reference so that complete output strings can be compared for
// equality.
constexpr const char* kRef = "0190a000-0000-7000-8000-000000000000";

TEST(ErrnoCategories, TableClassifiesLinuxErrorNumbers) {
    // Several numbers may share a kind, as EACCES and EPERM do. Uncategorized is expected both for
    // a real number, EIO, and for 99999, which Linux does not define, so an unknown number must
    // still yield a kind.
    const std::pair<int, IoKind> cases[] = {
        {ENOENT, IoKind::NotFound},
        {EACCES, IoKind::PermissionDenied},
        {EPERM, IoKind::PermissionDenied},
        {EBUSY, IoKind::ResourceBusy},
        {ETXTBSY, IoKind::ExecutableFileBusy},
        {ENOSPC, IoKind::StorageFull},
        {EDQUOT, IoKind::QuotaExceeded},
        {EEXIST, IoKind::AlreadyExists},
        {ENOTEMPTY, IoKind::DirectoryNotEmpty},
        {EXDEV, IoKind::CrossesDevices},
        {ELOOP, IoKind::FilesystemLoop},
        {EROFS, IoKind::ReadOnlyFilesystem},
        {EAGAIN, IoKind::WouldBlock},
        {EINTR, IoKind::Interrupted},
        {ETIMEDOUT, IoKind::TimedOut},
        {ENAMETOOLONG, IoKind::InvalidFilename},
        {EIO, IoKind::Uncategorized},
        {EPIPE, IoKind::BrokenPipe},
        {ESTALE, IoKind::StaleNetworkFileHandle},
        {99999, IoKind::Uncategorized},
    };
    // The number is streamed because the kinds alone would not show which row failed.
    for (auto [number, kind] : cases) EXPECT_EQ(classify_errno(number), kind) << number;
}

TEST(ErrnoCategories, NamesAndDescriptions) {
    EXPECT_EQ(io_kind_name(IoKind::InvalidData), "InvalidData");
    EXPECT_EQ(io_kind_description(IoKind::FilesystemLoop), "filesystem loop or indirection limit (e.g. symlink loop)");
    EXPECT_EQ(io_kind_name(IoKind::Uncategorized), "Uncategorized");
    EXPECT_EQ(io_kind_description(IoKind::Uncategorized), "uncategorized error");
}

TEST(SafePath, KeepsOnlyADisplaySafeLastName) {
    // Names that are empty, blank, "." or ".." give the placeholder, while a trailing slash is
    // ignored, so "/home/me/out/" still gives "out". Tabs and invalid bytes become U+FFFD. The
    // limit counts characters, not bytes: 119 x's and two é's keep 119 + 1 = 120 characters, which
    // take 121 bytes. The replacement literal is split before "b" because a hex escape would
    // otherwise absorb that letter as another digit.
    const std::pair<std::string, std::string> cases[] = {
        {"/home/me/Rooms/deep/My room.zip", "My room.zip"},
        {"/", "<selected location>"},
        {"", "<selected location>"},
        {"/home/me/..", "<selected location>"},
        {"/home/me/.", "<selected location>"},
        {"/home/me/out/", "out"},
        {"/tmp/a\tb",
         "a\xEF\xBF\xBD"
         "b"},
        {"/tmp/   ", "<selected location>"},
        {"/tmp/bad\xFFname", "bad\xEF\xBF\xBDname"},
        {std::string("/tmp/") + std::string(200, 'x'), std::string(120, 'x')},
        {std::string("/tmp/") + std::string(119, 'x') + "\xC3\xA9\xC3\xA9", std::string(119, 'x') + "\xC3\xA9"},
    };
    for (const auto& [path, shown] : cases) EXPECT_EQ(safe_path_component(path), shown) << path;
}

// One failure and its expected result. The message stops before the reference sentence, which is
// the same for each row and is appended by the test.
struct MessageCase {
    const char* operation;
    const char* phase;
    IoError error;
    const char* message;
    bool retryable;
};

TEST(StorageIoError, HeadlinesRetryAndDetail) {
    // The headline depends on more than the kind. ENOENT gives three different ones, for opening
    // the selected package, opening a source and cleanup. Permission denied is retryable when it
    // carries errno 13 during replace_destination, but not as a custom error without a number.
    // Such custom errors end in "I/O kind" where the others show "OS error".
    const MessageCase cases[] = {
        {"export", "copy_source", IoError::from_errno(EBUSY),
         "The file or folder is in use. Close the other program and try again. Step: copy_source. OS error: 16.", true},
        {"export", "copy_source", IoError::from_errno(ETXTBSY),
         "The file or folder is in use. Close the other program and try again. Step: copy_source. OS error: 26.", true},
        {"export", "finish_zip", IoError::from_errno(ENOSPC),
         "There is not enough free disk space to finish this operation. Step: finish_zip. OS error: 28.", false},
        {"export", "finish_zip", IoError::from_errno(EDQUOT),
         "There is not enough free disk space to finish this operation. Step: finish_zip. OS error: 122.", false},
        {"export", "replace_destination", IoError::from_errno(EACCES),
         "The system denied this write after Vantarel retried a possible temporary lock. Check folder access, cloud "
         "availability, antivirus, and other programs using this location. Step: replace_destination. OS error: 13.",
         true},
        {"import", "open_selected_package", IoError::custom(IoKind::PermissionDenied, "no"),
         "Vantarel does not have permission to read or write the selected location. Step: open_selected_package. "
         "I/O kind: PermissionDenied.",
         false},
        {"import", "open_selected_package", IoError::from_errno(ENOENT),
         "The selected package is not locally available. Download the cloud item and try again. Step: "
         "open_selected_package. OS error: 2.",
         false},
        {"export", "open_source", IoError::from_errno(ENOENT),
         "Vantarel could not complete this storage operation. Step: open_source. OS error: 2.", false},
        {"export", "cleanup", IoError::from_errno(ENOENT),
         "The operation stopped safely, but temporary data could not be cleaned up. Step: cleanup. OS error: 2.",
         false},
        {"import", "write_extracted_file", IoError::custom(IoKind::InvalidData, "bad"),
         "Vantarel could not complete this storage operation. Step: write_extracted_file. I/O kind: InvalidData.",
         false},
        {"import", "write_extracted_file", IoError::from_errno(EINTR),
         "Vantarel could not complete this storage operation. Step: write_extracted_file. OS error: 4.", true},
        // EIO is not the "access denied" number of other systems: no lock headline, no retry.
        {"export", "write_manifest", IoError::from_errno(EIO),
         "Vantarel could not complete this storage operation. Step: write_manifest. OS error: 5.", false},
    };
    for (const auto& c : cases) {
        // Names the row in each failure below, since the four expectations share their line
        // numbers across rows.
        SCOPED_TRACE(c.message);
        const auto record =
            StorageIoError::from_os_error(c.operation, c.phase, "included source", "/x/y.zip", c.error, kRef);
        EXPECT_EQ(record.user_message(), std::string(c.message) + " Reference: " + kRef + ".");
        EXPECT_EQ(record.retryable, c.retryable);
        EXPECT_EQ(record.cleanup_result, "not_required");
        EXPECT_FALSE(record.object_id.has_value());
    }
}

TEST(StorageIoError, LogTextAndDebugFormWithoutOsNumber) {
    // The quotes in the file name separate the two text forms: the log line prints them as they
    // are, the debug form escapes them. A custom error carries no OS number, so both must show
    // None.
    const auto record = StorageIoError::from_os_error(
        "import", "read_standalone_manifest", "selected package", "/media/\"quoted\".json",
        IoError::custom(IoKind::InvalidData, "stream did not contain valid UTF-8"), kRef);
    // The kind appears here as its description, "invalid data", whereas the debug form uses the
    // name InvalidData.
    EXPECT_EQ(record.log_text(),
              "storage import failed during read_standalone_manifest for selected package \"quoted\".json; "
              "kind=invalid data; raw_os_error=None; retryable=false; correlation_id=0190a000-0000-7000-8000-"
              "000000000000; cleanup=not_required");
    EXPECT_EQ(
        record.debug(),
        "StorageIoError { operation: \"import\", phase: \"read_standalone_manifest\", path_role: \"selected "
        "package\", safe_path: \"\\\"quoted\\\".json\", io_kind: InvalidData, raw_os_error: None, retryable: "
        "false, correlation_id: \"0190a000-0000-7000-8000-000000000000\", object_id: None, cleanup_result: "
        "\"not_required\", source: Custom { kind: InvalidData, error: \"stream did not contain valid UTF-8\" } }");
}

TEST(StorageIoError, ForPathMakesAFreshCorrelationId) {
    // Both calls take identical arguments, so a differing id can only come from generation.
    const auto a = StorageIoError::for_path("export", "cleanup", "temporary file", "/t", IoError::from_errno(ENOENT));
    const auto b = StorageIoError::for_path("export", "cleanup", "temporary file", "/t", IoError::from_errno(ENOENT));
    EXPECT_EQ(a.correlation_id.size(), 36u);
    // Index 14 follows 8 digits, a hyphen, 4 digits and another hyphen, which is where a UUID
    // holds its version.
    EXPECT_EQ(a.correlation_id[14], '7');
    EXPECT_NE(a.correlation_id, b.correlation_id);
}

TEST(StorageDatabaseError, CodeRetryAndSafeMessage) {
    // The message holds a newline and a control byte to show where each is cleaned and where it is
    // kept.
    const auto busy = StorageDatabaseError::from_sql_error("3d_object_mutation", "commit_move_or_rotate",
                                                           SqlFailure::engine("5", "database\nis\x01locked"), kRef);
    EXPECT_TRUE(busy.retryable);
    // Each control character becomes one space, which keeps the log entry on a single line.
    EXPECT_EQ(busy.raw_sqlite_error, "database is locked");
    EXPECT_EQ(
        busy.log_text(),
        "database write 3d_object_mutation failed during commit_move_or_rotate; sqlite_code=Some(\"5\"); "
        "raw_sqlite_error=database is locked; retryable=true; correlation_id=0190a000-0000-7000-8000-000000000000");
    // The nested source keeps the original message, with its control characters escaped rather
    // than replaced.
    EXPECT_EQ(busy.debug(),
              "StorageDatabaseError { operation: \"3d_object_mutation\", phase: \"commit_move_or_rotate\", "
              "sqlite_code: Some(\"5\"), raw_sqlite_error: \"database is locked\", retryable: true, correlation_id: "
              "\"0190a000-0000-7000-8000-000000000000\", source: Database(SqliteError { code: Some(\"5\"), message: "
              "\"database\\nis\\u{1}locked\" }) }");

    // A uniqueness conflict is not retryable, in contrast to the locked database above.
    const auto unique = StorageDatabaseError::from_sql_error("import", "commit_database_publication",
                                                             SqlFailure::engine("2067", "UNIQUE"), kRef);
    EXPECT_FALSE(unique.retryable);

    // A failure raised outside the engine has no code, and its 400 characters are cut to 300.
    const auto layer = StorageDatabaseError::from_sql_error("import", "begin_database_publication",
                                                            SqlFailure::layer(std::string(400, 'e')), kRef);
    EXPECT_FALSE(layer.sqlite_code.has_value());
    EXPECT_EQ(layer.raw_sqlite_error, std::string(300, 'e'));
    EXPECT_NE(layer.log_text().find("sqlite_code=None;"), std::string::npos);
}

}  // namespace
}  // namespace vantarel
