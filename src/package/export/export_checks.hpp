#pragma once
// The small checks around an export: the file name the save dialog proposes, the destination that must
// lie outside every included source, and the media type recorded for an included file.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "error/result.hpp"
#include "package/export/included_content.hpp"
#include "records/package/integrity.hpp"

namespace vantarel::package {

// Every Unicode white-space character becomes "-".
std::string whitespace_to_hyphens(std::string_view text);

// The world name as a package file name: the import's folder-name rule, white space as "-", ".vantarel".
std::string sanitize_export_file_name(std::string_view world_name);

// StorageIo (validate_destination, canonicalize_destination), SourceUnavailable for a source that cannot
// be resolved, WorldPackageDestinationInsideSource for a destination that is an included file or lies in
// an included folder.
Result<void> validate_export_destination(const std::filesystem::path& destination,
                                         const std::vector<IncludedSourceContent>& sources);

// The media type of an included file, by the ASCII-lower-cased extension of its archive path.
std::string_view content_media_type(std::string_view archive_path);

// The integrity entry of a file entry; none for a folder.
std::optional<records::package::IntegrityFileBlueprint> content_file_integrity_entry(const IncludedSourceEntry& entry);

}  // namespace vantarel::package
