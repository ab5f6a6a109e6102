/*
 * Prepares and checks the details of an export: a proposed file name, a destination outside the
 * included sources, and a media type with the integrity entry that carries it. The destination
 * check resolves real paths on disk and only reads; it creates nothing. The other functions work
 * on their arguments alone.
 */
#include "package/export/export_checks.hpp"

#include <sys/stat.h>

#include <system_error>

#include "error/storage_error.hpp"
#include "package/import_staging.hpp"
#include "util/unicode.hpp"

namespace vantarel::package {
namespace fs = std::filesystem;

namespace {

CoreError invalid_destination(std::string_view role, const fs::path& path, std::string message) {
    return CoreError(StorageIoError::for_path("export", "validate_destination", role, path,
                                              IoError::custom(IoKind::InvalidInput, std::move(message))));
}

// `path` is `base` or lies below it, compared component by component.
bool is_at_or_below(const fs::path& path, const fs::path& base) {
    // Whole components are compared, not characters: /a/bc is not below /a/b, although the text
    // begins the same way.
    auto p = path.begin();
    for (auto b = base.begin(); b != base.end(); ++b, ++p) {
        if (b->empty()) continue;  // a trailing separator
        // A path that runs out first lies above the base, not below it.
        if (p == path.end() || *p != *b) return false;
    }
    return true;
}

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

std::string whitespace_to_hyphens(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        const auto step = util::decode_utf8_step(text, pos);
        // A step of length 0 still advances one byte, so the loop ends on malformed input too;
        // such bytes are copied unchanged. A white-space character of several bytes becomes a
        // single "-", and two spaces become "--".
        const std::size_t length = step.length ? step.length : 1;
        if (step.valid && util::is_white_space(step.scalar))
            out.push_back('-');
        else
            out.append(text.substr(pos, length));
        pos += length;
    }
    return out;
}

std::string sanitize_export_file_name(std::string_view world_name) {
    return whitespace_to_hyphens(sanitize_import_folder_name(world_name)) + ".vantarel";
}

Result<void> validate_export_destination(const fs::path& destination,
                                         const std::vector<IncludedSourceContent>& sources) {
    const fs::path parent = destination.parent_path();
    // A bare file name such as "x.vantarel" has an empty parent and is refused, not taken as
    // relative to the working directory.
    if (parent.empty()) return Unexpected(invalid_destination("destination", destination, "destination has no parent"));
    std::error_code ec;
    const fs::path canonical_parent = fs::canonical(parent, ec);
    if (ec)
        return Unexpected(CoreError(StorageIoError::for_path(
            "export", "canonicalize_destination", "destination directory", parent, IoError::from_error_code(ec))));
    const fs::path name = destination.filename();
    // A trailing slash leaves an empty name, and "." or ".." would make the joined path mean a
    // directory instead of a new entry in the parent.
    if (name.empty() || name == "." || name == "..")
        return Unexpected(invalid_destination("destination", destination, "invalid destination name"));
    // Only the parent is resolved, because the destination itself need not exist yet. Links in the
    // parent are gone after this, so the path can be compared with the canonical sources.
    const fs::path effective = canonical_parent / name;
    struct stat destination_st {};
    // stat follows links, so an existing destination that links to a source file yields that
    // file's device and inode, which the comparison below catches even when the paths differ.
    const bool destination_exists = ::stat(effective.c_str(), &destination_st) == 0;

    for (const auto& source : sources) {
        const fs::path canonical_source = fs::canonical(source.native_path, ec);
        if (ec) return Unexpected(CoreError(ErrorKind::SourceUnavailable));
        bool inside = false;
        if (source.kind == records::SourceKind::File) {
            struct stat source_st {};
            inside = effective == canonical_source ||
                     (destination_exists && ::stat(canonical_source.c_str(), &source_st) == 0 &&
                      source_st.st_dev == destination_st.st_dev && source_st.st_ino == destination_st.st_ino);
        } else {
            inside = is_at_or_below(effective, canonical_source);
        }
        if (inside) return Unexpected(CoreError(ErrorKind::WorldPackageDestinationInsideSource));
    }
    return {};
}

std::string_view content_media_type(std::string_view archive_path) {
    // Without a slash rfind gives npos, and npos + 1 wraps to 0, which keeps the whole path as the
    // name.
    const std::string_view name = archive_path.substr(archive_path.rfind('/') + 1);
    const std::size_t dot = name.rfind('.');
    // A leading dot marks no extension, so ".png" gets the general type, while "Report.PDF" is
    // lower-cased to "pdf" and "a.tar.gz" is judged by "gz".
    if (dot == std::string_view::npos || dot == 0) return "application/octet-stream";
    std::string extension;
    for (char c : name.substr(dot + 1)) extension.push_back(ascii_lower(c));
    if (!util::is_valid_utf8(extension)) return "application/octet-stream";
    if (extension == "md" || extension == "txt") return "text/plain";
    if (extension == "json") return "application/json";
    if (extension == "pdf") return "application/pdf";
    if (extension == "png") return "image/png";
    if (extension == "jpg" || extension == "jpeg") return "image/jpeg";
    if (extension == "webp") return "image/webp";
    if (extension == "mp3") return "audio/mpeg";
    if (extension == "wav") return "audio/wav";
    if (extension == "mp4") return "video/mp4";
    if (extension == "webm") return "video/webm";
    return "application/octet-stream";
}

std::optional<records::package::IntegrityFileBlueprint> content_file_integrity_entry(const IncludedSourceEntry& entry) {
    // A file without a digest gets no entry either, since the digest is dereferenced below.
    if (entry.is_directory || !entry.sha256) return std::nullopt;
    return records::package::IntegrityFileBlueprint{
        entry.archive_path, std::string(content_media_type(entry.archive_path)), entry.size_bytes, *entry.sha256};
}

}  // namespace vantarel::package
