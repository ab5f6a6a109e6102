#include "managed_fs/world_local_scan_records.hpp"

#include <vector>

#include "util/unicode.hpp"
#include "util/uuid.hpp"

namespace vantarel::managed_fs {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kUuidTextLength = 36;

}  // namespace

bool is_canonical_uuid(std::string_view text) {
    auto parsed = util::Uuid::parse_canonical(text);
    return parsed && parsed->to_string() == text;
}

Result<std::optional<std::string>> parse_local_world_dir_name(const fs::path& local_worlds, const fs::path& path) {
    const fs::path relative = path.lexically_normal().lexically_relative(local_worlds.lexically_normal());
    if (relative.empty() || *relative.begin() == "..") return std::optional<std::string>();
    if (relative == ".") return std::optional<std::string>();
    const std::string first = relative.begin()->string();
    if (!util::is_valid_utf8(first) || first.size() <= kUuidTextLength || first[kUuidTextLength] != '-')
        return fail(ErrorKind::ManagedRootMismatch);
    const std::string id = first.substr(0, kUuidTextLength);
    if (!is_canonical_uuid(id)) return fail(ErrorKind::ManagedRootMismatch);
    return std::optional<std::string>(id);
}

Result<std::optional<std::string>> local_world_id_of_canonical_path(const fs::path& managed_root,
                                                                    const fs::path& canonical) {
    return parse_local_world_dir_name(managed_root / std::string(kLocalWorldsFolderName), canonical);
}

Result<std::string> derive_world_local_uuid(std::string_view world_id, std::span<const std::uint8_t> label,
                                            std::span<const std::uint8_t> key) {
    auto name_space = util::Uuid::parse_canonical(world_id);
    if (!name_space) return fail(ErrorKind::CorruptData);
    std::vector<std::uint8_t> name(label.begin(), label.end());
    name.insert(name.end(), key.begin(), key.end());
    return util::Uuid::new_v5(*name_space, util::ByteView(name.data(), name.size())).to_string();
}

}  // namespace vantarel::managed_fs
