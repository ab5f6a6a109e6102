#include "native/text_documents.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "error/io_error.hpp"
#include "error/safe_text.hpp"
#include "managed_fs/managed_paths.hpp"
#include "managed_fs/managed_text_files.hpp"
#include "native/display_names.hpp"
#include "platform/readable_files.hpp"
#include "storage/posters/posters.hpp"
#include "storage/registration/source_registration.hpp"
#include "util/unicode.hpp"
#include "util/uuid.hpp"

namespace vantarel::native {
namespace {

namespace fs = std::filesystem;

Unexpected<CoreError> io_failure(int errno_value) {
    return Unexpected(CoreError::io(IoError::from_errno(errno_value)));
}

// The text after the last dot of the final component; none without one.
std::optional<std::string> extension_as_written(const fs::path& path) {
    const std::string name = path.filename().string();
    const auto dot = name.rfind('.');
    if (dot == std::string::npos || dot + 1 == name.size()) return std::nullopt;
    return name.substr(dot + 1);
}

records::TextDocumentFormat format_of(const fs::path& path) {
    const auto extension = extension_as_written(path);
    if (!extension) return records::TextDocumentFormat::Text;
    const std::string lowered = safe_text::ascii_lower(*extension);
    if (lowered == "md" || lowered == "mdown" || lowered == "markdown") return records::TextDocumentFormat::Markdown;
    if (lowered == "json") return records::TextDocumentFormat::Json;
    return records::TextDocumentFormat::Text;
}

std::string display_name_of(const fs::path& path) {
    if (!path.has_filename()) return std::string(kUnnamedTextDocument);
    const std::string cleaned = clean_display_text(path.filename().string(), kTextDocumentNameScalars);
    const auto trimmed = util::trim_white_space(cleaned);
    if (trimmed.empty()) return std::string(kUnnamedTextDocument);
    return std::string(trimmed);
}

LineEnding detect_line_ending(std::string_view text) {
    std::size_t pairs = 0, lone_cr = 0, lone_lf = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            ++pairs;
            ++i;
        } else if (text[i] == '\r') {
            ++lone_cr;
        } else if (text[i] == '\n') {
            ++lone_lf;
        }
    }
    if (lone_cr < pairs && lone_lf < pairs) return LineEnding::CrLf;
    if (lone_lf < lone_cr) return LineEnding::Cr;
    return LineEnding::Lf;
}

std::string normalize_line_breaks(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            out.push_back('\n');
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

Result<std::string> decode_utf16(std::string_view bytes, bool little_endian) {
    if (bytes.size() % 2 != 0) return fail(ErrorKind::UnsupportedTextEncoding);
    std::u16string units(bytes.size() / 2, u'\0');
    for (std::size_t i = 0; i < units.size(); ++i) {
        const auto first = static_cast<unsigned char>(bytes[2 * i]);
        const auto second = static_cast<unsigned char>(bytes[2 * i + 1]);
        units[i] = static_cast<char16_t>(little_endian ? (second << 8 | first) : (first << 8 | second));
    }
    auto text = util::utf16_to_utf8(units);
    if (!text) return fail(ErrorKind::UnsupportedTextEncoding);
    return std::move(text).value();
}

struct Decoded {
    std::string text;
    TextEncoding encoding = TextEncoding::Utf8;
};

Result<Decoded> decode_text(std::string_view bytes) {
    Decoded out;
    if (bytes.starts_with("\xEF\xBB\xBF")) {
        out.encoding = TextEncoding::Utf8Bom;
        out.text = bytes.substr(3);
    } else if (bytes.starts_with("\xFF\xFE")) {
        out.encoding = TextEncoding::Utf16Le;
        out.text = VANTAREL_TRY(decode_utf16(bytes.substr(2), true));
    } else if (bytes.starts_with("\xFE\xFF")) {
        out.encoding = TextEncoding::Utf16Be;
        out.text = VANTAREL_TRY(decode_utf16(bytes.substr(2), false));
    } else {
        out.text = bytes;
    }
    if (!util::is_valid_utf8(out.text)) return fail(ErrorKind::UnsupportedTextEncoding);
    if (out.text.find('\0') != std::string::npos) return fail(ErrorKind::UnsupportedTextEncoding);
    return out;
}

// At most one byte past the limit, so that a file that grew since its metadata was read is caught.
Result<std::string> read_bounded(int fd, std::uint64_t expected_size) {
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(expected_size));
    std::array<char, 65536> buffer{};
    while (bytes.size() <= kMaxTextDocumentBytes) {
        const std::size_t want = std::min<std::size_t>(buffer.size(), kMaxTextDocumentBytes + 1 - bytes.size());
        const ssize_t got = ::read(fd, buffer.data(), want);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return io_failure(errno);
        if (got == 0) break;
        bytes.append(buffer.data(), static_cast<std::size_t>(got));
    }
    if (bytes.size() > kMaxTextDocumentBytes) return fail(ErrorKind::TextDocumentTooLarge);
    return bytes;
}

