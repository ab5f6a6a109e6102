/*
 * Writes and reads the cleanup record and decides whether it may be acted on. Reading accepts any
 * texts of the right type, so a record that was just read must still go through the target
 * decision before a folder is touched.
 */
#include "records/defaults/import_cleanup_recovery.hpp"

#include "util/unicode.hpp"
#include "util/uuid.hpp"

namespace vantarel::records {

std::string write_import_cleanup_recovery(const ImportCleanupRecovery& record) {
    return json::to_indented(record, json::ExponentForm::Plain);
}

Expected<ImportCleanupRecovery, std::string> read_import_cleanup_recovery(std::string_view text) {
    auto record = json::read_text<ImportCleanupRecovery>(text);
    if (!record) return Unexpected(record.error().text());
    return std::move(record).value();
}

bool plain_component(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    // Both separators are refused on every platform. "a/b" and "a\b" fail, while "..a" passes
    // because only the exact dot names are special.
    if (name.find('/') != std::string_view::npos || name.find('\\') != std::string_view::npos) return false;
    return !util::contains_control_character(name);  // NUL included
}

std::optional<CleanupTarget> actionable_cleanup_target(const ImportCleanupRecovery& record) {
    if (record.format != kImportCleanupRecoveryFormat || record.format_version != kImportCleanupRecoveryFormatVersion ||
        !plain_component(record.target_name) || !util::Uuid::parse_canonical(record.correlation_id))
        return std::nullopt;
    // The match is exact and case-sensitive: "Staging" falls through to none, like any unknown
    // kind.
    if (record.target_kind == "staging") return CleanupTarget::Staging;
    if (record.target_kind == "publication") return CleanupTarget::Publication;
    if (record.target_kind == "published") return CleanupTarget::Published;
    return std::nullopt;
}

}  // namespace vantarel::records

namespace vantarel::records {

VANTAREL_JSON_CODEC(ImportCleanupRecovery);

}  // namespace vantarel::records
