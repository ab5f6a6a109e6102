/*
 * Turns a copy statement written with marks into SQL for one particular copy, then prepares, binds
 * and runs it. Schema names and the source table are spliced in as text because SQLite cannot bind
 * identifiers, while world ids and the time are bound as values.
 */
#include "storage/database/world_rows_copy.hpp"

#include "storage/database/database.hpp"

namespace vantarel::storage {
namespace {

void replace_all(std::string& text, std::string_view from, std::string_view to) {
    // The search resumes behind the inserted text, so a replacement that contains the mark itself
    // cannot loop forever.
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// `{SOURCE(x)}` becomes the source id the copy of row `x` names.
void spell_sources(std::string& text, const WorldRowsCopy& copy) {
    constexpr std::string_view kOpen = "{SOURCE(";
    constexpr std::string_view kClose = ")}";
    for (auto at = text.find(kOpen); at != std::string::npos; at = text.find(kOpen, at)) {
        const auto end = text.find(kClose, at);
        const std::string row = text.substr(at + kOpen.size(), end - at - kOpen.size());
        const std::string column = row + ".folder_source_id";
        // With the map table `m`, `{SOURCE(b)}` becomes `COALESCE((SELECT target_source_id FROM m
        // WHERE source_id = b.folder_source_id), b.folder_source_id)`: a source without a pair in
        // the map keeps its id.
        const std::string source = copy.source_map
                                       ? "COALESCE((SELECT target_source_id FROM " + std::string(*copy.source_map) +
                                             " WHERE source_id = " + column + "), " + column + ")"
                                       : column;
        text.replace(at, end + kClose.size() - at, source);
        at += source.size();
    }
}

}  // namespace

std::string world_copy_text(std::string_view text, const WorldRowsCopy& copy) {
    std::string out(text);
    spell_sources(out, copy);
    replace_all(out, "{JOIN}", copy.posters_first ? "CROSS JOIN" : "JOIN");
    replace_all(out, "{S}", copy.from_schema);
    replace_all(out, "{T}", copy.to_schema);
    return out;
}

Result<void> run_world_rows_copy(Connection& c, std::string_view text, const WorldRowsCopy& copy, bool stamped) {
    auto statement = VANTAREL_TRY(prepare(c, world_copy_text(text, copy)));
    statement.bind(1, std::string_view(copy.to_world)).bind(2, std::string_view(copy.from_world));
    // Bound only on request, since SQLite reports a range error for a parameter the statement does
    // not have.
    if (stamped) statement.bind(3, copy.now);
    return run(statement);
}

}  // namespace vantarel::storage