std::optional<std::string> present(std::string text) {
    if (text.empty()) return std::nullopt;
    return text;
}

records::TextDocumentDto document_record(TextDocumentFile file, std::optional<std::string> session_id) {
    records::TextDocumentDto dto;
    dto.name = std::move(file.name);
    dto.content = std::move(file.content);
    dto.format = file.format;
    dto.editable = session_id.has_value();
    dto.edit_session_id = std::move(session_id);
    return dto;
}

void remove_expired(TextEditSessions& sessions, std::chrono::steady_clock::time_point now) {
    std::erase_if(sessions.sessions,
                  [&](const auto& entry) { return now - entry.second.stamp > kTextEditSessionLifetime; });
}

void renew(TextEditSession& session, const TextDocumentFile& file) {
    session.digest = file.fingerprint;
    session.identity_kind = file.identity_kind;
    session.identity_value = file.identity_value;
    session.encoding = file.encoding;
    session.line_ending = file.line_ending;
}

}  // namespace

bool is_text_document_name(const fs::path& path) {
    const auto extension = extension_as_written(path);
    if (!extension || !util::is_valid_utf8(*extension)) return true;
    // Every name reads as text unless it names a well-known binary format.
    return !storage::is_known_binary_extension(safe_text::ascii_lower(*extension));
}

Result<TextDocumentFile> read_text_document_file(const fs::path& path) {
    if (!is_text_document_name(path)) return fail(ErrorKind::UnsupportedTextDocument);
    // A link is read as the file it leads to; a folder, FIFO, socket or device, or a link that leads
    // nowhere, is no file to read, and none of them is ever waited on.
    auto opened = platform::open_readable_file(path, true);
    if (!opened) return opened.error().not_regular ? fail(ErrorKind::InvalidFile) : io_failure(opened.error().error);
    const auto size = static_cast<std::uint64_t>(opened->info.st_size);
    if (size > kMaxTextDocumentBytes) return fail(ErrorKind::TextDocumentTooLarge);
    const std::string bytes = VANTAREL_TRY(read_bounded(opened->handle.get(), size));

    TextDocumentFile file;
    file.fingerprint = util::sha256(bytes);
    auto locator = VANTAREL_TRY(storage::resolve_source_locator(path, true));
    file.identity_kind = present(std::move(locator.identity_kind));
    file.identity_value = present(std::move(locator.identity_value));
    auto decoded = VANTAREL_TRY(decode_text(bytes));
    file.name = display_name_of(path);
    file.line_ending = detect_line_ending(decoded.text);
    file.content = normalize_line_breaks(decoded.text);
    file.format = format_of(path);
    file.encoding = decoded.encoding;
    return file;
}

std::string restore_text_document_format(std::string_view text, TextEncoding encoding, LineEnding line_ending) {
    const std::string normalized = normalize_line_breaks(text);
    std::string styled;
    if (line_ending == LineEnding::Lf) {
        styled = normalized;
    } else {
        styled.reserve(normalized.size());
        for (const char c : normalized) {
            if (c != '\n') {
                styled.push_back(c);
            } else if (line_ending == LineEnding::CrLf) {
                styled += "\r\n";
            } else {
                styled.push_back('\r');
            }
        }
    }
    switch (encoding) {
    case TextEncoding::Utf8: return styled;
    case TextEncoding::Utf8Bom: return "\xEF\xBB\xBF" + styled;
    case TextEncoding::Utf16Le:
    case TextEncoding::Utf16Be: {
        const std::u16string units = util::utf8_to_utf16(styled);
        std::string out = encoding == TextEncoding::Utf16Le ? "\xFF\xFE" : "\xFE\xFF";
        out.reserve(2 + 2 * units.size());
        for (const char16_t unit : units) {
            const auto high = static_cast<char>(unit >> 8);
            const auto low = static_cast<char>(unit & 0xFF);
            if (encoding == TextEncoding::Utf16Le) {
                out.push_back(low);
                out.push_back(high);
            } else {
                out.push_back(high);
                out.push_back(low);
            }
        }
        return out;
    }
    }
    return styled;
}

