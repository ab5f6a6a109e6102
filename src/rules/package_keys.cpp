/*
 * Resolves one entity to its package key, trying the stored key first and hashing only as a last
 * resort.
 */
#include "rules/package_keys.hpp"

namespace vantarel::rules {

std::string stable_entity_key(const PackageKeyMap& keys, const util::Uuid& name_space, std::string_view kind,
                              std::string_view id) {
    if (auto stored = keys.find(std::pair<std::string, std::string>(kind, id)); stored != keys.end())
        return stored->second;
    if (auto uuid = util::Uuid::parse(id)) return uuid->to_string();
    std::string name;
    name.reserve(kind.size() + 1 + id.size());
    // Of the two derived keys, only this one depends on kind: "box" and "7" hash as "box:7".
    name.append(kind).append(":").append(id);
    return util::Uuid::new_v5(name_space, name).to_string();
}

}  // namespace vantarel::rules
