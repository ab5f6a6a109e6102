/*
 * Renders a rejection as compact JSON; plain text comes out as a JSON string.
 */
#include "dispatch/failure.hpp"

#include "json/codec.hpp"

namespace vantarel::dispatch {

std::string Failure::json() const {
    if (const auto* r = record()) return json::to_compact(*r);
    return json::to_compact(std::get<std::string>(value_));
}

}  // namespace vantarel::dispatch
