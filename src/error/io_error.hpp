#pragma once
// Operating-system I/O failures: the error number (errno) when there is one, its category, and the
// texts the logs and messages show for it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace vantarel {

// Categories of I/O failure. The order is the category table's order.
enum class IoKind : std::uint8_t {
    NotFound,
    PermissionDenied,
    ConnectionRefused,
    ConnectionReset,
    HostUnreachable,
    NetworkUnreachable,
    ConnectionAborted,
    NotConnected,
    AddrInUse,
    AddrNotAvailable,
    NetworkDown,
    BrokenPipe,
    AlreadyExists,
    WouldBlock,
    NotADirectory,
    IsADirectory,
    DirectoryNotEmpty,
    ReadOnlyFilesystem,
    FilesystemLoop,
    StaleNetworkFileHandle,
    InvalidInput,
    InvalidData,
    TimedOut,
    WriteZero,
    StorageFull,
    NotSeekable,
    QuotaExceeded,
    FileTooLarge,
    ResourceBusy,
    ExecutableFileBusy,
    Deadlock,
    CrossesDevices,
    TooManyLinks,
    InvalidFilename,
    ArgumentListTooLong,
    Interrupted,
    Unsupported,
    UnexpectedEof,
    OutOfMemory,
    InProgress,
    Other,
    Uncategorized,
};

inline constexpr std::size_t kIoKindCount = 42;

// "PermissionDenied": shown in user messages.
std::string_view io_kind_name(IoKind kind);
// "permission denied": shown in log texts.
std::string_view io_kind_description(IoKind kind);

// The category of an errno value; numbers without a category are Uncategorized.
IoKind classify_errno(int errno_value);

// Rules that other systems key on their own error numbers are keyed on these errno classes here.
bool is_access_denied_errno(int errno_value);  // EACCES, EPERM
bool is_busy_errno(int errno_value);           // EBUSY, ETXTBSY
bool is_storage_full_errno(int errno_value);   // ENOSPC, EDQUOT

class IoError {
public:
    // Only for containers that need a default value; producers use the factories below.
    IoError() : IoError(std::nullopt, IoKind::Other, {}) {}
    // A failure reported by the operating system; the category comes from the number.
    static IoError from_errno(int errno_value);
    // The calling thread's current errno.
    static IoError last_os_error();
    // A std::error_code from the standard library: system and generic codes keep their number.
    static IoError from_error_code(const std::error_code& code);
    // A failure without an operating-system number: the producer names its category and text.
    static IoError custom(IoKind kind, std::string message);

    std::optional<std::int32_t> raw_os_error() const { return raw_os_error_; }
    IoKind kind() const { return kind_; }

    // "No such file or directory (os error 2)", or the custom text, or the category description.
    std::string display() const;
    // Os { code: 2, kind: NotFound, message: "No such file or directory" } / Custom { … } / Kind(…).
    std::string debug() const;

private:
    IoError(std::optional<std::int32_t> raw, IoKind kind, std::string message)
        : raw_os_error_(raw), kind_(kind), message_(std::move(message)) {}
    std::optional<std::int32_t> raw_os_error_;
    IoKind kind_;
    std::string message_;  // custom failures only
};

}  // namespace vantarel
