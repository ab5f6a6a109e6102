#pragma once
// Package keys of exported entities: the stable identifier an entity carries inside a world package.

#include <map>
#include <string>
#include <string_view>
#include <utility>

#include "util/uuid.hpp"

namespace vantarel::rules {

// Standard ids already stored for exported entities, by (entity kind, entity id).
using PackageKeyMap = std::map<std::pair<std::string, std::string>, std::string, std::less<>>;

// The key stored for (kind, id) when there is one; else the id itself in canonical form when it reads as
// a UUID; else the version-5 UUID of "<kind>:<id>" in the export's namespace. Never fails.
std::string stable_entity_key(const PackageKeyMap& keys, const util::Uuid& name_space, std::string_view kind,
                              std::string_view id);

}  // namespace vantarel::rules
