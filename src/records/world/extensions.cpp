/*
 * Turns the three package extensions into JSON value trees and reads them back. Writing goes
 * through package::package_json_tree and reading through one helper fixed to strict mode, so the
 * three types cannot drift apart in how they read. A failure comes back as text in the Expected,
 * and no state is kept between calls.
 */
#include "records/world/extensions.hpp"

#include <cmath>

#include "records/package/document.hpp"

namespace vantarel::records::world {

namespace {

template <class T>
Expected<T, std::string> read_strict(const json::Value& v) {
    return json::read_value<T>(v, json::ReadMode::Strict);
}

}  // namespace

Expected<json::Tree, std::string> WallMediaExtension::to_json_value() const {
    // Runs before the tree is built, so one NaN or infinite volume refuses the whole map; an empty
    // map passes.
    for (const auto& [key, settings] : videos)
        if (!std::isfinite(settings.volume)) return Unexpected(std::string("invalid float value"));
    return package::package_json_tree(*this);
}

Expected<WallMediaExtension, std::string> WallMediaExtension::from_json_object(const json::Value& v) {
    return read_strict<WallMediaExtension>(v);
}

Expected<json::Tree, std::string> FloorMaterialExtension::to_json_value() const {
    return package::package_json_tree(*this);
}

Expected<FloorMaterialExtension, std::string> FloorMaterialExtension::from_json_object(const json::Value& v) {
    return read_strict<FloorMaterialExtension>(v);
}

Expected<json::Tree, std::string> CeilingStyleExtension::to_json_value() const {
    return package::package_json_tree(*this);
}

Expected<CeilingStyleExtension, std::string> CeilingStyleExtension::from_json_object(const json::Value& v) {
    return read_strict<CeilingStyleExtension>(v);
}

}  // namespace vantarel::records::world

namespace vantarel::records::world {

VANTAREL_JSON_CODEC(WallMediaExtension);
VANTAREL_JSON_CODEC(FloorMaterialExtension);
VANTAREL_JSON_CODEC(CeilingStyleExtension);

}  // namespace vantarel::records::world
