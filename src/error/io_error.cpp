/*
 * Maps errno values to I/O categories and renders failures as text for messages and debug output.
 * The factories settle the number, category and custom text once; display() and debug() then pick
 * the form from what is present, with the number taking precedence over the text and the text over
 * the bare category. The category texts come from one table indexed by the enum value, and system
 * messages are looked up only when a failure is rendered.
 */
#include "error/io_error.hpp"

#include <cerrno>
#include <cstring>

#include "error/safe_text.hpp"
#include "util/unicode.hpp"

namespace vantarel {
namespace {

struct KindText {
    std::string_view name;
    std::string_view description;
};

// Rows are matched to IoKind by position alone. A kind added or moved in the enum needs the same
// change here and in kIoKindCount; two swapped rows would still compile but give both kinds the
// wrong texts.
constexpr KindText kKindTexts[kIoKindCount] = {
    {"NotFound", "entity not found"},
    {"PermissionDenied", "permission denied"},
    {"ConnectionRefused", "connection refused"},
    {"ConnectionReset", "connection reset"},
    {"HostUnreachable", "host unreachable"},
    {"NetworkUnreachable", "network unreachable"},
    {"ConnectionAborted", "connection aborted"},
    {"NotConnected", "not connected"},
    {"AddrInUse", "address in use"},
    {"AddrNotAvailable", "address not available"},
    {"NetworkDown", "network down"},
    {"BrokenPipe", "broken pipe"},
    {"AlreadyExists", "entity already exists"},
    {"WouldBlock", "operation would block"},
    {"NotADirectory", "not a directory"},
    {"IsADirectory", "is a directory"},
    {"DirectoryNotEmpty", "directory not empty"},
    {"ReadOnlyFilesystem", "read-only filesystem or storage medium"},
    {"FilesystemLoop", "filesystem loop or indirection limit (e.g. symlink loop)"},
    {"StaleNetworkFileHandle", "stale network file handle"},
    {"InvalidInput", "invalid input parameter"},
    {"InvalidData", "invalid data"},
    {"TimedOut", "timed out"},
    {"WriteZero", "write zero"},
    {"StorageFull", "no storage space"},
    {"NotSeekable", "seek on unseekable file"},
    {"QuotaExceeded", "quota exceeded"},
    {"FileTooLarge", "file too large"},
    {"ResourceBusy", "resource busy"},
    {"ExecutableFileBusy", "executable file busy"},
    {"Deadlock", "deadlock"},
    {"CrossesDevices", "cross-device link or rename"},
    {"TooManyLinks", "too many links"},
    {"InvalidFilename", "invalid filename"},
    {"ArgumentListTooLong", "argument list too long"},
    {"Interrupted", "operation interrupted"},
    {"Unsupported", "unsupported"},
    {"UnexpectedEof", "unexpected end of file"},
    {"OutOfMemory", "out of memory"},
    {"InProgress", "in progress"},
    {"Other", "other error"},
    {"Uncategorized", "uncategorized error"},
};

// The value is used directly as an index, so it must be one of the declared enumerators.
const KindText& texts(IoKind kind) { return kKindTexts[static_cast<std::size_t>(kind)]; }

std::string os_message(int errno_value) {
    char buffer[256];
    // GNU strerror_r returns the text (possibly a static one instead of the buffer).
    const char* text = strerror_r(errno_value, buffer, sizeof buffer);
    // The text may lie in the local buffer, so it has to become an owned string before this
    // function returns.
    return util::utf8_lossy(text);
}

}  // namespace

std::string_view io_kind_name(IoKind kind) { return texts(kind).name; }
std::string_view io_kind_description(IoKind kind) { return texts(kind).description; }

// The errno classes of Linux; one table, so every rule that looks at a category agrees.
IoKind classify_errno(int e) {
    // Several numbers can share a kind, as EACCES and EPERM do, so the number cannot be recovered
    // from the kind. InvalidData, WriteZero, UnexpectedEof and Other are not produced here; they
    // describe failures without an errno. A number not listed, such as EIO, ends up as
    // Uncategorized.
    switch (e) {
    case E2BIG: return IoKind::ArgumentListTooLong;
    case EADDRINUSE: return IoKind::AddrInUse;
    case EADDRNOTAVAIL: return IoKind::AddrNotAvailable;
    case EBUSY: return IoKind::ResourceBusy;
    case ECONNABORTED: return IoKind::ConnectionAborted;
    case ECONNREFUSED: return IoKind::ConnectionRefused;
    case ECONNRESET: return IoKind::ConnectionReset;
    case EDEADLK: return IoKind::Deadlock;
    case EDQUOT: return IoKind::QuotaExceeded;
    case EEXIST: return IoKind::AlreadyExists;
    case EFBIG: return IoKind::FileTooLarge;
    case EHOSTUNREACH: return IoKind::HostUnreachable;
    case EINTR: return IoKind::Interrupted;
    case EINVAL: return IoKind::InvalidInput;
    case EISDIR: return IoKind::IsADirectory;
    case ELOOP: return IoKind::FilesystemLoop;
    case ENOENT: return IoKind::NotFound;
    case ENOMEM: return IoKind::OutOfMemory;
    case ENOSPC: return IoKind::StorageFull;
    case ENOSYS: return IoKind::Unsupported;
    case EMLINK: return IoKind::TooManyLinks;
    case ENAMETOOLONG: return IoKind::InvalidFilename;
    case ENETDOWN: return IoKind::NetworkDown;
    case ENETUNREACH: return IoKind::NetworkUnreachable;
    case ENOTCONN: return IoKind::NotConnected;
    case ENOTDIR: return IoKind::NotADirectory;
    case ENOTEMPTY: return IoKind::DirectoryNotEmpty;
    case EPIPE: return IoKind::BrokenPipe;
    case EROFS: return IoKind::ReadOnlyFilesystem;
    case ESPIPE: return IoKind::NotSeekable;
    case ESTALE: return IoKind::StaleNetworkFileHandle;
    case ETIMEDOUT: return IoKind::TimedOut;
    case ETXTBSY: return IoKind::ExecutableFileBusy;
    case EXDEV: return IoKind::CrossesDevices;
    case EINPROGRESS: return IoKind::InProgress;
    case EACCES:
    case EPERM: return IoKind::PermissionDenied;
    case EAGAIN: return IoKind::WouldBlock;  // EWOULDBLOCK is the same number on Linux
    default: return IoKind::Uncategorized;
    }
}

bool is_access_denied_errno(int e) { return e == EACCES || e == EPERM; }
bool is_busy_errno(int e) { return e == EBUSY || e == ETXTBSY; }
// Wider than the StorageFull kind: EDQUOT is classified as QuotaExceeded, yet counts as full here
// because the user faces the same lack of space.
bool is_storage_full_errno(int e) { return e == ENOSPC || e == EDQUOT; }

IoError IoError::from_errno(int errno_value) { return IoError(errno_value, classify_errno(errno_value), {}); }

// Call this directly after the failing operation, since any library call in between may overwrite
// errno.
IoError IoError::last_os_error() { return from_errno(errno); }

IoError IoError::from_error_code(const std::error_code& code) {
    // On Linux the values of both categories are errno numbers, so they can go through the same
    // classification. A value from another category could collide with an unrelated errno, so only
    // its text is kept, under the kind Other.
    if (code.category() == std::system_category() || code.category() == std::generic_category())
        return from_errno(code.value());
    return custom(IoKind::Other, util::utf8_lossy(code.message()));
}

// An empty message is allowed: display() then falls back to the category description and debug()
// to the Kind(...) form.
IoError IoError::custom(IoKind kind, std::string message) { return IoError(std::nullopt, kind, std::move(message)); }

std::string IoError::display() const {
    // Tested for presence, not for a nonzero value, so even number 0 is rendered as an
    // operating-system error.
    if (raw_os_error_) return os_message(*raw_os_error_) + " (os error " + std::to_string(*raw_os_error_) + ")";
    if (!message_.empty()) return message_;
    return std::string(io_kind_description(kind_));
}

std::string IoError::debug() const {
    if (raw_os_error_) {
        return "Os { code: " + std::to_string(*raw_os_error_) + ", kind: " + std::string(io_kind_name(kind_)) +
               ", message: " + safe_text::quoted(os_message(*raw_os_error_)) + " }";
    }
    // For example, kind InvalidData with the text bad header gives Custom { kind: InvalidData,
    // error: "bad header" }; with no text the result is Kind(InvalidData).
    if (!message_.empty()) {
        return "Custom { kind: " + std::string(io_kind_name(kind_)) + ", error: " + safe_text::quoted(message_) + " }";
    }
    return "Kind(" + std::string(io_kind_name(kind_)) + ")";
}

}  // namespace vantarel
