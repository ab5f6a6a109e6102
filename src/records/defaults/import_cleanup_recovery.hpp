#pragma once
// The small document an interrupted package import leaves behind so that a later start-up can finish
// removing one leftover folder. It is read from the workspace folder, so it is untrusted: the start-up
// acts on it only when `actionable_cleanup_target` accepts it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "json/codec.hpp"
#include "util/expected.hpp"

namespace vantarel::records {

inline constexpr std::string_view kImportCleanupRecoveryFormat = "vantarel.import-cleanup-recovery";
inline constexpr std::uint32_t kImportCleanupRecoveryFormatVersion = 1;

struct ImportCleanupRecovery {
    std::string format{kImportCleanupRecoveryFormat};
    std::uint32_t format_version = kImportCleanupRecoveryFormatVersion;
    std::string correlation_id;
    std::string target_kind;  // plain text on the wire: "staging", "publication" or "published"
    std::string target_name;  // the leftover folder's own name
    friend bool operator==(const ImportCleanupRecovery&, const ImportCleanupRecovery&) = default;
};
VANTAREL_JSON_RECORD(ImportCleanupRecovery, field("format", &Self::format),
                     field("formatVersion", &Self::format_version), field("correlationId", &Self::correlation_id),
                     field("targetKind", &Self::target_kind), field("targetName", &Self::target_name));

// Which folder a leftover lies in.
enum class CleanupTarget { Staging, Publication, Published };

// Two-space indented text, members in declaration order.
std::string write_import_cleanup_recovery(const ImportCleanupRecovery& record);

// Strict read; the failure text ends " at line L column C". No values are checked here.
Expected<ImportCleanupRecovery, std::string> read_import_cleanup_recovery(std::string_view text);

// One plain path component: not "", "." or "..", no "/" or "\", no NUL or other control character.
bool plain_component(std::string_view name);

// The target the start-up may remove, or none when the document is to be passed over: the format and
// version must match exactly, the kind must be one of the three, the name one plain component and the
// correlation identifier, which names the record's own files, a canonical UUID.
std::optional<CleanupTarget> actionable_cleanup_target(const ImportCleanupRecovery& record);

}  // namespace vantarel::records
