#include "native/display_names.hpp"

#include "util/unicode.hpp"

namespace vantarel::native {

std::string clean_display_text(std::string_view raw_name, std::size_t max_scalars) {
    const std::string text = util::utf8_lossy(raw_name);
    return util::replace_control_characters(util::truncate_scalars(text, max_scalars), "\xEF\xBF\xBD");
}

}  // namespace vantarel::native
