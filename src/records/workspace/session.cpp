/*
 * Turns one held JSON element of a snapshot into a typed item, refusing undeclared members, and
 * supplies the readers and writers of the session records.
 */
#include "records/workspace/session.hpp"

namespace vantarel::records::workspace {

Expected<PortableSessionItem, std::string> read_session_item(const json::Tree& element) {
    return json::read_value<PortableSessionItem>(element.value(), json::ReadMode::Strict);
}

}  // namespace vantarel::records::workspace

namespace vantarel::records::workspace {

VANTAREL_JSON_CODEC(PortableSessionItem);
VANTAREL_JSON_CODEC(PortableSessionSnapshotWire);
VANTAREL_JSON_CODEC(PortableSessionSnapshot);

}  // namespace vantarel::records::workspace
