#include "records/commands/folder_view.hpp"

#include <algorithm>
#include <limits>

#include "util/text_case.hpp"

namespace vantarel::records {

bool folder_entry_name_before(std::string_view a, std::string_view b) {
    if (const auto c = util::compare_lowercased(a, b); c != 0) return c < 0;
    return a < b;
}

FolderPageWindow folder_page_window(std::uint64_t total, std::uint32_t requested) {
    const std::uint64_t pages = std::max<std::uint64_t>(1, (total + kFolderViewPageSize - 1) / kFolderViewPageSize);
    FolderPageWindow w;
    w.page_count = static_cast<std::uint32_t>(std::min<std::uint64_t>(pages, std::numeric_limits<std::uint32_t>::max()));
    w.page = std::min(requested, w.page_count - 1);
    w.first = std::min(total, std::uint64_t{w.page} * kFolderViewPageSize);
    w.last = std::min(total, w.first + kFolderViewPageSize);
    return w;
}

std::optional<std::string_view> thumbnail_media_type(bool is_link, std::uint64_t size_bytes,
                                                     std::optional<PictureType> detected) {
    if (is_link || size_bytes < 1 || size_bytes > kMaxThumbnailBytes || !detected) return std::nullopt;
    switch (*detected) {
    case PictureType::Png: return "image/png";
    case PictureType::Jpeg: return "image/jpeg";
    case PictureType::Webp: return "image/webp";
    case PictureType::Gif: return "image/gif";
    }
    return std::nullopt;
}

}  // namespace vantarel::records
