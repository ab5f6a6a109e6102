#include "util/path_components.hpp"

#include <algorithm>
#include <string_view>

namespace vantarel::util {

std::vector<std::string> path_components(const std::filesystem::path& path) {
    std::vector<std::string> components;
    std::string_view text = path.native();
    if (!text.empty() && text.front() == '/') components.emplace_back("/");
    while (!text.empty()) {
        const std::size_t slash = text.find('/');
        const std::string_view name = text.substr(0, slash);
        if (!name.empty()) components.emplace_back(name);
        if (slash == std::string_view::npos) break;
        text.remove_prefix(slash + 1);
    }
    return components;
}

std::optional<std::vector<std::string>> components_below(const std::filesystem::path& path,
                                                         const std::filesystem::path& base) {
    std::vector<std::string> own = path_components(path);
    const std::vector<std::string> leading = path_components(base);
    if (leading.size() > own.size() || !std::equal(leading.begin(), leading.end(), own.begin())) return std::nullopt;
    own.erase(own.begin(), own.begin() + static_cast<std::ptrdiff_t>(leading.size()));
    return own;
}

bool path_lies_under(const std::filesystem::path& path, const std::filesystem::path& base) {
    return components_below(path, base).has_value();
}

bool same_path(const std::filesystem::path& a, const std::filesystem::path& b) {
    return path_components(a) == path_components(b);
}

}  // namespace vantarel::util
