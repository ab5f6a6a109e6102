/*
 * Splits paths at slashes and compares the names in order. The yes-or-no test walks both texts
 * through views and stops at the first difference. The functions that return or equate whole lists
 * build string copies, and components_below does so only after the walk has succeeded.
 */
#include "util/path_components.hpp"

#include <algorithm>
#include <optional>
#include <string_view>

namespace vantarel::util {
namespace {

// The components path_components lists, one at a time and without copies: a relocation tests every
// stored source against one folder, so the common answer "not below" must cost no allocation.
class ComponentWalk {
public:
    // The root is flagged apart because the name before a leading slash is empty and would be
    // dropped, which would make "/a" equal to "a".
    explicit ComponentWalk(std::string_view text) : text_(text), root_(!text.empty() && text.front() == '/') {}
    std::optional<std::string_view> next() {
        if (root_) {
            root_ = false;
            return std::string_view("/");
        }
        // Loops past empty names: "/a//b/" yields "/", "a", "b" and then nothing.
        while (!text_.empty()) {
            const std::size_t slash = text_.find('/');
            const std::string_view name = text_.substr(0, slash);
            text_ = slash == std::string_view::npos ? std::string_view() : text_.substr(slash + 1);
            if (!name.empty()) return name;
        }
        return std::nullopt;
    }

private:
    std::string_view text_;
    bool root_;
};

// Whether the components of `base` are a leading run of those of `path`.
bool leads(std::string_view path, std::string_view base) {
    ComponentWalk own(path);
    ComponentWalk leading(base);
    for (auto lead = leading.next(); lead; lead = leading.next()) {
        const auto name = own.next();
        // A path that ends before the base does is not below it. An empty base has no components,
        // so this loop body never runs and every path passes.
        if (!name || *name != *lead) return false;
    }
    return true;
}

}  // namespace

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
    if (!leads(path.native(), base.native())) return std::nullopt;
    std::vector<std::string> own = path_components(path);
    const std::vector<std::string> leading = path_components(base);
    if (leading.size() > own.size() || !std::equal(leading.begin(), leading.end(), own.begin())) return std::nullopt;
    // For "/a/b/c" below "/a" the entries "/" and "a" go, leaving "b" and "c"; equal paths leave
    // an empty list, not nullopt.
    own.erase(own.begin(), own.begin() + static_cast<std::ptrdiff_t>(leading.size()));
    return own;
}

bool path_lies_under(const std::filesystem::path& path, const std::filesystem::path& base) {
    return leads(path.native(), base.native());
}

bool same_path(const std::filesystem::path& a, const std::filesystem::path& b) {
    return path_components(a) == path_components(b);
}

}  // namespace vantarel::util
