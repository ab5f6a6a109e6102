/*
 * Derives a source's id from where it lies relative to its workspace folder, so the absolute
 * location of that folder does not enter into it. The path is cut down to its components below the
 * folder, these are encoded and joined behind a fixed label, and that one string feeds both the id
 * and the key. All of it works on the path's text and reads nothing from disk.
 */
#include "storage/sync_state/portable_source_id.hpp"

#include <vector>

#include "records/workspace/relative_path.hpp"
#include "util/uuid.hpp"

namespace vantarel::storage {
namespace {

namespace fs = std::filesystem;

// Fixed for all time: stored source ids on every device depend on these bytes.
constexpr std::string_view kPortableSourceLabel = "vantarel.portable-source.v1:";

bool is_local_worlds_name(std::string_view name) {
    constexpr std::string_view kName = "local-worlds";
    if (name.size() != kName.size()) return false;
    // Folds ASCII capitals only, independent of locale, so "Local-Worlds" matches. The equal
    // length checked above keeps the index into kName in range.
    for (std::size_t i = 0; i < name.size(); ++i) {
        char c = name[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != kName[i]) return false;
    }
    return true;
}

// The components of `path` below `folder`, or none when it is not strictly below it.
std::optional<std::vector<std::string>> components_below(const fs::path& folder, const fs::path& path) {
    // Compares whole components, so folder /data/w does not count as a parent of /data/world, as a
    // plain string prefix would.
    auto f = folder.begin();
    auto p = path.begin();
    for (; f != folder.end(); ++f, ++p) {
        if (f->empty()) continue;  // a trailing separator of the folder
        if (p == path.end() || *f != *p) return std::nullopt;
    }
    std::vector<std::string> names;
    for (; p != path.end(); ++p)
        if (!p->empty()) names.push_back(p->string());
    // The folder itself has nothing below it and gives none, so a returned list has at least one
    // name and the caller may use front().
    if (names.empty()) return std::nullopt;
    return names;
}

}  // namespace

Result<std::optional<PortableSourceId>> derive_portable_source_id(std::string_view workspace_id,
                                                                  const fs::path& workspace_folder,
                                                                  const fs::path& path) {
    const auto name_space = util::Uuid::parse_canonical(workspace_id);
    if (!name_space) return Unexpected(CoreError(ErrorKind::InvalidWorkspaceMetadata));
    const auto names = components_below(workspace_folder, path);
    // Only the first component counts: local-worlds/x gives no id, while a/local-worlds goes on.
    // Having no id is a normal result, unlike the two errors around it.
    if (!names || is_local_worlds_name(names->front())) return std::optional<PortableSourceId>();
    const auto encoded = records::workspace::encode_relative_path(*names);
    if (!encoded) return Unexpected(CoreError(ErrorKind::CorruptPath));

    // The order and separators here are part of the stored ids, just like the label. Components a
    // and b give the label, the encoding's name, then "/a/b".
    std::string name(kPortableSourceLabel);
    name += encoded->encoding;
    for (const std::string& component : encoded->components) {
        name += '/';
        name += component;
    }
    PortableSourceId out;
    // The workspace id is the namespace of the UUID but is not part of the hashed name, so the
    // same relative path in two workspaces gives different ids and the same key.
    out.id = util::Uuid::new_v5(*name_space, std::string_view(name)).to_string();
    out.relative_path_key = util::sha256(std::string_view(name));
    return std::optional<PortableSourceId>(std::move(out));
}

}  // namespace vantarel::storage
