#pragma once
// Text documents of the user: which files count as text, reading one safely (size limit, encoding by
// byte-order mark, line breaks normalised to LF), writing edited text back in the style it was read in,
// and the edit sessions that tie a save to the bytes that were read.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "error/result.hpp"
#include "records/commands/box_records.hpp"
#include "storage/state/local_state.hpp"
#include "util/sha.hpp"

namespace vantarel::native {

using storage::LineEnding;
using storage::TextEditSession;
using storage::TextEditSessions;
using storage::TextEncoding;

inline constexpr std::uint64_t kMaxTextDocumentBytes = 1'048'576;
inline constexpr std::size_t kMaxTextEditSessions = 256;
inline constexpr std::chrono::seconds kTextEditSessionLifetime{7'200};
inline constexpr std::size_t kTextDocumentNameScalars = 120;
inline constexpr std::string_view kUnnamedTextDocument = "Document";

struct TextDocumentFile {
    std::string name;
    std::string content;  // line breaks as LF
    records::TextDocumentFormat format = records::TextDocumentFormat::Text;
    TextEncoding encoding = TextEncoding::Utf8;
    LineEnding line_ending = LineEnding::Lf;
    util::Sha256Digest fingerprint{};  // of the bytes as read
    std::optional<std::string> identity_kind;
    std::optional<std::string> identity_value;
};

// Refused only for extensions known to be binary (images, archives, office files, ...).
bool is_text_document_name(const std::filesystem::path& path);

// UnsupportedTextDocument, InvalidFile (a directory or a link), TextDocumentTooLarge (over 1 MiB, also
// when the file grew while read), UnsupportedTextEncoding (not decodable, or holding U+0000), Io.
Result<TextDocumentFile> read_text_document_file(const std::filesystem::path& path);

// The bytes to write for edited text: its line breaks in `line_ending`, encoded with the mark of
// `encoding`. Not limited here.
std::string restore_text_document_format(std::string_view text, TextEncoding encoding, LineEnding line_ending);

// Reads a document; when it lies below the managed root (path gate passed) opens an edit session.
Result<records::TextDocumentDto> open_text_document(const storage::LocalState& state,
                                                    const std::filesystem::path& path);

// What a recovery draft needs of an edit session: the document's path as it was read and the digest of
// the version the session holds.
struct EditSessionLookup {
    std::filesystem::path path;
    util::Sha256Digest fingerprint{};
};
// Finds the session (any written form of its id) after removing idle ones, and restarts its lifetime.
// Malformed, unknown or expired: TextDocumentEditSessionExpired. The caller holds `sessions.mutex`.
Result<EditSessionLookup> lookup_edit_session(TextEditSessions& sessions, std::string_view session_id);

// A saved document as it now stands, with the file it was written to.
struct SavedTextDocument {
    records::TextDocumentDto document;
    std::filesystem::path path;
};

// Saves through a session: the file must still hold the bytes (and identity) the session read; the new
// bytes replace it through a temporary sibling. The caller holds `sessions.mutex` for the whole call.
Result<SavedTextDocument> write_text_document(TextEditSessions& sessions,
                                              const std::optional<std::filesystem::path>& managed_root,
                                              std::string_view session_id, std::string_view content);

}  // namespace vantarel::native