Result<records::TextDocumentDto> open_text_document(const storage::LocalState& state, const fs::path& path) {
    TextEditSessions& sessions = *state.text_sessions;
    std::lock_guard lock(sessions.mutex);
    auto file = VANTAREL_TRY(read_text_document_file(path));
    if (!state.managed_root || !managed_fs::resolve_managed_path(*state.managed_root, path, true)) {
        return document_record(std::move(file), std::nullopt);
    }
    const auto now = sessions.now();
    remove_expired(sessions, now);
    while (sessions.sessions.size() >= kMaxTextEditSessions) {
        const auto oldest =
            std::min_element(sessions.sessions.begin(), sessions.sessions.end(),
                             [](const auto& a, const auto& b) { return a.second.stamp < b.second.stamp; });
        sessions.sessions.erase(oldest);
    }
    // Time-ordered identifiers, as every identifier this program makes.
    const util::Uuid id = util::Uuid::new_v7();
    TextEditSession session;
    session.path = path;
    session.stamp = now;
    renew(session, file);
    std::string session_id = id.to_string();
    sessions.sessions.emplace(session_id, std::move(session));
    return document_record(std::move(file), std::move(session_id));
}

Result<EditSessionLookup> lookup_edit_session(TextEditSessions& sessions, std::string_view session_id) {
    const auto parsed = util::Uuid::parse(session_id);
    if (!parsed) return fail(ErrorKind::TextDocumentEditSessionExpired);
    const auto now = sessions.now();
    remove_expired(sessions, now);
    const auto found = sessions.sessions.find(parsed->to_string());
    if (found == sessions.sessions.end()) return fail(ErrorKind::TextDocumentEditSessionExpired);
    found->second.stamp = now;
    return EditSessionLookup{found->second.path, found->second.digest};
}

Result<SavedTextDocument> write_text_document(TextEditSessions& sessions, const std::optional<fs::path>& managed_root,
                                              std::string_view session_id, std::string_view content) {
    const auto parsed = util::Uuid::parse(session_id);
    if (!parsed) return fail(ErrorKind::TextDocumentEditSessionExpired);
    const auto now = sessions.now();
    remove_expired(sessions, now);
    const auto found = sessions.sessions.find(parsed->to_string());
    if (found == sessions.sessions.end()) return fail(ErrorKind::TextDocumentEditSessionExpired);
    TextEditSession& session = found->second;
    if (!managed_root) return fail(ErrorKind::ReadOnlySource);
    const auto path = VANTAREL_TRY(managed_fs::resolve_managed_path(*managed_root, session.path, true));

    const auto current = VANTAREL_TRY(read_text_document_file(path));
    const bool same_identity = !session.identity_kind || (current.identity_kind == session.identity_kind &&
                                                          current.identity_value == session.identity_value);
    if (current.fingerprint != session.digest || !same_identity) return fail(ErrorKind::TextDocumentSaveConflict);
    if (content.find('\0') != std::string_view::npos) return fail(ErrorKind::InvalidTextDocumentContent);
    const std::string bytes = restore_text_document_format(content, session.encoding, session.line_ending);
    if (bytes.size() > kMaxTextDocumentBytes) return fail(ErrorKind::TextDocumentTooLarge);

    // The digest is checked once more right before the rename, so that a change made meanwhile is kept.
    VANTAREL_TRY(managed_fs::replace_file_contents_atomically(*managed_root, session.path, bytes, session.digest));

    auto written = VANTAREL_TRY(read_text_document_file(path));
    renew(session, written);
    session.stamp = now;
    return SavedTextDocument{document_record(std::move(written), parsed->to_string()), path};
}

}  // namespace vantarel::native
