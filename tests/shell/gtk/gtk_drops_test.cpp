// What the window's drop target makes of a dropped URI list: local file URIs become paths in order; a
// list with anything else delivers nothing.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "shell/gtk/gtk_drops.hpp"

namespace vantarel::shell::gtk {
namespace {

TEST(DroppedPaths, LocalFileUrisOnly) {
    struct Case {
        std::vector<std::string_view> uris;
        std::optional<std::vector<std::string>> paths;
    };
    const Case cases[] = {
        {{"file:///home/me/Photos"}, std::vector<std::string>{"/home/me/Photos"}},
        {{"file:///tmp/a%20b.txt", "file://localhost/srv/x"}, std::vector<std::string>{"/tmp/a b.txt", "/srv/x"}},
        {{"file:///tmp/caf%C3%A9"}, std::vector<std::string>{"/tmp/caf\xC3\xA9"}},
        {{}, std::vector<std::string>{}},
        {{"https://example.com/page"}, std::nullopt},
        {{"file:///tmp/a", "https://example.com/page"}, std::nullopt},
        {{"file://otherhost/share/a"}, std::nullopt},
        {{"not a uri"}, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto got = dropped_paths(c.uris);
        const std::string name = c.uris.empty() ? "(empty)" : std::string(c.uris.front());
        ASSERT_EQ(got.has_value(), c.paths.has_value()) << name;
        if (!got) continue;
        std::vector<std::string> texts;
        for (const auto& path : *got) texts.push_back(path.string());
        EXPECT_EQ(texts, *c.paths) << name;
    }
}

}  // namespace
}  // namespace vantarel::shell::gtk
