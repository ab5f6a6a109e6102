/*
 * Holds the decoding steps that rows of both poster tables share. A decoder passes its row here
 * for the presentation columns and for the covered segments, which arrive as one joined text, are
 * split and then checked against the row's anchor. A value that breaks the stored form ends in an
 * error, not in a repaired poster.
 */
#include "storage/posters/poster_rows.hpp"

#include <algorithm>
#include <variant>

#include "storage/database/row_decoding.hpp"

namespace vantarel::storage {
namespace {

CoreError corrupt() { return CoreError(ErrorKind::CorruptData); }

}  // namespace

// Fills `p` column by column and stops at the first failure, so after an error `p` is only partly
// filled and must be dropped.
Result<std::monostate> read_poster_presentation(const RowColumns& c, records::WallPosterDto& p) {
    p.body = VANTAREL_TRY(c.optional_text("body"));
    p.badge = VANTAREL_TRY(c.optional_text("badge"));
    p.alt_text = VANTAREL_TRY(c.optional_text("alt_text"));
    p.style = VANTAREL_TRY(c.enumerated<records::WallPosterStyle>("style"));
    p.frame = VANTAREL_TRY(c.enumerated<records::WallPosterFrame>("frame"));
    p.image_fit = VANTAREL_TRY(c.enumerated<records::WallPosterImageFit>("image_fit"));
    p.text_align = VANTAREL_TRY(c.enumerated<records::WallPosterTextAlign>("text_align"));
    p.height_meters = VANTAREL_TRY(c.real("height_meters"));
    p.vertical_center_meters = VANTAREL_TRY(c.real("vertical_center_meters"));
    p.background_color = VANTAREL_TRY(c.text("background_color"));
    p.text_color = VANTAREL_TRY(c.text("text_color"));
    p.accent_color = VANTAREL_TRY(c.text("accent_color"));
    p.asset_id = VANTAREL_TRY(c.optional_text("asset_id"));
    p.revision = VANTAREL_TRY(c.int64("revision"));
    return std::monostate{};
}

std::vector<std::string> split_nonempty_parts(std::string_view text, char separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= text.size()) {
        // Clamping to the size keeps the step past the end from wrapping around to zero. For
        // "a,,b" split at commas the ends are 1, 2 and 4, which gives "a" and "b".
        const auto end = std::min(text.find(separator, start), text.size());
        if (end > start) parts.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

Result<std::vector<std::string>> read_covered_segment_ids(const Statement& row) {
    const RowColumns c(row);
    const auto joined = VANTAREL_TRY(c.optional_text("covered_segment_ids"));
    // NULL becomes an empty text and thus no parts, so a poster without faces is answered as
    // CorruptData below.
    auto parts = split_nonempty_parts(joined.value_or(std::string()), kCoveredSegmentSeparator);
    const std::string anchor = VANTAREL_TRY(c.text("segment_id"));
    if (parts.empty() || parts.size() > kMaxCoveredSegments || parts.front() != anchor) return Unexpected(corrupt());
    return parts;
}

// A column that cannot be read counts as not linked; its failure is not passed on.
bool is_program_linked(const Statement& row) {
    const RowColumns c(row);
    const auto platform = c.holds_value("target_platform");
    const auto native = c.holds_value("target_native");
    return platform && *platform && native && *native;
}

}  // namespace vantarel::storage
