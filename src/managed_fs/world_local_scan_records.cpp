#include "managed_fs/world_local_scan_records.hpp"

#include <vector>

#include "util/uuid.hpp"

namespace vantarel::managed_fs {

Result<std::string> derive_world_local_uuid(std::string_view world_id, std::span<const std::uint8_t> label,
                                            std::span<const std::uint8_t> key) {
    auto name_space = util::Uuid::parse_canonical(world_id);
    if (!name_space) return fail(ErrorKind::CorruptData);
    std::vector<std::uint8_t> name(label.begin(), label.end());
    name.insert(name.end(), key.begin(), key.end());
    return util::Uuid::new_v5(*name_space, util::ByteView(name.data(), name.size())).to_string();
}

}  // namespace vantarel::managed_fs
