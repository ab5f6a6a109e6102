// get_source_relations: for the boxes the user sees, which box's folder most closely contains another
// box's folder or file. Each source is located on disk at the moment of the call; a box whose source
// cannot be found as registered is only left out.

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "commands/content/startup/startup_commands.hpp"
#include "dispatch/command_answers.hpp"
#include "platform/file_identity.hpp"
#include "platform/source_probe.hpp"
#include "records/commands/box_records.hpp"
#include "storage/boxes/boxes.hpp"
#include "storage/database/database.hpp"

namespace vantarel::commands {
namespace {

namespace fs = std::filesystem;
using records::SourceRelationDto;

constexpr std::size_t kMaxRelationReferences = 512;

struct LocatedSource {
    std::string box_id;
    fs::path path;  // canonical
    bool is_file = false;
};

// The source's canonical path when the item found there is still the registered one, of its kind.
std::optional<fs::path> locate_source(const std::string& box_id, const storage::StoredSource& row, bool is_file) {
    auto stored = storage::decode_native_locator(row.platform, row.locator);
    if (!stored) return std::nullopt;
    std::error_code ec;
    fs::path canonical = fs::canonical(*stored, ec);
    if (ec) return std::nullopt;
    platform::SourceProbeRequest probe{box_id,
                                       !is_file,
                                       std::string(platform::kLinuxPlatform),
                                       canonical.string(),
                                       row.identity_kind,
                                       row.identity_value};
    if (platform::probe_source_status(probe).check != platform::SourceCheck::Same) return std::nullopt;
    return canonical;
}

// The nearest located folder that contains each located source: one pair per contained source.
std::vector<SourceRelationDto> nearest_containing_folders(const std::vector<LocatedSource>& located) {
    std::map<fs::path, std::string> folders;
    for (const LocatedSource& source : located)
        if (!source.is_file) folders[source.path] = source.box_id;  // the one located last wins
    std::vector<SourceRelationDto> pairs;
    for (const LocatedSource& source : located) {
        for (fs::path ancestor = source.path.parent_path();; ancestor = ancestor.parent_path()) {
            if (auto parent = folders.find(ancestor); parent != folders.end()) {
                pairs.push_back(SourceRelationDto{parent->second, source.box_id});
                break;
            }
            if (ancestor == ancestor.parent_path()) break;
        }
    }
    std::sort(pairs.begin(), pairs.end(), [](const SourceRelationDto& a, const SourceRelationDto& b) {
        if (a.parent_id != b.parent_id) return a.parent_id < b.parent_id;
        return a.child_id < b.child_id;
    });
    return pairs;
}

Result<std::vector<SourceRelationDto>> source_relations(const storage::LocalState& state,
                                                        const std::vector<std::string>& reference_ids) {
    if (reference_ids.size() > kMaxRelationReferences) return fail(ErrorKind::InvalidRelationSelection);
    std::set<std::string> taken;
    std::optional<std::string> world;
    std::vector<LocatedSource> located;
    for (const std::string& box_id : reference_ids) {
        if (!taken.insert(box_id).second) continue;
        const std::optional<storage::StoredSource> row =
            VANTAREL_TRY(storage::load_stored_source(*state.database, storage::StoredSourceKey::Box, box_id));
        if (!row) continue;
        if (!world) world = row->room_id;
        if (world != row->room_id) return fail(ErrorKind::InvalidRelationSelection);
        if (row->source_kind != "file" && row->source_kind != "directory") return fail(ErrorKind::CorruptData);
        const bool is_file = row->source_kind == "file";
        if (auto path = locate_source(box_id, *row, is_file))
            located.push_back(LocatedSource{box_id, std::move(*path), is_file});
    }
    return nearest_containing_folders(located);
}

}  // namespace

Outcome get_source_relations_arm(CommandCall& call, std::vector<std::string> reference_ids) {
    return dispatch::answer(source_relations(*call.local_access->state, reference_ids));
}

}  // namespace vantarel::commands
