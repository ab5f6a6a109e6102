/*
 * Parses the JSON of an injected drop into a private record, then moves on to the public
 * `InjectedDrop` only if each path is usable. The first unusable path ends the reading, and no
 * partial drop is returned.
 */
#include "shell/http/drop_injection.hpp"

#include "json/codec.hpp"

namespace vantarel::shell::http {
namespace {

struct DropBody {
    std::vector<std::string> paths;
    double client_x = 0;
    double client_y = 0;
};
VANTAREL_JSON_RECORD(DropBody, field("paths", &Self::paths), field("clientX", &Self::client_x),
                     field("clientY", &Self::client_y));
VANTAREL_JSON_CODEC(DropBody);

}  // namespace

Expected<InjectedDrop, std::string> read_injected_drop(std::string_view body) {
    auto read = json::read_text<DropBody>(body);
    if (!read) return Unexpected("invalid drop: " + read.error().text());
    InjectedDrop drop{{}, read->client_x, read->client_y};
    for (const std::string& path : read->paths) {
        // A NUL inside a path would cut it short wherever it is passed on as a C string.
        if (path.empty() || path.find('\0') != std::string::npos)
            return Unexpected(std::string("invalid drop: empty path"));
        drop.paths.emplace_back(path);
    }
    return drop;
}

}  // namespace vantarel::shell::http
